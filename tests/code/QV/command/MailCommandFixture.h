// The command object "Mail" as the folder, filter and filing pages call it:
// one request per step in the scratch installation of CommandFixture, with
// mails put into a user's store through the mail logic, as receiving does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "CommandTestSupport.h"
#include "QV/program/ProgramServices.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/mail/MailMbox.h"
#include "objects/store/HSQLiteDatabase.h"
#include "TXTools/process/HException.h"

class MailCommandFixture : public CommandFixture {
protected:
    // Request parameters as the server reads them from a form: numbers and
    // the "da."/"dt." forms typed, anything else text.
    static Parameters Form(const std::vector<std::pair<std::string, std::string>>& fields)
    {
        Parameters parameters;
        for (const auto& [name, text] : fields)
            parameters.emplace_back(name, ParsedValue(text.c_str()));
        return parameters;
    }
    // One request as the actor with the program's services bound, as the
    // program binds them at its start (the removal stores, the mail hooks).
    std::string InRequest(Actor actor, const std::function<std::string()>& read)
    {
        return CommandFixture::InRequest(actor, [&] {
            InstallProgramServices();
            return read();
        });
    }
    std::string Mail(Actor actor, const char* method, const Parameters& parameters = {},
                     const std::vector<HValue>& arguments = {})
    {
        return InRequest(actor, [&] { return Call("Mail", method, parameters, arguments); });
    }
    // What read answers inside one request, or "code <n>" for the code it
    // ended with, without ending the request: several steps in one request.
    static std::string Caught(const std::function<std::string()>& read)
    {
        try {
            return read();
        } catch (const HToolsException& error) {
            return "code " + std::to_string(error.GetCode());
        }
    }
    // A raw mail of the actor stored by the mail logic as a received mail
    // of the folder the value names (as an mbox import stores one); its id.
    uint32_t PutMail(Actor actor, const HValue& folder, const std::string& subject,
                     const std::string& from = "Sender <sender@example.com>")
    {
        const std::string raw = "From: " + from + "\r\nTo: taro@example.com\r\nSubject: " + subject +
                                "\r\nDate: Mon, 1 Jul 2024 10:00:00 +0900\r\nMessage-ID: <" + subject +
                                "@example.com>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii"
                                "\r\n\r\nBody of " + subject + ".\r\n";
        return PutRawMail(actor, folder, raw);
    }
    uint32_t PutRawMail(Actor actor, const HValue& folder, const std::string& raw)
    {
        const std::string id = InRequest(actor, [&] {
            HFolder* target = ResolveMailFolderObject(folder);
            return std::to_string(ImportRawMail(0, 0, target, raw.data(), raw.size()));
        });
        return static_cast<uint32_t>(std::stoul(id));
    }
    // The id of a special folder of the actor ("Inbox", "Trash", ...),
    // made when missing.
    uint32_t SpecialFolder(Actor actor, const char* name)
    {
        return static_cast<uint32_t>(std::stoul(
            InRequest(actor, [&] { return std::to_string(ResolveMailFolder(TextValue(name), true)); })));
    }
    // Every special folder of the actor made, so that a later refused call
    // cannot be told from one that made a folder on first use.
    void MakeSpecialFolders(Actor actor)
    {
        for (const char* name : {"Inbox", "Sent", "Unsent", "Trash", "Root"})
            SpecialFolder(actor, name);
        InRequest(actor, [] {
            GetMailSubscribeSet();
            return std::string();
        });
    }
    // A property of an object of taro's personal store as it was committed;
    // "(none)" for no such object.
    std::string Stored(uint32_t id, const char* property)
    {
        HSQLiteDatabase store;
        HDatabaseException error(0);
        const std::string path = scratch / ("tx5/data/personal/" + std::to_string(userIDs["taro"]) + ".odbx");
        if (!store.Open(path.c_str(), 1, &error, 10, nullptr))
            return "(no store)";
        int found = 0;
        HPersist* object = store.LoadObject(id, nullptr, &found);
        const char* text = object && found ? object->GetProperty(property)->GetString() : nullptr;
        const std::string answer = object && found ? (text ? text : "") : "(none)";
        store.Close(nullptr);
        return answer;
    }
    static HValue Id(uint32_t id) { return IntegerValue(static_cast<int32_t>(id)); }
};

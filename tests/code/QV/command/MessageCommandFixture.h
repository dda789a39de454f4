// The command object "Message" on a scratch installation (CommandFixture's
// users "admin", "taro" and "hanako"): one posted request per step as any
// of them or a guest, with the program's services bound, the request's
// parameters read as a page's would be, and the stores read back in a
// request of their own.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CommandFixture.h"
#include "QV/program/ProgramServices.h"
#include "QV/system/root/HQVScriptHost.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageLookups.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HVector.h"

// Who acts in a request.
struct Who {
    const char* account;  // null: a guest
    bool admin = false;
    bool formPost = true;
};
inline constexpr Who kNobody{nullptr};
inline constexpr Who kTaro{"taro"};
inline constexpr Who kHanako{"hanako"};
inline constexpr Who kAdministrator{"admin", true};
inline constexpr Who kAdministratorWithoutForm{"admin", true, false};

class MessageCommandFixture : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        // Users with names and the list of groups, as the administration
        // makes them.
        {
            HSQLiteDatabase main;
            HDatabaseException error(0);
            ASSERT_TRUE(main.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, &error, 0, nullptr));
            HCollection* users = InterfaceOf<HCollection>(main.GetObject("Users"));
            ASSERT_NE(users, nullptr);
            for (const auto& [account, id] : userIDs)
                users->GetByID(id)->SetProperty("Name", HValue().SetString((account + " san").c_str()));
            if (!main.GetObject("Groups")) {
                ASSERT_EQ(main.SetObject("Groups", main.CreateObject("Groups")), 1);
            }
            ASSERT_TRUE(main.Commit(1));
            ASSERT_TRUE(main.Close(nullptr));
        }
        // The stores of the applications the messages use, each with its
        // root, as a new installation has them.
        for (const auto& [file, root] : {std::pair{"cabinet.odbx", "Cabinet"}, std::pair{"forum.odbx", "Forum"},
                                         std::pair{"message.odbx", "Message"}}) {
            HSQLiteDatabase store;
            ASSERT_TRUE(store.Create((scratch / ("tx5/data/" + std::string(file))).c_str(), 3, nullptr));
            ASSERT_EQ(store.SetObject(root, store.CreateObject("Object")), 1);
            ASSERT_TRUE(store.Commit(1));
            ASSERT_TRUE(store.Close(nullptr));
        }
    }

    // In request order; texts are parsed as the request reader does
    // ("12" an integer, "da.2030.1.2" a date).
    using Texts = std::vector<std::pair<std::string, std::string>>;

    // One request as who with the parameters: what read answers (lines
    // noted inside the child), or "code <n>" for the server or application
    // code the request ended with.
    std::string Run(const Who& who, const Texts& texts, const std::function<std::string()>& read)
    {
        std::filesystem::remove(scratch / "notes");
        const int code = RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
            RegisterStoredClasses();
            InstallProgramServices();
            if (!now.empty())
                system.SetSetting("TimeStamp", ParsedValue(now.c_str()));
            system.ReopenMainStoreForWriting();
            SetResourceFolders((scratch / "tx5/res").c_str(), nullptr);
            HCGIArgs& request = GetRequestArgs();
            for (const auto& [name, text] : texts) {
                HProperty* item = request.AddNew();
                item->SetName(name.c_str());
                item->GetValue().Parse(text.c_str(), static_cast<int>(text.size()));
            }
            if (who.account)
                system.LogIn(userIDs[who.account]);
            system.admin = who.admin;
            system.formPost = who.formPost;
            HQVScriptHost host;
            SetScriptHost(&host);
            Note(read());
            SetScriptHost(nullptr);
        });
        if (code != 0)
            return "code " + std::to_string(code);
        std::string notes = Notes();
        if (!notes.empty())
            notes.pop_back();
        return notes;
    }
    // The request time of the next requests (a "dt." text); empty: now.
    std::string now;

    // Command.Message.<method>(arguments) in a request of its own.
    std::string Message(const Who& who, const char* method, const Texts& texts = {},
                        const std::vector<HValue>& arguments = {})
    {
        return Run(who, texts, [&] { return Call("Message", method, {}, arguments); });
    }
    // Send in the request: "<message id> <DBID>", or the answer alone.
    static std::string Send()
    {
        const std::string id = Call("Message", "Send");
        const HValue dbid = GetRequestArgs().GetValue("DBID");
        return dbid.IsEmpty() ? id : id + " " + std::to_string(dbid.GetInt());
    }
    std::string Id(const char* account) { return std::to_string(userIDs[account]); }

    // A stored property of a private message in its text form, and the
    // number of entries of one of its child lists ("FileIDs", "Follows").
    std::string Stored(int32_t dbid, uint32_t id, const char* name)
    {
        return Run(kAdministrator, {}, [&] {
            HObject* message = FindMessage(dbid, id, true);
            return message ? std::string(message->GetProperty(name)->GetString()) : std::string("(none)");
        });
    }
    std::string Count(int32_t dbid, uint32_t id, const char* list)
    {
        return Run(kAdministrator, {}, [&] {
            HObject* message = FindMessage(dbid, id, true);
            HObject* child = message ? message->GetObject(list) : nullptr;
            HCollection* collection = InterfaceOf<HCollection>(child);
            HVector* vector = InterfaceOf<HVector>(child);
            return std::to_string(collection ? collection->GetCount() : vector ? vector->GetCount() : 0);
        });
    }

    // The id of the newest follow of a private message; 0 for none.
    uint32_t NewestFollow(int32_t dbid, uint32_t id)
    {
        const std::string answer = Run(kAdministrator, {}, [&] {
            HObject* message = FindMessage(dbid, id, true);
            HObject* tree = message ? message->GetObject("Follows") : nullptr;
            HCollection* follows = InterfaceOf<HCollection>(tree);
            if (!follows)
                return std::string("0");
            // A stored set hands out its objects only while it iterates.
            tree->SetProperty("CanIterate", HValue().SetInt(1));
            HIterator* it = follows->GetIterator();
            HObject* newest = it && it->HasNext() ? it->GetNext() : nullptr;
            tree->SetProperty("CanIterate", HValue().SetInt(0));
            return std::to_string(newest ? newest->GetID() : 0);
        });
        return static_cast<uint32_t>(std::strtoul(answer.c_str(), nullptr, 10));
    }

    // The stored receivers of a private message as account names.
    std::string Receivers(int32_t dbid, uint32_t id, const char* list = "UIDs")
    {
        return Run(kAdministrator, {}, [&] {
            HObject* message = FindMessage(dbid, id, true);
            if (!message)
                return std::string("(none)");
            std::string names;
            HVector* ids = InterfaceOf<HVector>(message->GetObject(list));
            for (int32_t i = 0, n = ids ? ids->GetCount() : 0; i < n; ++i) {
                const uint32_t user = ids->GetAt(i)->GetDWord();
                for (const auto& [account, userID] : userIDs)
                    if (userID == user)
                        names += (names.empty() ? "" : ",") + account;
            }
            return names;
        });
    }
};

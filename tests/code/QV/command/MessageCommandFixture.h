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
inline constexpr Who kTaroWithoutForm{"taro", false, false};

class MessageCommandFixture : public CommandFixture {
protected:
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
    // Command.Message.<method>(arguments) in a request of its own.
    std::string Message(const Who& who, const char* method, const Texts& texts = {},
                        const std::vector<HValue>& arguments = {})
    {
        return Run(who, texts, [&] { return Call("Message", method, {}, arguments); });
    }
    std::string Id(const char* account) { return std::to_string(userIDs[account]); }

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

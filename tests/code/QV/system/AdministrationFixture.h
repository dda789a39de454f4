// Requests of the administration settings as the access table's actors: a
// guest, an ordinary user ("taro"), the administrator without the
// session's form key and the administrator from a posted form; and the
// requests another site can make the administrator's browser send, judged
// by the system's own form check. The main store holds the users "admin",
// "taro" and "hanako".
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "CapturedOutput.h"
#include "DataSystemFixture.h"
#include "QV/server/HResourceNode.h"
#include "TXTools/files/Environment.h"
#include "ValueMakers.h"
#include "common/StoreSnapshot.h"

class AdministrationFixture : public DataSystemFixture {
protected:
    enum Actor { kGuest, kUser, kAdminWithoutForm, kAdmin };
    // What a page of another site can make the administrator's browser
    // send: a link, a link that even names the key, a form without the key
    // and one with a key of its own making; and, for comparison, the form
    // of this site with the session's key.
    enum Request { kLink, kLinkWithKey, kPostWithoutKey, kPostWithWrongKey, kPostWithKey };
    static constexpr Request kForgeries[] = {kLink, kLinkWithKey, kPostWithoutKey, kPostWithWrongKey};
    static constexpr const char* kRequestNames[] = {"a link", "a link with the key", "a form without the key",
                                                    "a form with a wrong key", "the form with the key"};

    void SetUp() override
    {
        DataSystemFixture::SetUp();
        std::filesystem::create_directories(scratch / "tx5/session");
        MakeMainStore({}, {"admin", "taro", "hanako"});
    }
    // One posted request as the actor, at the time given (a "dt." text;
    // null: now); the server code thrown.
    int As(Actor actor, const std::function<void(TestRootSystem&)>& body, const char* now = nullptr)
    {
        return RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
            if (now)
                system.SetSetting("TimeStamp", ParsedValue(now));
            system.ReopenMainStoreForWriting();
            if (actor != kGuest)
                system.LogIn(userIDs[actor == kUser ? "taro" : "admin"]);
            system.admin = actor == kAdmin || actor == kAdminWithoutForm;
            system.formPost = actor != kAdminWithoutForm;
            SetResourceFolders((scratch / "tx5/res").c_str(), nullptr);
            body(system);
        });
    }
    int As(Actor actor, const std::function<void()>& body)
    {
        return As(actor, [&](TestRootSystem&) { body(); });
    }
    // One request of the administrator's browser in his session, of the
    // kind given, judged by the system's own check; the code thrown.
    int From(Request request, const std::function<void()>& body)
    {
        const bool post = request == kPostWithoutKey || request == kPostWithWrongKey || request == kPostWithKey;
        const auto cgi = [post] { PutEnv(post ? "REQUEST_METHOD=POST" : "REQUEST_METHOD=GET"); };
        const auto run = [&](TestRootSystem& system) {
            // The new session's cookie line.
            CapturedOutput output;
            system.ReopenMainStoreForWriting();
            system.LogIn(userIDs["admin"]);
            system.admin = true;
            system.realFormCheck = true;
            HBasicString<> key;
            system.GetFormKey(key, true);
            const char* ticket = request == kLinkWithKey || request == kPostWithKey ? key.GetText()
                                 : request == kPostWithWrongKey                   ? "0123456789abcdef0123456789abcdef"
                                                                                  : nullptr;
            if (ticket)
                GetRequestArgs().FindOrAdd("csrf_ticket")->GetValue().SetString(ticket);
            SetResourceFolders((scratch / "tx5/res").c_str(), nullptr);
            body();
        };
        return RunRequest(post ? HServer::kPost : HServer::kGet, {}, run, RLIM_INFINITY, cgi);
    }
    // The rows of every store file of the data folder, by file name.
    std::map<std::string, std::string> StoreRows()
    {
        std::map<std::string, std::string> rows;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch / "tx5/data")) {
            if (entry.path().extension() != ".odbx")
                continue;
            HSQLiteDatabase store;
            HDatabaseException error(0);
            if (!store.Open(entry.path().c_str(), 1, &error, 0, nullptr))
                continue;
            rows[entry.path().string()] = StoreSnapshot::Digest(store);
            store.Close(nullptr);
        }
        return rows;
    }
    // The guest, the ordinary user, the administrator without the form and
    // every request another site can forge are refused with their codes,
    // and no store row changes.
    void ExpectOnlyTheAdministratorsForm(const std::function<void()>& change)
    {
        const std::map<std::string, std::string> before = StoreRows();
        EXPECT_EQ(As(kGuest, change), 10102);
        EXPECT_EQ(As(kUser, change), 10104);
        EXPECT_EQ(As(kAdminWithoutForm, change), 14011);
        for (const Request forgery : kForgeries)
            EXPECT_EQ(From(forgery, change), 14011) << kRequestNames[forgery];
        EXPECT_EQ(StoreRows(), before) << "a refusal changed a store";
    }
};

// Requests of the administration settings as the access table's actors: a
// guest, an ordinary user ("taro"), the administrator without the
// session's form key and the administrator from a posted form. The main
// store holds the users "admin", "taro" and "hanako".
#pragma once

#include <functional>

#include "DataSystemFixture.h"
#include "QV/server/HResourceNode.h"
#include "ValueMakers.h"

class AdministrationFixture : public DataSystemFixture {
protected:
    enum Actor { kGuest, kUser, kAdminWithoutForm, kAdmin };

    void SetUp() override
    {
        DataSystemFixture::SetUp();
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
    // The guest, the ordinary user and the administrator without the form
    // are refused with their codes.
    void ExpectOnlyTheAdministratorsForm(const std::function<void()>& change)
    {
        EXPECT_EQ(As(kGuest, change), 10102);
        EXPECT_EQ(As(kUser, change), 10104);
        EXPECT_EQ(As(kAdminWithoutForm, change), 14011);
    }
};

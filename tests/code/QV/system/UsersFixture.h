// A scratch installation with three users ("admin", "taro", "hanako") and
// an empty "Groups", for the users and groups logic: requests as a guest,
// a second user, the owner or the administrator, a text of everything the
// main store holds about users and groups, and the operation log written.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "DataSystemFixture.h"
#include "QV/server/HResourceNode.h"
#include "QV/system/users/HUserLogic.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"

// Gives each test a fresh main store with three users, runs code against it under a chosen
// identity, and turns the stored result into text that a test can compare. MakeInstallation must
// run before any request, and SetUp does that with an empty config; a test may call it again with
// its own values. As sets up the login and then calls the test's body inside RunRequest, while
// Dump reads the store file by itself through ReadStore. Results from inside a request come back
// as notes, which is how MakeGroup learns the id of its group.
enum class Actor { kGuest, kSecondUser, kOwner, kAdministrator, kAdministratorWithoutForm };

class UsersFixture : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        MakeInstallation({});
    }

    // The store anew, with the Config values given.
    void MakeInstallation(const std::map<std::string, int>& config)
    {
        // As looks up userIDs by these same three names, so a name changed here has to change
        // there too.
        MakeMainStore(config, {"admin", "taro", "hanako"});
        HSQLiteDatabase store;
        HDatabaseException error(0);
        // A failed ASSERT only leaves this function. From SetUp that stops the test before its
        // body, but a test that calls MakeInstallation itself runs on.
        ASSERT_TRUE(store.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, &error, 0, nullptr));
        ASSERT_EQ(store.SetObject("Groups", store.CreateObject("Groups")), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
        std::filesystem::create_directories(scratch / "tx5/data/log");
        std::ofstream(scratch / "tx5/data/log/logger.ini")
            << "[Global]\r\nStoreLimit=1m\r\n[System]\r\nUserAdd=1\r\nUserDelete=1\r\nUserAccount=1\r\n"
               "UserPassword=1\r\n";
        // Three actions share one set of keys, and only userdelete gets the extra DeleteAll line.
        // Making the folder on each pass does no harm, since an existing one is no error, and
        // userpassword.ini below relies on it.
        for (const char* action : {"useradd", "userdelete", "useraccount"}) {
            std::filesystem::create_directories(scratch / "tx5/res/logger/system");
            std::ofstream(scratch / ("tx5/res/logger/system/" + std::string(action) + ".ini"))
                << ";coding: utf-8\nUID=U\nName=N\nAccount=A\n"
                << (std::string(action) == "userdelete" ? "DeleteAll=ALL\n" : "");
        }
        std::ofstream(scratch / "tx5/res/logger/system/userpassword.ini") << ";coding: utf-8\nUser=P\n";
    }

    // One POST request acting as the actor ("taro" is the owner, "hanako"
    // the second user); the server code thrown.
    int As(Actor actor, const std::function<void(TestRootSystem&)>& body,
           const std::map<std::string, std::string>& parameters = {})
    {
        return RunRequest(HServer::kGet, parameters, [&](TestRootSystem& system) {
            system.ReopenMainStoreForWriting();
            SetResourceFolders((scratch / "tx5/res").c_str(), nullptr);
            // Both administrator actors are admin and differ only in formPost:
            // kAdministratorWithoutForm gives admin true and formPost false, while even a guest
            // has formPost true.
            system.admin = actor == Actor::kAdministrator || actor == Actor::kAdministratorWithoutForm;
            system.formPost = actor != Actor::kAdministratorWithoutForm;
            if (actor == Actor::kOwner)
                system.LogIn(userIDs["taro"]);
            else if (actor == Actor::kSecondUser)
                system.LogIn(userIDs["hanako"]);
            else if (actor != Actor::kGuest)
                system.LogIn(userIDs["admin"]);
            body(system);
        });
    }
    int AsAdministrator(const std::function<void(TestRootSystem&)>& body,
                        const std::map<std::string, std::string>& parameters = {})
    {
        return As(Actor::kAdministrator, body, parameters);
    }

    static HObject* User(TestRootSystem& system, uint32_t id)
    {
        return InterfaceOf<HCollection>(system.GetObject("Users"))->GetByID(id);
    }

    // The ids of a stored relation list, "-" without one.
    static std::string RelationIDs(HObject* object, const char* name, int32_t type)
    {
        // Three outcomes stay apart: no target or no such relation gives "-", a list without
        // members gives "none", and members 5 and 7 give "5,7,".
        HTarget* target = InterfaceOf<HTarget>(object);
        HCollection* list = target ? InterfaceOf<HCollection>(target->GetRelation(name, type, nullptr)) : nullptr;
        if (!list)
            return "-";
        std::string text;
        for (HIterator* it = list->GetIterator(); it && it->HasNext();)
            if (HObject* member = it->GetNext())
                text += std::to_string(member->GetID()) + ",";
        return text.empty() ? "none" : text;
    }
    static std::string Members(HObject* collection)
    {
        std::string text;
        HCollection* list = InterfaceOf<HCollection>(collection);
        // Unlike RelationIDs, an empty collection and a null list both give an empty text here.
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
            if (HObject* member = it->GetNext())
                text += std::to_string(member->GetID()) + ",";
        return text;
    }

    // Everything the store holds of users and groups, one line each.
    std::string Dump()
    {
        return ReadStore("quaden.odbx", [](HSQLiteDatabase& store) {
            std::string text;
            HCollection* users = InterfaceOf<HCollection>(store.GetObject("Users"));
            for (HIterator* it = users->GetIterator(); it->HasNext();) {
                HObject* user = it->GetNext();
                text += "user " + std::to_string(user->GetID());
                // The order of the names fixes the format of the line. An empty value still adds
                // its space, so two spaces in a row mark the gap.
                for (const char* name : {"Name", "Account", "Yomi", "Mail", "URL", "Tel", "_md5", "NotifySmart",
                                         "ImageFile"})
                    text += std::string(" ") + user->GetProperty(name)->GetString();
                HTarget* target = InterfaceOf<HTarget>(user);
                HObject* top = target->GetRelation("Group");
                text += " groups " + RelationIDs(user, "Groups", RELATION_MUTUAL_LIST) + " top " +
                        (top ? std::to_string(top->GetID()) : "-");
                if (HObject* push = user->GetObject("PushConfig"))
                    text += std::string(" push ") + push->GetProperty("TodayNotifyTime")->GetString();
                text += "\n";
            }
            HCollection* groups = InterfaceOf<HCollection>(store.GetObject("Groups"));
            for (HIterator* it = groups->GetIterator(); it->HasNext();) {
                HObject* group = it->GetNext();
                text += "group " + std::to_string(group->GetID()) + " " + group->GetProperty("Name")->GetString() +
                        " users " + RelationIDs(group, "Users", RELATION_MUTUAL_LIST) + " tops " +
                        RelationIDs(group, "Tops", RELATION_LIST) + " values";
                for (const char* name : {"Yomi", "Mail", "URL", "Tel", "Fax", "GGFK"})
                    text += std::string(" ") + group->GetProperty(name)->GetString();
                if (HObject* bookmark = group->GetObject("Bookmark"))
                    text += " links " + Members(bookmark->GetObject("Links"));
                text += "\n";
            }
            // This line is written even when no group was deleted, and then ends right after the
            // space.
            text += "deleted " + Members(store.GetObject("Config")->GetObject("DeleteGroups")) + "\n";
            return text;
        });
    }

    // A group made by the administrator; its id.
    uint32_t MakeGroup(const char* name)
    {
        uint32_t id = 0;
        // The new id is known only inside the request's body, so it is noted there and read back
        // as the last note. The 0 expected here means that nothing was thrown.
        EXPECT_EQ(AsAdministrator([&](TestRootSystem&) { Note(std::to_string(HUserLogic::AddGroupByName(name))); }), 0);
        id = static_cast<uint32_t>(std::stoul(LastNote()));
        return id;
    }
    std::string LastNote() const
    {
        // One closing line break is dropped before the search, or the last line would come out
        // empty: "3\n12\n" becomes "3\n12" and the answer is "12". A single note has no break left
        // and is returned whole.
        std::string notes = Notes();
        if (!notes.empty() && notes.back() == '\n')
            notes.pop_back();
        const size_t start = notes.rfind('\n');
        return start == std::string::npos ? notes : notes.substr(start + 1);
    }
};

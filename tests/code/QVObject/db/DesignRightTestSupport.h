// Test helper for the operations that change a database's design: each is
// called as a guest (10102), as a user whom the database's "EditAccess"
// leaves out (13776) and as its owner, and a refusal must leave the stores
// untouched: nothing written, nothing waiting for the commit.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DBTestSupport.h"
#include "TXTools/process/HException.h"

// The code an operation threw: the exception's, or the bare integer the
// access gate throws; 0 when it did not throw.
inline int ThrownCode(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const HToolsException& error) {
        return error.GetCode();
    } catch (int code) {
        return code;
    }
    return 0;
}

struct DesignOperation {
    const char* name;
    std::function<void()> run;
};

class DBDesignRightTest : public DBOneDatabaseTest {
protected:
    void SetUp() override
    {
        DBOneDatabaseTest::SetUp();
        // Only the owner holds the design right.
        HDBAccess* edit = Grant(database, 0, "EditAccess");
        Entry(edit, owner, HDBBaseAccess::kAll);
        As(owner);
        userIDs = {owner->GetID(), second->GetID(), member->GetID()};
        salesID = sales->GetID();
    }

    // Every store committed, so that any later change shows.
    // The login user is one of the reloaded objects too: the request's user
    // is found again by id, or the checks would read a freed object.
    void CommitAll()
    {
        const uint32_t loggedIn = system.loginUser ? system.loginUser->GetID() : 0;
        ASSERT_TRUE(main.CommitAndReload(1)) << main.GetErrorText();
        for (auto& [id, kept] : stores)
            ASSERT_TRUE(kept->CommitAndReload(1)) << kept->GetErrorText();
        Rebind();
        if (loggedIn)
            As(users->GetByID(loggedIn));
    }
    // Pointers the fixture keeps, found again after a reload.
    virtual void Rebind()
    {
        users = dynamic_cast<HContainerList*>(main.GetObject("Users"));
        groups = dynamic_cast<HContainerList*>(main.GetObject("Groups"));
        owner = dynamic_cast<HTarget*>(users->GetByID(userIDs[0]));
        second = dynamic_cast<HTarget*>(users->GetByID(userIDs[1]));
        member = dynamic_cast<HTarget*>(users->GetByID(userIDs[2]));
        sales = dynamic_cast<HTarget*>(groups->GetByID(salesID));
        db = dynamic_cast<HTarget*>(main.GetObject("DB"));
        databases = dynamic_cast<HContainerList*>(db->GetObject("Databases"));
        folders = dynamic_cast<HContainerList*>(db->GetObject("Folders"));
        root = dynamic_cast<HDBFolder*>(db->GetRelation("Root"));
        database = dynamic_cast<HDBDatabase*>(databases->GetByID(did));
        inner = InnerOf(database);
    }
    bool AnyStoreChanged(const std::vector<uint64_t>& before)
    {
        std::vector<uint64_t> now = ChangeCounts();
        if (now != before)
            return true;
        if (main.HasChanges())
            return true;
        for (auto& [id, kept] : stores)
            if (kept->HasChanges())
                return true;
        return false;
    }
    std::vector<uint64_t> ChangeCounts()
    {
        std::vector<uint64_t> counts{main.GetChangeCount()};
        for (auto& [id, kept] : stores)
            counts.push_back(kept->GetChangeCount());
        return counts;
    }

    // Each operation refused to a guest and to the second user with the
    // stores unchanged, then allowed to the owner.
    void ExpectDesignRightTable(const std::vector<DesignOperation>& operations)
    {
        struct Actor {
            const char* name;
            HObject* user;
            int code;
        };
        for (const DesignOperation& operation : operations) {
            CommitAll();
            for (const Actor& actor : {Actor{"guest", nullptr, 10102}, Actor{"second", second, 13776}}) {
                As(actor.user);
                const std::vector<uint64_t> before = ChangeCounts();
                EXPECT_EQ(ThrownCode(operation.run), actor.code) << operation.name << " as " << actor.name;
                EXPECT_FALSE(AnyStoreChanged(before)) << operation.name << " as " << actor.name;
            }
            As(owner);
            EXPECT_EQ(ThrownCode(operation.run), 0) << operation.name << " as the owner";
        }
    }

    // The fixture's owner, second user and member; their objects go with
    // each reload.
    std::vector<uint32_t> userIDs;
    uint32_t salesID = 0;
};

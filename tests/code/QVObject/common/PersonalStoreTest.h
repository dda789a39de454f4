// PersonalStoreTest: the fixture of the tests of a user's own lists (links,
// to-dos): a real SQLite store with three stored users (the owner, a second
// user and the administrator), each with a "Personal" root of their own,
// the owner signed in; commits that read everything back, and the drop of
// what a refused call left pending, as a request without commit drops it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "StoreTestSystem.h"
#include "StoredUsers.h"
#include "ScratchDirectory.h"
#include "objects/model/HContainerList.h"
#include "objects/store/HSQLiteDatabase.h"

class PersonalStoreTest : public ::testing::Test {
protected:
    PersonalStoreTest()
    {
        EXPECT_TRUE(store.Create(Path().c_str(), 3, nullptr)) << store.GetErrorText();
        AddRootChild(store, "Personal");
        users = AddRootChild<HContainerList>(store, "Users", "List");
        owner = AddStoredUser(store, users, "owner")->GetID();
        second = AddStoredUser(store, users, "second")->GetID();
        administrator = AddStoredUser(store, users, "admin")->GetID();
        Commit();
        ActAs(owner);
    }
    ~PersonalStoreTest() override { store.Close(nullptr); }

    // Signs the user in (0: a guest); the administrator acts as one.
    void ActAs(uint32_t id)
    {
        m_acting = id;
        system.loginUser = id ? users->GetByID(id) : nullptr;
        system.admin = id != 0 && id == administrator;
    }
    void Commit()
    {
        ASSERT_TRUE(store.CommitAndReload(1)) << store.GetErrorText();
        users = dynamic_cast<HContainerList*>(store.GetRoot()->GetObject("Users"));
        ActAs(m_acting);
    }
    void Rollback()
    {
        store.Reset();
        ASSERT_TRUE(store.Close(nullptr));
        ASSERT_TRUE(store.Open(Path().c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
        users = dynamic_cast<HContainerList*>(store.GetRoot()->GetObject("Users"));
        ActAs(m_acting);
    }
    std::string Path() const { return scratch / "quaden.odbx"; }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
    // The store is the main store; it has no application store beside it.
    StoreTestSystem system{store, store, ""};
    HContainerList* users = nullptr;
    uint32_t owner = 0;
    uint32_t second = 0;
    uint32_t administrator = 0;

private:
    uint32_t m_acting = 0;
};

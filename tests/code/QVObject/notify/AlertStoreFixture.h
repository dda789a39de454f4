// Test fixture of the personal alerts: a real SQLite main store with the
// system's "Users", users with their own "Personal" roots ("owner",
// "second", "admin") and the system's "Config", a request time the tests
// move, commits that reload the store, and makers of events.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../common/StoreSnapshot.h"
#include "../common/StoreTestSystem.h"
#include "../common/StoredUsers.h"
#include "QVObject/common/HInternalAlertData.h"
#include "ScratchDirectory.h"
#include "TXTools/HValue.h"
#include "ThrownCode.h"
#include "objects/BTreeApplicationClasses.h"
#include "objects/HContainerList.h"
#include "objects/HSQLiteDatabase.h"
#include "objects/HTarget.h"

class AlertStoreFixture : public ::testing::Test {
protected:
    AlertStoreFixture()
    {
        RegisterBTreeApplicationClasses();
        EXPECT_TRUE(store.Create(Path().c_str(), 3, nullptr)) << store.GetErrorText();
        AddRootChild(store, "Personal");
        AddRootChild(store, "Config");
        users = AddRootChild<HContainerList>(store, "Users", "List");
        owner = AddStoredUser(store, users, "owner")->GetID();
        second = AddStoredUser(store, users, "second")->GetID();
        administrator = AddStoredUser(store, users, "admin")->GetID();
        Commit();
        ActAs(owner);
    }
    ~AlertStoreFixture() override { store.Close(nullptr); }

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
    // Drops what a refused call left pending, as a request without commit does.
    void Rollback()
    {
        store.Reset();
        ASSERT_TRUE(store.Close(nullptr));
        ASSERT_TRUE(store.Open(Path().c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
        users = dynamic_cast<HContainerList*>(store.GetRoot()->GetObject("Users"));
        ActAs(m_acting);
    }
    std::string Path() const { return scratch / "quaden.odbx"; }

    static HInternalAlertData Event(const char* app, const char* key, const char* oid, int32_t time)
    {
        HInternalAlertData alert;
        alert.AppName = app;
        alert.DBKey.SetString(key);
        alert.OID = oid;
        alert.CreateorID = 7;
        alert.Creator = "creator";
        alert.CTime = time;
        alert.ModifierID = 8;
        alert.Modifier = "modifier";
        alert.MTime = time;
        alert.Subject = "subject";
        alert.Data = "data";
        alert.URL = "https://example.invalid/item";
        return alert;
    }

    // Texts as they are, integers in decimal.
    static std::string Text(HObject* object, const char* name)
    {
        if (!object)
            return "";
        const HValue* value = object->GetProperty(name);
        if (value->GetTag() == HValue::kInteger)
            return std::to_string(value->GetInt());
        const char* text = value->GetString();
        return text ? text : "";
    }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
    StoreTestSystem system{store, store, "NoSuchStore"};
    HContainerList* users = nullptr;
    uint32_t owner = 0;
    uint32_t second = 0;
    uint32_t administrator = 0;

private:
    uint32_t m_acting = 0;
};

// One store standing in for the installation's stores in the portal tests:
// its root children "Biz", "Config", "Personal" and "Users" are what the
// system object answers under those names, with the login, the request
// time, the installation id and the cloud mode as a test sets them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../common/StoredUsers.h"
#include "RecordedFileActions.h"
#include "ScratchDirectory.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/shell/HQVDataSystem.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/shell/HSystemServices.h"

class PortalTestSystem : public HQVDataSystem {
public:
    explicit PortalTestSystem(HDatabase& store) : m_store(store) { SetSystem(this); }
    ~PortalTestSystem() override
    {
        scratchStore.Reset();
        SetSystem(nullptr);
    }
    // "Dummy" is a store never opened, so never written, as the system's.
    HPersist* CreateObject(const char* className, const char* storeName) override
    {
        return std::strcmp(storeName, "Dummy") == 0 ? scratchStore.CreateObject(className)
                                                     : m_store.CreateObject(className);
    }

    int IsLoggedIn() override { return loginUser != nullptr; }
    HObject* GetLoginUser() override { return loginUser; }
    bool IsAdmin() override { return admin; }
    bool IsFormPost() override { return formPost; }
    int32_t GetRequestTime() override { return now; }
    const char* GetFileDirectory() override { return "/nonexistent"; }
    HFileActions& GetFileActions() override { return actions; }
    const char* GetInstallationID() override { return installationID.c_str(); }
    // "Personal" is the signed-in user's own; other names the root's.
    HObject* GetObject(const char* name) override
    {
        if (!m_store.IsOpen())
            return nullptr;
        if (std::strcmp(name, "Personal") == 0)
            return LoginUserPersonal(m_store, loginUser);
        return m_store.GetRoot()->GetObject(name);
    }

    HObject* loginUser = nullptr;
    bool admin = false;
    bool formPost = true;
    int32_t now = 1700000000;
    std::string installationID = "install-1";
    RecordedFileActions actions;
    HSQLiteDatabase scratchStore;

private:
    HDatabase& m_store;
};

class PortalTestServer : public HGeneralServer {
public:
    PortalTestServer() { SetServer(this); }
    ~PortalTestServer() override { SetServer(nullptr); }
    bool IsCloudMode() const override { return cloud; }
    bool cloud = false;
};

// A fresh store with "Biz", "Config", "Personal" and "Users" (the users
// "alice" and "admin"), committed; alice logged in.
class PortalStoreTest : public ::testing::Test {
protected:
    PortalStoreTest()
    {
        RegisterBTreeApplicationClasses();
        EXPECT_TRUE(store.Create(Path().c_str(), 3, nullptr)) << store.GetErrorText();
        AddRootChild(store, "Biz");
        AddRootChild(store, "Config");
        AddRootChild(store, "Personal");
        users = AddRootChild<HContainerList>(store, "Users", "List");
        alice = AddStoredUser(store, users, "alice")->GetID();
        administrator = AddStoredUser(store, users, "admin")->GetID();
        Commit();
        ActAs(alice);
    }
    ~PortalStoreTest() override { store.Close(nullptr); }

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
    // What the request left unwritten is dropped, as a request that ends
    // without commit drops it.
    void Rollback()
    {
        store.Reset();
        ASSERT_TRUE(store.Close(nullptr));
        ASSERT_TRUE(store.Open(Path().c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
        users = dynamic_cast<HContainerList*>(store.GetRoot()->GetObject("Users"));
        ActAs(m_acting);
    }
    HObject* Root(const char* name) { return store.GetRoot()->GetObject(name); }
    std::string Path() const { return scratch / "quaden.odbx"; }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
    PortalTestSystem system{store};
    PortalTestServer server;
    HContainerList* users = nullptr;
    uint32_t alice = 0;
    uint32_t administrator = 0;

private:
    uint32_t m_acting = 0;
};

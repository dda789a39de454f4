// StoreTestSystem: the system object of an application's tests. It hands
// out the application's store root under the store's name, the logged-in
// user's "Personal" root and the main root's other children, and keeps the
// session's user and flags in fields the tests set.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "StoredUsers.h"
#include "RecordedFileActions.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"

class StoreTestSystem : public HGeneralSystem {
public:
    StoreTestSystem(HDatabase& main, HDatabase& store, const char* storeName)
        : m_main(main), m_store(store), m_storeName(storeName)
    {
        SetSystem(this);
    }
    ~StoreTestSystem() override { SetSystem(nullptr); }

    int IsLoggedIn() override { return loginUser != nullptr; }
    HObject* GetLoginUser() override { return loginUser; }
    bool IsAdmin() override { return admin; }
    bool IsFormPost() override { return formPost; }
    int32_t GetRequestTime() override { return requestTime; }
    const char* GetFileDirectory() override { return fileDirectory.c_str(); }
    HFileActions& GetFileActions() override { return runner ? *runner : actions; }
    HObject* GetDraftObject(bool) override { return draftObject; }
    // The store's name gives its root (none while hidden); "Personal" the
    // logged-in user's child of the main root's "Personal"; other names the
    // main root's children.
    HObject* GetObject(const char* name) override
    {
        if (std::strcmp(name, m_storeName) == 0)
            return storeHidden ? nullptr : m_store.GetRoot();
        if (std::strcmp(name, "Personal") == 0)
            return LoginUserPersonal(m_main, loginUser);
        return m_main.GetRoot()->GetObject(name);
    }

    HObject* loginUser = nullptr;
    // The request's draft object; none unless a test sets it.
    HObject* draftObject = nullptr;
    // The system has no root of the store (it is closed or not installed).
    bool storeHidden = false;
    bool admin = false;
    bool formPost = true;
    int32_t requestTime = 1700000000;
    std::string fileDirectory = "/nonexistent";
    RecordedFileActions actions;
    // A queue that really runs, instead of the recorded one.
    HFileActions* runner = nullptr;

protected:
    HDatabase& m_main;

private:
    HDatabase& m_store;
    const char* m_storeName;
};

// OneStoreTestSystem: the system object of tests whose data lies in one
// store: the signed-in user's "Personal" is his child of the root's
// "Personal" (StoredUsers.h), every other name the root's child. The login,
// the administrator flag, the form check and the request time are fields
// the tests set.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "RecordedFileActions.h"
#include "StoredUsers.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"

class OneStoreTestSystem : public HGeneralSystem {
public:
    explicit OneStoreTestSystem(HDatabase& store) : m_store(store) { SetSystem(this); }
    ~OneStoreTestSystem() override { SetSystem(nullptr); }

    int IsLoggedIn() override { return loginUser != nullptr; }
    HObject* GetLoginUser() override { return loginUser; }
    bool IsAdmin() override { return admin; }
    bool IsFormPost() override { return formPost; }
    int32_t GetRequestTime() override { return requestTime; }
    const char* GetFileDirectory() override { return fileDirectory.c_str(); }
    HFileActions& GetFileActions() override { return runner ? *runner : actions; }
    const char* GetInstallationID() override { return installationID.c_str(); }
    HObject* GetDraftObject(bool) override { return draftObject; }
    HObject* GetObject(const char* name) override
    {
        if (std::strcmp(name, "Personal") == 0)
            return LoginUserPersonal(m_store, loginUser);
        return m_store.GetRoot()->GetObject(name);
    }

    HObject* loginUser = nullptr;
    bool admin = false;
    bool formPost = true;  // a POST carrying the session's form key
    int32_t requestTime = 1700000000;
    std::string fileDirectory = "/nonexistent";
    std::string installationID;
    // The request's draft object (null: the request has none).
    HObject* draftObject = nullptr;
    RecordedFileActions actions;
    // A queue that really runs, in place of the recording one.
    HFileActions* runner = nullptr;

private:
    HDatabase& m_store;
};

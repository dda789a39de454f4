// The system object of the workflow fuzz targets: the store's root is the
// "WorkFlow" root, its "SystemUsers" list the system's users, and the login
// user is whoever the target names, its "DraftObject" the session's draft
// object; files are never touched.
#pragma once

#include <cstdint>
#include <cstring>

#include "NoFileActions.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"

class WorkFlowFuzzSystem : public HGeneralSystem {
public:
    explicit WorkFlowFuzzSystem(HDatabase& store) : m_store(store) { SetSystem(this); }
    ~WorkFlowFuzzSystem() override { SetSystem(nullptr); }
    int IsLoggedIn() override { return user != nullptr; }
    HObject* GetLoginUser() override { return user; }
    int32_t GetRequestTime() override { return ++now; }
    const char* GetFileDirectory() override { return "/nonexistent"; }
    HFileActions& GetFileActions() override { return m_files; }
    HObject* GetDraftObject(bool) override { return m_store.GetRoot()->GetObject("DraftObject"); }
    HObject* GetObject(const char* name) override
    {
        if (std::strcmp(name, "WorkFlow") == 0)
            return m_store.GetRoot();
        return std::strcmp(name, "Users") == 0 ? m_store.GetRoot()->GetObject("SystemUsers") : nullptr;
    }

    HObject* user = nullptr;
    int32_t now = 1700000000;

private:
    HDatabase& m_store;
    NoFileActions m_files;
};

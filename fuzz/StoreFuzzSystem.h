// The request of a logged-in user that the store fuzz targets run in: one
// in-memory store whose root is the system's object of the given name (and
// its "SystemUsers" the system's "Users"); files are never touched.
#pragma once

#include <string>

#include "NoFileActions.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/shell/HSystemServices.h"
#include "objects/model/HTarget.h"

class StoreFuzzSystem : public HGeneralSystem {
public:
    StoreFuzzSystem(HDatabase& store, const char* rootName) : m_store(store), m_rootName(rootName)
    {
        SetSystem(this);
    }
    ~StoreFuzzSystem() override { SetSystem(nullptr); }
    int IsLoggedIn() override { return user != nullptr; }
    HObject* GetLoginUser() override { return user; }
    int32_t GetRequestTime() override { return 1700000000; }
    const char* GetFileDirectory() override { return "/nonexistent"; }
    HFileActions& GetFileActions() override { return m_files; }
    HObject* GetObject(const char* name) override
    {
        const std::string wanted = name;
        if (wanted == m_rootName)
            return m_store.GetRoot();
        return wanted == "Users" ? m_store.GetRoot()->GetObject("SystemUsers") : nullptr;
    }

    HObject* user = nullptr;

private:
    HDatabase& m_store;
    std::string m_rootName;
    NoFileActions m_files;
};

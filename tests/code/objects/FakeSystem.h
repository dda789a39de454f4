// Test fixture: a system object of the product's data system class over one
// store, registered while it lives, with the login user, request time and
// file folder that a test sets, and a file-action queue that only records.
// Its children "Users" and "Groups" (and any other) are the store root's
// children; "Quaden" is its one store name.
#pragma once

#include <cstdint>
#include <string>

#include "RecordedFileActions.h"
#include "objects/shell/HQVDataSystem.h"

class HDatabase;

class FakeSystem : public HQVDataSystem {
public:
    explicit FakeSystem(HDatabase* store);
    ~FakeSystem() override;

    int IsLoggedIn() override { return user != nullptr; }
    HObject* GetLoginUser() override { return user; }
    int32_t GetRequestTime() override { return requestTime; }
    const char* GetFileDirectory() override { return fileDirectory.c_str(); }
    HFileActions& GetFileActions() override { return fileActions; }
    HPersist* CreateObject(const char* className, const char* storeName) override;
    HObject* GetObject(const char* name) override;

    HObject* user = nullptr;
    int32_t requestTime = 0;
    std::string fileDirectory = "/srv/files";
    RecordedFileActions fileActions;

private:
    HDatabase* m_store;
};

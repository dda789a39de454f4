// Test fixture: a system object of the product's data system class over one
// store, registered while it lives, with the login user, request time and
// file folder that a test sets. Its children "Users" and "Groups" (and any
// other) are the store root's children; "Quaden" is its one store name.
#pragma once

#include <cstdint>
#include <string>

#include <vector>

#include "objects/HFileActions.h"
#include "objects/HQVDataSystem.h"

class HDatabase;

// Keeps each queued file action as a line of text.
class RecordedFileActions : public HFileActions {
public:
    void QueueFileMove(const char* source, const char* destination, bool force) override
    {
        lines.push_back("move " + std::string(source) + " -> " + destination + (force ? " (forced)" : ""));
    }
    void QueueFileRemove(const char* path) override { lines.push_back("remove " + std::string(path)); }
    std::vector<std::string> lines;
};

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

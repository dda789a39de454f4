// Test fixture of the personal folders: one SQLite store in a scratch folder
// holding the login user's personal object ("Personal"), the user list
// ("Users") and the system settings ("Config"); a system object whose login
// user is looked up by id on every call, so that a test may commit and reload
// the store at any point; and neighbour services that record what they are
// asked and hold messages and cabinet files in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "QVObject/myfolder/MyFolderServices.h"
#include "RecordedFileActions.h"
#include "ScratchDirectory.h"
#include "ThrownText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/store/HSQLiteDatabase.h"

class HFolder;
class HTarget;

class MyFolderTestSystem : public HGeneralSystem {
public:
    explicit MyFolderTestSystem(HSQLiteDatabase& store);
    ~MyFolderTestSystem() override;

    int IsLoggedIn() override { return userID != 0; }
    HObject* GetLoginUser() override;
    int32_t GetRequestTime() override { return now; }
    const char* GetFileDirectory() override { return files.c_str(); }
    HFileActions& GetFileActions() override { return actions; }
    HObject* GetObject(const char* name) override;
    bool IsFormPost() override { return formPost; }

    uint32_t userID = 0;
    bool formPost = true;  // the request is a POST with the session's form key
    int32_t now = 1700000000;
    std::string files;
    RecordedFileActions actions;

private:
    HSQLiteDatabase& m_store;
};

// A message of the message store as the personal folders see it.
class FakeMessage : public HObject {
public:
    uint32_t eid = 0;
    bool hasReceivers = true;
    std::vector<std::string> receiverNames;
};

class FakeMyFolderServices : public HMyFolderServices {
public:
    HObject* FindMessage(uint32_t dbid, uint32_t eid) override;
    void ConfirmMessage(int storeKind, uint32_t dbid, uint32_t eid, int32_t ctime, uint32_t elementID,
                        uint32_t userID) override;
    void MarkMessageDeleted(HObject* message, int32_t now, bool removed, bool deleted) override;
    bool IsRemovedByAll(HObject*) override { return removedByAll; }
    bool IsOutReceiver(HObject* element) override;
    void DeleteMessage(int storeKind, HObject* message) override;
    bool GetReceiverNames(HObject* message, std::vector<std::string>& names) override;
    bool IsFileRemoved(uint32_t fileID) override { return removedFiles.count(fileID) != 0; }
    bool IsFileInHiddenFolder(uint32_t fileID) override { return fileSizes.count(fileID) && !IsFileRemoved(fileID); }
    int64_t GetFileSize(uint32_t fileID) override { return fileSizes.count(fileID) ? fileSizes[fileID] : 0; }
    void RemoveFile(uint32_t fileID) override;
    bool PrepareHiddenFolder(uint32_t) override { return true; }
    int64_t GetHiddenFolderFileSizeLimit(uint32_t) override { return fileLimit; }
    uint32_t AddFileFromStoredFile(uint32_t userID, const char* group, const char* sourcePath,
                                   const char* fileName) override;
    bool IsAdministrator() override { return administrator; }
    bool AreRemovalStoresOpen() override { return storesOpen; }
    void CommitRemovalPortion() override;

    std::map<uint32_t, FakeMessage> messages;  // by EID
    std::set<uint32_t> leftMessages;            // EIDs the user has left
    std::vector<std::string> calls;
    bool removedByAll = false;
    bool administrator = false;
    bool storesOpen = true;
    std::map<uint32_t, int64_t> fileSizes;
    std::set<uint32_t> removedFiles;
    int64_t fileLimit = 0;
    uint32_t nextFileID = 9000;
    int commits = 0;
    std::function<void()> onCommit;
};

// A request's parameters as the operations read them: by name.
class FakeRequest : public HObject {
public:
    const HValue* GetProperty(const char* name) override
    {
        auto found = values.find(name);
        return found == values.end() ? &HValue::GetNullValue() : &found->second;
    }
    FakeRequest& Set(const std::string& name, const char* text)
    {
        values[name].SetString(text);
        return *this;
    }
    FakeRequest& Set(const std::string& name, int32_t number)
    {
        values[name].SetInt(number);
        return *this;
    }

    std::map<std::string, HValue> values;
};

class MyFolderTest : public ::testing::Test {
protected:
    MyFolderTest();
    ~MyFolderTest() override;

    // A user of the "Users" list; its id.
    uint32_t AddUser(const char* name);
    // Commits, drops every object and loads the root again: every pointer
    // taken before is void.
    void Reload();
    bool HasChanges() { return store.HasChanges(); }
    // With the clock set to start: every portion commit reloads the store
    // (so nothing may hold an object across it), and the second one finds
    // the 60-second deadline passed.
    void ExpireAtSecondCommit(int32_t start);

    // A message element of message eid, created by uid, placed into folder
    // (counting unread).
    HTarget* AddMessage(HFolder* folder, uint32_t eid, uint32_t uid, int32_t ctime, bool read = false);
    int32_t CountElements(HFolder* folder);
    // A draft file of the login user, on disk and in P/"Draft"/"Files".
    uint32_t AddDraft(const char* name, size_t bytes);
    int32_t Unread(HFolder* folder);

    ScratchDirectory scratch;
    HSQLiteDatabase store;
    MyFolderTestSystem system{store};
    FakeMyFolderServices services;
    uint32_t owner = 0;
    uint32_t other = 0;
};

// Test fixture for the message code: a scratch data folder holding a main
// store with three users (Alice, Bob, Carol), one group (kGroupName, whose
// only member is Bob), a "Config" object, the application stores
// "Message" and "Forum" ("Cabinet" and "Calendar" too once a test makes
// their files), and the
// numbered message stores of a real manager,
// all real SQLite files opened through the store services double. The system
// object is made per process (a child process makes its own), with the login
// user, the administrator switch, the request time and the message cap that
// a test sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "RecordedFileActions.h"
#include "ScratchDirectory.h"
#include "StoreServicesDouble.h"
#include "objects/store/HDistDatabaseManager.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HQVDataSystem.h"
#include "objects/store/HSQLiteDatabase.h"

inline constexpr const char* kGroupName = "Sales";

class MessageTestSystem : public HQVDataSystem, public HGeneralServer {
public:
    MessageTestSystem();
    ~MessageTestSystem() override;

    int IsLoggedIn() override { return user != nullptr; }
    HObject* GetLoginUser() override { return user; }
    int32_t GetRequestTime() override { return requestTime; }
    const char* GetFileDirectory() override { return fileDirectory.c_str(); }
    HFileActions& GetFileActions() override { return fileActions; }
    bool IsAdmin() override { return admin; }
    bool IsFormPost() override { return formPost; }
    HPersist* CreateObject(const char* className, const char* storeName) override;
    // "Users", "Groups" and "Config" of the main store; "Message", "Forum",
    // "Cabinet" and "Calendar" the roots of those stores, opened on first
    // use; "Personal" the login user's child of that name (null for a guest).
    HObject* GetObject(const char* name) override;
    HDistDatabaseManager* GetMessageStoreManager() override { return hasManager ? &manager : nullptr; }
    int32_t GetMessageCountLimit() override { return messageLimit; }
    int32_t GetBulletinCountLimit() override { return bulletinLimit; }

    // The user of the main store with that name; null when none.
    HObject* FindUser(const char* name);
    // Commits every open store and the message stores.
    void Commit();
    // Closes every store; the next use opens them again.
    void Close();

    HObject* user = nullptr;
    bool admin = false;
    // The request is a form posted with the session's form key.
    bool formPost = true;
    bool hasManager = true;
    int32_t requestTime = 1700000000;
    int32_t messageLimit = kDefaultMessageCount;
    int32_t bulletinLimit = kDefaultBulletinCount;
    RecordedFileActions fileActions;
    std::string fileDirectory = "/nonexistent/files";
    HDistDatabaseManager manager;

private:
    // The open store of that name ("Message", "Forum", "Cabinet",
    // "Calendar", else the main store); null when it has no file.
    HSQLiteDatabase* Open(const char* name);

    HSQLiteDatabase m_main;
    HSQLiteDatabase m_message;
    HSQLiteDatabase m_forum;
    HSQLiteDatabase m_cabinet;
    HSQLiteDatabase m_calendar;
};

// The subjects of the "Message" records of a store file as Python's sqlite3
// and the independent record reader see them, each checked to carry the
// given "DBID" (0: none, as in the ordinary stores); the file's integrity
// check in integrity.
std::vector<std::string> SubjectsInPython(const std::string& path, int32_t dbid, std::string& integrity);

class MessageStoreTest : public ::testing::Test {
protected:
    MessageStoreTest();
    ~MessageStoreTest() override;

    // Logs in the user of that name (null: a guest).
    void LogIn(const char* name);
    uint32_t UserID(const char* name);
    // The newest id of the named user's message list ("SIDs", "WIDs", ...);
    // 0 when the list is empty or missing.
    uint32_t FrontOfUserList(const char* name, const char* list);
    // A message from the login user to the named users; its id, with its
    // file number in dbid.
    uint32_t Send(const std::vector<const char*>& receivers, int32_t& dbid, const char* subject = "subject");
    // A message of the "Message" store from the login user to the users
    // ("UIDs", "Names", "CTime" at the request time).
    HObject* NewStoreMessage(const std::vector<uint32_t>& receivers);
    // The message's "UIDs" as user names ("#id" for an id without user).
    std::vector<std::string> Receivers(HObject* message);
    // Commits, closes and starts the next request (a process of its own)
    // of the same login user.
    void NextRequest();
    // A fresh system object, as a new process makes it.
    void NewProcessSystem();
    // The system object NewProcessSystem makes; a fixture that needs more of
    // it returns its own kind (the first one, made while the fixture is
    // constructed, is always the plain kind).
    virtual std::unique_ptr<MessageTestSystem> MakeProcessSystem();
    // Makes the "Calendar" store's file with its root.
    void MakeCalendarStore();
    // The numbered file of the distributed store.
    std::string MessageFilePath(int32_t dbid) const;
    // The subjects in every numbered file up to DatabaseMax, as
    // SubjectsInPython reads them; each file's integrity is expected "ok".
    std::multiset<std::string> SubjectsInMessageFiles();

    ScratchDirectory scratch;
    StoreServicesDouble services;
    std::unique_ptr<MessageTestSystem> system;
};

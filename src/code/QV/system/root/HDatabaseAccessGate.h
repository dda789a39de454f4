// HDatabaseAccessGate: the checks with which the database application's
// pages and commands guard a database, folder, record or advanced operation
// for the current request. It asks the application's rules
// (HDatabaseAccessRules) and decides what a denial raises; a guest is sent
// to the login page before any code is raised. Until the application has
// given its rules (to the gate, or to every gate made after SetProcessRules)
// every database check fails as for a missing database (HServerException
// 501), so nothing passes for want of them.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"

class HArgs;
class HDatabaseAccessRules;
class HDBAccessSetting;
class HGeneralSystemLayer;
class HObject;

class HDatabaseAccessGate {
public:
    // Right masks.
    enum Right : uint32_t { kRead = 1, kWrite = 2, kCreate = 4, kDelete = 8, kAll = 15 };

    explicit HDatabaseAccessGate(HGeneralSystemLayer& system) : m_system(system), m_rules(ProcessRules()) {}
    // null: the process's rules at the time of each check.
    void SetRules(HDatabaseAccessRules* rules) { m_rules = rules; }
    // The rules of every gate that has none of its own, also of one made
    // before (null: none).
    static void SetProcessRules(HDatabaseAccessRules* rules) { ProcessRules() = rules; }

    // The script method "Access"(kind, object, id) for the kinds of the
    // database application; false for another kind (the general layer's).
    // result is the shared null value, or for "Read" "RecordNoThrow" true
    // or false.
    bool Access(HArgs& args, const HValue*& result);

    // The right on the database, and with recordId on that record, for the
    // user (null: the logged-in user); 0 when allowed. Other rights than
    // the four single ones are allowed. Denials raise the right's code as a
    // plain integer (13722 to 13725), HQVException 13792 for the parent
    // folder, HServerException 501 for a deleted or missing database.
    int CheckDatabaseRight(uint32_t right, uint32_t dbid, uint32_t recordId, HObject* user);
    // The same with the request parameter "DID" as the database.
    int GetDatabaseByRequestDID(uint32_t right, uint32_t recordId, HObject* user);

private:
    static HDatabaseAccessRules*& ProcessRules()
    {
        static HDatabaseAccessRules* rules = nullptr;
        return rules;
    }
    HDatabaseAccessRules& Rules();
    HObject* User(HObject* user);
    // Sends a guest to the login page, then raises code as an integer.
    [[noreturn]] void DenyWithCode(int code);
    // The same raising HQVException code.
    [[noreturn]] void Deny(int code);
    // A setting that exists and is not valid or denies the mask.
    bool Refuses(HDBAccessSetting* setting, uint32_t mask, HObject* user);

    void CheckAdvanced(const char* operation);
    void CheckExistingDatabase(uint32_t dbid, HObject* user);
    void CheckFolder(uint32_t folderId, int code);
    void CheckFolderRead();
    void CheckFolderWrite();
    void CheckDatabaseEdit();
    void CheckDatabaseCreation();
    bool RecordAccessBy(const char* kind, const char* object, uint32_t id);

    HGeneralSystemLayer& m_system;
    HDatabaseAccessRules* m_rules;
};

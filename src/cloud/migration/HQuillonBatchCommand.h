// HQuillonBatchCommand: the data check of the tool Quillon. It reads the
// installation's stores without changing them and reports, as one message
// each, what the hosted edition would refuse: user accounts and user and
// group texts against its character rules, a login method other than the
// required one, mail servers with POP before SMTP, and with "-d" the
// database application's link to the groupware and its login method. The
// exit status is 1 when anything was found or a store could not be read.
#pragma once

#include <string>
#include <vector>

#include "cloud/migration/HBatchCommandBase.h"

class HDatabase;
class HObject;

class HQuillonBatchCommand : public migration::HBatchCommandBase {
public:
    HQuillonBatchCommand(const char* name, int openWaitSeconds);

    int ParseOptions(HCGIArgs& args) override;
    bool Execute(HCGIArgs& args) override;
    void GetVersion(HBasicString<>& out) override { out = "Quillon command for Tarvex Quaden"; }

    // The rules of the hosted edition, on UTF-8 text.
    static bool HasOnlyAllowedCharacters(const std::string& text);
    static bool IsValidAccount(const std::string& text);
    static bool StartsOrEndsWithBlank(const std::string& text);
    static bool IsOnlyBlanks(const std::string& text);

    // Each check reports its findings; false when it found any or could
    // not read its store.
    bool CheckUsers(HObject* users);
    bool CheckOrganizations(HObject* groups);

private:
    bool CheckLoginMethod();
    bool CheckStoreUsers(const char* storeName);
    bool CheckGroups();
    bool CheckMailServers();
    bool CheckConnectQuaden();
    bool CheckDatabaseLoginMethod();
    // The store of that name opened read-only, or null.
    HDatabase* OpenCheckDatabase(const char* name);
    void PrintFinding(const char* key, const char* argument = nullptr);

    bool m_databaseMode = false;
    int m_storeFormat = 1;
};

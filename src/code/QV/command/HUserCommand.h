// HUserCommand: the command object "User" of the user and group
// administration pages: users and groups added, changed and deleted, group
// memberships and shared group links, the group import, the user search and
// the lookup by name, and two of a user's mobile settings. The users and
// groups logic (HUserLogic) decides who may change what; this object reads
// the request's form and adds the administrator's rule that a listed
// administrator does not delete himself while the administration is not
// open to all.
#pragma once

#include "QV/command/HCommandBase.h"

class HUserCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // The new user's id; HServerException 10201 when "Password" or
    // "Retype" is missing or not a text.
    const HValue* Add(HArgs& args);
    const HValue* Modify(HArgs& args);
    const HValue* ModifyUserGroup(HArgs& args);
    // The personal initialisation job's answer; 0 when it failed.
    const HValue* Init(HArgs& args);
    // HQVException 14104 when a listed administrator would delete himself.
    const HValue* Delete(HArgs& args);
    const HValue* DeleteMulti(HArgs& args);
    // Leaves the administration open to all, for the next user to set up.
    const HValue* DeleteAll(HArgs& args);
    const HValue* AddGroup(HArgs& args);
    const HValue* ModifyGroup(HArgs& args);
    const HValue* DeleteGroup(HArgs& args);
    const HValue* DeleteMultiGroup(HArgs& args);
    const HValue* DeleteAllGroup(HArgs& args);
    // Users from the uploaded "Quaden/User" (UserCsvImport.h): null; the
    // rejected rows and the notes of what the import made (the passwords
    // of new users given one) in the root's "Errors".
    const HValue* ImportCSV(HArgs& args);
    // The number of rejected rows; HServerException 501 when the import
    // cannot run.
    const HValue* ImportGroupCSV(HArgs& args);
    const HValue* ImportData(HArgs& args);
    const HValue* AddGroupLink(HArgs& args);
    const HValue* ModifyGroupLink(HArgs& args);
    const HValue* GetSearch(HArgs& args);
    const HValue* GetUIDFromName(HArgs& args);
    // HServerException 501 when no user has the id.
    const HValue* SetNotifySmart(HArgs& args);
    // The logged-in user's own settings, also from a GET request; null and
    // nothing stored without a login.
    const HValue* SetPushConfig(HArgs& args);
};

// HQVAdmin: the system administrator, who is not a user account: one shared
// administrator password and a list of who may enter the administration at
// all (everybody, every user, guests, or listed users and groups), both
// kept in the admin data file (HQVAdminData). A successful administrator
// login is remembered in the session ("_Admin": the scrambled login time
// and the stored digest); it counts while the digest is the stored one and
// the login is no older than a session may lie idle, so a password change
// ends every other administrator session and no session stays the
// administrator's for good. Without a stored password nobody is
// administrator. The root object answers "QVAdmin" with this object.
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/admin/HQVAdminData.h"
#include "QVObject/admin/HQVAdminIDs.h"
#include "TXTools/strings/HBasicString.h"
#include "objects/model/HObject.h"

class HGeneralSystemLayer;

class HQVAdmin : public HObject {
public:
    // What CheckPassword answers.
    enum PasswordCheck { kPasswordNotGiven = 0, kPasswordGiven = 1, kNoPassword = 2 };

    explicit HQVAdmin(HGeneralSystemLayer& system) : m_system(system) {}

    // "Deny", "IsValid" and "CheckPassword" (true only for a password given
    // in this session) answer about the current visitor. The access list
    // ("All", "User", "Guest" and an id, each 100 when listed) only to the
    // administrator; null to anyone else.
    const HValue* GetProperty(const char* name) override;
    // "IDs": the access list's ids, to the administrator only.
    HObject* GetObject(const char* name) override;

    const HBasicString<>& GetPasswordDigest() { return m_data.GetPasswordDigest(); }
    int32_t GetPasswordTime() { return m_data.GetPasswordTime(); }
    bool IsIdListed(uint32_t id) { return m_data.IsIdListed(id); }
    // The user is named in the access list, himself or through one of his
    // groups (a list of everybody or every user names nobody in particular).
    bool IsListed(HObject* user);
    // Empties the access list for a caller that fills it anew; counts as
    // the file's reading.
    void Reset();
    // HToolsException 3 when the file cannot be written.
    void Save() { m_data.Save(); }
    HQVAdminData& GetData() { return m_data; }

    // The access list names at least one way in.
    bool IsValid();
    // The current visitor may not enter the administration.
    bool IsDenied();
    PasswordCheck CheckPassword();
    // Not denied, and the session holds the administrator login of the
    // stored password.
    bool IsAdmin();
    // The administrator login of the request's "Password": HServerException
    // 10104 for a denied visitor, 10202 for a missing or wrong password,
    // and, without looking at it, while failed logins make this account or
    // the client's address wait (LoginThrottle.h).
    // The session goes on under a new id. A digest of the older unsalted
    // form is replaced by a salted one of the same set time.
    void Login();
    // Stores a new salted digest of the password with the request time as
    // its set time, keeping the access list; false when the password is the
    // stored one. HToolsException 3 when the file cannot be written.
    bool ChangePassword(const char* password);
    // Who may enter the administration becomes everybody (all) or the users
    // and groups of ids, in their order; the change goes to the operation
    // log. Only the administrator, from a posted form (a guest
    // HServerException 10102, anybody else 10104, HQVException 14011);
    // unless all, HQVException 14103 when neither the logged-in user nor
    // one of his groups is listed, so nobody locks himself out. Nothing is
    // written when refused; HToolsException 3 when the file cannot be.
    void SetAdministrators(const std::vector<uint32_t>& ids, bool all);

private:
    enum Tri { kUnknown = -1, kNo = 0, kYes = 1 };

    bool IsListedUserOrGroup(uint32_t id);
    bool IsTokenCurrent(const char* token);
    void ReplaceLegacyDigest(const char* password);
    void SetSessionToken();

    HGeneralSystemLayer& m_system;
    HQVAdminData m_data;
    HQVAdminIDs m_ids{m_data};
    HValue m_result;
    int m_valid = kUnknown;
    int m_denied = kUnknown;
    int m_password = kUnknown;
    int m_admin = kUnknown;
};

// HQVAdmin: the system administrator, who is not a user account: one shared
// administrator password and a list of who may enter the administration at
// all (everybody, every user, guests, or listed users and groups), both
// kept in the admin data file "tx5/data/admin". A successful administrator
// login is remembered in the session ("_Admin": the scrambled time and the
// stored digest), so a password change ends every other administrator
// session. The file is read at most once per request.
#pragma once

#include <cstdint>
#include <vector>

#include "TXTools/HBasicString.h"

class HGeneralSystemLayer;

class HQVAdmin {
public:
    explicit HQVAdmin(HGeneralSystemLayer& system) : m_system(system) {}

    const HBasicString<>& GetPasswordDigest();
    int32_t GetPasswordTime();
    // The access list names at least one way in.
    bool IsValid();
    // The current visitor may not enter the administration.
    bool IsDenied();
    // The session holds the administrator login of the stored password.
    // With no administrator password stored nobody is administrator.
    bool IsAdmin();
    // The administrator login of the request's "Password": HServerException
    // 10104 for a denied visitor, 10202 for a missing or wrong password.
    // The session goes on under a new id.
    void Login();
    // Stores a new salted digest of the password with the request time as
    // its set time, keeping the access list; false when the password is the
    // stored one or the file cannot be written.
    bool SetPassword(const char* password);

private:
    enum Tri { kUnknown = -1, kNo = 0, kYes = 1 };

    void Load();
    bool IsListedUserOrGroup(uint32_t id);
    void SetSessionToken();

    HGeneralSystemLayer& m_system;
    bool m_loaded = false;
    bool m_all = false;
    bool m_user = false;
    bool m_guest = false;
    std::vector<uint32_t> m_ids;
    HBasicString<> m_digest;
    int32_t m_setTime = 0;
    int m_valid = kUnknown;
    int m_denied = kUnknown;
    int m_admin = kUnknown;
};

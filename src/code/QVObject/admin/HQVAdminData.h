// HQVAdminData: the admin data file "tx5/data/admin" as the administration
// keeps it: line 1 the administrator's password digest and the time it was
// set ("%s:%ld"), then who may enter the administration at all, one line
// each: "All", "User", "Guest" or a user or group id. The file is read at
// most once per object and replaced whole when saved, so a reader never
// sees half of it.
#pragma once

#include <cstdint>
#include <vector>

#include "TXTools/HBasicString.h"

class HQVAdminData {
public:
    // Reads the file unless this object read it (or was Reset) already. A
    // missing or unreadable file leaves no password and an empty list.
    void Load();
    // Empties the access list and counts as read, so that a caller can fill
    // the list anew and Save it; the password stays.
    void Reset();
    // Writes the file from the object: the digest line, "All", "User" and
    // "Guest" when set, then the ids in list order. HToolsException 3 when
    // it cannot be written, or when a file is there that could not be read.
    void Save();

    const HBasicString<>& GetPasswordDigest();
    int32_t GetPasswordTime();
    void SetPassword(const char* digest, int32_t setTime);

    bool IsAll();
    bool IsUser();
    bool IsGuest();
    void SetAll(bool on) { m_all = on; }
    void SetUser(bool on) { m_user = on; }
    void SetGuest(bool on) { m_guest = on; }
    const std::vector<uint32_t>& GetIDs();
    // An id of 0 names nobody and is not added.
    void AddID(uint32_t id);
    bool IsIdListed(uint32_t id);

private:
    bool m_loaded = false;
    bool m_unreadable = false;
    bool m_all = false;
    bool m_user = false;
    bool m_guest = false;
    std::vector<uint32_t> m_ids;
    HBasicString<> m_digest;
    int32_t m_setTime = 0;
};

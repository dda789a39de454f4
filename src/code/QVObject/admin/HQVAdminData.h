// Notes on this folder (QVObject/admin):
//
// What this folder holds: system administration, so far the admin data file
// (`HQVAdminData`: the administrator's password digest and who may enter the
// administration, replaced whole when saved; a file that cannot be read
// counts as no administrator and is never written over), its script view of
// the listed ids (`HQVAdminIDs`), the administrator password set from the
// command line (`AdminPassword`: a random first one, or a new one), the
// signed-in user's personal settings (`HPersonalLogic`, `PersonalLogic.h`:
// draft files and request drafts, marks, saved search conditions and
// switches; the top-page layout and portlets; personal groups and his own
// user entry; start and header menus; the shell's part bound through
// `PersonalHooks`), whose personal root and draft-file slots live in common
// (`PersonalRoot`: a slot a saved message draft still lists is never reused);
// the operation log viewer (`HLogRecordList`, `HLogRecord`: a day's records
// newest first) and the log settings (`OperationLogSettings`), the hosted
// edition's application-init document (`AppInitDocument`) and the mobile
// client's auto-login token (`AutoLoginToken`), the user list search
// (`HUserSearch`); the personal data import of one user from a CSV file,
// stopped whole at its first failing row (`UserDataImport`), the sample data
// templates with their name lookups (`SampleDataTemplates`) and their
// conversion into real data dated from today, with their removal
// (`SampleDataConvert`), the switches of the acting user and personal store
// that the program binds for them (`UserSwitchHooks`).
//
// HQVAdminData: the admin data file "tx5/data/admin" as the administration
// keeps it: line 1 the administrator's password digest and the time it was
// set ("%s:%ld"), then who may enter the administration at all, one line
// each: "All", "User", "Guest" or a user or group id. The file is read at
// most once per object and replaced whole when saved, so a reader never
// sees half of it.
#pragma once

#include <cstdint>
#include <vector>

#include "TXTools/strings/HBasicString.h"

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

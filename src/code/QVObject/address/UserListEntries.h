// UserListEntries: the user list's part of a user object: the reading,
// mail address, link and telephone shown in the user list, and the user's
// values of the user list custom fields, files included. Users edit their
// own entry; another user's entry is the administrator's.
#pragma once

#include <cstdint>
#include <vector>

class HProperties;
class HUploadedFile;

// Writes the entry of the user from the arguments and the uploads (found
// by their part name, the custom field id) and returns 1; 0 when the
// system's "Users" holds no user of that id. Outside cloud mode "Yomi"
// must be kana (HQVException 14003) and "URL" an allowed link (14005,
// stored trimmed); the mail address of one's own entry changes only while
// CanModifyMailAccount. Each "Remove" argument names a custom field whose
// value (and file) goes; a required custom field needs a non-empty
// argument (HServerException 10204). Everything is checked before
// anything changes. HServerException 10102 for a guest, 10104 for another
// user's entry unless the administrator acts, and then HQVException 14011
// unless from a posted form of his session.
int ModifyUserListEntry(uint32_t userID, const HProperties& arguments, const std::vector<HUploadedFile*>& uploads);

// HUserLogic: the installation's users ("User" in the root's "Users") and
// groups ("Group" in "Groups"): adding, changing and deleting them, group
// memberships and top groups, the user's photo and mobile settings, the
// links members share in a group, the group import row and the lookups by
// name. Memberships are mutual relations ("Groups" on the user, "Users" on
// the group), so a deleted user or group leaves no member list naming it.
// Every change is the administrator's, from a posted form (a guest
// HServerException 10102, anybody else 10104, HQVException 14011), except
// where a function says otherwise; the changes are written with the main
// store at the end of the request, so a refusal or failure stores nothing.
#pragma once

#include <cstdint>

#include <vector>

#include "QVObject/common/CsvRowImport.h"

class HObject;
class HProperties;
class HUploadedFile;
class HUserSearch;
class HValue;

// The texts of a user's form. password and retype are handed to the
// root object's password rules; the form's unchanged placeholders leave
// the password as it is.
struct HUserTexts {
    const char* name = "";
    const char* account = "";
    const char* yomi = "";
    const char* mail = "";
    const char* url = "";
    const char* tel = "";
    const char* password = "";
    const char* retype = "";
};

struct HGroupTexts {
    const char* name = "";
    const char* yomi = "";
    const char* mail = "";
    const char* url = "";
    const char* tel = "";
    const char* fax = "";
};

class HUserLogic {
public:
    // The check of every change below: the administrator, from a posted form.
    static void RequireUserAdministration();

    // --- Users. Ids of groups that are not groups, and of users that are
    // not users, fail in the lookup (HServerException 501).
    // The new user's id. HQVException 14003 (reading), 14005 (URL), 14101
    // (duplicate account, with checkAccount), 14201 (no password where the
    // constraint does not allow an empty one), 14002 (photo);
    // HServerException 10204 (name not UTF-8), 101 (relations).
    static uint32_t AddUser(const HUserTexts& texts, uint32_t topGroupID, const uint32_t* groupIDs, int32_t count,
                            bool checkAccount, HUploadedFile* photo);
    // True when one of the six texts changed or a password was set.
    static bool ModifyUser(uint32_t userID, const HUserTexts& texts, uint32_t topGroupID, const uint32_t* groupIDs,
                           int32_t count, bool checkAccount, HUploadedFile* photo, bool deletePhoto);
    // The same for a user of "Users" the caller has found already (the
    // lookup by id walks the list).
    static bool ModifyUser(HObject* user, const HUserTexts& texts, uint32_t topGroupID, const uint32_t* groupIDs,
                           int32_t count, bool checkAccount, HUploadedFile* photo, bool deletePhoto);
    static bool SetUserValues(HObject* user, const HUserTexts& texts);
    // HQVException 14101 when another user has the user's non-empty
    // "Account" (case-sensitive).
    static void CheckAccountUnique(HObject* users, HObject* user);
    // The user itself or the administrator. An upload must be an image
    // (14002) and becomes "ImageFile"; without one, deletePhoto removes the
    // photo; either way the photo's thumbnails go (HToolsException 3).
    static void SetUserPhoto(HObject* user, HUploadedFile* photo, bool deletePhoto);
    // The user's memberships become exactly the listed groups.
    static void SetUserGroups(HObject* user, const uint32_t* groupIDs, int32_t count);
    // The user itself or the administrator. The "Group" relation to a
    // system group, else to one of the user's own "MyGroups"; 0 removes it.
    // HServerException 501 for an object that is not a stored user.
    static void SetUserTopGroup(HObject* user, uint32_t groupID);
    static int SetUserGroupsAndTop(uint32_t userID, uint32_t topGroupID, const uint32_t* groupIDs, int32_t count);
    // "Suspend" set (non-zero) or removed. A suspended user's sessions are
    // refused from their next request on (the login checks "Suspend"), and
    // suspending also ends his login cookies, which stay refused after he
    // is let in again. HQVException 14104 for the acting user himself.
    static void SetUserSuspended(uint32_t userID, bool suspended);
    // The user and his data in every application (see HQVSystem::
    // DeleteUserData); true when he was removed from "Users".
    static bool DeleteUser(uint32_t userID);
    // True when "Users" is empty afterwards.
    static bool DeleteAllUsers();

    // The user itself or the administrator.
    static int32_t GetNotifySmart(HObject* user);
    static void SetNotifySmart(HObject* user, int32_t value);
    // The user itself or the administrator. The times are kept only when
    // they are times of day from 00:00 to 24:00:00.00.
    static void SetPushConfig(HObject* user, bool scheduleOfOneDay, const HValue& today, const HValue& tomorrow);

    // The id of the first user whose "Name" is the text exactly; 0 for none
    // or an empty text.
    static uint32_t FindUserByName(const char* name);
    // The same with the text trimmed of ASCII blanks and ASCII case ignored.
    static uint32_t FindUserIdByName(const char* name);
    // The process's user search, reset and given the collection as its
    // Content; null when the object is not a collection.
    static HUserSearch* GetUserSearch(HObject* collection);

    // --- Groups.
    // The new group's id; HQVException 14003, 14005, HServerException 10204.
    static uint32_t AddGroup(const HGroupTexts& texts);
    static uint32_t AddGroupByName(const char* name);
    // The request's "GGFK", when it has one, is stored too. Answers 1.
    static int ModifyGroup(uint32_t groupID, const HGroupTexts& texts);
    static int ModifyGroupName(uint32_t groupID, const char* name);
    static void SetGroupValues(HObject* group, const HGroupTexts& texts);
    // The group's members become exactly the listed users.
    static void SetGroupUsers(uint32_t groupID, const uint32_t* userIDs, int32_t count);
    // Out of every member list and top-group link, out of "Groups", into
    // "Config"'s "DeleteGroups".
    static void DeleteGroup(uint32_t groupID);
    static int DeleteAllGroups();
    // Links shared in a group: only its members (a guest 10102, anybody
    // else 10103), from a posted form. The link's id; ModifyGroupLink 1.
    static uint32_t AddGroupLink(uint32_t groupID, const HProperties& values);
    static int ModifyGroupLink(uint32_t groupID, uint32_t linkID, const HProperties& values);
    // Id, name, reading, mail, URL, phone, fax: an existing group's values
    // or a new group. The row's result: 0, or 10204 (blank name), 14003,
    // 14005, each before anything changes.
    static int ImportGroupRow(const HCsvRow& row);
    // As FindUserIdByName over "Groups".
    static uint32_t FindGroupIdByName(const char* name);
    // The users listed and the members of the groups listed, in order, each
    // once; other ids are passed over.
    static void ExpandMembers(const uint32_t* ids, int32_t count, std::vector<uint32_t>& userIDs);
};

// Bulletin boxes of the "Forum" store: the box for everybody ("BroadCast"),
// one per category ("Categories", offered while listed in "CategoryList")
// and one per user group ("Groups"); category membership, box access and its
// mirror on the box's file folder, the login user's subscriptions and read
// record, and the check for threads left in boxes whose group or category
// has gone. Lookups assume the caller has checked the request; the script
// entry points (those documented with codes 10102/10104) check it themselves.
#pragma once

#include <cstdint>
#include <functional>

class HObject;
class HProperties;

// The hidden cabinet folder of the box's files; bound by the cabinet code.
// Without it a box has no file folder, so its access mirrors onto nothing.
struct BulletinHooks {
    HObject* (*findBoxFileFolder)(HObject* box) = nullptr;
};
BulletinHooks& GetBulletinHooks();
// Copies the box's rights onto its file folder, each lowered (or raised) to
// reading; nothing when the box has no file folder.
void MirrorAccessOnFileFolder(HObject* box);

// The check the administrator's bulletin entry points start with:
// HServerException 10102 for a guest, 10104 for anybody else, and, as
// each of them changes the boards, RequireFormPost.
void RequireBulletinAdministrator();

// Visits the objects of a B-tree map (or relation map) in map order until
// visit answers false; false when the object is no map. With release, the
// map may drop walked nodes from memory again.
bool WalkBulletinMap(HObject* mapObject, bool release, const std::function<bool(HObject*)>& visit);

// The Forum store's root; HServerException 501 when the store has no file.
HObject* GetForumRoot();

// (0, 0): "BroadCast", made when missing. (0, c): the listed category box,
// else HQVException 14814. (g, any): the group's box, made when missing.
HObject* GetBulletinBox(uint32_t groupID, uint32_t categoryID);
// The same without making anything; null when missing.
HObject* FindBulletinBox(uint32_t groupID, uint32_t categoryID);
// 14805 for id 0, 14814 when missing or no longer listed.
HObject* GetBulletinCategory(uint32_t categoryID);
HObject* GetBulletinCategoryList();
bool IsBulletinCategory(uint32_t categoryID);
bool IsExistingGroup(uint32_t groupID);

// A "Groups" entry 0 admits everybody; else the user must exist and belong
// to one of the category's groups or be a listed member.
bool IsUserInBulletinCategory(uint32_t categoryID, uint32_t userID);
// Whether the login user hears about the thread; see the subscription rule
// in BulletinBoxes.cpp.
bool IsBulletinThreadSubscribed(uint32_t threadID, uint32_t groupID, uint32_t categoryID, uint32_t userID);

// Replaces "Members", "Groups" and the member users from the "UID"
// arguments in request order; 0 goes to the front of both lists.
void SetBulletinCategoryMembers(HObject* category, const HProperties& args);
// Name ("Name" must not be empty: HServerException 10204) and members of a
// listed category. The administrator's (10102, 10104); 14805 for id 0.
void ModifyBulletinCategory(uint32_t categoryID, const HProperties& args);
// The box's access from the arguments ("All" and one entry per id), mirrored
// read-only onto its file folder when that exists. The administrator's
// (10102, 10104). A group id with category 0 must name an existing group
// (HQVException 14814).
void SetBulletinBoxAccess(uint32_t groupID, uint32_t categoryID, const HProperties& args);
void SetGroupBoxAccess(uint32_t groupID, const HProperties& args);

// The login user's subscriptions (HServerException 10102 for a guest).
void SubscribeBulletinThread(uint32_t threadID);
void UnsubscribeBulletinThread(uint32_t threadID);
void SetSubscribedGroups(const uint32_t* ids, int32_t count);
void SetSubscribedCategories(const uint32_t* ids, int32_t count);
void AddSubscribedGroup(uint32_t id);
void AddSubscribedCategory(uint32_t id);
void RemoveSubscribedGroup(uint32_t id);
void RemoveSubscribedCategory(uint32_t id);
// The request time under the thread in the login user's "Read" record.
void UpdateBulletinAccessTime(uint32_t threadID);
// The login user's "Read" record (thread id -> last access).
HObject* GetBulletinReadRecord();

// Threads left in a box of a vanished group or an unlisted category.
// HServerException 10102 for a guest, 101 without the system's "Groups".
bool UnclassifiedMessagesExist();
// The thread's box denies the login user reading.
bool IsBoxReadDenied(HObject* thread);
// "Config"/"Message" of the system object, made when missing.
HObject* GetMessageConfig();

// The signed-in user's notification list below "Personal"/"Mention": the
// entries in "Notifications" (oldest first), a pool "OldNotifications" of
// emptied entries that is drawn on before any new object is made, the entry
// keys in "KeyMap" (item id, "-", event object id), and the relations of
// each application and custom database through which pages find the
// entries of one item. Entries are never deleted, only emptied and parked.
// Every lookup requires a login (HServerException 10102), so a user only
// ever reaches his own list.
#pragma once

#include <cstdint>

class HContainerList;
class HIterator;
class HMap;
class HObject;
class HTarget;

namespace HAlertLogic {

// The length a trim cuts the list to.
inline constexpr int32_t kNotificationLimit = 1000;

// "Personal"/"Mention", made when missing.
HTarget* GetMentionObject();
HContainerList* GetNotifications();
HContainerList* GetOldNotifications();
// The entry keys: "KeyMap" of the mention object, whose members link back
// under "Mention".
HMap* GetKeyMap(HObject* mention);
HMap* GetApplications();
HMap* GetLibraries();

// The application object under exactly that name, or null.
HTarget* FindApplication(const char* name);
// A new application object under the name; its "UseMap" is 1 (entries
// indexed by time) unless the name is "Customapp", "Schedule", "PhoneMemo"
// or "Workflow" in any letter case. Null when the map refuses it.
HTarget* AddApplication(const char* name);
HTarget* FindLibrary(uint32_t dbid);
HTarget* AddLibrary(uint32_t dbid);

// "NotificationMap" (by "MTime") for an application with "UseMap" 1,
// else the ordered "ApplicationToNotification"; made when missing.
HObject* GetApplicationRelation(HTarget* application);
HObject* GetLibraryRelation(HTarget* library);
// The relation of the application of that name, or null when there is no
// such application.
HObject* GetNotificationMap(const char* name);
HObject* GetLibraryNotifications(uint32_t dbid);

// A walk over an application's or database's relation: a time index from
// its newest key down, an ordered relation from its last member when
// fromLast, else from its first. Null for no relation.
HIterator* IterateRelation(HObject* relation, bool fromLast);

// An entry appended to the end of the list: the pool's last one when the
// pool holds any, else a new object. HServerException 502 when a pooled
// entry cannot be moved.
HTarget* TakeNotificationEntry(HContainerList* notifications);
// Moves the entry into the pool and empties it: every property and its
// links to the key map, its application and its database go. 1; 0 when
// the pool cannot be had; HServerException 501 when the entry is not in
// the list or cannot be moved.
int RecycleNotification(HContainerList* notifications, uint32_t entryID);
// Adds the entry to its application's relation (under its current "MTime"
// for a time-indexed one), the application made first when missing; the
// relation's answer, 0 when the entry was refused.
int LinkToApplication(const char* name, HTarget* entry);
// Puts the entry at the front of the database's relation.
int LinkToLibrary(uint32_t dbid, HTarget* entry);
// Recycles the oldest entries until at most kNotificationLimit remain;
// the number recycled.
int TrimNotifications();

} // namespace HAlertLogic

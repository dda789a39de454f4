// The ways into the database application's catalogue: the root "DB" below
// the system root (its lists "Databases" and "Folders"), a database's
// catalogue entry by id and, through the shell's data system, the inner
// object "Database" of the database's own store, which every other
// operation on a database starts from. The administrator and recycle
// tests of a database live here too.
#pragma once

#include <cstdint>

class HDBDatabase;
class HDBFolder;
class HObject;
class HValue;

// The system root's child "DB"; null when missing.
HObject* FindDBRoot();
// The same; HServerException 501 when missing.
HObject* GetDBRoot();
// The root's relation list "RemindDBs" (made when missing): the catalogue
// entries of the databases that have reminder settings, each linking back
// as "RemindDB". 501 without the root.
HObject* GetRemindDBs();
// The reminder settings of a database are its "Notification"/"Remind".
bool HasRemindSettings(HObject* inner);
bool IsInRemindDBs(uint32_t did);
// Lists the database when it has reminder settings: 1 (also when listed
// already), 0 when it has none; HQVException 13916 when 50 are listed.
int AddToRemindDBs(HDBDatabase* database);
// The database's whole "Notification" child, or only its "Remind".
void RemoveNotification(HObject* inner);
void RemoveRemindSettings(HObject* inner);
// Whether a setting changed at that "MTime" still counts: per-user parts
// are void once the root "DB" was connected anew later ("ConnectTime").
// True unless both are time stamps and the change is the earlier.
bool IsChangedSinceConnect(const HValue* mtime);
// The catalogue entry of that id in "DB"/"Databases"; null when none.
HDBDatabase* FindDatabase(uint32_t did);
// The same; HServerException 501 when none.
HDBDatabase* GetDatabase(uint32_t did);
// The database's inner object, read-only when readOnly; 501 for an unknown
// database, 401 when its store does not open.
HObject* GetDatabaseInner(uint32_t did, int readOnly);
// The inner object of the database whose store holds the object; null for
// an object that is not stored.
HObject* GetDatabaseInnerOf(HObject* object);
// The database id of the store that holds the object; 0 for none.
uint32_t GetDatabaseIDOf(HObject* object);
// The folder of a database (its catalogue entry's "Parent"); null when
// none. The first takes any object of the database's store.
HDBFolder* FindDatabaseParentFolder(HObject* object);
HDBFolder* GetDatabaseParentFolder(uint32_t did);

// Whether the user (null: the logged-in one) may administer the database:
// its entry has no "EditAccess", or that setting is valid and grants all
// four rights. 1 or 0; an unknown id is 501.
int IsEditAllowed(HDBDatabase* database, HObject* user);
int IsEditAllowedByDID(uint32_t did, HObject* user);
// Whether the database lies in the recycle state ("DeleteInfo").
int IsDeleted(HObject* database);
int IsDatabaseDeleted(uint32_t did);

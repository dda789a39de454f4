// DBLifecycle: a database's way through the catalogue: its entry made in a
// folder, its store made or imported from a store file, the recycle state
// after deletion, restoring, and the final removal with its files. Object
// changes are kept by the request's commit; files go only after it.
#pragma once

#include <cstdint>

class HDBDatabase;
class HDBFolder;
class HObject;

// The folder of that id in "DB"/"Folders"; HServerException 501 when none.
HDBFolder* GetDBFolder(uint32_t folderID);
// "DB"'s root folder, made in "DB"/"Folders" on first use;
// HServerException 501 when it cannot be made.
HDBFolder* GetRootFolder();

// The operation log's line of a database's "Create" or "Delete" (none in
// cloud mode).
void WriteLifecycleLog(const char* operation, HDBDatabase* database);

// A new catalogue entry in the folder; 13790 when the folder refuses the
// user, 13794 when the user may not create databases.
HDBDatabase* NewDatabase(HDBFolder* folder);

// A new database (in the folder of that id, 0 the root folder) from a copy
// of a store file; answers its id. The source must open and have the root
// "Database" (401 / 501); a failed copy is 402. keepSystem keeps the
// settings that name users, groups and ids of this installation, and counts
// only for the system administrator (or a batch job) and a file stamped
// with this installation's id; keepReminders keeps the reminder settings,
// keepLinks the lookups and record copiers of a foreign file. With
// keepSystem a "Files" folder beside the source becomes the database's
// record files (13982 when it cannot be moved). A file of an older release
// is converted to this layout first (HDBVanto80ToQuaden90.h); a newer one
// than this program reads is HQVException 13766. After a failure no entry
// and no new store file are left.
uint32_t ImportDatabaseFile(const char* sourceFile, const char* sourceFolder, bool keepSystem, bool keepReminders,
                            bool keepLinks, uint32_t folderID);

// Puts the database in the recycle state, stamped with the user and time;
// 13776 unless the user administers it.
void MarkDatabaseDeleted(uint32_t did);
// Whether the database lies in the recycle state longer than "DB"/"System"
// "Dusts" days (0 or missing: one day).
int IsDeletePeriodOver(uint32_t did);
// Marks the database deleted, then purges every database of the list whose
// recycle period is over.
void DeleteDatabase(HObject* databases, uint32_t did);
// Removes the entry from the list; its store file and folders go after the
// commit. 13776 unless the user administers the database.
void PurgeDatabase(HObject* databases, uint32_t did);
// Purges every database, ten a pass with the catalogue committed after
// each, for at most 180 seconds; more is set to 1 when time ran out.
// Answers the number purged. Unless a batch job asks: HServerException
// 10102 for a guest, 13776 for anybody but the system administrator, then
// HQVException 14011 unless the request is a posted form with the
// session's key.
int DeleteAllDatabases(int& more);
// Takes the database out of the recycle state into the folder of that id
// (501 when none); 13701 when its name is taken there, 13776 unless the
// user administers it.
void RestoreDatabase(uint32_t folderID, uint32_t did);

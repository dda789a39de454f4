// DBFiles: where a database's files lie (its store file, its working folder
// and its stored record files) and the store-file operations of the
// database's lifecycle: making the store of a new database, opening a store
// file on its own, stamping and version-checking it, the header check of a
// packed database, the copy of a store that leaves the installation, and
// the commits between the batches of long runs.
#pragma once

#include <cstdint>
#include <functional>

#include "TXTools/strings/HBasicString.h"

class HDatabase;
class HDBDatabase;
class HObject;
class HSQLiteDatabase;

// The release whose store layout this program writes, compared as a number.
inline constexpr const char* kDatabaseFileVersion = "10.8";
// The secrets of a database's mail-to-record settings (the inner object's
// child "MailRecord"), sealed with the installation's mail key.
inline constexpr const char* kMailRecordSecretNames[] = {"_POP3Password", "_SMTPPassword"};

// "<data folder>/db/<id>.dbmx"; answers out's text.
const char* GetDatabaseFilePath(HBasicString<>& out, uint32_t did);
// "<data folder>/db/<id>"; with create the folder is made with its parents
// when it is not a directory. Answers out's text.
const char* GetDatabaseFolderPath(HBasicString<>& out, uint32_t did, bool create);
// "<file folder>/DB/<id>": the stored files of File and Image fields.
const char* GetDatabaseRecordFilesPath(HBasicString<>& out, uint32_t did);

// Has the data system make the entry's store file and answers its inner
// object, "Version" set; HServerException 402 when the file cannot be made.
// Until the request commits, the new file is one to be removed.
HObject* CreateDatabaseStoreAndInner(HDBDatabase* database);
// Takes the entry out of the catalogue (a step that failed before its store
// was in place).
void ForgetDatabaseEntry(HDBDatabase* database);
// Takes back a database this request made whose store file exists: the
// store closed, its file removed, the entry out of the catalogue.
void DiscardNewDatabase(HDBDatabase* database);
// Opens the database's store file into the store (mode 1 read-only, 2
// read-write) and answers its root child "Database"; HServerException 401
// when it does not open, 501 (closed again) without that child.
HObject* OpenDatabaseFile(HSQLiteDatabase& store, uint32_t did, int mode);
// The same for a store file given by its path.
HObject* OpenStoreFile(HSQLiteDatabase& store, const char* path, int mode);
// Puts the installation's "SystemID" and the database id ("OriginalDID")
// into the file before it is handed out; committed and closed.
void StampDatabaseFile(uint32_t did);
// Copies the database's store file to target for a download: the last
// committed state (SQLite's backup API), without any mail-to-record secret
// that is not sealed (an older store may keep one in plain). HServerException
// 401 when the copy cannot be made or opened, nothing left at target.
void CopyStoreForExport(uint32_t did, const char* target);
// A file of this release is left alone, an older one is stamped with this
// release, a newer one raises 13766.
void CheckDatabaseFileVersion(uint32_t did);
// 0 when the file's first ZIP local header is one written with a data
// descriptor (flag byte at offset 6 is 8, CRC at offset 14 is 0); 1 when it
// is not, and 1 when the file cannot be opened or read.
int CheckDatabaseFileHeader(const char* path);

// Writes the store's pending changes, and commits them when commit is set.
void CommitDatabaseStore(HDatabase* store, bool commit);
// The same, without committing, for the store of an opened database.
void CommitDatabaseStoreOf(uint32_t did);
// Runs work between a savepoint of the store and its release; when work
// throws, the store is rolled back to the savepoint and the exception goes
// on. HServerException 101 when the rollback or the release fails, since
// what work wrote may then stay in part. Without a store (not SQLite) work
// runs on its own.
void RunInStoreSavepoint(HSQLiteDatabase* store, const char* name, const std::function<void()>& work);
// Commits the database's store and has the data system close it.
void CommitAndCloseDatabase(uint32_t did);

// The bytes an export of the database would pack: every file below
// "<file folder>/DB/<id>/<field id>" of each File field, below
// "<file folder>/DB/<id>/Comment", and the store file; folders and files
// whose size cannot be read count nothing. False (total 0) when the
// database's inner object has no "Fields" list.
bool SumDatabaseFileSizes(uint32_t did, int64_t& total);

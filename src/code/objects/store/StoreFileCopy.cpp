// A consistent copy of a store file (see StoreFileCopy.h).
#include "objects/store/StoreFileCopy.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "objects/store/HSQLiteDatabase.h"
#include "objects/store/SQLiteCalls.h"

namespace {

// Copies a store into a file named after the target plus ".part" and renames it over the target
// only when everything succeeded. CopyStoreFile opens its own connections and lets RunBackup move
// the pages; CopyOpenStore reads the rows through the store's existing connection with CopyRows.
// Both end in FinishCopy, which takes over the destination connection, good or failed, and closes
// it.
constexpr int kRetryMilliseconds = 20;

bool RunBackup(sqlite3* from, sqlite3* to, int busyMilliseconds)
{
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        return false;
    int step = SQLITE_OK;
    for (int waited = 0;;) {
        // -1 asks for all remaining pages in one step, so the loop repeats only while the source
        // is busy or locked.
        step = sqlite3_backup_step(backup, -1);
        // Only the pauses made here count as waited: a limit of 10000 allows 500 pauses of 20 ms,
        // a limit of 0 a single try.
        if ((step != SQLITE_BUSY && step != SQLITE_LOCKED) || waited >= busyMilliseconds)
            break;
        sqlite3_sleep(kRetryMilliseconds);
        waited += kRetryMilliseconds;
    }
    // Finishing frees the backup even after a failed step. It does not report a busy or locked
    // step as an error, so the last step must be checked as well.
    return sqlite3_backup_finish(backup) == SQLITE_OK && step == SQLITE_DONE;
}

bool FlushFile(const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd == -1)
        return false;
    const bool flushed = fsync(fd) == 0;
    close(fd);
    return flushed;
}

// Closes the new copy and puts it in place of target when the copy went
// well (flushed first); removes it otherwise.
bool FinishCopy(sqlite3* to, const std::string& temporary, const char* target, bool copied)
{
    // The connection may be null when an open failed or was never tried; SQLite accepts closing
    // null.
    if (sqlite3_close(to) != SQLITE_OK)
        copied = false;
    // The flush comes before the rename, so that after a crash the target name cannot stand for
    // data that never reached the disk.
    copied = copied && FlushFile(temporary.c_str()) && std::rename(temporary.c_str(), target) == 0;
    if (!copied)
        std::remove(temporary.c_str());
    return copied;
}

} // namespace

bool CopyStoreFile(const char* source, const char* target, int busyMilliseconds)
{
    const std::string temporary = std::string(target) + ".part";
    // A leftover from an interrupted copy would otherwise be opened as an existing database.
    std::remove(temporary.c_str());
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    bool copied = sqlite3_open_v2(source, &from, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
                  sqlite3_open_v2(temporary.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
                      SQLITE_OK;
    if (copied) {
        sqlite3_busy_timeout(from, busyMilliseconds);
        copied = RunBackup(from, to, busyMilliseconds);
    }
    // SQLite usually hands out a connection even when the open fails, so it is closed in both
    // cases.
    sqlite3_close(from);
    return FinishCopy(to, temporary, target, copied);
}

namespace {

// The records and the id sequence of the source schema, as a store file
// holds them, into the empty database "to".
bool CopyRows(sqlite3* from, const std::string& schema, sqlite3* to)
{
    // Without a journal nothing can be rolled back, which is acceptable because FinishCopy deletes
    // a failed copy. AUTOINCREMENT makes SQLite create the sqlite_sequence table used below.
    if (ExecSQL(to, "PRAGMA journal_mode = OFF; BEGIN; CREATE TABLE tx_main( oid INTEGER PRIMARY KEY "
                    "AUTOINCREMENT, object_data BLOB );") != SQLITE_OK)
        return false;
    const HSQLiteStatement rows(from, "SELECT oid, object_data FROM `" + schema + "`.tx_main ORDER BY oid");
    const HSQLiteStatement insert(to, "INSERT INTO tx_main(oid, object_data) VALUES(?1, ?2)");
    if (!rows.Get() || !insert.Get())
        return false;
    int step;
    while ((step = StepSQL(rows.Get())) == SQLITE_ROW) {
        sqlite3_bind_int64(insert.Get(), 1, sqlite3_column_int64(rows.Get(), 0));
        sqlite3_bind_blob(insert.Get(), 2, sqlite3_column_blob(rows.Get(), 1), sqlite3_column_bytes(rows.Get(), 1),
                          SQLITE_TRANSIENT);
        if (StepSQL(insert.Get()) != SQLITE_DONE)
            return false;
        // A statement must be reset before new values can be bound to it.
        sqlite3_reset(insert.Get());
    }
    if (step != SQLITE_DONE)
        return false;
    // The sequence can be ahead of the highest row: with last row 7 and seq 9, the next id must be
    // 10, not 8.
    const HSQLiteStatement sequence(from, "SELECT seq FROM `" + schema + "`.sqlite_sequence WHERE name='tx_main'");
    // The inserts above already made a sequence row, and its name is not unique, so the row is
    // replaced by rowid. With no records the subquery gives null and a new row is added.
    const HSQLiteStatement keep(to, "INSERT OR REPLACE INTO sqlite_sequence(rowid, name, seq) VALUES("
                                  "(SELECT rowid FROM sqlite_sequence WHERE name='tx_main'), 'tx_main', ?1)");
    if (!sequence.Get() || !keep.Get())
        return false;
    if (StepSQL(sequence.Get()) == SQLITE_ROW) {
        sqlite3_bind_int64(keep.Get(), 1, sqlite3_column_int64(sequence.Get(), 0));
        if (StepSQL(keep.Get()) != SQLITE_DONE)
            return false;
    }
    return ExecSQL(to, "COMMIT") == SQLITE_OK;
}

} // namespace

bool CopyOpenStore(HSQLiteDatabase& store, const char* target)
{
    if (!store.IsOpen() || !store.GetConnection())
        return false;
    const std::string temporary = std::string(target) + ".part";
    std::remove(temporary.c_str());
    sqlite3* to = nullptr;
    const bool copied =
        sqlite3_open_v2(temporary.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
        CopyRows(store.GetConnection(), store.GetSchemaName(), to);
    return FinishCopy(to, temporary, target, copied);
}

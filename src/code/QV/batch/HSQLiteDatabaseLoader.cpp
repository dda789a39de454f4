// The SQLite loader. A store whose object table never received a row has no
// sequence row: that is the empty store, not a damaged one. Records are
// taken from the store's id list in ascending order, a thousand at a time,
// and every object is freed once its checks are done.
#include "QV/batch/HSQLiteDatabaseLoader.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <sys/stat.h>

#include "TXTools/collections/HDWordArray.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "objects/model/HPersist.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

// Walks a SQLite object store and reports on its objects through events whose answers steer the
// walk. Load hands Run two stores, the one walked and one for a copy. Run pages through the ids,
// lets ReadRecord load the object and CheckRecord test it, then makes the checks the flags ask
// for. Ids answered with kDelete are gathered and removed after the walk, when the store has been
// closed and opened again for writing. ReadHeader stands apart: it works on its own SQLite
// connection, not on an HDatabase.
constexpr int32_t kIdsPerRead = 1000;
constexpr int32_t kMaxCheckedRead = 0x8000000;

} // namespace

// Both stores live on this stack frame, so they last exactly as long as the walk; the second stays
// unused unless flags holds kWriteCopy.
int HSQLiteDatabaseLoader::Load(const char* path, int flags)
{
    HSQLiteDatabase store;
    HSQLiteDatabase copy;
    return Run(path, store, copy, flags);
}

int HSQLiteDatabaseLoader::ReadHeader(const char* path, HDatabaseHeaderInfo& header)
{
    m_errorText.Empty();
    sqlite3* connection = nullptr;
    bool corrupt = false;
    // Runs one statement and takes the first column of its first row. A true result with hasRow
    // false means that the statement ran and gave no row, which callers must tell apart from a
    // failure.
    const auto single = [&](const char* sql, bool& hasRow, sqlite3_int64& number, HBasicString<>* text) {
        sqlite3_stmt* statement = nullptr;
        hasRow = false;
        if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) != SQLITE_OK)
            return false;
        const int step = sqlite3_step(statement);
        if (step == SQLITE_ROW) {
            hasRow = true;
            number = sqlite3_column_int64(statement, 0);
            // The text belongs to the statement, so it has to be taken before sqlite3_finalize
            // frees it.
            if (text)
                *text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        return step == SQLITE_ROW || step == SQLITE_DONE;
    };
    bool ok = false;
    // Without SQLITE_OPEN_CREATE a missing file is an error here and is not made as an empty
    // database.
    if (sqlite3_open_v2(path, &connection, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        m_errorText = "Failed to open database";
    } else {
        sqlite3_busy_timeout(connection, 10000);
        bool row = false;
        sqlite3_int64 number = 0;
        HBasicString<> check;
        // SQLite answers a sound file with the single row "ok"; otherwise the first row describes
        // a problem, and that row goes into the error text.
        if (single("PRAGMA integrity_check", row, number, &check) && row) {
            if (check.Compare("ok") != 0) {
                corrupt = true;
                m_errorText.Format("Database is corrupted %s", check.GetText());
            } else if (single("SELECT COUNT(*) FROM tx_main", row, number, nullptr) && row) {
                header.objectCount = static_cast<uint32_t>(number);
                sqlite3_int64 last = 0;
                if (single("SELECT seq FROM SQLITE_SEQUENCE WHERE name='tx_main'", row, last, nullptr)) {
                    // The statement must run, but it may give no row; the last id is then 0 and
                    // the header still counts as read.
                    header.lastObjectId = row ? static_cast<uint32_t>(last) : 0;
                    ok = true;
                }
            }
        }
        if (!ok && !corrupt && m_errorText.IsEmpty())
            m_errorText = "Failed to load database";
    }
    // SQLite's code and message are read from the connection, so this has to come before
    // sqlite3_close. A corrupt file keeps the text of its integrity check. A failed open usually
    // leaves a connection too, which is why the close below is not tied to success.
    if (!ok && connection && !corrupt) {
        HBasicString<> text;
        text.Format("%s (%d: %s)", m_errorText.GetText(), sqlite3_errcode(connection), sqlite3_errmsg(connection));
        m_errorText = text;
    }
    sqlite3_close(connection);
    return ok ? 1 : 0;
}

// The loaded object is left in the store; Run frees it through its release step. An exception from
// the load becomes -1 with its text in m_errorText, so one damaged row does not end the walk.
int HSQLiteDatabaseLoader::ReadRecord(HDatabase& store, uint32_t objectId, HDatabaseRecordInfo& record)
{
    m_errorText.Empty();
    record = HDatabaseRecordInfo();
    try {
        int found = 0;
        HPersist* object = store.LoadObject(objectId, nullptr, &found);
        if (!object) {
            // A null object has two meanings: with found still 0 there is no such id, otherwise
            // the row exists but gave no object.
            if (!found)
                return 0;
            m_errorText.Format("Failed to load object %lu", static_cast<unsigned long>(objectId));
            return -1;
        }
        record.objectId = object->GetID();
        record.className = object->ClassName();
        record.classNameLength = static_cast<uint32_t>(std::strlen(object->ClassName()));
        return 1;
    } catch (...) {
        TextOfCurrentException(m_errorText);
        return -1;
    }
}

// The bits add up, so a record with both faults gives 0x04 | 0x08 = 0x0C; 0 means no fault.
int HSQLiteDatabaseLoader::CheckRecord(const HDatabaseRecordInfo& record, uint32_t objectId)
{
    int faults = 0;
    if (record.objectId != objectId)
        faults |= 0x04;
    if (record.className.IsEmpty() ||
        static_cast<uint32_t>(record.className.GetLength()) != record.classNameLength)
        faults |= 0x08;
    return faults;
}

int HSQLiteDatabaseLoader::DumpRecord(const char* filePath, HDatabase& store, uint32_t objectId)
{
    if (!store.IsOpen())
        return 0;
    HDatabaseRecordInfo record;
    ReadRecord(store, objectId, record);
    std::error_code error;
    // The error code is not looked at, because a folder that could not be made shows up when the
    // file is tested after writing.
    std::filesystem::create_directories(std::filesystem::path(filePath).parent_path(), error);
    HBasicString<> escaped, line;
    EscapeClassName(record.className.GetText(), escaped);
    // The number in parentheses is the length of the class name before escaping, so it can differ
    // from the text printed ahead of it.
    line.Format("%ld/%ld/%s(%ld)\n\n", static_cast<long>(record.length), static_cast<long>(record.objectId),
                escaped.GetText(), static_cast<long>(record.classNameLength));
    std::ofstream file(filePath, std::ios::binary | std::ios::trunc);
    file << line.GetText();
    if (!file) {
        m_errorText.Format("Failed to write %s", filePath);
        return 0;
    }
    return 1;
}

// A kStop answer ends the walk at once with 0: the ids gathered for deletion stay in the store and
// kFinished is not fired.
int HSQLiteDatabaseLoader::Run(const char* path, HSQLiteDatabase& store, HSQLiteDatabase& copyStore, int flags)
{
    HDatabaseException error(0);
    if (!OpenForWalk(path, store, error))
        return 0;
    bool copying = false;
    if (flags & kWriteCopy) {
        HBasicString<> copyPath(m_path);
        copyPath += ".dup";
        bool created = false;
        try {
            // An existing copy is never overwritten: for "a.odbx" the presence of "a.odbx.dup" is
            // enough to fire kCopyFailed and give up before any record is read.
            created = !FileExists(copyPath.GetText()) && copyStore.Create(copyPath.GetText(), 2, &error);
        } catch (...) {
            TextOfCurrentException(m_errorText);
        }
        if (!created) {
            FireEvent(kCopyFailed, nullptr, 0, HDatabaseLoaderEvent::kText, copyPath.GetText(), 0);
            return 0;
        }
        copying = true;
        if (FireEvent(kOpened, &copyStore, 0, HDatabaseLoaderEvent::kNone, nullptr, 0) == kStop)
            return 0;
    }

    // faultCount counts findings, not records: one object with a bad record that then fails its
    // strict load and its map check adds 3.
    HDatabaseLoadCounts counts;
    HDWordArray ids;
    std::vector<uint32_t> deleted;
    // next is 64 bits wide so that the id 0xFFFFFFFF moves it to 0x100000000 and not back to 0,
    // which would start the walk again.
    for (uint64_t next = 1;;) {
        if (!store.ListIDs(ids, next, kIdsPerRead) || ids.GetSize() == 0)
            break;
        for (int32_t index = 0; index < ids.GetSize(); ++index) {
            const uint32_t id = ids.GetAt(index);
            // Moved on before any continue below, so a skipped, missing or deleted id cannot be
            // listed a second time.
            next = static_cast<uint64_t>(id) + 1;
            HDatabaseRecordInfo record;
            const int read = ReadRecord(store, id, record);
            if (read == 0)
                continue;
            ++counts.foundCount;
            // Frees the record's object once its checks are done.
            const auto release = [&] {
                // The object is asked for by id again because the strict load may have replaced
                // the one first read. While the store has unsaved changes it stays loaded.
                int found = 0;
                if (HPersist* object = store.LoadObject(id, nullptr, &found); object && !store.HasChanges())
                    UnloadExamined(store, object);
            };
            int answer = kGoOn;
            if (read < 0) {
                ++counts.faultCount;
                answer = FireEvent(kUnreadable, &store, id, HDatabaseLoaderEvent::kData, &record,
                                   HDatabaseLoaderEvent::kRecord);
            } else if (const int faults = CheckRecord(record, id); faults == 0) {
                // For a record without faults kStop is the one answer acted on; answer itself
                // stays kGoOn, so the checks below follow.
                if (FireEvent(kRecord, &store, id, HDatabaseLoaderEvent::kData, &record,
                              HDatabaseLoaderEvent::kRecord) == kStop)
                    return 0;
            } else {
                ++counts.faultCount;
                answer = FireEvent(kBadRecord, &store, id, HDatabaseLoaderEvent::kData, &record,
                                   HDatabaseLoaderEvent::kRecord, faults);
            }
            if (answer == kStop)
                return 0;
            if (answer == kDelete) {
                // The id is just noted, as the walk still reads from this store; the removal comes
                // after the loop.
                deleted.push_back(id);
                ++counts.deletedCount;
                continue;
            }
            // An unreadable row ends here whatever the answer was, since the later checks need an
            // object.
            if (answer == kSkip || read < 0) {
                release();
                continue;
            }
            if (flags & kLoadObjects) {
                // The object was loaded by the record read; under the strict
                // reading settings it is read once more from its row.
                bool loaded = false;
                {
                    // The inner block ends the life of strict before the event fires, so the
                    // listener does not run inside it.
                    StrictReading strict(kMaxCheckedRead);
                    try {
                        // The root stays as the store loaded it on opening.
                        int found = 0;
                        HPersist* object = store.LoadObject(id, nullptr, &found);
                        // Unloading first forces the second LoadObject to go to the row. When
                        // UnloadExamined refuses, the object already in memory is the one judged.
                        if (UnloadExamined(store, object))
                            object = store.LoadObject(id, nullptr, &found);
                        loaded = object != nullptr;
                    } catch (...) {
                        TextOfCurrentException(m_errorText);
                    }
                }
                if (!loaded)
                    ++counts.faultCount;
                answer = FireEvent(loaded ? kLoaded : kNotLoaded, &store, id, HDatabaseLoaderEvent::kData, &record,
                                   HDatabaseLoaderEvent::kRecord);
                if (answer == kStop)
                    return 0;
                if (answer == kDelete) {
                    deleted.push_back(id);
                    ++counts.deletedCount;
                    continue;
                }
                if (answer == kSkip) {
                    release();
                    continue;
                }
            }
            if (flags & kCheckMaps) {
                const bool sound = CheckMapObject(store, id) != 0;
                if (!sound)
                    ++counts.faultCount;
                if (FireEvent(sound ? kMapsPassed : kMapsFailed, &store, id, HDatabaseLoaderEvent::kData, &record,
                              HDatabaseLoaderEvent::kRecord) == kStop)
                    return 0;
            }
            release();
        }
    }
    if (!deleted.empty()) {
        // Removals need a store open for writing.
        store.Close(nullptr);
        HDatabaseException writeError(0);
        if (store.Open(m_path.GetText(), 3, &writeError, 10, nullptr)) {
            // All removals share one commit. The deletions were counted when they were answered,
            // so deletedCount does not depend on this step.
            for (const uint32_t id : deleted)
                store.DeleteID(id);
            store.Commit(1);
        }
    }
    store.Close(nullptr);
    if (copying) {
        copyStore.Commit(1);
        copyStore.Close(nullptr);
    }
    // The store is already closed when this event fires, so a listener should take its results
    // from counts.
    FireEvent(kFinished, &store, 0, HDatabaseLoaderEvent::kData, &counts, HDatabaseLoaderEvent::kCounts);
    // A deleted record that was faulty still counts as a fault, so the result is 0 even when its
    // removal succeeded.
    return counts.faultCount == 0 ? 1 : 0;
}

// Conversion of a store (an SQLite store or an older block-format file) into
// a new SQLite store file: every object is read from the source, rewritten
// in the current record format and inserted under its old id, and the id
// sequence is carried over so no id is given twice. The copy runs without
// journal and without syncs in one transaction; the file only counts once it
// has been committed, reopened and checked, and a failure removes it again.
// The source is only ever read.
#include "objects/store/HSQLiteDatabase.h"

#include <sqlite3.h>

#include <new>

#include "objects/store/HOdbDatabase.h"
#include "objects/model/HPersist.h"

namespace {

constexpr const char* kConvertContext = "Database convert";
constexpr int kOpenRetrySeconds = 10;
constexpr int32_t kCopyBatch = 1000;

}  // namespace

bool HSQLiteDatabase::ConvertFromSQLite(const char* oldPath, const char* newPath, HObjectVisitor callback,
                                        void* userData)
{
    HSQLiteDatabase source;
    HDatabaseException error(HFileException::none);
    // A request that began before the job's maintenance may still hold the
    // store for its commit: it is waited for, as every opener does.
    if (!source.Open(oldPath, kReadOnly, &error, kOpenRetrySeconds, nullptr)) {
        m_lastResult = source.GetLastResult();
        RecordFailureFormat(kConvertContext, "Failed to open odb database (%d)", source.GetErrorCode());
        return false;
    }
    return ConvertFrom(source, newPath, callback, userData);
}

bool HSQLiteDatabase::ConvertFromOdb(const char* odbPath, const char* newPath, HObjectVisitor callback,
                                     void* userData)
{
    HOdbDatabase source(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
    HDatabaseException error(HFileException::none);
    if (!source.Open(odbPath, kReadOnly, &error)) {
        RecordFailureFormat(kConvertContext, "Failed to open odb database (%d)", error.GetCause());
        return false;
    }
    return ConvertFrom(source, newPath, callback, userData);
}

bool HSQLiteDatabase::ConvertFrom(HDatabase& source, const char* newPath, HObjectVisitor callback, void* userData)
{
    if (Exists(newPath) && !RemoveStoreFiles(newPath)) {
        RecordFailure(kConvertContext, "Failed to remove existing odbx/dbmx database");
        source.Close(nullptr);
        return false;
    }
    HDatabaseException error(HFileException::none);
    if (!Create(newPath, 2, &error)) {
        RecordFailureFormat(kConvertContext, "Failed to create database (%d)", error.GetCause());
        source.Close(nullptr);
        return false;
    }
    if (PrepareBulkCopy() && CopyObjects(source, callback, userData) && FinishConversion(source, newPath)) {
        source.Close(nullptr);
        return true;
    }
    Close(nullptr);
    source.Close(nullptr);
    if (!RemoveStoreFiles(newPath))
        RecordFailure(kConvertContext, "Failed to remove incomplete odbx/dbmx database");
    return false;
}

bool HSQLiteDatabase::PrepareBulkCopy()
{
    struct Step {
        const char* sql;
        const char* failure;
    };
    static constexpr Step kSteps[] = {
        {"ROLLBACK", "Failed to ROLLBACK"},
        {"PRAGMA synchronous = OFF", "Failed to do pragma synchronous=OFF"},
        {"PRAGMA cache_size = -40960", "Failed to do pragma cache_size=-40960"},
        {"PRAGMA journal_mode = OFF", "Failed to do pragma journal_mode=OFF"},
        {"BEGIN EXCLUSIVE TRANSACTION", "Failed to do begin exclusive transaction"},
    };
    for (const Step& step : kSteps) {
        if (!Exec(step.sql)) {
            RecordFailure(kConvertContext, step.failure);
            return false;
        }
    }
    return true;
}

bool HSQLiteDatabase::CopyObjects(HDatabase& source, HObjectVisitor callback, void* userData)
{
    // The id being copied; while ids are listed, the first id of the batch.
    uint32_t current = 0;
    try {
        return CopyBatches(source, callback, userData, current);
    } catch (const HFileException& e) {
        RecordFailureFormat(kConvertContext, "FileException occurred, OID=%d (%d)", static_cast<int>(current),
                            e.GetCause());
    } catch (const HBadAllocException& e) {
        char text[256];
        e.GetMessage(text, sizeof text);
        RecordFailureFormat(kConvertContext, "Memory allocation failure occurred, OID=%d (%s)",
                            static_cast<int>(current), text);
    } catch (const std::bad_alloc& e) {
        RecordFailureFormat(kConvertContext, "Memory allocation failure occurred, OID=%d (%s)",
                            static_cast<int>(current), e.what());
    } catch (...) {
        RecordFailureFormat(kConvertContext, "Unexpected failure occurred, OID=%d", static_cast<int>(current));
    }
    return false;
}

bool HSQLiteDatabase::CopyBatches(HDatabase& source, HObjectVisitor callback, void* userData, uint32_t& current)
{
    HDWordArray ids;
    uint64_t first = 0;
    for (;;) {
        current = static_cast<uint32_t>(first);
        // Emptied first: not every store kind replaces what the array holds.
        ids.SetSize(0);
        if (!source.ListIDs(ids, first, kCopyBatch)) {
            RecordFailureFormat(kConvertContext, "Cannot get oid list offset:%d", static_cast<int>(first));
            return false;
        }
        if (ids.GetSize() == 0)
            return true;
        for (int32_t i = 0; i < ids.GetSize(); ++i) {
            current = ids.GetAt(i);
            if (!CopyObject(source, current, callback, userData))
                return false;
        }
        first = static_cast<uint64_t>(ids.GetAt(ids.GetSize() - 1)) + 1;
    }
}

bool HSQLiteDatabase::CopyObject(HDatabase& source, uint32_t id, HObjectVisitor callback, void* userData)
{
    // A listed object that cannot be made (an unregistered class, a record
    // under another id) fails the conversion: skipping it would drop data
    // from the new store without a word.
    HPersist* object = source.LoadObject(id, nullptr, nullptr);
    // The callback's upgrade of an earlier object may have deleted this one
    // in the source (old nodes of a rebuilt map): it is no longer data.
    if (!object && !source.Contains(id))
        return true;
    if (!object) {
        RecordFailureFormat(kConvertContext, "Cannot load object, OID=%d", static_cast<int>(id));
        return false;
    }
    if (callback)
        callback(object, userData);
    const uint32_t length = BuildRecord(object);
    source.Unload(object);
    // The root row exists since the creation of the store.
    const RowCall failed =
        WriteRow(id == 1 ? UPDATE_OBJECT : INSERT_OBJECT, id, m_stream.GetBuffer(), static_cast<int32_t>(length));
    static constexpr const char* kFailures[] = {
        nullptr,
        "Unexpected return value of sqlite3_prepare_v2 (%d)",
        "Unexpected return value of sqlite3_bind_int64 (%d)",
        "Unexpected return value of sqlite3_bind_blob (%d)",
        "Unexpected return value of sqlite3_step (%d)",
        "Unexpected return value of sqlite3_reset, after sqlite3_step (%d)",
    };
    if (failed == CALL_NONE)
        return true;
    RecordFailureFormat(kConvertContext, kFailures[failed], m_lastResult);
    return false;
}

bool HSQLiteDatabase::FinishConversion(HDatabase& source, const char* newPath)
{
    auto failed = [this](const char* format, int code) {
        RecordFailureFormat(kConvertContext, format, code);
        return false;
    };
    if (!ExecFormat("UPDATE SQLITE_SEQUENCE SET seq=%lu WHERE name='tx_main'",
                    static_cast<unsigned long>(source.GetLastID())))
        return failed("Failed to adjust last OID (%d)", m_lastResult);
    m_pending = 1;
    if (!Exec("COMMIT"))
        return failed("Failed to COMMIT", 0);
    if (!ExecPragma("synchronous", "FULL"))
        return failed("Failed to do pragma synchronous=FULL", 0);
    if (!Exec("BEGIN EXCLUSIVE TRANSACTION"))
        return failed("Failed to do begin exclusive transaction", 0);
    HDatabaseException error(HFileException::none);
    if (!Close(&error))
        return failed("Failed to close converted database (%d)", error.GetCause());
    if (!Open(newPath, kReadOnly, &error, kOpenRetrySeconds, nullptr))
        return failed("Failed to open converted database (%d)", error.GetCause());
    if (!CheckIntegrity())
        return failed("Integrity check failed", 0);
    if (!ExecPragma("journal_mode", "DELETE"))
        return failed("Failed to set database parameters(%d)", m_lastResult);
    if (!Close(&error))
        return failed("Failed to close integrity checked database (%d)", error.GetCause());
    return true;
}

// Maintenance of SQLite stores: integrity check, compaction, the in-memory
// copy a request can read on from without holding the file, and the visit
// that rewrites every object in the current record format. They work through
// the store's own connection, statements and failure record.
#include "objects/store/HSQLiteDatabase.h"

#include <sqlite3.h>

#include "TXTools/files/FileOperations.h"
#include "objects/model/HPersist.h"
#include "objects/store/SQLiteCalls.h"
#include "objects/store/SQLiteLockRetry.h"

namespace {

constexpr const char* kConvertContext = "Database convert";
constexpr int kRebuildRetrySeconds = 10;
constexpr int32_t kVisitBatch = 1000;
constexpr const char* kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

}  // namespace

bool HSQLiteDatabase::CheckIntegrity()
{
    if (!m_connection)
        return false;
    sqlite3_stmt* statement = nullptr;
    m_lastResult = sqlite3_prepare_v2(m_connection, "PRAGMA integrity_check(1)", -1, &statement, nullptr);
    bool ok = false;
    if (m_lastResult == SQLITE_OK) {
        m_lastResult = StepSQL(statement);
        if (m_lastResult == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            ok = text && HBasicString<>(text).Compare("ok") == 0;
        }
    }
    sqlite3_finalize(statement);
    return ok;
}

bool HSQLiteDatabase::Rebuild(const char* path, HDatabaseException* error)
{
    m_lastResult = SQLITE_OK;
    if (IsOpen()) {
        Fail(kConvertContext, "Database is already open", error);
        return false;
    }
    if (!Exists(path)) {
        Fail(kConvertContext, "Database file is not found", error);
        return false;
    }
    HRetryBudgetScope budget(kRebuildRetrySeconds);
    for (;;) {
        m_path = path;
        m_openMode = 2;
        const char* failure = nullptr;
        if (!OpenConnection(path, SQLITE_OPEN_READWRITE, m_connection))
            failure = "Failed to open database";
        else if (!SetUpConnection())
            failure = "Failed to initialize connection";
        else if (!CheckIntegrity())
            failure = "Integrity check failed";
        else if (!Exec("VACUUM"))
            failure = "Failed to vacuum database";
        if (failure)
            Fail(kConvertContext, failure, error);
        const int result = m_lastResult;
        sqlite3_close_v2(m_connection);
        m_connection = nullptr;
        m_openMode = kClosed;
        m_path = "";
        m_lastResult = result;
        if (!failure)
            return true;
        if ((result != SQLITE_CANTOPEN && result != SQLITE_READONLY) || !CheckRetry(m_lastResult))
            return false;
    }
}

bool HSQLiteDatabase::CopyToMemory()
{
    if (!m_connection)
        return false;
    sqlite3* memory = nullptr;
    if (sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(memory);
        return false;
    }
    // An attached store's schema is named by its path, not "main".
    const char* schema = m_parent ? m_path.GetText() : "main";
    sqlite3_backup* backup = sqlite3_backup_init(memory, "main", m_connection, schema);
    if (backup) {
        sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
    }
    if (!backup || sqlite3_errcode(memory) != SQLITE_OK) {
        sqlite3_close(memory);
        return false;
    }
    const HBasicString<> path = m_path;
    if (!Close(nullptr)) {
        sqlite3_close(memory);
        return false;
    }
    return OpenWorker(path.GetText(), kReadOnly, nullptr, nullptr, memory);
}

bool HSQLiteDatabase::IsInMemory() const
{
    // SQLite names an in-memory database by the empty file name.
    const char* file = m_connection && !m_parent ? sqlite3_db_filename(m_connection, "main") : nullptr;
    return file && !*file;
}

bool HSQLiteDatabase::VisitOne(uint32_t id, HObjectVisitor visitor, void* userData)
{
    HPersist* object = LoadObject(id, nullptr, nullptr);
    if (!object)
        return false;
    if (visitor)
        visitor(object, userData);
    object->SetModified();
    return true;
}

bool HSQLiteDatabase::VisitAll(HObjectVisitor visitor, void* userData)
{
    if (!IsOpen())
        return false;
    bool allLoaded = true;
    HDWordArray ids;
    uint64_t first = 0;
    while (ListIDs(ids, first, kVisitBatch) && ids.GetSize() > 0) {
        for (int32_t i = 0; i < ids.GetSize(); ++i)
            allLoaded = VisitOne(ids.GetAt(i), visitor, userData) && allLoaded;
        WriteChanges();
        UnloadAll();
        // The root went with the cache; nothing may reach it until a reload.
        m_root = nullptr;
        first = static_cast<uint64_t>(ids.GetAt(ids.GetSize() - 1)) + 1;
    }
    return allLoaded;
}

bool HSQLiteDatabase::RemoveStoreFiles(const char* path)
{
    bool ok = true;
    auto remove = [&ok](const char* file) {
        if (FileExists(file) && !DeleteFile(file))
            ok = false;
    };
    remove(path);
    for (const char* suffix : kCompanionSuffixes) {
        HBasicString<> companion;
        companion.Format("%s%s", path, suffix);
        remove(companion.GetText());
    }
    return ok;
}

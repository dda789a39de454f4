// The object cache of the SQLite store and its rows: loading, attaching,
// deleting and listing objects, the seven prepared statements (the writing
// ones made on first use), a reader's row handle, and the failure record
// every operation writes into. The cache maps each id to at most one live
// object; a null entry is an object deleted in this transaction whose row
// goes at the next write.
#include "objects/store/HSQLiteDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdarg>

#include "objects/model/HObjectRegistry.h"
#include "objects/model/HPersist.h"
#include "objects/store/SQLiteCalls.h"
#include "objects/store/StoredRecord.h"

namespace {

// "%s" is the schema prefix of an attached store, empty otherwise.
constexpr const char* kStatementTexts[] = {
    "SELECT object_data FROM %stx_main WHERE oid=?1",
    "SELECT COUNT(oid) FROM %stx_main WHERE oid=?1",
    "SELECT oid FROM %stx_main WHERE oid>=?1 ORDER BY oid LIMIT ?2",
    "SELECT seq FROM %sSQLITE_SEQUENCE WHERE name='tx_main'",
    "INSERT INTO %stx_main( oid, object_data ) VALUES( ?1, ?2 )",
    "UPDATE %stx_main SET object_data=?2 WHERE oid=?1",
    "DELETE FROM %stx_main WHERE oid=?1",
    // Repeated to kInsertBatch rows when prepared.
    "INSERT INTO %stx_main( oid, object_data ) VALUES( ?, ? )",
};

// Resets the statement when the scope ends, so the row's blob stays valid
// exactly as long as it is read. Every use of a statement ends in a reset,
// so the readers bind without resetting first (a reset costs as much as a
// short step).
class StatementReset {
public:
    explicit StatementReset(sqlite3_stmt* statement) : m_statement(statement) {}
    ~StatementReset() { sqlite3_reset(m_statement); }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    sqlite3_stmt* m_statement;
};

}  // namespace

HSQLiteDatabase::~HSQLiteDatabase()
{
    // A store that was never opened still owns the objects made in it.
    if (IsOpen())
        Close(nullptr);
    else
        Reset();
}

// The cache answers first: an object deleted in this transaction counts as absent although its row
// may still be in the table.
bool HSQLiteDatabase::Contains(uint32_t id)
{
    if (!IsOpen())
        return false;
    if (HPersist** cached = m_cache.Find(id))
        return *cached != nullptr;
    sqlite3_stmt* statement = m_statements[COUNT_OBJECT];
    StatementReset reset(statement);
    sqlite3_bind_int64(statement, 1, id);
    m_lastResult = StepSQL(statement);
    return m_lastResult == SQLITE_ROW && sqlite3_column_int64(statement, 0) == 1;
}

// Looks in the cache, then through the row handle of a read-only store, then runs the SELECT. A
// found of 1 says that an entry or row exists, not that an object comes back: a deleted object's
// null entry gives found 1 and a null result, as does a row whose record cannot be turned into an
// object.
HPersist* HSQLiteDatabase::LoadObject(uint32_t id, int* loadedNow, int* found)
{
    if (loadedNow)
        *loadedNow = 0;
    if (found)
        *found = 0;
    if (!IsOpen())
        return nullptr;
    if (HPersist** cached = m_cache.Find(id)) {
        if (found)
            *found = 1;
        return *cached;
    }
    const void* record = nullptr;
    int32_t size = 0;
    if (m_openMode == kReadOnly && ReadRowThroughHandle(id, record, size)) {
        if (found)
            *found = 1;
        return ObjectFromRecord(id, record, size, loadedNow);
    }
    sqlite3_stmt* statement = m_statements[SELECT_OBJECT];
    StatementReset reset(statement);
    sqlite3_bind_int64(statement, 1, id);
    m_lastResult = StepSQL(statement);
    if (m_lastResult != SQLITE_ROW)
        return nullptr;
    if (found)
        *found = 1;
    record = sqlite3_column_blob(statement, 0);
    size = sqlite3_column_bytes(statement, 0);
    return ObjectFromRecord(id, record, size, loadedNow);
}

// Failures add up until the statements are finalized, whether the handle cannot be positioned or
// the read fails; a success does not lower the count. After the eighth the handle is left alone
// and LoadObject goes straight to the SELECT. A failure leaves m_lastResult as it was, since the
// SELECT sets it.
bool HSQLiteDatabase::ReadRowThroughHandle(uint32_t id, const void*& record, int32_t& size)
{
    constexpr int kMostRowHandleFailures = 8;
    if (m_rowHandleFailures >= kMostRowHandleFailures)
        return false;
    if (PositionBlobSQL(m_connection, m_rowHandle, "tx_main", "object_data", id) != SQLITE_OK) {
        ++m_rowHandleFailures;
        return false;
    }
    size = sqlite3_blob_bytes(m_rowHandle);
    if (static_cast<size_t>(size) > m_rowBytes.size())
        m_rowBytes.resize(static_cast<size_t>(size));
    if (sqlite3_blob_read(m_rowHandle, m_rowBytes.data(), size, 0) != SQLITE_OK) {
        CloseRowHandle();
        ++m_rowHandleFailures;
        return false;
    }
    m_lastResult = SQLITE_ROW;
    record = m_rowBytes.data();
    return true;
}

void HSQLiteDatabase::CloseRowHandle()
{
    if (m_rowHandle)
        sqlite3_blob_close(m_rowHandle);
    m_rowHandle = nullptr;
}

// Turns a row into a cached object with one reference. Null when the record is missing, its
// envelope is unreadable or carries another id than the row, or no object can be made for its
// class; an exception from Read passes on after the object is deleted.
HPersist* HSQLiteDatabase::ObjectFromRecord(uint32_t id, const void* record, int32_t size, int* loadedNow)
{
    HDatabaseBuffer stream;
    stream.AttachMemory(record, size);
    stream.SetNameCache(&m_names);
    if (!record || !ReadRecordEnvelope(stream, m_envelope) || m_envelope.id != id)
        return nullptr;
    HPersist* object = CreateRegisteredObject(m_envelope.className.GetText(), this);
    if (!object)
        return nullptr;
    try {
        object->Read(stream);
        m_cache.Set(id, object);
    } catch (...) {
        delete object;
        throw;
    }
    object->SetID(id);
    object->SetRecordSize(size);
    // 0 marks an object that has a row; AttachNew sets -1 for one that has none yet.
    object->SetStorageWord(0);
    object->AddRef();
    if (loadedNow)
        *loadedNow = 1;
    return object;
}

// Takes an object without an id and gives it the next one: with m_lastID 41 it becomes 42. The row
// itself is left to a later write.
bool HSQLiteDatabase::AttachNew(HPersist* object)
{
    if (!IsOpen() || object->GetID() != 0)
        return false;
    const uint32_t id = m_lastID + 1;
    m_cache.Set(id, object);
    m_lastID = id;
    object->SetID(id);
    object->SetStorageWord(-1);
    QueueAttached(object);
    return true;
}

// Ids repeat between stores: without the store check, another store's object would delete the one
// here with the same id.
bool HSQLiteDatabase::DeleteObject(HPersist* object)
{
    if (!IsOpen() || object->GetStore() != this)
        return false;
    return DeleteID(object->GetID());
}

// Deletes the cached object at once, making pointers to it void, and queues the row's deletion. An
// id that is not cached is accepted without looking for its row; a second deletion finds the null
// entry and answers false.
bool HSQLiteDatabase::DeleteID(uint32_t id)
{
    if (!IsOpen())
        return false;
    NoteChange();
    if (HPersist** cached = m_cache.Find(id)) {
        HPersist* object = *cached;
        if (!object)
            return false;
        // Deleting by id must not leave a freed object queued for writing.
        if (object->IsModified() && object->GetListPosition())
            m_modified.RemoveAt(object->GetListPosition());
        if (object->GetStorageWord() < 0)
            m_removedUnwrittenID = std::max(m_removedUnwrittenID, id);
        delete object;
    }
    m_removed.Add(id);
    // The null entry hides the row, which may still be in the table, from LoadObject and Contains;
    // erasing the entry would bring the object back.
    m_cache.Set(id, nullptr);
    return true;
}

bool HSQLiteDatabase::Unload(HPersist* object)
{
    if (!IsOpen() || object->GetStore() != this || object->IsModified())
        return false;
    HPersist** cached = m_cache.Find(object->GetID());
    if (!cached || *cached != object)
        return false;
    // Erased rather than set to null, so the next LoadObject reads the row again.
    m_cache.Erase(object->GetID());
    delete object;
    return true;
}

// Lists ids from firstID on in two passes: the rows in the table, then cached objects above the
// last row read. With rows 1, 2 and 5, unwritten objects 6 and 7, firstID 2 and room for ten, the
// rows give 2 and 5 and the cache adds 6 and 7. A failure leaves the list empty.
bool HSQLiteDatabase::ListIDs(HDWordArray& out, uint64_t firstID, int32_t maxCount)
{
    out.SetSize(0);
    if (!IsOpen())
        return false;
    if (maxCount < 0)
        maxCount = 0;
    const int64_t first = static_cast<int64_t>(firstID) < 0 ? 0 : static_cast<int64_t>(firstID);
    out.SetSize(maxCount);
    sqlite3_stmt* statement = m_statements[LIST_IDS];
    StatementReset reset(statement);
    sqlite3_bind_int64(statement, 1, first);
    sqlite3_bind_int64(statement, 2, maxCount);
    int32_t stored = 0;
    // One below the start, so that without a matching row the cache pass still begins at firstID
    // itself.
    int64_t lastRead = first - 1;
    while ((m_lastResult = StepSQL(statement)) == SQLITE_ROW) {
        if (stored >= maxCount) {
            m_lastResult = SQLITE_ROW;
            out.SetSize(0);
            return false;
        }
        lastRead = sqlite3_column_int64(statement, 0);
        out.ElementAt(stored++) = static_cast<uint32_t>(lastRead);
    }
    if (m_lastResult != SQLITE_DONE) {
        out.SetSize(0);
        return false;
    }
    // Objects attached in this transaction and not written yet.
    m_cache.VisitAbove(static_cast<uint32_t>(lastRead < 0 ? 0 : lastRead), [&](uint32_t id, HPersist* object) {
        if (stored >= maxCount)
            return false;
        if (object)
            out.ElementAt(stored++) = id;
        return true;
    });
    out.SetSize(stored);
    return true;
}

// Frees the cached objects, modified or not. m_lastID is 0 afterwards, so LoadRoot must read the
// sequence again before AttachNew, which would otherwise hand out id 1.
void HSQLiteDatabase::UnloadAll()
{
    ++m_unloadCount;
    m_cache.Clear([](uint32_t, HPersist* object) { delete object; });
    m_lastID = 0;
    m_removedUnwrittenID = 0;
}

// Takes the last id from SQLite's sequence, not from the highest row, so ids of deleted rows are
// not given out again: with sequence 50 and highest row 47 the next object gets 51. A missing
// sequence row or a 0 in it gives null.
HPersist* HSQLiteDatabase::LoadRoot()
{
    if (!IsOpen())
        return nullptr;
    sqlite3_stmt* statement = m_statements[READ_SEQUENCE];
    {
        StatementReset reset(statement);
        m_lastResult = StepSQL(statement);
        if (m_lastResult != SQLITE_ROW)
            return nullptr;
        m_lastID = static_cast<uint32_t>(sqlite3_column_int64(statement, 0));
    }
    if (m_lastID == 0) {
        m_lastResult = SQLITE_ERROR;
        return nullptr;
    }
    return LoadObject(1, nullptr, nullptr);
}

uint32_t HSQLiteDatabase::BuildRecord(HPersist* object)
{
    BeginRecord(m_stream, object->GetID(), object->ClassName());
    object->Write(m_stream);
    const uint32_t length = EndRecord(m_stream);
    object->SetRecordSize(static_cast<int32_t>(length));
    return length;
}

// Fits INSERT_OBJECT and UPDATE_OBJECT, whose texts both take the id as ?1 and the record as ?2;
// DELETE_OBJECT has no second parameter, so that bind would fail. CALL_NONE means the statement
// ran, which for an update does not prove that a row had the id.
HSQLiteDatabase::RowCall HSQLiteDatabase::WriteRow(Statement which, uint32_t id, const void* record, int32_t length)
{
    sqlite3_stmt* statement = WritingStatement(which);
    if (!statement)
        return CALL_PREPARE;
    // Every use ends in the reset below, so the statement is bound as it is.
    if ((m_lastResult = sqlite3_bind_int64(statement, 1, id)) != SQLITE_OK)
        return CALL_BIND_ID;
    // The record stays in the stream until the statement is reset below.
    if ((m_lastResult = sqlite3_bind_blob(statement, 2, record, length, SQLITE_STATIC)) != SQLITE_OK)
        return CALL_BIND_RECORD;
    m_lastResult = StepSQL(statement);
    // Reset before the step result is judged, so that a failed step also leaves the statement
    // ready for its next use.
    const int afterStep = sqlite3_reset(statement);
    if (m_lastResult != SQLITE_DONE)
        return CALL_STEP;
    if ((m_lastResult = afterStep) != SQLITE_OK)
        return CALL_RESET_AFTER_STEP;
    return CALL_NONE;
}

bool HSQLiteDatabase::PrepareStatements()
{
    for (int i = 0; i < FIRST_WRITING; ++i) {
        if (!PrepareStatement(static_cast<Statement>(i)))
            return false;
    }
    return true;
}

bool HSQLiteDatabase::PrepareStatement(Statement which)
{
    HBasicString<> prefix;
    if (m_parent)
        prefix.Format("`%s`.", m_alias.GetText());
    HBasicString<> text;
    text.Format(kStatementTexts[which], prefix.GetText());
    // The text has one row already, so the loop adds 31 for 32 rows and 64 parameters. They number
    // on from row to row: the first row binds 1 and 2, the last 63 and 64.
    for (int row = 1; which == INSERT_BATCH && row < kInsertBatch; ++row)
        text += ",( ?, ? )";
    m_lastResult = sqlite3_prepare_v2(m_connection, text.GetText(), -1, &m_statements[which], nullptr);
    return m_lastResult == SQLITE_OK;
}

sqlite3_stmt* HSQLiteDatabase::WritingStatement(Statement which)
{
    // A failed prepare leaves the slot empty, so the next use tries again.
    if (!m_statements[which] && !PrepareStatement(which))
        return nullptr;
    return m_statements[which];
}

sqlite3_stmt* HSQLiteDatabase::KeptStatement(const char* format)
{
    // Compared by address, not by text: the format must stay in place while the store is open, as
    // a string literal does, and the same words at another address prepare a second statement.
    for (const auto& [key, statement] : m_kept) {
        if (key == format)
            return statement;
    }
    HBasicString<> text;
    text.Format(format, GetSchemaName());
    sqlite3_stmt* statement = nullptr;
    if (!m_connection || sqlite3_prepare_v2(m_connection, text.GetText(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    m_kept.emplace_back(format, statement);
    return statement;
}

// Lowers ok but does not set it to true, so the caller initializes it and earlier failures stay
// visible. The slots are emptied even after an error, because the statements are gone either way
// and the next use has to prepare again.
void HSQLiteDatabase::FinalizeStatements(bool& ok)
{
    CloseRowHandle();
    m_rowHandleFailures = 0;
    for (sqlite3_stmt*& statement : m_statements) {
        if (statement && sqlite3_finalize(statement) != SQLITE_OK)
            ok = false;
        statement = nullptr;
    }
    for (const auto& kept : m_kept) {
        if (sqlite3_finalize(kept.second) != SQLITE_OK)
            ok = false;
    }
    m_kept.clear();
}

bool HSQLiteDatabase::Exec(const char* sql)
{
    CloseRowHandle();
    m_lastResult = ExecSQL(m_connection, sql);
    return m_lastResult == SQLITE_OK;
}

bool HSQLiteDatabase::ExecFormat(const char* format, ...)
{
    HBasicString<> sql;
    va_list args;
    va_start(args, format);
    sql.FormatV(format, args);
    va_end(args);
    return Exec(sql.GetText());
}

bool HSQLiteDatabase::ExecPragma(const char* name, const char* value)
{
    return ExecFormat("PRAGMA %s = %s", name, value);
}

bool HSQLiteDatabase::InTransaction() const
{
    return m_connection && !sqlite3_get_autocommit(m_connection);
}

bool HSQLiteDatabase::EndTransaction(const char* statement)
{
    if (!InTransaction())
        return true;
    // A failed COMMIT can leave the transaction open with its savepoints still valid, so whether
    // to clear the list is decided by asking SQLite again, not by this result.
    const bool ended = Exec(statement);
    // The savepoints ended with the transaction.
    if (!InTransaction())
        ConnectionOwner()->m_savepoints.clear();
    return ended;
}

// Reads m_lastResult, so it must run before another call overwrites that. The first failure,
// recognised by the empty text, also sets the error code; later ones add lines. Context "Commit",
// message "no row" and result 5 give "Commit: no row (5)".
void HSQLiteDatabase::RecordFailure(const char* context, const char* message)
{
    if (m_errorText.IsEmpty())
        m_firstErrorCode = m_lastResult;
    else
        m_errorText += "\n";
    HBasicString<> line;
    line.Format("%s: %s (%ld)", context, message, static_cast<long>(m_lastResult));
    m_errorText += line;
    if (m_connection && sqlite3_errcode(m_connection) != SQLITE_OK) {
        line.Format("\nInternal: %s", sqlite3_errmsg(m_connection));
        m_errorText += line;
    }
}

void HSQLiteDatabase::RecordFailureFormat(const char* context, const char* format, ...)
{
    HBasicString<> message;
    va_list args;
    va_start(args, format);
    message.FormatV(format, args);
    va_end(args);
    RecordFailure(context, message.GetText());
}

void HSQLiteDatabase::Fail(const char* context, const char* message, HDatabaseException* error)
{
    RecordFailure(context, message);
    if (error && error->GetCause() == HFileException::none)
        error->SetCause(MapSQLiteResult(m_lastResult));
}

// Recorded before the throw, so GetErrorText still has the text after the exception has been
// caught.
void HSQLiteDatabase::Throw(const char* context, const char* message)
{
    RecordFailure(context, message);
    HTHROW(HDatabaseException, MapSQLiteResult(m_lastResult));
}

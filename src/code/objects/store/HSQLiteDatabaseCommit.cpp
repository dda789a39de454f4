// Writing, committing and savepoints. Before the final phase a commit only moves the
// changed objects into rows of the open exclusive transaction (the pending
// flag remembers that); the first final-phase commit of a connection writes
// every store sharing it and commits them in one transaction.
#include "objects/store/HSQLiteDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

#include "objects/model/HPersist.h"
#include "objects/store/HStoreCommitHook.h"
#include "objects/store/SQLiteCalls.h"
#include "objects/store/SQLiteTransactionStore.h"

namespace {

constexpr const char* kWriteContext = "Database write";
constexpr const char* kCommitContext = "Database commit";
constexpr const char* kPrepareFailure = "Failed to prepare statement for writing";

}  // namespace

int HSQLiteDatabase::CountNewObjects(HPtrList::Node* node)
{
    int count = 0;
    for (; node && count < kInsertBatch && static_cast<HPersist*>(node->item)->GetStorageWord() < 0; node = node->pNext)
        ++count;
    return count;
}

void HSQLiteDatabase::MarkWritten(HPtrList::Node* node)
{
    auto* object = static_cast<HPersist*>(node->item);
    object->ClearModified();
    object->SetStorageWord(0);
    m_modified.RemoveAt(node);
    // What the commit hooks are given; gathered only when there are hooks.
    if (!GetStoreCommitHooks().empty())
        m_written.push_back(object);
}

void HSQLiteDatabase::WriteHeadObject()
{
    HPtrList::Node* node = m_modified.GetHeadPosition();
    auto* object = static_cast<HPersist*>(node->item);
    const uint32_t length = BuildRecord(object);
    const Statement statement = object->GetStorageWord() < 0 ? INSERT_OBJECT : UPDATE_OBJECT;
    const RowCall failed = WriteRow(statement, object->GetID(), m_stream.GetBuffer(), static_cast<int32_t>(length));
    if (failed == CALL_PREPARE)
        Throw(kWriteContext, kPrepareFailure);
    if (failed != CALL_NONE)
        Throw(kWriteContext, "Failed to write modified objects to database");
    MarkWritten(node);
}

void HSQLiteDatabase::WriteHeadBatch()
{
    sqlite3_stmt* statement = WritingStatement(INSERT_BATCH);
    if (!statement)
        Throw(kWriteContext, kPrepareFailure);
    HPtrList::Node* nodes[kInsertBatch];
    nodes[0] = m_modified.GetHeadPosition();
    for (int row = 1; row < kInsertBatch; ++row)
        nodes[row] = nodes[row - 1]->pNext;
    // Every record first: the buffer must not move once a record is bound.
    uint32_t lengths[kInsertBatch];
    m_batchRecords.clear();
    for (int row = 0; row < kInsertBatch; ++row) {
        lengths[row] = BuildRecord(static_cast<HPersist*>(nodes[row]->item));
        m_batchRecords.insert(m_batchRecords.end(), m_stream.GetBuffer(), m_stream.GetBuffer() + lengths[row]);
    }
    const char* record = m_batchRecords.data();
    bool bound = true;
    for (int row = 0; row < kInsertBatch && bound; ++row) {
        const uint32_t id = static_cast<HPersist*>(nodes[row]->item)->GetID();
        bound = (m_lastResult = sqlite3_bind_int64(statement, 2 * row + 1, id)) == SQLITE_OK &&
                (m_lastResult = sqlite3_bind_blob(statement, 2 * row + 2, record, static_cast<int>(lengths[row]),
                                                  SQLITE_STATIC)) == SQLITE_OK;
        record += lengths[row];
    }
    if (bound)
        m_lastResult = StepSQL(statement);
    const int afterStep = sqlite3_reset(statement);
    if (!bound || m_lastResult != SQLITE_DONE || (m_lastResult = afterStep) != SQLITE_OK)
        Throw(kWriteContext, "Failed to write modified objects to database");
    for (HPtrList::Node* node : nodes)
        MarkWritten(node);
}

void HSQLiteDatabase::WriteChanges()
{
    if (!IsOpen() || !HasChanges())
        return;
    const std::span<HStoreCommitHook* const> hooks = GetStoreCommitHooks();
    m_written.clear();
    // Each node leaves the list once its object is written: one walk instead
    // of a second one to free the nodes, and a failure leaves exactly the
    // unwritten objects queued.
    while (HPtrList::Node* head = m_modified.GetHeadPosition()) {
        const int newObjects = CountNewObjects(head);
        if (newObjects == kInsertBatch) {
            WriteHeadBatch();
            continue;
        }
        for (int written = 0; written < std::max(newObjects, 1); ++written)
            WriteHeadObject();
    }
    if (m_removed.GetSize() > 0) {
        sqlite3_stmt* remove = WritingStatement(DELETE_OBJECT);
        if (!remove)
            Throw(kWriteContext, kPrepareFailure);
        for (int32_t i = 0; i < m_removed.GetSize(); ++i) {
            sqlite3_bind_int64(remove, 1, m_removed.GetAt(i));
            m_lastResult = StepSQL(remove);
            sqlite3_reset(remove);
            if (m_lastResult != SQLITE_DONE)
                Throw(kWriteContext, "Failed to write remove objects to database");
        }
    }
    m_removedIDs.clear();
    for (int32_t i = 0; !hooks.empty() && i < m_removed.GetSize(); ++i)
        m_removedIDs.push_back(m_removed.GetAt(i));
    m_removed.SetSize(0);
    if (m_removedUnwrittenID != 0) {
        KeepSequenceAtLeast(m_removedUnwrittenID);
        m_removedUnwrittenID = 0;
    }
    SetPending();
    for (HStoreCommitHook* hook : hooks)
        hook->AfterWrite(*this, m_written, m_removedIDs);
}

void HSQLiteDatabase::KeepSequenceAtLeast(uint32_t id)
{
    // Other stores may keep the id of the removed object (lists of messages
    // already seen); giving it to a new object would make that one pass for
    // the removed one.
    if (!ExecFormat("UPDATE `%s`.SQLITE_SEQUENCE SET seq=%u WHERE name='tx_main' AND seq<%u",
                    GetSchemaName(), id, id))
        Throw(kWriteContext, "Failed to write the id sequence to database");
}

bool HSQLiteDatabase::Commit(int)
{
    if (!IsOpen() || m_openMode == kReadOnly)
        return false;
    try {
        WriteChanges();
        HSQLiteDatabase* owner = ConnectionOwner();
        owner->m_rollback = 0;
        if (IsFinalPhase() && owner->m_pending)
            CommitFinalPhase(owner);
    } catch (const HException&) {
        FailSharedTransaction();
        return false;
    }
    return true;
}

bool HSQLiteDatabase::CommitNow()
{
    if (!IsOpen() || m_openMode == kReadOnly)
        return false;
    try {
        HSQLiteDatabase* owner = ConnectionOwner();
        owner->WriteChanges();
        for (auto& [number, attached] : owner->m_attached) {
            if (attached)
                attached->WriteChanges();
        }
        // Exclusive locking mode keeps the locks across the COMMIT, so no
        // other process writes between this transaction and the next.
        if (!EndTransaction("COMMIT"))
            Throw(kCommitContext, "Failed to exec COMMIT");
        if (!IsFinalPhase() && !Exec("BEGIN EXCLUSIVE TRANSACTION"))
            Throw(kCommitContext, "Failed to begin exclusive transaction");
        ClearFlags();
    } catch (const HException&) {
        FailSharedTransaction();
        return false;
    }
    return true;
}

void HSQLiteDatabase::FailSharedTransaction()
{
    ClearFlags();
    // Closing rolls back the transaction of the whole connection, and with
    // it what the other stores on it had written: they are closed too, so
    // that none of them reports a later commit as done.
    HSQLiteDatabase* owner = ConnectionOwner();
    for (auto& [number, attached] : owner->m_attached) {
        if (attached && attached != this)
            attached->RecordFailure(kCommitContext, "Rolled back with another database of the same transaction");
    }
    Close(nullptr);
    for (auto& [number, attached] : owner->m_attached) {
        if (attached)
            attached->Close(nullptr);
    }
}

void HSQLiteDatabase::CommitFinalPhase(HSQLiteDatabase* owner)
{
    // The owner's own changes belong to the same transaction as those of the
    // stores attached to it.
    owner->WriteChanges();
    for (auto& [number, attached] : owner->m_attached) {
        if (attached)
            attached->WriteChanges();
    }
    if (!ExecPragma("locking_mode", "NORMAL"))
        Throw(kCommitContext, "Failed to exec pragma locking_mode=NORMAL");
    // A sibling's final-phase commit may have committed already.
    if (!EndTransaction("COMMIT"))
        Throw(kCommitContext, "Failed to exec COMMIT");
    ClearFlags();
}

void HSQLiteDatabase::FlushTentatively()
{
    CommitAndReload(0);
    ConnectionOwner()->m_rollback = 1;
}

void HSQLiteDatabase::SetPending()
{
    ConnectionOwner()->m_pending = 1;
}

void HSQLiteDatabase::ClearFlags()
{
    HSQLiteDatabase* owner = ConnectionOwner();
    owner->m_pending = 0;
    owner->m_rollback = 0;
}

void HSQLiteDatabase::SetSavepoint(const char* name)
{
    WriteChanges();
    if (!ExecFormat("SAVEPOINT \"%s\"", name))
        Throw(kWriteContext, "Failed to set a savepoint");
    ConnectionOwner()->m_savepoints.emplace_back(name);
}

void HSQLiteDatabase::ForgetSavepoint(const char* name)
{
    std::vector<std::string>& open = ConnectionOwner()->m_savepoints;
    const auto found = std::find(open.rbegin(), open.rend(), name);
    if (found != open.rend())
        open.erase(std::prev(found.base()), open.end());
}

bool HSQLiteDatabase::ReleaseSavepoint(const char* name)
{
    if (ExecFormat("RELEASE \"%s\"", name)) {
        ForgetSavepoint(name);
        return true;
    }
    RecordFailure(kWriteContext, "Failed to release a savepoint");
    return false;
}

bool HSQLiteDatabase::RollBackToSavepoint(const char* name)
{
    const bool rolledBack = ExecFormat("ROLLBACK TO \"%s\"", name) && ExecFormat("RELEASE \"%s\"", name);
    if (rolledBack)
        ForgetSavepoint(name);
    else
        RecordFailure(kWriteContext, "Failed to roll back to a savepoint");
    // What the objects held since the savepoint is gone with the rows: the
    // objects are read again from what the rows now hold.
    Reset();
    m_root = LoadRoot();
    return rolledBack && m_root != nullptr;
}

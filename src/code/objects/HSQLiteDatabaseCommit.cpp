// Writing and committing. Before the final phase a commit only moves the
// changed objects into rows of the open exclusive transaction (the pending
// flag remembers that); the first final-phase commit of a connection writes
// every store sharing it and commits them in one transaction.
#include "objects/HSQLiteDatabase.h"

#include <sqlite3.h>

#include "objects/HPersist.h"
#include "objects/HStoreCommitHook.h"
#include "objects/SQLiteCalls.h"
#include "objects/SQLiteTransactionStore.h"

namespace {

constexpr const char* kWriteContext = "Database write";
constexpr const char* kCommitContext = "Database commit";
constexpr const char* kPrepareFailure = "Failed to prepare statement for writing";

}  // namespace

void HSQLiteDatabase::WriteChanges()
{
    if (!IsOpen() || !HasChanges())
        return;
    // What the commit hooks are given; gathered only when there are hooks.
    const std::span<HStoreCommitHook* const> hooks = GetStoreCommitHooks();
    m_written.clear();
    // Each node leaves the list once its object is written: one walk instead
    // of a second one to free the nodes, and a failure leaves exactly the
    // unwritten objects queued.
    while (HPtrList::Node* node = m_modified.GetHeadPosition()) {
        auto* object = static_cast<HPersist*>(node->item);
        const uint32_t length = BuildRecord(object);
        const Statement statement = object->GetStorageWord() < 0 ? INSERT_OBJECT : UPDATE_OBJECT;
        const RowCall failed = WriteRow(statement, object->GetID(), m_stream.GetBuffer(), static_cast<int32_t>(length));
        if (failed == CALL_PREPARE)
            Throw(kWriteContext, kPrepareFailure);
        if (failed != CALL_NONE)
            Throw(kWriteContext, "Failed to write modified objects to database");
        object->ClearModified();
        object->SetStorageWord(0);
        m_modified.RemoveAt(node);
        if (!hooks.empty())
            m_written.push_back(object);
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

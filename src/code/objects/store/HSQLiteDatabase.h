// HSQLiteDatabase: the object store in one SQLite file, table "tx_main" with
// one row (oid, object_data) per stored object. A writer holds the file in
// exclusive locking mode inside one exclusive transaction from its open to the
// end of the request: Commit only moves rows into that transaction until the
// final-phase flag is set, so other processes never see half a request.
// Several writers of one request share one connection through ATTACH and
// commit together; see SQLiteTransactionStore.h.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "TXTools/strings/HBasicString.h"
#include "objects/store/HDatabase.h"
#include "objects/model/HObjectCache.h"
#include "objects/store/StoredRecord.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_blob;

// Called for each visited or converted object with the caller's data.
using HObjectVisitor = void (*)(HPersist* object, void* userData);

class HSQLiteDatabase : public HDatabase {
public:
    HSQLiteDatabase() = default;
    // Closes the store when it is open.
    ~HSQLiteDatabase() override;

    // Opens an existing store file. Mode 1 reads inside one deferred
    // transaction; any other mode writes: exclusive locking and one exclusive
    // transaction until the final-phase commit or the close. With a parent
    // (writing only) the file is attached to the parent's connection. A
    // locked file is retried for retrySeconds in 10 ms steps and then fails
    // with error cause 12. The error object gets the first failure's cause.
    bool Open(const char* path, int mode, HDatabaseException* error, int retrySeconds, HDatabase* parent) override;
    // Makes a new store file holding only the root object (id 1) and opens
    // it; fails when a file exists at the path. A failure leaves no file.
    bool Create(const char* path, int mode, HDatabaseException* error) override;
    // Commits (pending changes not marked for rollback) or rolls back what is
    // still open, then closes; false (closed all the same) when a step failed.
    bool Close(HDatabaseException* error) override;
    // Writes the changes into the open transaction; in the final phase also
    // commits every store sharing the connection and releases the lock. A
    // failure closes the store (rolling back) and answers false.
    bool Commit(int flag) override;
    // Closes and opens the file again in the same mode, dropping what was
    // written but not committed; the store is then standalone.
    void Reopen() override;
    // Commits the connection's transaction for real at once, every store
    // sharing the connection with it, and begins the next exclusive one:
    // the write locks stay held, and a process that dies later loses only
    // what came after. For work that must survive in parts (index rebuilds
    // commit between their batches). False, closed and rolled back as a
    // failed Commit is, when a step fails.
    bool CommitNow();
    // Commits into the transaction and reloads, marking the transaction for
    // rollback at close unless a later Commit comes.
    void FlushTentatively() override;
    bool Contains(uint32_t id) override;
    HPersist* LoadObject(uint32_t id, int* loadedNow, int* found) override;
    bool DeleteObject(HPersist* object) override;
    bool DeleteID(uint32_t id) override;
    bool Unload(HPersist* object) override;
    bool AttachNew(HPersist* object) override;
    // Checks and compacts (VACUUM) a store file this object does not hold
    // open; false, file unchanged, when the check fails.
    bool Rebuild(const char* path, HDatabaseException* error) override;
    uint32_t GetLastID() override { return IsOpen() ? m_lastID : 0; }
    bool ListIDs(HDWordArray& out, uint64_t firstID, int32_t maxCount) override;
    // The SQLite result code at the first recorded failure.
    int GetErrorCode() override { return m_firstErrorCode; }
    // The recorded failures, one "context: message (code)" line each.
    const char* GetErrorText() override { return m_errorText.GetText(); }
    // Throws HDatabaseException (context "Database write") on failure.
    void WriteChanges() override;
    void UnloadAll() override;
    HPersist* LoadRoot() override;

    // Savepoints of a writer, named by the caller's code (never by outside
    // input). SetSavepoint first writes the changes, so that the savepoint
    // holds everything done before it; HDatabaseException (context
    // "Database write") on failure. While a savepoint is open on a shared
    // connection, opening another store onto it is refused: the ATTACH
    // would have to end the transaction and the savepoint with it.
    void SetSavepoint(const char* name);
    // Keeps what was done since the savepoint and forgets it; false when
    // SQLite refuses (the savepoint is gone).
    bool ReleaseSavepoint(const char* name);
    // Undoes every row written since the savepoint and forgets it, drops
    // every loaded and unwritten object and loads the root again: every
    // object pointer taken before is void. False when the rollback or the
    // reload failed.
    bool RollBackToSavepoint(const char* name);

    // Copies the open store into memory and reads on from the copy, open for
    // reading; the file is no longer locked by this process.
    virtual bool CopyToMemory();
    // Open on such a copy: nothing it holds reaches the file.
    bool IsInMemory() const;
    // Loads and rewrites every object in batches of 1000, calling the visitor
    // (when given) for each; false when an object could not be loaded. The
    // root and every loaded object are dropped: reload or close afterwards.
    virtual bool VisitAll(HObjectVisitor visitor, void* userData);
    // Loads one object, calls the visitor and marks it for rewriting.
    virtual bool VisitOne(uint32_t id, HObjectVisitor visitor, void* userData);

    // Runs "PRAGMA integrity_check(1)"; true when it answers "ok".
    bool CheckIntegrity();
    // Copies every object of the SQLite store at oldPath into a new store at
    // newPath (replacing one there), calling the callback for each object.
    // A failure leaves no new file and never changes the source.
    bool ConvertFromSQLite(const char* oldPath, const char* newPath, HObjectVisitor callback, void* userData);
    // The same for a block-format store file (".odb", ".dbm"), read as the
    // conversion batch reads it: growth unit 512 KiB, 4096-byte id nodes.
    bool ConvertFromOdb(const char* odbPath, const char* newPath, HObjectVisitor callback, void* userData);
    // Deletes the store file and its "-journal", "-wal" and "-shm" files;
    // true when every file that existed was deleted.
    static bool RemoveStoreFiles(const char* path);

    const HBasicString<>& GetFileName() const { return m_path; }
    sqlite3* GetConnection() const { return m_connection; }
    HSQLiteDatabase* GetParent() const { return m_parent; }
    // The name of the store's schema on its connection ("main", or the
    // alias it is attached under), to be put between backquotes.
    const char* GetSchemaName() const { return m_parent ? m_alias.GetText() : "main"; }
    // A reading statement of another part of the program, prepared from the
    // format (its first argument the schema name) at its first use and kept,
    // under the format's address, until the store closes; null while it
    // cannot be prepared, tried again at the next call. The caller resets
    // it after each use.
    sqlite3_stmt* KeptStatement(const char* format);
    // True while the transaction of this store's connection holds written
    // rows that are not committed yet.
    bool HasUncommittedWrites() const { return (m_parent ? m_parent : this)->m_pending != 0; }
    int GetLastResult() const { return m_lastResult; }

private:
    friend void SetUpTransactionStore(const char*, const char*);
    friend void DiscardTemporaryDatabase();

    // The prepared statements. The readers are made at open; the writers,
    // from FIRST_WRITING on, at their first use, so that a request that only
    // reads never compiles them.
    enum Statement {
        SELECT_OBJECT,
        COUNT_OBJECT,
        LIST_IDS,
        READ_SEQUENCE,
        INSERT_OBJECT,
        UPDATE_OBJECT,
        DELETE_OBJECT,
        INSERT_BATCH,
        STATEMENT_COUNT,
        FIRST_WRITING = INSERT_OBJECT
    };
    // New objects per INSERT_BATCH.
    static constexpr int kInsertBatch = 32;
    // Which call of a row write failed (WriteRow).
    enum RowCall {
        CALL_NONE,
        CALL_PREPARE,
        CALL_BIND_ID,
        CALL_BIND_RECORD,
        CALL_STEP,
        CALL_RESET_AFTER_STEP
    };

    bool OpenWorker(const char* path, int mode, HDatabaseException* error, HSQLiteDatabase* parent, sqlite3* given);
    bool AttachToParent(HBasicString<>& message, bool& endedParentTransaction, bool& attached);
    void UndoFailedOpen(bool endedParentTransaction, bool attached);
    bool CreateWorker(const char* path, int mode, HDatabaseException* error, bool& keepFile);
    void UndoFailedCreate(const char* path, int failure);
    // Closing of a store whose parent closes: no transaction change, no
    // DETACH; the store only leaves the parent.
    void CloseByParent();
    void LeaveParent(bool byParent, HDatabaseException* error, bool& ok);
    void CloseConnectionOwner(HDatabaseException* error, bool& ok);
    // Leaves the store closed and empty; a connection of its own that
    // could not be closed is left to SQLite to close when unused.
    void FinishClose();

    void CommitFinalPhase(HSQLiteDatabase* owner);
    // After a failed commit: closes this store and every store sharing its
    // connection, all of whose written changes are rolled back.
    void FailSharedTransaction();
    // The store whose connection this is: the parent of an attached store.
    HSQLiteDatabase* ConnectionOwner() { return m_parent ? m_parent : this; }
    // The pending and rollback flags of the connection's transaction.
    void SetPending();
    void ClearFlags();
    // The savepoint of the name and every one set after it leave the list
    // of open savepoints, as a RELEASE or the end of a rollback drops them.
    void ForgetSavepoint(const char* name);

    bool OpenConnection(const char* path, int flags, sqlite3*& connection);
    bool SetUpConnection();
    // Prepares the reading statements.
    bool PrepareStatements();
    bool PrepareStatement(Statement which);
    // The writing statement, prepared now on its first use; null, with the
    // result code in the last result, when preparing fails.
    sqlite3_stmt* WritingStatement(Statement which);
    // Also closes the row handle.
    void FinalizeStatements(bool& ok);
    // A read-only store reads its rows through one blob handle moved from
    // row to row, which is much cheaper than stepping and resetting the
    // SELECT; false when the handle cannot serve the id (no such row, no
    // blob in it, an error), which the SELECT then answers as always. A
    // failure closes the handle, and reopening it costs about as much as
    // preparing a statement: after a few failures the store keeps to the
    // SELECT until it closes. The record stays valid until the next read.
    bool ReadRowThroughHandle(uint32_t id, const void*& record, int32_t& size);
    // Before the transaction ends: an open handle is a statement in progress.
    void CloseRowHandle();
    // The object of the row's record, cached under the id.
    HPersist* ObjectFromRecord(uint32_t id, const void* record, int32_t size, int* loadedNow);
    // sqlite3_close; false (connection kept for FinishClose) when it fails.
    bool CloseOwnConnection();
    // Executes a statement on the store's connection; the result becomes the
    // last result code.
    bool Exec(const char* sql);
    bool ExecFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool ExecPragma(const char* name, const char* value);
    // The pragma name for this store's schema on a shared connection.
    HBasicString<> SchemaPragma(const char* name) const;
    // Ends the connection's transaction with COMMIT or ROLLBACK; true at once
    // when none is open (a final-phase commit already ended it).
    bool EndTransaction(const char* statement);
    bool InTransaction() const;
    // Prepares on first use, resets, binds id and record, steps and resets
    // again; the failing call.
    RowCall WriteRow(Statement statement, uint32_t id, const void* record, int32_t length);
    uint32_t BuildRecord(HPersist* object);
    // How many objects from the node on are new, counted up to a batch.
    static int CountNewObjects(HPtrList::Node* node);
    // Writes the head of the modified list; a batch of new objects goes into
    // one multi-row INSERT, which costs SQLite a fraction of as many single
    // ones. Throws when the write fails, with the objects left queued.
    void WriteHeadObject();
    void WriteHeadBatch();
    // The node's object is written: it leaves the modified list.
    void MarkWritten(HPtrList::Node* node);
    // Raises the stored id sequence to the id when it is lower.
    void KeepSequenceAtLeast(uint32_t id);

    // Conversion from an open source store of either kind.
    bool ConvertFrom(HDatabase& source, const char* newPath, HObjectVisitor callback, void* userData);
    bool PrepareBulkCopy();
    // Records an exception thrown while listing or copying as a failure.
    bool CopyObjects(HDatabase& source, HObjectVisitor callback, void* userData);
    bool CopyBatches(HDatabase& source, HObjectVisitor callback, void* userData, uint32_t& current);
    bool CopyObject(HDatabase& source, uint32_t id, HObjectVisitor callback, void* userData);
    bool FinishConversion(HDatabase& source, const char* newPath);

    void RecordFailure(const char* context, const char* message);
    void RecordFailureFormat(const char* context, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Records and hands the mapped cause to the error object when it has none.
    void Fail(const char* context, const char* message, HDatabaseException* error);
    [[noreturn]] void Throw(const char* context, const char* message);

    sqlite3* m_connection = nullptr;
    HObjectCache m_cache;
    // Reused by every load, so that reading a class name needs no new buffer.
    HRecordEnvelope m_envelope;
    int m_firstErrorCode = 0;
    int m_lastResult = 0;
    HBasicString<> m_errorText;
    uint32_t m_lastID = 0;
    // The highest id whose object was removed before a row was written for
    // it: SQLite's sequence never saw it, so WriteChanges records it there.
    uint32_t m_removedUnwrittenID = 0;
    // Kept on the connection owner only: changes written into its
    // transaction, and a tentative flush to roll back at close.
    int m_pending = 0;
    int m_rollback = 0;
    // Kept on the connection owner only: the names of the savepoints open
    // in its transaction, innermost last, as SQLite nests them.
    std::vector<std::string> m_savepoints;
    HSQLiteDatabase* m_parent = nullptr;
    std::map<int, HSQLiteDatabase*> m_attached;
    int m_attachNumber = 0;
    HBasicString<> m_path;
    HBasicString<> m_alias;
    sqlite3_stmt* m_statements[STATEMENT_COUNT] = {};
    std::vector<std::pair<const char*, sqlite3_stmt*>> m_kept;
    sqlite3_blob* m_rowHandle = nullptr;
    int m_rowHandleFailures = 0;
    std::vector<char> m_rowBytes;
    // The records of one INSERT_BATCH, kept until its statement is reset.
    std::vector<char> m_batchRecords;
    // What the last WriteChanges wrote and removed, for the commit hooks.
    std::vector<HPersist*> m_written;
    std::vector<uint32_t> m_removedIDs;
};

// Opening, creating and closing SQLite stores, standalone or attached to a
// parent's connection. DETACH is refused inside a transaction, and a file
// attached inside one is not locked before its first write, so the parent's
// transaction is ended before each attach and begun again by the new store's
// BEGIN EXCLUSIVE, which locks every file at the open; a failed attach puts
// the connection back into a transaction so the stores already attached stay
// locked. An open savepoint would be lost with the transaction: the attach is
// refused then.
#include "objects/store/HSQLiteDatabase.h"

#include <sqlite3.h>

#include <cerrno>
#include <csignal>

#include "TXTools/files/FileOperations.h"
#include "objects/model/HPersist.h"
#include "objects/store/SQLiteCalls.h"
#include "objects/store/SQLiteLockRetry.h"
#include "objects/store/SQLiteTransactionStore.h"
#include "platform/NewFile.h"

namespace {

constexpr const char* kOpenContext = "Database open";
constexpr const char* kCreateContext = "Database create";
constexpr const char* kCloseContext = "Database close";
constexpr int kReopenRetrySeconds = 10;
constexpr int kDeleteTries = 5;
constexpr int kDeleteWaitMilliseconds = 100;
// The journal file a store keeps between transactions is cut back to this.
constexpr const char* kJournalSizeLimit = "262144";

// Consults the budget of the open in progress: outside an open it refuses
// at once.
int BusyHandler(void*, int)
{
    int ignored = SQLITE_OK;
    return CheckRetry(ignored) ? 1 : 0;
}

}  // namespace

bool HSQLiteDatabase::Open(const char* path, int mode, HDatabaseException* error, int retrySeconds, HDatabase* parent)
{
    HRetryBudgetScope budget(retrySeconds);
    auto* sqliteParent = dynamic_cast<HSQLiteDatabase*>(parent);
    for (;;) {
        if (OpenWorker(path, mode, error, sqliteParent, nullptr))
            return true;
        if (m_lastResult != SQLITE_CANTOPEN && m_lastResult != SQLITE_READONLY)
            return false;
        if (!CheckRetry(m_lastResult))
            return false;
    }
}

bool HSQLiteDatabase::OpenConnection(const char* path, int flags, sqlite3*& connection)
{
    m_lastResult = sqlite3_open_v2(path, &connection, flags, nullptr);
    return m_lastResult == SQLITE_OK;
}

bool HSQLiteDatabase::SetUpConnection()
{
    // Installed whatever the budget, since a shared connection serves later
    // opens with budgets of their own; it keeps no pointer to a store, as a
    // shared connection outlives the stores attached to it.
    if (m_connection)
        sqlite3_busy_handler(m_connection, BusyHandler, nullptr);
    return m_connection != nullptr;
}

bool HSQLiteDatabase::OpenWorker(const char* path, int mode, HDatabaseException* error, HSQLiteDatabase* parent,
                                 sqlite3* given)
{
    m_lastResult = SQLITE_OK;
    if (IsOpen()) {
        RecordFailure(kOpenContext, "Database is already open");
        return false;
    }
    if (!Exists(path)) {
        RecordFailure(kOpenContext, "Database file is not found");
        return false;
    }
    if (mode == kClosed) {
        RecordFailureFormat(kOpenContext, "Invalid access mode (%d)", mode);
        return false;
    }
    m_path = path;
    m_alias = path;
    m_alias.Replace("`", "``");
    // Only writers are attached; a reader keeps a connection of its own.
    m_parent = mode == kReadOnly ? nullptr : parent;
    m_openMode = mode;

    bool endedParentTransaction = false;
    bool attached = false;
    auto failed = [&](const char* message) {
        Fail(kOpenContext, message, error);
        UndoFailedOpen(endedParentTransaction, attached);
        return false;
    };
    if (mode == kReadOnly) {
        if (given)
            m_connection = given;
        else if (!OpenConnection(path, SQLITE_OPEN_READWRITE, m_connection))
            return failed("Failed to open database, access mode is readonly");
        if (!SetUpConnection())
            return failed("Failed to initialize connection, access mode is readonly");
        if (!Exec("BEGIN DEFERRED TRANSACTION"))
            return failed("Failed to begin deffered transaction, access mode is readonly");
    } else {
        if (!m_parent) {
            if (!OpenConnection(path, SQLITE_OPEN_READWRITE, m_connection))
                return failed("Failed to open database, access mode is readwrite");
            if (!SetUpConnection())
                return failed("Failed to initialize connection, access mode is readwrite");
            if (!ExecPragma("journal_mode", "PERSIST"))
                return failed("Failed to do pragma journal_mode=PERSIST, after ATTACH");
            if (!ExecPragma("journal_size_limit", kJournalSizeLimit))
                return failed("Failed to do pragma journal_size_limit, after ATTACH");
        } else {
            HBasicString<> message;
            if (!AttachToParent(message, endedParentTransaction, attached))
                return failed(message.GetText());
        }
        // Exclusive locking mode only once the lock is ours: in that mode a
        // failed attempt keeps the locks it got, and two writers waiting for
        // the same file would each hold what the other needs until both
        // budgets run out.
        if (!Exec("BEGIN EXCLUSIVE TRANSACTION"))
            return failed("Failed to begin exclusive transaction");
        if (!m_parent && !ExecPragma("locking_mode", "EXCLUSIVE"))
            return failed("Failed to do pragma locking_mode=EXCLUSIVE, access mode is readwrite");
        if (m_parent && !ExecPragma(SchemaPragma("locking_mode").GetText(), "EXCLUSIVE"))
            return failed("Failed to do pragma locking_mode=EXCLUSIVE, after ATTACH");
    }
    if (!PrepareStatements())
        return failed("Failed to parepare statements");
    try {
        m_root = LoadRoot();
    } catch (const HException&) {
        m_root = nullptr;
    }
    if (!m_root) {
        if (m_lastResult == SQLITE_OK || m_lastResult == SQLITE_ROW || m_lastResult == SQLITE_DONE)
            m_lastResult = SQLITE_ERROR;
        return failed("Failed to load root object");
    }
    if (m_parent)
        m_parent->m_attached[m_attachNumber] = this;
    return true;
}

HBasicString<> HSQLiteDatabase::SchemaPragma(const char* name) const
{
    HBasicString<> pragma;
    pragma.Format("`%s`.%s", m_alias.GetText(), name);
    return pragma;
}

bool HSQLiteDatabase::AttachToParent(HBasicString<>& message, bool& endedParentTransaction, bool& attached)
{
    HSQLiteDatabase* parent = m_parent;
    if (parent == GetTransactionStore() && !parent->m_connection) {
        if (!parent->OpenConnection(parent->m_path.GetText(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                    parent->m_connection)) {
            m_lastResult = parent->m_lastResult;
            m_connection = parent->m_connection;
            message = "Failed to open database, create dummy";
            return false;
        }
        m_connection = parent->m_connection;
        if (!parent->SetUpConnection()) {
            message = "Failed to initialize connection, create dummy";
            return false;
        }
    } else {
        m_connection = parent->m_connection;
        if (!m_connection) {
            m_lastResult = SQLITE_MISUSE;
            message = "Failed to exec ATTACH";
            return false;
        }
    }
    // Checked before the shared transaction is touched, so the stores
    // already attached keep their transaction when the limit is reached.
    int attachedCount = 0;
    for (const auto& entry : parent->m_attached)
        attachedCount += entry.second != nullptr;
    if (attachedCount >= sqlite3_limit(m_connection, SQLITE_LIMIT_ATTACHED, -1)) {
        m_lastResult = SQLITE_ERROR;
        message = "Failed to exec ATTACH, too many databases attached";
        return false;
    }
    // The ATTACH below ends the shared transaction, and an open savepoint
    // would end with it: the caller's later rollback could then undo
    // nothing. SQLite would attach inside the transaction, but the file
    // would then be locked only at its first write, not here at the open.
    if (!parent->m_savepoints.empty()) {
        m_lastResult = SQLITE_ERROR;
        message.Format("Failed to exec ATTACH, savepoint \"%s\" of the transaction is open",
                       parent->m_savepoints.back().c_str());
        return false;
    }
    // The shared transaction ends here, before the ATTACH.
    // Ending it with COMMIT before the request's final commit would make
    // what the attached stores wrote permanent while the request can still
    // fail: such a late attach is refused instead.
    if (parent->m_pending && !IsFinalPhase()) {
        m_lastResult = SQLITE_ERROR;
        message = "Failed to exec ATTACH, another database of the transaction has uncommitted changes";
        return false;
    }
    const char* end = parent->m_pending ? "COMMIT" : "ROLLBACK";
    if (parent->InTransaction()) {
        endedParentTransaction = true;
        if (!Exec(end)) {
            message.Format("Failed to exec %s", end);
            return false;
        }
    }
    parent->m_pending = 0;
    parent->m_rollback = 0;
    m_attachNumber = (parent->m_attached.empty() ? 0 : parent->m_attached.rbegin()->first) + 1;
    if (!ExecFormat("ATTACH `%s` AS `%s`", m_alias.GetText(), m_alias.GetText())) {
        message = "Failed to exec ATTACH";
        return false;
    }
    attached = true;
    if (!ExecPragma(SchemaPragma("journal_mode").GetText(), "PERSIST")) {
        message = "Failed to do pragma journal_mode=PERSIST, after ATTACH";
        return false;
    }
    if (!ExecPragma(SchemaPragma("journal_size_limit").GetText(), kJournalSizeLimit)) {
        message = "Failed to do pragma journal_size_limit, after ATTACH";
        return false;
    }
    return true;
}

void HSQLiteDatabase::UndoFailedOpen(bool endedParentTransaction, bool attached)
{
    const int failure = m_lastResult;
    bool ok = true;
    FinalizeStatements(ok);
    Reset();
    if (m_parent) {
        if (attached) {
            // The transaction begun after the ATTACH holds nothing yet: the
            // parent's changes were ended before the ATTACH.
            if (InTransaction())
                Exec("ROLLBACK");
            ExecFormat("DETACH `%s`", m_alias.GetText());
        }
        if (endedParentTransaction)
            Exec("BEGIN EXCLUSIVE TRANSACTION");
    } else if (m_connection) {
        sqlite3_close(m_connection);
    }
    m_connection = nullptr;
    m_lastResult = failure;
    m_openMode = kClosed;
    m_path = "";
    m_parent = nullptr;
    m_attachNumber = 0;
}

bool HSQLiteDatabase::Create(const char* path, int mode, HDatabaseException* error)
{
    m_lastResult = SQLITE_OK;
    if (IsOpen()) {
        Fail(kCreateContext, "Database is already open", error);
        return false;
    }
    if (mode == kClosed || mode == kReadOnly) {
        HBasicString<> message;
        message.Format("Invalid access mode (%d)", mode);
        Fail(kCreateContext, message.GetText(), error);
        return false;
    }
    if (!path || Exists(path)) {
        Fail(kCreateContext, "Database already exists", error);
        return false;
    }
    m_openMode = mode;
    // A creation is not interrupted.
    signal(SIGTERM, SIG_IGN);
    bool keepFile = false;
    if (CreateWorker(path, mode, error, keepFile))
        return true;
    if (!keepFile)
        UndoFailedCreate(path, m_lastResult);
    return false;
}

bool HSQLiteDatabase::CreateWorker(const char* path, int mode, HDatabaseException* error, bool& keepFile)
{
    // Made here first, so that a failure removes only a file this call made:
    // another process may be creating the same store.
    const int created = CreateNewEmptyFile(path);
    if (created != 0) {
        keepFile = true;
        m_openMode = kClosed;
        if (created == EEXIST) {
            Fail(kCreateContext, "Database already exists", error);
        } else {
            m_lastResult = SQLITE_CANTOPEN;
            Fail(kCreateContext, "Failed to open database, mode is readwrite and create", error);
        }
        return false;
    }
    auto failed = [&](const char* message) {
        Fail(kCreateContext, message, error);
        return false;
    };
    if (!OpenConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, m_connection))
        return failed("Failed to open database, mode is readwrite and create");
    if (!SetUpConnection())
        return failed("Failed to initialize connection");
    if (!ExecPragma("journal_mode", "PERSIST") || !ExecPragma("journal_size_limit", kJournalSizeLimit) ||
        !Exec("VACUUM"))
        return failed("Failed to set database parameters");
    if (!Exec("BEGIN EXCLUSIVE TRANSACTION"))
        return failed("Failed to begin exclusive transaction");
    if (!Exec("CREATE TABLE IF NOT EXISTS tx_main( oid INTEGER PRIMARY KEY AUTOINCREMENT, object_data BLOB );"))
        return failed("Failed to create table");
    if (!PrepareStatements())
        return failed("Failed to parepare statements");
    try {
        CreateRoot();
    } catch (const HException&) {
        m_root = nullptr;
    }
    if (!m_root) {
        m_lastResult = SQLITE_ERROR;
        return failed("Failed to create root object");
    }
    m_lastID = 1;
    if (!Commit(1))
        return failed("Failed to commit database");
    if (!Close(error))
        return failed("Failed to close database");
    // The file is a whole store from here on, and another process may
    // already have opened it: a failing open below must not delete it.
    keepFile = true;
    return Open(path, mode, error, kReopenRetrySeconds, nullptr);
}

void HSQLiteDatabase::UndoFailedCreate(const char* path, int failure)
{
    bool ok = true;
    Reset();
    FinalizeStatements(ok);
    if (m_connection)
        sqlite3_close(m_connection);
    m_connection = nullptr;
    DeleteFileRetry(path, kDeleteTries, kDeleteWaitMilliseconds);
    HBasicString<> journal;
    journal.Format("%s-journal", path);
    if (FileExists(journal.GetText()))
        DeleteFileRetry(journal.GetText(), kDeleteTries, kDeleteWaitMilliseconds);
    m_lastResult = failure;
    m_openMode = kClosed;
    m_path = "";
}

bool HSQLiteDatabase::Close(HDatabaseException* error)
{
    if (!IsOpen())
        return false;
    bool ok = true;
    auto failed = [&](const char* message) {
        Fail(kCloseContext, message, error);
        ok = false;
    };
    FinalizeStatements(ok);
    if (!ok)
        failed("Failed to clear statements");
    if (m_openMode == kReadOnly) {
        if (!EndTransaction("ROLLBACK"))
            failed("Failed to rollback database, mode is readonly");
        if (!CloseOwnConnection())
            failed("Failed to close database, mode is readonly");
    } else if (m_parent) {
        LeaveParent(false, error, ok);
    } else {
        CloseConnectionOwner(error, ok);
    }
    FinishClose();
    return ok;
}

bool HSQLiteDatabase::CloseOwnConnection()
{
    if (!m_connection)
        return true;
    m_lastResult = sqlite3_close(m_connection);
    if (m_lastResult == SQLITE_OK) {
        m_connection = nullptr;
        return true;
    }
    // Still busy: SQLite closes it once nothing uses it any more, rather
    // than the connection leaking. The error message is read first.
    return false;
}

void HSQLiteDatabase::LeaveParent(bool byParent, HDatabaseException* error, bool& ok)
{
    HSQLiteDatabase* parent = m_parent;
    auto failed = [&](const char* message) {
        Fail(kCloseContext, message, error);
        ok = false;
    };
    if (!byParent) {
        const char* end = parent->m_rollback || !parent->m_pending ? "ROLLBACK" : "COMMIT";
        if (!EndTransaction(end)) {
            HBasicString<> message;
            message.Format("Failed to exec %s (attached)", end);
            failed(message.GetText());
        }
        parent->m_pending = 0;
        parent->m_rollback = 0;
        if (!ExecFormat("DETACH `%s`", m_alias.GetText()))
            failed("Failed to exec DETACH");
        if (!IsFinalPhase() && !Exec("BEGIN EXCLUSIVE TRANSACTION"))
            failed("Failed to begin exclusive transaction");
    }
    parent->m_attached[m_attachNumber] = nullptr;
    m_parent = nullptr;
    m_attachNumber = 0;
    // The connection is the parent's and stays open.
    m_connection = nullptr;
}

void HSQLiteDatabase::CloseConnectionOwner(HDatabaseException* error, bool& ok)
{
    auto failed = [&](const char* message) {
        Fail(kCloseContext, message, error);
        ok = false;
    };
    if (!ExecPragma("locking_mode", "NORMAL"))
        failed("Failed to exec pragma locking_mode=NORMAL");
    const char* end = m_rollback || !m_pending ? "ROLLBACK" : "COMMIT";
    if (!EndTransaction(end)) {
        HBasicString<> message;
        message.Format("Failed to exec %s", end);
        failed(message.GetText());
    }
    ClearFlags();
    for (auto& [number, attached] : m_attached) {
        if (attached)
            attached->CloseByParent();
    }
    if (!CloseOwnConnection())
        failed("Failed to close database");
}

void HSQLiteDatabase::CloseByParent()
{
    bool ok = true;
    FinalizeStatements(ok);
    LeaveParent(true, nullptr, ok);
    FinishClose();
}

void HSQLiteDatabase::FinishClose()
{
    if (m_connection && !m_parent)
        sqlite3_close_v2(m_connection);
    m_openMode = kClosed;
    m_connection = nullptr;
    Reset();
}

void HSQLiteDatabase::Reopen()
{
    if (!IsOpen())
        return;
    ClearFlags();
    const int mode = m_openMode;
    const HBasicString<> path = m_path;
    Close(nullptr);
    Open(path.GetText(), mode, nullptr, kReopenRetrySeconds, nullptr);
}

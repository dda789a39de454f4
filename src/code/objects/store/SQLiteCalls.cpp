// Counted statement execution and the result-code mapping (see SQLiteCalls.h).
#include "objects/store/SQLiteCalls.h"

#include <sqlite3.h>

#include "TXTools/process/HException.h"

namespace {

// A plain integer without locking, which relies on the process using SQLite from one thread only.
int64_t g_statementCount = 0;

}  // namespace

int ExecSQL(sqlite3* connection, const char* sql)
{
    // Counted before the run, so a failing call counts too, and a text holding several statements
    // counts once.
    ++g_statementCount;
    return sqlite3_exec(connection, sql, nullptr, nullptr, nullptr);
}

int StepSQL(sqlite3_stmt* statement)
{
    ++g_statementCount;
    return sqlite3_step(statement);
}

int PositionBlobSQL(sqlite3* connection, sqlite3_blob*& blob, const char* table, const char* column, int64_t row)
{
    ++g_statementCount;
    // Reopening moves only the row: table and column are ignored then, so a handle must stay with
    // the column it was opened on.
    const int result = blob ? sqlite3_blob_reopen(blob, row)
                            : sqlite3_blob_open(connection, "main", table, column, row, 0, &blob);
    // A handle that failed to move is aborted for good; one that failed to
    // open may still have been allocated.
    if (result != SQLITE_OK && blob) {
        sqlite3_blob_close(blob);
        blob = nullptr;
    }
    return result;
}

int64_t GetSQLiteStatementCount()
{
    return g_statementCount;
}

int MapSQLiteResult(int result)
{
    switch (result) {
    case SQLITE_OK:
        return HFileException::none;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return HFileException::lockViolation;
    case SQLITE_FULL:
        return HFileException::diskFull;
    // SQLITE_ROW and SQLITE_DONE end up here as well, so a successful step's result must not be
    // passed in unchanged.
    default:
        return HFileException::genericException;
    }
}

HSQLiteStatement::HSQLiteStatement(sqlite3* connection, const std::string& sql)
{
    if (!connection || sqlite3_prepare_v2(connection, sql.c_str(), -1, &m_statement, nullptr) != SQLITE_OK)
        m_statement = nullptr;
}

HSQLiteStatement::~HSQLiteStatement()
{
    // Finalizing null does nothing; a live statement must go before its connection, or
    // sqlite3_close reports busy.
    sqlite3_finalize(m_statement);
}

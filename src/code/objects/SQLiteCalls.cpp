// Counted statement execution and the result-code mapping (see SQLiteCalls.h).
#include "objects/SQLiteCalls.h"

#include <sqlite3.h>

#include "TXTools/HException.h"

namespace {

// Runs SQL text and prepared statements while raising one process-wide counter before each call,
// so failed calls count too, and sorts result codes into exception causes.
int64_t g_statementCount = 0;

}  // namespace

int ExecSQL(sqlite3* connection, const char* sql)
{
    ++g_statementCount;
    return sqlite3_exec(connection, sql, nullptr, nullptr, nullptr);
}

int StepSQL(sqlite3_stmt* statement)
{
    ++g_statementCount;
    return sqlite3_step(statement);
}

int64_t GetSQLiteStatementCount()
{
    return g_statementCount;
}

int MapSQLiteResult(int result)
{
    // SQLITE_ROW and SQLITE_DONE fall to the default, so a successful step must be recognized
    // before its result is mapped.
    switch (result) {
    case SQLITE_OK:
        return HFileException::none;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return HFileException::lockViolation;
    case SQLITE_FULL:
        return HFileException::diskFull;
    default:
        return HFileException::genericException;
    }
}

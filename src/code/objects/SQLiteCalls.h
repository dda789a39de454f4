// Every statement the stores run goes through these two calls, so that the
// process can report how many statements a request executed.
#pragma once

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

// sqlite3_exec without callback; the SQLite result code.
int ExecSQL(sqlite3* connection, const char* sql);
// sqlite3_step; the SQLite result code.
int StepSQL(sqlite3_stmt* statement);
// The statements executed (each exec and each step) since the process began.
int64_t GetSQLiteStatementCount();

// The HDatabaseException cause for an SQLite result code: 0 for success,
// 12 for busy or locked, 13 for a full disk, 1 for any other failure.
int MapSQLiteResult(int result);

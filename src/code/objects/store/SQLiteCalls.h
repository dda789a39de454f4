// Every statement the stores run goes through these calls, so that the
// process can report how many statements a request executed.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_blob;

// sqlite3_exec without callback; the SQLite result code.
int ExecSQL(sqlite3* connection, const char* sql);
// sqlite3_step; the SQLite result code.
int StepSQL(sqlite3_stmt* statement);
// Points the read-only blob handle at the column of the row, opening the
// handle when it is null (reopening costs far less than a SELECT step); the
// SQLite result code. After a failure the handle is closed and null again.
// Counted as one statement.
int PositionBlobSQL(sqlite3* connection, sqlite3_blob*& blob, const char* table, const char* column, int64_t row);
// The statements executed (each exec, step and blob positioning) since the
// process began.
int64_t GetSQLiteStatementCount();

// The HDatabaseException cause for an SQLite result code: 0 for success,
// 12 for busy or locked, 13 for a full disk, 1 for any other failure.
int MapSQLiteResult(int result);

// A statement prepared on the connection and finalized with the object; Get
// is null when it did not prepare.
class HSQLiteStatement {
public:
    HSQLiteStatement(sqlite3* connection, const std::string& sql);
    ~HSQLiteStatement();
    HSQLiteStatement(const HSQLiteStatement&) = delete;
    HSQLiteStatement& operator=(const HSQLiteStatement&) = delete;
    sqlite3_stmt* Get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

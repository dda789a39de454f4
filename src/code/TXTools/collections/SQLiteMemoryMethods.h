// SQLite's allocator, served by the process's small-block pool, so the many
// small blocks SQLite takes per statement cost a free-list step each. The
// store set-up hands the table to sqlite3_config(SQLITE_CONFIG_MALLOC, ...)
// before SQLite is initialised.
#pragma once

struct sqlite3_mem_methods;

// The seven allocator entries: allocate, free, reallocate, block size, size
// rounding (to 16), and initialise and shut down, which have nothing to do.
// Running out of memory gives SQLite a null block, never an exception.
const sqlite3_mem_methods* GetSQLiteMemoryMethods();

// Copying a live SQLite store file: through SQLite's backup API on
// connections of its own, so that a copy taken while another connection
// (of this process or another) holds a write transaction is the last
// committed state, never a torn mix of pages. The copy is written beside the
// target, flushed, and renamed over it.
#pragma once

// Copies source to target (an existing target is replaced); a busy source is
// retried for up to busyMilliseconds. False, with no target file made or
// changed, when the source does not open or the copy fails.
bool CopyStoreFile(const char* source, const char* target, int busyMilliseconds = 10000);

class HSQLiteDatabase;
// Copies a store this process holds open, record by record through its own
// connection (what that connection sees, its open transaction included):
// a store the request holds for writing can be copied neither by the backup
// API nor by another connection. The copy has the store's records and id
// sequence. False, with no target file made or changed, when it fails.
bool CopyOpenStore(HSQLiteDatabase& store, const char* target);

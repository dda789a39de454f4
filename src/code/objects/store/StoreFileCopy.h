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

// The folders a guest keeps open in the database application's folder
// tree: a process-wide id list read from, and written back to, the browser
// cookie "DBFolder" (ids joined by ':'). Logged-in users keep theirs in
// their personal data instead.
#pragma once

#include <cstdint>

// Reads the cookie once per process; later calls change nothing.
void LoadOpenFolderCookie();
bool IsFolderOpenInCookie(uint32_t id);
void AddOpenFolderToCookie(uint32_t id);
// Removes the first occurrence.
void RemoveOpenFolderFromCookie(uint32_t id);
void ClearOpenFolderCookie();
// Writes the list as the browser-session cookie "DBFolder".
void SaveOpenFolderCookie();

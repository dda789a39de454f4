// Checks of names and paths that come from outside (requests, archives,
// templates) before they reach the file system. "/" and "\" both separate.
#pragma once

// A single file name: no separator, only printable ASCII (bytes 32-126), no
// ".." anywhere and not ".". The empty name passes, a null one does not.
bool IsSafeFileName(const char* name);

// A relative path that stays below the folder it is joined to: false for a
// null path, a path that begins with a separator, and a path with a ".."
// component anywhere (first, inside or last, with either separator).
bool IsSafePath(const char* path);

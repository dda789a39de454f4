// Checks of names and paths that come from outside (requests, archives,
// templates) before they reach the file system. "/" and "\" both separate.
#pragma once

#include "TXTools/strings/HBasicString.h"

// A single file name: no separator, only printable ASCII (bytes 32-126), no
// ".." anywhere and not ".". The empty name passes, a null one does not.
bool IsSafeFileName(const char* name);

// A relative path that stays below the folder it is joined to: false for a
// null path, a path that begins with a separator, and a path with a ".."
// component anywhere (first, inside or last, with either separator).
bool IsSafePath(const char* path);

// The relative path as the file system resolves it below its folder: "."
// and empty components dropped, "\\" read as "/", so that a name is tested
// in the form that is looked up. False (out empty) when IsSafePath refuses
// the path; an empty result names the folder itself.
bool NormaliseRelativePath(const char* path, HBasicString<>& out);

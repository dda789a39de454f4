// Path texts: splitting, joining, normalising and taking apart UTF-8 paths.
// "/" and "\" both separate parts; a path is absolute when it begins with "/".
// Only GetCurrentDirectoryUTF8 and the functions that make a path absolute
// look at the file system (for the current directory).
#pragma once

#include "TXTools/strings/HBasicString.h"

class HStringList;

inline bool IsPathSeparator(char c)
{
    return c == '/' || c == '\\';
}
// The text is not empty and its last byte is a separator.
bool EndsWithPathSeparator(const HBasicString<>& text);

// The current directory into buffer; null when it cannot be read or does not
// fit in size bytes.
char* GetCurrentDirectoryUTF8(char* buffer, int size);
// The current directory; false when it cannot be read.
bool GetCurrentDirectoryPath(HBasicString<>& dir);

bool IsAbsolutePath(const char* path);
// An absolute path as it is; any other path (null counts as empty) after the
// current directory and a "/" (none when the directory ends in one). Nothing
// is normalised. 0 when the current directory cannot be read.
int GetAbsolutePath(const char* path, HBasicString<>& out);

// Empties parts, then adds the non-empty parts between separators.
// 0 for a null or empty path.
int SplitPath(const char* path, HStringList& parts);
// Splits the absolute form of path with "." dropped and ".." removing the
// part before it. 0 (parts emptied) when a ".." would climb above the root or
// the current directory cannot be read; the root alone gives no parts.
int SplitFullPath(const char* path, HStringList& parts);
// "/" followed by the parts of SplitFullPath joined by "/": a/./b/../c in
// /w gives /w/a/c. 0 when SplitFullPath fails.
int GetFullPath(const char* path, HBasicString<>& full);
// The leading parts two paths share (compared exactly, as Linux names are),
// as an absolute path. Returns 0 when both are the same, 2 when path1 leads
// path2, 3 when path2 leads path1, 1 when they part after common, -1 when
// either cannot be split.
int GetCommonPath(const char* path1, const char* path2, HBasicString<>& common);

// The text before the last separator ("/" alone when that separator is the
// first character); 0, with dir untouched, when there is no separator.
int GetDirectoryPart(const char* path, HBasicString<>& dir);
int GetDirectoryPart(const HBasicString<>& path, HBasicString<>& dir);
// The directory of path made absolute, ending in "/": for a relative path the
// current directory, "/", then the path up to its last separator (a leading
// "./" skipped). 0 when the current directory cannot be read.
int GetAbsoluteDirectory(const char* path, HBasicString<>& dir);

// The text after the last separator (empty when the path ends in one), or the
// whole path without separator. 0, with name untouched, for a null or empty path.
int GetFileName(const char* path, HBasicString<>& name);
// GetFileName cut before its last ".", when it has one.
int GetFileTitle(const char* path, HBasicString<>& title);

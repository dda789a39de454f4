// Directory enumeration in place of the Windows find-first/find-next calls:
// the entries of one directory whose names match a wildcard pattern, sorted
// by name as Windows lists them (by their upper-case forms). A symbolic link
// is never a directory here, so walks and recursive deletions never leave the
// tree they were given.
#pragma once

#include <string>
#include <vector>

struct DirectoryEntry {
    std::string name;
    bool isDirectory;
};

// Fills entries (replacing its contents) with the entries of directory ("" is
// the current directory) whose names match pattern, "." and ".." excluded,
// ordered by the upper-case forms of the names, then byte order.
// Returns 0, or -1 with errno when the directory cannot be read.
int ReadDirectoryEntries(const char* directory, const char* pattern, std::vector<DirectoryEntry>& entries);

// The order of ReadDirectoryEntries: upper-case forms first, then bytes.
bool IsListedBefore(const std::string& a, const std::string& b);

// Windows wildcard match of a whole name: "*" any run of bytes, "?" one byte,
// every other byte itself (no bracket or escape syntax).
bool MatchesWildcard(const char* pattern, const char* name);

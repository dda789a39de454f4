// Directories on UTF-8 paths: status, creation with parents, removal with
// contents, retries, and walks that report each entry's full path. Listings
// come in name order, and symbolic links are reported as files and never
// followed, so a walk or a recursive removal stays inside the given tree.
// Nothing here changes the process's current directory.
#pragma once

#include <sys/stat.h>

class HStringList;

// Entry kinds reported by the walks, also used as the kinds mask bits.
enum HDirectoryEntryKind { EntryFile = 1, EntryDirectory = 2 };

// Receives each walked entry; returning 0 stops the walk.
using HWalkCallback = int (*)(const char* path, int kind, void* userData);

// The visitor form of the walk callback.
class HDirectoryVisitor {
public:
    // Returns 0 to stop the walk.
    virtual int Visit(const char* path, int kind) = 0;
    virtual ~HDirectoryVisitor() = default;
};

// The path exists and is a directory (a link to one counts).
bool IsDirectory(const char* path);
// mkdir of one directory; 0 on success, -1 with errno.
int CreateDirectoryUTF8(const char* path);
// 1 when the directory exists afterwards: at once when it exists, else it is
// created, with its missing parents when withParents. A directory that
// another process creates meanwhile counts as created. When a creation fails,
// the parents this call created are removed again; the result is then 0.
int CreateDirectoryPath(const char* path, bool withParents);
// Removes the directory, first its contents when recursive; 1 on success.
int RemoveDirectory(const char* path, bool recursive);
// Removes every entry of the directory: its files (and links) first, in name
// order, then its subdirectories with their contents; stops with 0 at the
// first entry that cannot be removed. 0 for an empty path or "/".
int DeleteDirectoryContents(const char* path);
// Up to tries attempts (at least one) of RemoveDirectory, waiting wait
// milliseconds between them.
int RemoveDirectoryRetry(const char* path, bool recursive, int tries, int wait);
// chdir; 0 on success, -1 with errno.
int ChangeDirectory(const char* path);
// stat; 0 on success, -1 with errno.
int StatFile(const char* path, struct stat& status);
// unlink; 0 on success, -1 with errno.
int RemoveFile(const char* path);

// Calls callback(full path, kind, userData) for the entries of a directory
// whose kind is in kinds (EntryFile, EntryDirectory or both). path is a
// directory, or a directory and a last part with "*" that is a name pattern
// (null, "" and "." are the current directory; the full paths are then bare
// names). With recurse, each reported directory is walked the same way after
// all entries of its parent. Returns 1 when the walk completed; 0 when kinds
// is empty, a directory cannot be read, or the callback is null or returns 0.
int WalkDirectory(const char* path, int kinds, bool recurse, HWalkCallback callback, void* userData);
int WalkDirectoryEx(const char* path, int kinds, bool recurse, HDirectoryVisitor& visitor);
// Appends the full paths of one directory's entries of the given kinds (not
// recursive); 0 when list is null and the directory has such entries.
int ListDirectory(const char* path, HStringList* list, int kinds);

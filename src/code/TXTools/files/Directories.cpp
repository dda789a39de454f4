// Directory services over the POSIX layer's sorted listings. Walks and
// removals work on full paths instead of changing into directories, so
// callbacks see the caller's current directory and relative paths stay valid.
#include "TXTools/files/Directories.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/strings/HStringList.h"
#include "TXTools/files/MessageWait.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "platform/DirectoryEntries.h"

namespace {

// dir "/" name; the bare name for an empty dir.
HBasicString<> JoinEntry(const HBasicString<>& dir, const char* name)
{
    if (dir.IsEmpty())
        return HBasicString<>(name);
    HBasicString<> path(dir);
    if (EndsWithPathSeparator(path))
        path.Truncate(path.GetLength() - 1);
    path += "/";
    path += name;
    return path;
}

// mkdir that accepts a directory someone else made in the meantime.
bool MakeDirectory(const char* path, bool& created)
{
    created = mkdir(path, 0777) == 0;
    return created || (errno == EEXIST && IsDirectory(path));
}

// Prefix lengths of the missing parents of path, longest first.
std::vector<int> MissingParents(const char* path)
{
    std::vector<int> missing;
    int end = static_cast<int>(std::strlen(path));
    while (end > 0 && IsPathSeparator(path[end - 1]))
        --end;
    HBasicString<> prefix;
    for (int i = end - 1; i > 0; --i) {
        if (!IsPathSeparator(path[i]) || IsPathSeparator(path[i - 1]))
            continue;
        prefix.Assign(path, i);
        if (IsDirectory(prefix))
            break;
        missing.push_back(i);
    }
    return missing;
}

int CreateWithParents(const char* path)
{
    const std::vector<int> missing = MissingParents(path);
    HBasicString<> topmost;
    HBasicString<> parent;
    bool ok = true;
    for (auto it = missing.rbegin(); it != missing.rend() && ok; ++it) {
        parent.Assign(path, *it);
        bool created = false;
        ok = MakeDirectory(parent, created);
        if (created && topmost.IsEmpty())
            topmost = parent;
    }
    bool created = false;
    if (ok && MakeDirectory(path, created))
        return 1;
    if (!topmost.IsEmpty())
        RemoveDirectory(topmost, true);
    return 0;
}

struct WalkTarget {
    HBasicString<> dir;
    HBasicString<> pattern;
};

// The directory and name pattern a walk path stands for.
WalkTarget SplitWalkPath(const char* path)
{
    if (!path || std::strcmp(path, ".") == 0)
        return {HBasicString<>(), HBasicString<>("*")};
    const char* last = FindLastPathSeparator(path, nullptr);
    if (!last) {
        if (std::strchr(path, '*') && std::strcmp(path, "..") != 0)
            return {HBasicString<>(), HBasicString<>(path)};
        return {HBasicString<>(path), HBasicString<>("*")};
    }
    if (!std::strchr(last + 1, '*'))
        return {HBasicString<>(path), HBasicString<>("*")};
    WalkTarget target{HBasicString<>(), HBasicString<>(last + 1)};
    GetDirectoryPart(path, target.dir);
    return target;
}

int Walk(const WalkTarget& target, int kinds, bool recurse, HWalkCallback callback, void* userData)
{
    std::vector<DirectoryEntry> entries;
    if (ReadDirectoryEntries(target.dir, target.pattern, entries) != 0)
        return 0;
    std::vector<HBasicString<>> reportedDirs;
    for (const DirectoryEntry& entry : entries) {
        const int kind = entry.isDirectory ? EntryDirectory : EntryFile;
        if (!(kinds & kind))
            continue;
        const HBasicString<> full = JoinEntry(target.dir, entry.name.c_str());
        if (!callback || !callback(full, kind, userData))
            return 0;
        if (kind == EntryDirectory)
            reportedDirs.push_back(full);
    }
    if (recurse) {
        for (const HBasicString<>& dir : reportedDirs) {
            if (!Walk({dir, HBasicString<>("*")}, kinds, recurse, callback, userData))
                return 0;
        }
    }
    return 1;
}

int VisitEntry(const char* path, int kind, void* visitor)
{
    return static_cast<HDirectoryVisitor*>(visitor)->Visit(path, kind);
}

int AddFileNameToList(const char* path, int, void* list)
{
    if (!list)
        return 0;
    static_cast<HStringList*>(list)->AddTail(path);
    return 1;
}

}  // namespace

bool IsDirectory(const char* path)
{
    struct stat status;
    return path && stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

int CreateDirectoryUTF8(const char* path)
{
    return mkdir(path, 0777);
}

int CreateDirectoryPath(const char* path, bool withParents)
{
    if (!path || !*path)
        return 0;
    if (IsDirectory(path))
        return 1;
    if (withParents)
        return CreateWithParents(path);
    bool created = false;
    return MakeDirectory(path, created) ? 1 : 0;
}

int RemoveDirectory(const char* path, bool recursive)
{
    if (recursive && !DeleteDirectoryContents(path))
        return 0;
    return rmdir(path) == 0 ? 1 : 0;
}

int DeleteDirectoryContents(const char* path)
{
    HBasicString<> dir(path);
    if (EndsWithPathSeparator(dir))
        dir.Truncate(dir.GetLength() - 1);
    if (dir.IsEmpty())
        return 0;
    std::vector<DirectoryEntry> entries;
    if (ReadDirectoryEntries(dir, "*", entries) != 0)
        return 0;
    for (const DirectoryEntry& entry : entries) {
        if (!entry.isDirectory && unlink(JoinEntry(dir, entry.name.c_str())) != 0)
            return 0;
    }
    for (const DirectoryEntry& entry : entries) {
        if (entry.isDirectory && !RemoveDirectory(JoinEntry(dir, entry.name.c_str()), true))
            return 0;
    }
    return 1;
}

int RemoveDirectoryRetry(const char* path, bool recursive, int tries, int wait)
{
    return RetryWithWait(tries, wait, [&] { return RemoveDirectory(path, recursive) != 0; }) ? 1 : 0;
}

int ChangeDirectory(const char* path)
{
    return chdir(path);
}

int StatFile(const char* path, struct stat& status)
{
    return stat(path, &status);
}

int RemoveFile(const char* path)
{
    return unlink(path);
}

int WalkDirectory(const char* path, int kinds, bool recurse, HWalkCallback callback, void* userData)
{
    if (!(kinds & (EntryFile | EntryDirectory)))
        return 0;
    return Walk(SplitWalkPath(path), kinds, recurse, callback, userData);
}

int WalkDirectoryEx(const char* path, int kinds, bool recurse, HDirectoryVisitor& visitor)
{
    return WalkDirectory(path, kinds, recurse, VisitEntry, &visitor);
}

int ListDirectory(const char* path, HStringList* list, int kinds)
{
    return WalkDirectory(path, kinds, false, AddFileNameToList, list);
}

// readdir with a wildcard filter and a stable order. The kind comes from
// d_type, or from lstat where the file system does not fill it in.
#include "platform/DirectoryEntries.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

bool IsDotOrDotDot(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

bool IsDirectoryEntry(DIR* dir, const dirent* entry)
{
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_DIR;
    struct stat status;
    return fstatat(dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

// Windows lists names in the order of their upper-case forms ("_" after the
// letters); names equal in that order fall back to byte order.
int AsciiUpper(char c)
{
    const int byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte;
}

int CompareUpperCase(const std::string& a, const std::string& b)
{
    const size_t length = std::min(a.size(), b.size());
    for (size_t i = 0; i < length; ++i) {
        const int x = AsciiUpper(a[i]);
        const int y = AsciiUpper(b[i]);
        if (x != y)
            return x - y;
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

bool ByName(const DirectoryEntry& a, const DirectoryEntry& b)
{
    return IsListedBefore(a.name, b.name);
}

}  // namespace

bool IsListedBefore(const std::string& a, const std::string& b)
{
    const int folded = CompareUpperCase(a, b);
    return folded != 0 ? folded < 0 : a < b;
}

bool MatchesWildcard(const char* pattern, const char* name)
{
    const char* star = nullptr;  // last "*" seen, and where its run may resume
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

int ReadDirectoryEntries(const char* directory, const char* pattern, std::vector<DirectoryEntry>& entries)
{
    entries.clear();
    DIR* dir = opendir(*directory ? directory : ".");
    if (!dir)
        return -1;
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        if (!IsDotOrDotDot(entry->d_name) && MatchesWildcard(pattern, entry->d_name))
            entries.push_back({entry->d_name, IsDirectoryEntry(dir, entry)});
        errno = 0;
    }
    const int error = errno;
    closedir(dir);
    if (error != 0) {
        errno = error;
        return -1;
    }
    std::sort(entries.begin(), entries.end(), ByName);
    return 0;
}

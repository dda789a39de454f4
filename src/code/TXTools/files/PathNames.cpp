// Path texts. Normalised paths are built from part lists so that "." and ".."
// are resolved part by part, never by searching the text.
#include "TXTools/files/PathNames.h"

#include <climits>
#include <cstring>
#include <unistd.h>

#include "TXTools/strings/HStringList.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

// Resolves "." and ".." of raw into parts; false when ".." finds nothing to remove.
bool ResolveParts(const HStringList& raw, HStringList& parts)
{
    for (auto* position = raw.GetHeadPosition(); position;) {
        const HBasicString<>& part = raw.GetNext(position);
        if (part.Compare(".") == 0)
            continue;
        if (part.Compare("..") != 0) {
            parts.AddTail(part);
        } else if (parts.GetCount() > 0) {
            // The parts a, b, "..", c leave a, c.
            parts.RemoveAt(parts.GetTailPosition());
        } else {
            // The parts kept so far stay in the list; SplitFullPath empties it.
            return false;
        }
    }
    return true;
}

// "/" and the first count parts joined by "/".
void JoinParts(const HStringList& parts, int count, HBasicString<>& out)
{
    // A count of 0 leaves "/" alone, the root.
    out = "/";
    auto* position = parts.GetHeadPosition();
    for (int i = 0; i < count && position; ++i) {
        if (i > 0)
            out += "/";
        out += parts.GetNext(position);
    }
}

}  // namespace

bool EndsWithPathSeparator(const HBasicString<>& text)
{
    return !text.IsEmpty() && IsPathSeparator(text.GetText()[text.GetLength() - 1]);
}

char* GetCurrentDirectoryUTF8(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return nullptr;
    return getcwd(buffer, static_cast<size_t>(size));
}

bool GetCurrentDirectoryPath(HBasicString<>& dir)
{
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer))
        return false;
    dir.Assign(buffer);
    return true;
}

bool IsAbsolutePath(const char* path)
{
    return path && path[0] == '/';
}

int GetAbsolutePath(const char* path, HBasicString<>& out)
{
    if (IsAbsolutePath(path)) {
        out.Assign(path);
        return 1;
    }
    // The directory overwrites out before path is appended, so path must not point into out.
    if (!GetCurrentDirectoryPath(out))
        return 0;
    // With the root as current directory this avoids a double "/".
    if (!EndsWithPathSeparator(out))
        out += "/";
    out += path ? path : "";
    return 1;
}

int SplitPath(const char* path, HStringList& parts)
{
    parts.RemoveAll();
    if (!path || !*path)
        return 0;
    const char* start = path;
    for (const char* p = path;; ++p) {
        if (*p == '\0' || IsPathSeparator(*p)) {
            // Empty parts are skipped, so "/a//b/" gives a, b, and "/" gives no parts but still
            // returns 1. The terminator is tested after this, so that the last part is added too.
            if (p > start)
                parts.AddTail(start, static_cast<int32_t>(p - start));
            if (*p == '\0')
                return 1;
            start = p + 1;
        }
    }
}

int SplitFullPath(const char* path, HStringList& parts)
{
    parts.RemoveAll();
    HBasicString<> absolute;
    if (!GetAbsolutePath(path, absolute))
        return 0;
    HStringList raw;
    SplitPath(absolute, raw);
    // "/a/../.." fails here at the second "..", since the first has already removed a.
    if (ResolveParts(raw, parts))
        return 1;
    parts.RemoveAll();
    return 0;
}

int GetFullPath(const char* path, HBasicString<>& full)
{
    HStringList parts;
    if (!SplitFullPath(path, parts))
        return 0;
    JoinParts(parts, parts.GetCount(), full);
    return 1;
}

int GetCommonPath(const char* path1, const char* path2, HBasicString<>& common)
{
    HStringList parts1, parts2;
    // On this failure common is left as it was.
    if (!SplitFullPath(path1, parts1) || !SplitFullPath(path2, parts2))
        return -1;
    auto* position1 = parts1.GetHeadPosition();
    auto* position2 = parts2.GetHeadPosition();
    int shared = 0;
    // Both lists advance together until the first difference. Whole parts are compared, so /ab and
    // /a share only the root, while /a/b and /a/c share one part and give "/a" with result 1.
    while (position1 && position2 && parts1.GetNext(position1).Compare(parts2.GetNext(position2)) == 0)
        ++shared;
    JoinParts(parts1, shared, common);
    const bool end1 = shared == parts1.GetCount();
    const bool end2 = shared == parts2.GetCount();
    if (end1 && end2)
        return 0;
    // path1 ran out first, as /a does against /a/b.
    if (end1)
        return 2;
    return end2 ? 3 : 1;
}

int GetDirectoryPart(const char* path, HBasicString<>& dir)
{
    const char* last = FindLastPathSeparator(path, nullptr);
    if (!last)
        return 0;
    // For "/a" the separator is the first byte and is kept as "/"; "/a/b" gives "/a".
    dir.Assign(path, last == path ? 1 : static_cast<int>(last - path));
    return 1;
}

int GetDirectoryPart(const HBasicString<>& path, HBasicString<>& dir)
{
    return GetDirectoryPart(path.GetText(), dir);
}

int GetAbsoluteDirectory(const char* path, HBasicString<>& dir)
{
    // Null becomes empty text so that path[0] can be read below.
    if (!path)
        path = "";
    dir.Empty();
    if (!IsAbsolutePath(path)) {
        if (!GetCurrentDirectoryPath(dir))
            return 0;
        if (!EndsWithPathSeparator(dir))
            dir += "/";
        // Only one "./" is skipped, and ".." stays in the result unresolved.
        if (path[0] == '.' && IsPathSeparator(path[1]))
            path += 2;
    }
    // The + 1 keeps the separator: "./a/b.txt" in /w gives "/w/a/". A relative path without a
    // separator adds nothing, which leaves the current directory and its "/".
    if (const char* last = FindLastPathSeparator(path, nullptr))
        dir.Append(path, static_cast<int>(last - path + 1));
    return 1;
}

int GetFileName(const char* path, HBasicString<>& name)
{
    if (!path || !*path)
        return 0;
    const char* last = FindLastPathSeparator(path, nullptr);
    name.Assign(last ? last + 1 : path);
    return 1;
}

int GetFileTitle(const char* path, HBasicString<>& title)
{
    if (!GetFileName(path, title))
        return 0;
    // The dot is sought in the name alone, so one in a folder name does not count: "/a.b/c" gives
    // "c". "x.tar.gz" gives "x.tar", and ".profile" gives an empty title.
    const int dot = title.ReverseFindChar('.');
    if (dot >= 0)
        title.Truncate(dot);
    return 1;
}

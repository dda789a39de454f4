// Both checks walk the bytes once; IsSafePath looks at each component
// between separators.
#include "TXTools/files/PathChecks.h"

#include <cstring>

#include "TXTools/files/PathNames.h"

namespace {

bool IsPrintableAscii(char c)
{
    // Bytes from 128 up fail whether char is signed (below 32) or unsigned (above 126).
    return c >= 32 && c <= 126;
}

}  // namespace

bool IsSafeFileName(const char* name)
{
    if (!name)
        return false;
    for (const char* p = name; *p; ++p) {
        if (IsPathSeparator(*p) || !IsPrintableAscii(*p))
            return false;
        // "a..b" fails at its second dot and "." at its end, while ".a" and "a." pass.
        if (*p == '.' && ((p > name && p[-1] == '.') || (p == name && p[1] == '\0')))
            return false;
    }
    return true;
}

bool IsSafePath(const char* path)
{
    // The empty path passes: its only component has length 0.
    if (!path || IsPathSeparator(*path))
        return false;
    const char* component = path;
    for (const char* p = path;; ++p) {
        if (*p == '\0' || IsPathSeparator(*p)) {
            // The exact length lets names such as "..." and "..a" through.
            if (p - component == 2 && std::strncmp(component, "..", 2) == 0)
                return false;
            if (*p == '\0')
                return true;
            component = p + 1;
        }
    }
}

bool NormaliseRelativePath(const char* path, HBasicString<>& out)
{
    // This empties out before path is read, so path must not point into out.
    out = "";
    if (!IsSafePath(path))
        return false;
    const char* component = path;
    for (const char* p = path;; ++p) {
        if (*p != '\0' && !IsPathSeparator(*p))
            continue;
        const int length = static_cast<int>(p - component);
        // "a/./b//c" comes out as "a/b/c"; the separator is added only between kept components.
        if (length > 0 && !(length == 1 && *component == '.')) {
            if (!out.IsEmpty())
                out += "/";
            out.Append(component, length);
        }
        if (*p == '\0')
            return true;
        component = p + 1;
    }
}

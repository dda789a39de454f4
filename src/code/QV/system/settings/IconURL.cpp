// Icon URLs below the document root.
#include "QV/system/settings/IconURL.h"

#include <sys/stat.h>

#include "TXTools/files/Directories.h"
#include "TXTools/files/PathChecks.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

bool IsAbsoluteURL(const char* icon)
{
    return StrNICmp(icon, "http:", 5) == 0 || StrNICmp(icon, "https:", 6) == 0 || StrNICmp(icon, "file:", 5) == 0;
}

bool IsFile(const HBasicString<>& path)
{
    struct stat status {};
    return StatFile(path.GetText(), status) == 0 && !S_ISDIR(status.st_mode);
}

// The image path, a "/" unless it ends in a separator, and the name.
void BelowImagePath(HBasicString<>& out, const char* imagePath, const char* name)
{
    out = imagePath;
    if (!EndsWithPathSeparator(out))
        out += "/";
    out += name;
}

// No ".." may lead the look-up out of the document root (a leading separator
// is allowed: such paths are joined to the root).
bool StaysBelowRoot(const char* path)
{
    while (IsPathSeparator(*path))
        ++path;
    return IsSafePath(path);
}

} // namespace

void ResolveIconURL(HBasicString<>& out, const char* root, const char* imagePath, const char* icon,
                    const char* fallback)
{
    icon = icon ? icon : "";
    if (IsAbsoluteURL(icon)) {
        out = icon;
        return;
    }
    out = "";
    if (!root || !imagePath || !*imagePath)
        return;
    if (*icon && StaysBelowRoot(icon) && StaysBelowRoot(imagePath)) {
        HBasicString<> path = root;
        if (icon[0] == '/') {
            if (EndsWithPathSeparator(path))
                path.DeleteLastChar();
        } else {
            if (!EndsWithPathSeparator(path) && !IsPathSeparator(imagePath[0]))
                path += "/";
            path += imagePath;
            if (!EndsWithPathSeparator(path))
                path += "/";
        }
        path += icon;
        if (IsFile(path)) {
            if (icon[0] == '/')
                out = icon;
            else
                BelowImagePath(out, imagePath, icon);
            return;
        }
    }
    if (fallback && *fallback)
        BelowImagePath(out, imagePath, fallback);
}

// Icon URLs below the document root.
#include "QV/system/settings/IconURL.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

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

// A folder or file name of the request's image path: printable ASCII
// without the bytes that end an attribute or start a query, a scheme or an
// escape.
bool IsPlainURLText(const char* text)
{
    for (const char* c = text; *c; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte <= 32 || byte >= 127 || std::strchr("\"'<>\\:?#&%`", byte))
            return false;
    }
    return true;
}

// The image folder as a URL path of the site: no "//host" form, no ".."
// anywhere.
bool IsImageFolder(const char* path)
{
    if (!IsPlainURLText(path) || std::strncmp(path, "//", 2) == 0)
        return false;
    while (IsPathSeparator(*path))
        ++path;
    return !*path || IsSafePath(path);
}

std::string WithoutTrailingSlashes(std::string text)
{
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}

// The icon's file name in the image folder: the icon itself, or the last
// part of "/<image path>/<name>"; empty when the icon names anything else.
std::string IconName(const char* icon, const char* imagePath)
{
    std::string name = icon;
    if (icon[0] == '/') {
        const size_t slash = name.rfind('/');
        if (WithoutTrailingSlashes(name.substr(0, slash)) != WithoutTrailingSlashes(imagePath))
            return "";
        name = name.substr(slash + 1);
    }
    return IsSafeFileName(name.c_str()) && IsPlainURLText(name.c_str()) ? name : "";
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
    if (!root || !*root || !imagePath || !*imagePath || !IsImageFolder(imagePath))
        return;
    const std::string name = *icon ? IconName(icon, imagePath) : "";
    if (!name.empty()) {
        HBasicString<> path = root;
        if (!EndsWithPathSeparator(path) && !IsPathSeparator(imagePath[0]))
            path += "/";
        path += imagePath;
        if (!EndsWithPathSeparator(path))
            path += "/";
        path += name.c_str();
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

// File kinds by name (see FileNameTypes.h).
#include "objects/shell/FileNameTypes.h"

#include <cstring>
#include <initializer_list>

#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

// Tells file kinds by comparing the extension, found by GetFileExtension, with a fixed list
// regardless of letter case; a name without an extension is of no kind.
bool ExtensionIsOneOf(const char* name, std::initializer_list<const char*> extensions)
{
    HBasicString<> extension;
    if (!GetFileExtension(name, extension))
        return false;
    for (const char* candidate : extensions)
        if (StrICmp(extension.GetText(), candidate) == 0)
            return true;
    return false;
}

} // namespace

bool GetFileExtension(const char* name, HBasicString<>& out)
{
    // The last dot counts, so page.min.js gives js, while a name ending in a dot has no extension.
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot || dot[1] == '\0')
        return false;
    out = dot + 1;
    return true;
}

bool IsImageFileName(const char* name)
{
    return ExtensionIsOneOf(name, {"gif", "png", "jpg", "jpeg", "jpe", "pjpeg"});
}

bool IsJavaScriptFileName(const char* name)
{
    return ExtensionIsOneOf(name, {"js"});
}

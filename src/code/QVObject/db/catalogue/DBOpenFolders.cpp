// The open-folder cookie (see DBOpenFolders.h).
#include "QVObject/db/catalogue/DBOpenFolders.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "QVObject/db/catalogue/DBShellHooks.h"
#include "TXTools/strings/HBasicString.h"

namespace {

// Keeps a guest's open folder ids in one process-wide list between reading and writing the cookie.
// LoadOpenFolderCookie must run before any change, since its first run clears the list; changes
// reach the browser only through SaveOpenFolderCookie.
constexpr const char* kCookieName = "DBFolder";

struct OpenFolders {
    bool loaded = false;
    std::vector<uint32_t> ids;
};

OpenFolders& Folders()
{
    static OpenFolders folders;
    return folders;
}

} // namespace

void LoadOpenFolderCookie()
{
    OpenFolders& folders = Folders();
    if (folders.loaded)
        return;
    // Set before the cookie is read, so a missing cookie is not asked for again and a later call
    // cannot wipe ids added since.
    folders.loaded = true;
    folders.ids.clear();
    HBasicString<> value;
    const HDBShellHooks& hooks = GetDBShellHooks();
    if (!hooks.getCookie || !hooks.getCookie(kCookieName, value))
        return;
    const char* text = value.GetText();
    while (*text) {
        const char* end = text;
        while (*end && *end != ':')
            ++end;
        // Empty pieces are skipped and strtoul stops at the colon, so "12::40" gives 12 and 40.
        if (end != text)
            folders.ids.push_back(static_cast<uint32_t>(std::strtoul(text, nullptr, 10)));
        text = *end ? end + 1 : end;
    }
}

bool IsFolderOpenInCookie(uint32_t id)
{
    const std::vector<uint32_t>& ids = Folders().ids;
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void AddOpenFolderToCookie(uint32_t id)
{
    // Duplicates are not filtered; an id added twice stays open after one removal.
    Folders().ids.push_back(id);
}

void RemoveOpenFolderFromCookie(uint32_t id)
{
    std::vector<uint32_t>& ids = Folders().ids;
    if (auto found = std::find(ids.begin(), ids.end(), id); found != ids.end())
        ids.erase(found);
}

void ClearOpenFolderCookie()
{
    Folders().ids.clear();
}

void SaveOpenFolderCookie()
{
    HBasicString<> value;
    HBasicString<> piece;
    for (uint32_t id : Folders().ids) {
        // Only the first piece goes without a colon: 12 and 40 become "12", then "12:40".
        piece.Format(value.IsEmpty() ? "%lu" : ":%lu", static_cast<unsigned long>(id));
        value += piece;
    }
    if (const HDBShellHooks& hooks = GetDBShellHooks(); hooks.setCookie)
        hooks.setCookie(kCookieName, value.GetText());
}

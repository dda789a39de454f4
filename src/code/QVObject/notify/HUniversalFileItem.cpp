// Paths of queued file operations: always below the installation's user
// folder, never guessed when that is not set.
#include "QVObject/notify/HUniversalFileItem.h"

#include <algorithm>

#include "TXTools/files/Directories.h"
#include "TXTools/files/UserDirectory.h"

// Fills a queued file operation and builds its paths. GetFilePath relies on GetFolderPath and adds
// the file name, and both leave path empty when they fail. SetContent keeps the earlier Content
// when it refuses its input.
bool HUniversalFileItem::SetContent(const char* bytes, int32_t length)
{
    if (!bytes || length <= 0)
        return false;
    Content.assign(bytes, static_cast<size_t>(length));
    return true;
}

void HUniversalFileItem::AddRecipient(uint32_t id)
{
    if (std::find(Recipients.begin(), Recipients.end(), id) == Recipients.end())
        Recipients.push_back(id);
}

bool HUniversalFileItem::GetFolderPath(uint32_t recipient, std::string& path, bool create) const
{
    path.clear();
    const HBasicString<>& userDirectory = GetUserDirectory();
    if (Folders.empty() || userDirectory.IsEmpty())
        return false;
    // No separator is added after the user folder, so its text must end with one: "/u/" with
    // folder "a" and recipient 7 gives "/u/a/7/".
    std::string built(userDirectory.GetText(), userDirectory.GetLength());
    std::vector<std::string> parts = Folders;
    parts.push_back(std::to_string(recipient));
    for (const std::string& part : parts) {
        built += part;
        if (create && !CreateDirectoryPath(built.c_str(), false))
            return false;
        built += "/";
    }
    path = built;
    return true;
}

bool HUniversalFileItem::GetFilePath(uint32_t recipient, std::string& path, bool create) const
{
    // The name is tested first, so no folder is made for an item without one.
    if (FileName.empty() || !GetFolderPath(recipient, path, create)) {
        path.clear();
        return false;
    }
    path += FileName;
    return true;
}

// One directory listing, reduced to the names of the plain files.
#include "QVObject/notify/QueueFolderListing.h"

#include "platform/DirectoryEntries.h"

bool ListQueueFolder(const std::string& folder, std::vector<std::string>& names)
{
    names.clear();
    std::vector<DirectoryEntry> entries;
    if (folder.empty() || ReadDirectoryEntries(folder.c_str(), "*", entries) != 0)
        return false;
    for (DirectoryEntry& entry : entries)
        if (!entry.isDirectory)
            names.push_back(std::move(entry.name));
    return true;
}

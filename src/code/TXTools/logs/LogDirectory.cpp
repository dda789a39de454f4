// Log folders are created one level at a time from the outermost, like
// "mkdir -p" on the path's directory part; a folder another process creates
// in the meantime counts as made.
#include "TXTools/logs/LogDirectory.h"

#include <cstring>

#include "TXTools/files/Directories.h"

bool ConvertLogPath(const char* path, char* buffer, int size)
{
    if (path == nullptr || *path == '\0' || size <= 0)
        return false;
    const size_t length = std::strlen(path);
    if (length >= static_cast<size_t>(size))
        return false;
    std::memcpy(buffer, path, length + 1);
    return true;
}

bool CreateLogDirectory(const char* path)
{
    char folder[kLogPathSize];
    if (!ConvertLogPath(path, folder, sizeof folder))
        return false;
    for (char* separator = std::strchr(folder + 1, '/'); separator != nullptr; separator = std::strchr(separator + 1, '/')) {
        if (separator[-1] == '/')
            continue;  // an empty component ("a//b")
        *separator = '\0';
        const bool made = CreateDirectoryPath(folder, false) != 0;
        *separator = '/';
        if (!made)
            return false;
    }
    return true;
}

// File status of a manager's store (see HDatabaseFileInfo.h).
#include "objects/store/HDatabaseFileInfo.h"

#include <sys/stat.h>

#include "TXTools/files/Directories.h"

// Takes the size and both times from a single status call, or zeroes all three when the path is
// null, missing or a folder.
bool HDatabaseFileInfo::Stat(const char* path)
{
    struct stat status;
    const bool found = path && StatFile(path, status) == 0 && !S_ISDIR(status.st_mode);
    size = found ? status.st_size : 0;
    modifiedTime = found ? status.st_mtime : 0;
    changeTime = found ? status.st_ctime : 0;
    return found;
}

// The source is read through its descriptor and written into a ReplacingFile
// beside the target, which takes the source's permission bits before it is
// synced and renamed into place.
#include "platform/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DescriptorIO.h"
#include "platform/ReplacingFile.h"

namespace {

int CopyContents(int source, ReplacingFile& copy)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(source, buffer, sizeof buffer);
        if (got == 0)
            return 0;
        if (got < 0 && errno != EINTR)
            return -1;
        if (got > 0 && copy.Write(buffer, static_cast<size_t>(got)) != 0)
            return -1;
    }
}

int CopyInto(int source, ReplacingFile& copy, bool failIfExists)
{
    struct stat status;
    if (fstat(source, &status) != 0 || CopyContents(source, copy) != 0 || copy.SetMode(status.st_mode) != 0)
        return -1;
    return copy.Commit(failIfExists);
}

}  // namespace

int RenameNoReplace(const char* from, const char* to)
{
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int CopyFileReplacing(const char* from, const char* to, bool failIfExists)
{
    const int source = open(from, O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return -1;
    ReplacingFile copy;
    const int result = copy.Create(to) == 0 ? CopyInto(source, copy, failIfExists) : -1;
    CloseKeepingError(source);
    return result;
}

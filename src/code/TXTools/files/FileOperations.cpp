// Path-level file operations over the POSIX layer. SaveFileCopy writes
// through a ReplacingFile beside the target, so a failed copy leaves the old
// target as it was.
#include "TXTools/files/FileOperations.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"
#include "TXTools/files/MessageWait.h"
#include "TXTools/process/SystemError.h"
#include "platform/FileReplace.h"
#include "platform/FileTimes.h"
#include "platform/ReplacingFile.h"

namespace {

// Copies from's whole contents into the replacement, starting at from's
// beginning; read and write failures throw.
void CopyContents(HFile& from, ReplacingFile& to)
{
    char buffer[4096];
    from.SeekToBegin();
    for (int32_t got; (got = from.Read(buffer, sizeof buffer)) > 0;)
        if (to.Write(buffer, static_cast<size_t>(got)) != 0)
            HTHROW(HFileException, GetLastErrorFileCause());
}

bool PutInPlace(const char* temp, const char* target, bool keepExisting)
{
    return (keepExisting ? RenameNoReplace(temp, target) : rename(temp, target)) == 0;
}

}  // namespace

bool ReadFileBytes(const char* path, std::string& bytes)
{
    bytes.clear();
    const int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        return false;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return got == 0;
}

std::string ReadFileStart(const char* path, size_t count)
{
    std::string bytes;
    const int descriptor = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (descriptor < 0)
        return bytes;
    bytes.resize(count);
    size_t got = 0;
    for (ssize_t n; got < count && (n = read(descriptor, bytes.data() + got, count - got)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(descriptor);
    bytes.resize(got);
    return bytes;
}

bool FileExists(const char* path)
{
    struct stat status;
    return path && stat(path, &status) == 0 && !S_ISDIR(status.st_mode);
}

int CopyFile(const char* from, const char* to, bool failIfExists)
{
    return CopyFileReplacing(from, to, failIfExists) == 0 ? 1 : 0;
}

int SaveFileCopy(HFile& from, const char* to, bool keepExisting)
{
    if (!from.IsOpen() || !to || (keepExisting && FileExists(to)))
        return 0;
    ReplacingFile copy;  // removed again unless committed, also when a copy failure throws
    if (copy.Create(to) != 0)
        return 0;
    const int64_t position = from.GetPosition();
    CopyContents(from, copy);
    from.Seek(position, HFile::begin);
    return copy.KeepTargetMode() == 0 && copy.Commit(keepExisting) == 0 ? 1 : 0;
}

bool DeleteFile(const char* path)
{
    return path && unlink(path) == 0;
}

bool DeleteFileRetry(const char* path, int tries, int wait)
{
    return RetryWithWait(tries, wait, [&] { return DeleteFile(path); });
}

bool MoveFile(const char* from, const char* to, bool keepTarget)
{
    return from && to && PutInPlace(from, to, keepTarget);
}

bool MoveFileRetry(const char* from, const char* to, bool keepTarget, int tries, int wait)
{
    return RetryWithWait(tries, wait, [&] { return MoveFile(from, to, keepTarget); });
}

bool OpenFileWithTimeout(HFile& file, const char* path, uint32_t flags, HFileException* error, int seconds)
{
    const int step = (flags & 0xF0) == HFile::ShareExclusive ? 10 : 100;
    const int tries = seconds > 0 ? seconds * 1000 / step : 1;
    HFileException failure;
    for (int done = 1;; ++done) {
        if (file.Open(path, flags, &failure))
            return true;
        const int cause = failure.GetCause();
        const bool held = cause == HFileException::sharingViolation || cause == HFileException::lockViolation;
        if (!held || done >= tries) {
            if (error)
                *error = failure;
            return false;
        }
        PumpMessagesAndWait(step);
    }
}

bool SetFileModifiedTime(const char* path, time_t time)
{
    return path && SetPathTimes(path, time) == 0;
}

// Path-level file operations over the POSIX layer. SaveFileCopy writes
// through a temporary file made by HTempFile beside the target, so a failed
// copy leaves the old target as it was.
#include "TXTools/FileOperations.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "TXTools/HException.h"
#include "TXTools/HFile.h"
#include "TXTools/HTempFile.h"
#include "TXTools/MessageWait.h"
#include "TXTools/PathNames.h"
#include "platform/FileReplace.h"
#include "platform/FileTimes.h"

namespace {

// Copies from's whole contents into to, starting at from's beginning.
void CopyContents(HFile& from, HFile& to)
{
    char buffer[4096];
    from.SeekToBegin();
    for (int32_t got; (got = from.Read(buffer, sizeof buffer)) > 0;)
        to.Write(buffer, got);
}

// A temporary file in the folder of target; false when it cannot be made.
bool OpenSibling(const char* target, HTempFile& temp)
{
    HBasicString<> dir;
    if (!GetDirectoryPart(target, dir))
        dir = ".";
    return temp.Open(dir, HFile::OpenRead | HFile::OpenWrite | HFile::TypeBinary) != 0;
}

// The copy takes over the permission bits of the file it replaces.
void KeepPermissions(const char* target, const char* copy)
{
    struct stat status;
    if (stat(target, &status) == 0)
        chmod(copy, status.st_mode & 07777);
}

bool PutInPlace(const char* temp, const char* target, bool keepExisting)
{
    return (keepExisting ? RenameNoReplace(temp, target) : rename(temp, target)) == 0;
}

}  // namespace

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
    HTempFile temp;
    if (!OpenSibling(to, temp))
        return 0;
    const HBasicString<> tempPath = temp.GetFilePath();
    const int64_t position = from.GetPosition();
    try {
        CopyContents(from, temp);
        from.Seek(position, HFile::begin);
        temp.Flush();
        temp.Close();
    } catch (const HFileException&) {
        unlink(tempPath);  // the temporary file's destructor closes it
        throw;
    }
    KeepPermissions(to, tempPath);
    if (PutInPlace(tempPath, to, keepExisting))
        return 1;
    unlink(tempPath);
    return 0;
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

bool SetFileModifiedTime(const char* path, time_t time)
{
    return path && SetPathTimes(path, time) == 0;
}

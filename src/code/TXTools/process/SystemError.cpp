// errno -> file cause, cause names and errno names. The cause mapping follows
// what each errno means to a file operation: a missing file, a bad path, no
// rights, no room, a held lock, a failing device.
#include "TXTools/process/SystemError.h"

#include <cerrno>

#include "TXTools/process/HException.h"
#include "platform/LastError.h"

int GetFileCauseOfError(int error)
{
    switch (error) {
    case 0:
        return HFileException::none;
    case ENOENT:
    case EBADF:
        return HFileException::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case ENXIO:
    case ENODEV:
    case EXDEV:
        return HFileException::badPath;
    case EMFILE:
    case ENFILE:
        return HFileException::tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EROFS:
    case EISDIR:
    case EBUSY:
        return HFileException::accessDenied;
    case ENOEXEC:
        return HFileException::invalidFile;
    case ENOTEMPTY:
        return HFileException::removeCurrentDir;
    case EMLINK:
        return HFileException::directoryFull;
    case ESPIPE:
        return HFileException::badSeek;
    case EIO:
    case ECANCELED:
    case EINPROGRESS:
        return HFileException::hardIO;
    case ETXTBSY:
        return HFileException::sharingViolation;
    case EAGAIN:
    case ENOLCK:
    case EDEADLK:
        return HFileException::lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return HFileException::diskFull;
    default:
        return HFileException::genericException;
    }
}

int GetLastErrorFileCause() { return GetFileCauseOfError(GetLastSystemError()); }

const char* GetFileExceptionCauseName(int cause)
{
    static const char* const kNames[] = {
        "none",      "genericException", "fileNotFound", "badPath",          "tooManyOpenFiles",
        "accessDenied", "invalidFile",   "removeCurrentDir", "directoryFull", "badSeek",
        "hardIO",    "sharingViolation", "lockViolation", "diskFull",        "endOfFile",
    };
    if (cause < 0 || cause >= static_cast<int>(sizeof kNames / sizeof kNames[0]))
        return "unknown";
    return kNames[cause];
}

const char* LookupErrorName(int error)
{
#define H_ERRNO_NAME(e) \
    case e:             \
        return #e;
    switch (error) {
    case 0:
        return "";
        H_ERRNO_NAME(E2BIG)
        H_ERRNO_NAME(EACCES)
        H_ERRNO_NAME(EAGAIN)
        H_ERRNO_NAME(EBADF)
        H_ERRNO_NAME(EBUSY)
        H_ERRNO_NAME(ECHILD)
        H_ERRNO_NAME(EDEADLK)
        H_ERRNO_NAME(EDOM)
        H_ERRNO_NAME(EEXIST)
        H_ERRNO_NAME(EFAULT)
        H_ERRNO_NAME(EFBIG)
        H_ERRNO_NAME(EILSEQ)
        H_ERRNO_NAME(EINTR)
        H_ERRNO_NAME(EINVAL)
        H_ERRNO_NAME(EIO)
        H_ERRNO_NAME(EISDIR)
        H_ERRNO_NAME(EMFILE)
        H_ERRNO_NAME(EMLINK)
        H_ERRNO_NAME(ENAMETOOLONG)
        H_ERRNO_NAME(ENFILE)
        H_ERRNO_NAME(ENODEV)
        H_ERRNO_NAME(ENOENT)
        H_ERRNO_NAME(ENOEXEC)
        H_ERRNO_NAME(ENOLCK)
        H_ERRNO_NAME(ENOMEM)
        H_ERRNO_NAME(ENOSPC)
        H_ERRNO_NAME(ENOSYS)
        H_ERRNO_NAME(ENOTDIR)
        H_ERRNO_NAME(ENOTEMPTY)
        H_ERRNO_NAME(ENOTTY)
        H_ERRNO_NAME(ENXIO)
        H_ERRNO_NAME(EPERM)
        H_ERRNO_NAME(EPIPE)
        H_ERRNO_NAME(ERANGE)
        H_ERRNO_NAME(EROFS)
        H_ERRNO_NAME(ESPIPE)
        H_ERRNO_NAME(ESRCH)
        H_ERRNO_NAME(EXDEV)
    default:
        return "UNKNOWN";
    }
#undef H_ERRNO_NAME
}

void FormatLastErrorMessage(char* buffer, size_t size) { FormatSystemErrorText(GetLastSystemError(), buffer, size); }

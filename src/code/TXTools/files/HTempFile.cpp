// Names are "<pid %05x><Random %010x>" plus random letters from the POSIX
// layer; up to 100 names are tried while the candidate exists already.
#include "TXTools/files/HTempFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "TXTools/process/HException.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/crypto/Random.h"
#include "TXTools/process/SystemError.h"
#include "platform/TempName.h"

namespace {

constexpr int kAttempts = 100;

// A new file under one of up to 100 names; the descriptor, or -1 with errno.
int CreateUnique(const char* dir, const char* prefix, HBasicString<>& path)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        path.Assign(MakeTempName(dir, prefix).c_str());
        const int fd = OpenWithShareMode(path, O_RDWR | O_CREAT | O_EXCL, ShareMode::DenyNone, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

}  // namespace

int HTempFile::Open(const char* directory, uint32_t flags, HFileException* error)
{
    if (m_fd != -1)
        return FailOpen(error, HFileException::none);
    if (!directory || !*directory)
        return FailOpen(error, HFileException::badPath);
    HBasicString<> dir;
    if (!GetAbsolutePath(directory, dir))
        return FailOpen(error, GetLastErrorFileCause());
    if (!EndsWithPathSeparator(dir))
        dir += "/";
    HBasicString<> prefix;
    prefix.Format("%05x%010x", static_cast<unsigned>(getpid()), static_cast<unsigned>(Random()));
    HBasicString<> path;
    const int fd = CreateUnique(dir, prefix, path);
    if (fd < 0)
        return FailOpen(error, GetLastErrorFileCause());
    Adopt(fd, flags, path);
    return 1;
}

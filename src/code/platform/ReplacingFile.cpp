// The temporary file is a hidden sibling with a random name, created with
// O_EXCL so that it is always a new file of ours; renameat then swaps it in
// within the same directory descriptor.
#include "platform/ReplacingFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TempName.h"

namespace {

constexpr mode_t kFileMode = 0666;  // less the umask
constexpr int kNameTries = 16;

}  // namespace

ReplacingFile::~ReplacingFile()
{
    Discard();
    if (m_directoryFd >= 0)
        close(m_directoryFd);
}

int ReplacingFile::Create(int directoryFd, const char* name)
{
    Discard();
    if (m_directoryFd >= 0)
        close(m_directoryFd);
    m_directoryFd = directoryFd;
    m_name = name;
    for (int tries = 0; tries < kNameTries; ++tries) {
        std::string tempName = MakeTempName("", ".unpack-");
        m_fd = openat(m_directoryFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      kFileMode);
        if (m_fd >= 0) {
            m_tempName = tempName;
            return 0;
        }
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    close(m_directoryFd);
    m_directoryFd = -1;
    errno = error;
    return -1;
}

int ReplacingFile::Write(const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(m_fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

int ReplacingFile::SetModifiedTime(time_t seconds)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    return futimens(m_fd, times);
}

int ReplacingFile::Commit()
{
    int result = fsync(m_fd);
    if (close(m_fd) != 0)
        result = -1;
    m_fd = -1;
    if (result == 0)
        result = renameat(m_directoryFd, m_tempName.c_str(), m_directoryFd, m_name.c_str());
    if (result != 0) {
        Discard();
        return -1;
    }
    m_tempName.clear();
    return 0;
}

void ReplacingFile::Discard()
{
    const int error = errno;
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    if (!m_tempName.empty())
        unlinkat(m_directoryFd, m_tempName.c_str(), 0);
    m_tempName.clear();
    errno = error;
}

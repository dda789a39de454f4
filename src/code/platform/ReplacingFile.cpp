// The temporary file is a hidden sibling with a random name, created with
// O_EXCL so that it is always a new file of ours; renameat then swaps it in
// within the same directory descriptor. The folder of a path is opened with
// O_PATH, so a folder that may be written but not listed still works.
#include "platform/ReplacingFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DescriptorIO.h"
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
        std::string tempName = MakeTempName("", ".replace-");
        m_fd = openat(m_directoryFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      kFileMode);
        if (m_fd >= 0) {
            m_tempName = tempName;
            return 0;
        }
        if (errno != EEXIST)
            break;
    }
    CloseKeepingError(m_directoryFd);
    m_directoryFd = -1;
    return -1;
}

int ReplacingFile::Create(const char* path)
{
    if (!path) {
        errno = EFAULT;
        return -1;
    }
    const std::string text = path;
    const size_t slash = text.rfind('/');
    const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (name.empty()) {
        errno = text.empty() ? ENOENT : EISDIR;
        return -1;
    }
    const std::string folder = slash == std::string::npos ? "." : text.substr(0, slash + 1);
    const int directoryFd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd < 0)
        return -1;
    return Create(directoryFd, name.c_str());
}

int ReplacingFile::Write(const void* data, size_t size)
{
    return WriteAll(m_fd, data, size);
}

int ReplacingFile::SetModifiedTime(time_t seconds)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    return futimens(m_fd, times);
}

int ReplacingFile::SetMode(mode_t mode)
{
    return fchmod(m_fd, mode & 07777);
}

int ReplacingFile::KeepTargetMode()
{
    struct stat status;
    if (fstatat(m_directoryFd, m_name.c_str(), &status, 0) == 0)
        return SetMode(status.st_mode);
    return errno == ENOENT ? 0 : -1;
}

int ReplacingFile::Commit(bool keepExisting)
{
    int result = fsync(m_fd);
    if (close(m_fd) != 0)
        result = -1;
    m_fd = -1;
    if (result == 0)
        result = renameat2(m_directoryFd, m_tempName.c_str(), m_directoryFd, m_name.c_str(),
                           keepExisting ? RENAME_NOREPLACE : 0);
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

// Every step below the opened directory is an openat of one part with
// O_NOFOLLOW on the descriptor of the part before, so the walk is decided by
// what each part is at the moment it is opened, never by a path string that
// a link could redirect.
#include "platform/ConfinedDirectory.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/DescriptorIO.h"
#include "platform/ReplacingFile.h"

namespace {

constexpr mode_t kDirectoryMode = 0777;  // less the umask

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The parts of path, empty and "." parts left out.
std::vector<std::string> SplitParts(const char* path)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = path;; ++p) {
        if (*p == '\0' || IsSeparator(*p)) {
            if (!part.empty() && part != ".")
                parts.push_back(part);
            part.clear();
            if (*p == '\0')
                return parts;
        } else {
            part += *p;
        }
    }
}

// A part that names something inside the directory it is looked up in.
bool IsInsidePart(const std::string& part)
{
    if (part != "..")
        return true;
    errno = EINVAL;
    return false;
}

int OpenDirectoryNoFollow(int parentFd, const char* name)
{
    return openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The directory part beneath parentFd; with create, made when missing.
int OpenPart(int parentFd, const std::string& part, bool create)
{
    if (!IsInsidePart(part))
        return -1;
    int fd = OpenDirectoryNoFollow(parentFd, part.c_str());
    if (fd < 0 && errno == ENOENT && create) {
        if (mkdirat(parentFd, part.c_str(), kDirectoryMode) != 0 && errno != EEXIST)
            return -1;
        fd = OpenDirectoryNoFollow(parentFd, part.c_str());
    }
    return fd;
}

// A new descriptor of the directory reached by the first count parts.
int OpenParts(int baseFd, const std::vector<std::string>& parts, size_t count, bool create)
{
    int fd = fcntl(baseFd, F_DUPFD_CLOEXEC, 0);
    for (size_t i = 0; i < count && fd >= 0; ++i) {
        const int next = OpenPart(fd, parts[i], create);
        CloseKeepingError(fd);
        fd = next;
    }
    return fd;
}

}  // namespace

ConfinedDirectory::~ConfinedDirectory()
{
    if (m_fd >= 0)
        close(m_fd);
}

int ConfinedDirectory::Open(const char* path)
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return m_fd >= 0 ? 0 : -1;
}

int ConfinedDirectory::MakeDirectory(const char* path)
{
    const std::vector<std::string> parts = SplitParts(path);
    if (parts.empty())
        return 0;  // the directory itself
    const std::string& last = parts.back();
    if (!IsInsidePart(last))
        return -1;
    const int parentFd = OpenParts(m_fd, parts, parts.size() - 1, false);
    if (parentFd < 0)
        return -1;
    int result = mkdirat(parentFd, last.c_str(), kDirectoryMode);
    if (result != 0 && errno == EEXIST) {
        struct stat status;
        result = fstatat(parentFd, last.c_str(), &status, AT_SYMLINK_NOFOLLOW);
        if (result == 0 && !S_ISDIR(status.st_mode)) {
            errno = EEXIST;
            result = -1;
        }
    }
    CloseKeepingError(parentFd);
    return result;
}

int ConfinedDirectory::CreateFile(const char* path, bool createParents, ReplacingFile& file)
{
    const std::vector<std::string> parts = SplitParts(path);
    if (parts.empty()) {
        errno = EISDIR;
        return -1;
    }
    if (!IsInsidePart(parts.back()))
        return -1;
    const int parentFd = OpenParts(m_fd, parts, parts.size() - 1, createParents);
    if (parentFd < 0)
        return -1;
    return file.Create(parentFd, parts.back().c_str());
}

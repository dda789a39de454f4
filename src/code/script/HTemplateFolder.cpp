// Confined template lookup (see HTemplateFolder.h): the path is walked part
// by part with openat and O_NOFOLLOW from a descriptor of the page folder,
// so neither a crafted name nor a link placed in the folder leads outside.
#include "script/HTemplateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "TXTools/PathChecks.h"
#include "TXTools/ZeroTerminatedText.h"

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    void Reset(int fd)
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The entry of the folder whose name equals part without regard to ASCII
// case; empty when there is none.
std::string FindNoCase(int folder, const std::string& part)
{
    int listing = dup(folder);
    if (listing < 0)
        return {};
    DIR* directory = fdopendir(listing);
    if (!directory) {
        close(listing);
        return {};
    }
    rewinddir(directory);
    std::string found;
    while (dirent* entry = readdir(directory)) {
        if (StrICmp(entry->d_name, part.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(directory);
    return found;
}

int OpenPart(int folder, const std::string& part, int flags)
{
    flags |= O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(folder, part.c_str(), flags);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    std::string other = FindNoCase(folder, part);
    return other.empty() ? -1 : openat(folder, other.c_str(), flags);
}

bool ReadAll(int fd, HBasicString<0, char>& bytes)
{
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > HTemplateFolder::kMaxTemplateBytes)
        return false;
    HBasicString<0, char> content;
    char buffer[65536];
    int64_t total = 0;
    for (;;) {
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            break;
        total += count;
        if (total > HTemplateFolder::kMaxTemplateBytes)
            return false;
        content.Append(buffer, static_cast<int>(count));
    }
    bytes = content;
    return true;
}

} // namespace

bool HTemplateFolder::Load(const char* name, HBasicString<0, char>& bytes)
{
    if (!name || !name[0] || !IsSafePath(name))
        return false;
    std::string path(name);
    if (path.find(".html") == std::string::npos)
        path += ".html";
    Descriptor current(open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (current.Get() < 0)
        return false;
    size_t start = 0;
    for (;;) {
        size_t end = path.find_first_of("/\\", start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        bool last = end == std::string::npos;
        if (last) {
            // Non-blocking, so a FIFO in the folder cannot hang the request.
            Descriptor file(OpenPart(current.Get(), part, O_RDONLY | O_NONBLOCK));
            return file.Get() >= 0 && ReadAll(file.Get(), bytes);
        }
        if (!part.empty() && part != ".") {
            current.Reset(OpenPart(current.Get(), part, O_RDONLY | O_DIRECTORY));
            if (current.Get() < 0)
                return false;
        }
        start = end + 1;
    }
}

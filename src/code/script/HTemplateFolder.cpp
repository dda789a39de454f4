// Confined template lookup (see HTemplateFolder.h): the path is walked part
// by part with openat and O_NOFOLLOW from a descriptor of the page folder,
// so neither a crafted name nor a link placed in the folder leads outside.
#include "script/HTemplateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "TXTools/files/PathChecks.h"
#include "platform/DirectoryEntries.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

// Owns one open descriptor and closes it at the end of the scope, with -1 for none. Copying is
// forbidden because two owners would close the same number twice, and by then it might belong to
// another file.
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
    int Release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Calls visit with each entry name of the folder ("." and ".." left out)
// until it answers false.
template <class Visit>
void ForEachEntry(int folder, Visit visit)
{
    // closedir also closes the descriptor it was given, so the listing works on a duplicate and
    // the caller's stays open. A duplicate shares the read position with the original, hence the
    // rewinddir before reading.
    int listing = dup(folder);
    if (listing < 0)
        return;
    DIR* directory = fdopendir(listing);
    if (!directory) {
        // When fdopendir fails it has not taken over the descriptor, so it is closed here.
        close(listing);
        return;
    }
    rewinddir(directory);
    while (dirent* entry = readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 && !visit(entry->d_name))
            break;
    }
    closedir(directory);
}

// The entry of the folder whose name equals part without regard to ASCII
// case; empty when there is none.
std::string FindNoCase(int folder, const std::string& part)
{
    std::string found;
    ForEachEntry(folder, [&](const char* entry) {
        if (StrICmp(entry, part.c_str()) != 0)
            return true;
        found = entry;
        return false;
    });
    return found;
}

int OpenPart(int folder, const std::string& part, int flags)
{
    // O_NOFOLLOW guards only the last component of a path, which is why callers pass one part at a
    // time.
    flags |= O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(folder, part.c_str(), flags);
    // Only a missing name starts the search that ignores case. Other errors, such as the one for a
    // symbolic link, are final.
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
        // Counted again while reading, because the file may grow after fstat has reported its
        // size.
        if (total > HTemplateFolder::kMaxTemplateBytes)
            return false;
        content.Append(buffer, static_cast<int>(count));
    }
    bytes = content;
    return true;
}

std::string PagePath(const char* name)
{
    std::string path(name ? name : "");
    if (path.find(".html") == std::string::npos)
        path += ".html";
    return path;
}

} // namespace

int HTemplateFolder::OpenParent(const std::string& path, std::string& last) const
{
    // Refused before anything is opened, so the walk below never meets an unsafe path.
    if (path.empty() || !IsSafePath(path.c_str()))
        return -1;
    // The page folder itself may be a symbolic link, as it is opened without O_NOFOLLOW; the parts
    // below it may not.
    Descriptor current(open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    size_t start = 0;
    for (size_t end; current.Get() >= 0 && (end = path.find_first_of("/\\", start)) != std::string::npos; start = end + 1) {
        std::string part = path.substr(start, end - start);
        // OpenPart runs before Reset closes the old folder, which it still needs. Empty parts and
        // "." stay in the same folder, so "a//b.html" walks like "a/b.html". A failed part leaves
        // -1 and ends the loop.
        if (!part.empty() && part != ".")
            current.Reset(OpenPart(current.Get(), part, O_RDONLY | O_DIRECTORY));
    }
    last = path.substr(start);
    return current.Release();
}

int HTemplateFolder::OpenTemplate(const char* name) const
{
    if (!name || !name[0])
        return -1;
    std::string last;
    Descriptor folder(OpenParent(PagePath(name), last));
    if (folder.Get() < 0)
        return -1;
    // Non-blocking, so a FIFO in the folder cannot hang the request.
    return OpenPart(folder.Get(), last, O_RDONLY | O_NONBLOCK);
}

bool HTemplateFolder::Load(const char* name, HBasicString<0, char>& bytes)
{
    Descriptor file(OpenTemplate(name));
    return file.Get() >= 0 && ReadAll(file.Get(), bytes);
}

bool HTemplateFolder::GetModificationTime(const char* name, uint32_t& seconds)
{
    // The time is read from the opened file, not by path, so the checks made on the way apply to
    // the very file that is reported.
    Descriptor file(OpenTemplate(name));
    struct stat status;
    if (file.Get() < 0 || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    seconds = static_cast<uint32_t>(status.st_mtime);
    return true;
}

bool HTemplateFolder::GetCompiledPath(const char* name, std::string& path, bool create)
{
    std::string page(name ? name : "");
    size_t cut = page.find(".html");
    // "portlets/a.html" is cut to "portlets/a" and gives "portlets/a.txs" below the compiled
    // folder. A name with neither ending is kept whole.
    page = page.substr(0, cut != std::string::npos ? cut : page.find(".htm"));
    size_t slash = page.find('/');
    if (m_compiledFolder.empty() || page.empty() || !IsSafePath(page.c_str()) || page.find('\\') != std::string::npos ||
        (slash != std::string::npos && page.find('/', slash + 1) != std::string::npos))
        return false;
    path = m_compiledFolder + "/" + page + ".txs";
    if (!create)
        return true;
    // A folder that already exists counts as made. The compiled folder comes first, because mkdir
    // makes only one level.
    auto makeFolder = [](const std::string& folder) { return mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST; };
    return makeFolder(m_compiledFolder) &&
           (slash == std::string::npos || makeFolder(m_compiledFolder + "/" + page.substr(0, slash)));
}

void HTemplateFolder::List(const char* pattern, std::vector<std::string>& names)
{
    names.clear();
    std::string path = PagePath(pattern);
    std::string last;
    Descriptor folder(OpenParent(path, last));
    if (folder.Get() < 0)
        return;
    std::vector<std::string> found;
    ForEachEntry(folder.Get(), [&](const char* entry) {
        struct stat status;
        // Does not follow links, so a symbolic link is not listed even when it points to a regular
        // file; Load would refuse it as well.
        if (MatchesWildcard(last.c_str(), entry) && fstatat(folder.Get(), entry, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode))
            found.emplace_back(entry);
        return true;
    });
    std::sort(found.begin(), found.end(), IsListedBefore);
    std::string prefix = path.substr(0, path.size() - last.size());
    for (const std::string& entry : found)
        names.push_back(prefix + entry);
}

// Draft files (see DBDraftFile.h).
#include "QVObject/db/records/DBDraftFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "QVObject/db/records/HDBDraftKey.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/process/SystemError.h"
#include "platform/ReplacingFile.h"

namespace {

// Drafts may hold what users uploaded: no other account reads them.
constexpr mode_t kDraftFileMode = 0600;
constexpr size_t kCopyBlock = 64 * 1024;

// Closes the descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void ThrowFileError()
{
    HTHROW(HFileException, GetLastErrorFileCause());
}

// The key's draft file, its folder made; the file's place started.
void StartDraftFile(const HDBDraftKey& key, ReplacingFile& file)
{
    HBasicString<> path;
    if (!key.GetFilePath(path) || !key.CreateFolder())
        HTHROW(HServerException, 101);
    if (file.Create(path.GetText()) != 0 || file.SetMode(kDraftFileMode) != 0)
        ThrowFileError();
}

void Commit(ReplacingFile& file)
{
    if (file.Commit() != 0)
        ThrowFileError();
}

// Reads up to size bytes; fewer only at the end of the file.
ssize_t ReadSome(int fd, char* into, size_t size)
{
    ssize_t count;
    do
        count = read(fd, into, size);
    while (count < 0 && errno == EINTR);
    return count;
}

} // namespace

void WriteDraftFile(const HDBDraftKey& key, std::string_view bytes)
{
    ReplacingFile file;
    StartDraftFile(key, file);
    if (file.Write(bytes.data(), bytes.size()) != 0)
        ThrowFileError();
    Commit(file);
}

void SaveDraftFileFrom(const HDBDraftKey& key, const char* sourcePath)
{
    const Descriptor source(open(sourcePath, O_RDONLY | O_CLOEXEC));
    if (source.Get() < 0)
        ThrowFileError();
    ReplacingFile file;
    StartDraftFile(key, file);
    std::string block(kCopyBlock, '\0');
    for (;;) {
        const ssize_t count = ReadSome(source.Get(), block.data(), block.size());
        if (count < 0)
            ThrowFileError();
        if (count == 0)
            break;
        if (file.Write(block.data(), static_cast<size_t>(count)) != 0)
            ThrowFileError();
    }
    Commit(file);
}

bool ReadDraftFile(const HDBDraftKey& key, std::string& bytes, size_t limit)
{
    bytes.clear();
    HBasicString<> path;
    if (!key.GetFilePath(path))
        return false;
    // Not following a link, and not waiting on a pipe put in the file's place.
    const Descriptor file(open(path.GetText(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (file.Get() < 0 || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        static_cast<unsigned long long>(status.st_size) > limit)
        return false;
    const auto size = static_cast<size_t>(status.st_size);
    // One byte more than the size shows a file that grew since.
    std::string read(size + 1, '\0');
    size_t done = 0;
    while (done < read.size()) {
        const ssize_t count = ReadSome(file.Get(), read.data() + done, read.size() - done);
        if (count < 0)
            return false;
        if (count == 0)
            break;
        done += static_cast<size_t>(count);
    }
    if (done != size)
        return false;
    read.resize(size);
    bytes = std::move(read);
    return true;
}

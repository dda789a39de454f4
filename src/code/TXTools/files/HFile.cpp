// HFile over a POSIX descriptor. Opening goes through the share-mode layer;
// typed numbers are stored big-endian unless the caller asks for the
// machine's order; every failed system call becomes an HFileException with
// the cause of errno.
#include "TXTools/files/HFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TXTools/collections/ByteOrder.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/process/SystemError.h"
#include "platform/DescriptorIO.h"
#include "platform/FileTimes.h"
#include "platform/RangeLock.h"

namespace {

// Numbers are stored big-endian unless native asks for the machine's order;
// a short read leaves the missing bytes zero.
template <typename T>
T ReadNumber(HFile& file, bool native)
{
    // Zeroed first, because Read may deliver fewer bytes than asked: a file ending after the bytes
    // 12 34 (hex) gives ReadInt32 the value 0x12340000 in stored order.
    T value{};
    file.Read(&value, sizeof value);
    if (!native)
        SwapBytes(&value, sizeof value);
    return value;
}

template <typename T>
void WriteNumber(HFile& file, T value, bool native)
{
    if (!native)
        SwapBytes(&value, sizeof value);
    file.Write(&value, sizeof value);
}

}  // namespace

HFile::~HFile()
{
    // Closes directly instead of through Close(), whose throw on a failing close would end the
    // program from a destructor. Detach still runs, so a DeleteOnClose file is removed here too.
    if (m_fd != -1) {
        close(m_fd);
        Detach();
    }
}

int HFile::GetFileName(HBasicString<>& name) const
{
    return ::GetFileName(m_path, name);
}

int HFile::GetFileTitle(HBasicString<>& title) const
{
    return ::GetFileTitle(m_path, title);
}

int HFile::SetModifiedTime(time_t time)
{
    return m_fd != -1 && SetDescriptorTimes(m_fd, time) == 0 ? 1 : 0;
}

int HFile::Open(const char* path, uint32_t flags, HFileException* error)
{
    return OpenFile(path, flags, error);
}

int HFile::OpenReadWrite(const char* path)
{
    // Both values are read and write, exclusive, binary; 0x9013 adds OpenCreate. Without
    // NoTruncate that flag also brings O_TRUNC, so it is left out for an existing file, whose
    // contents would otherwise be lost.
    return Open(path, FileExists(path) ? 0x8013 : 0x9013);
}

void HFile::Close()
{
    if (m_fd == -1)
        return;
    const int result = close(m_fd);
    // Kept because Detach may unlink the file, which can overwrite errno before ThrowLastError
    // reads it. Detaching before the throw also means that a second Close does nothing, rather
    // than closing a descriptor number the system may have given to another file.
    const int error = errno;
    Detach();
    if (result != 0) {
        errno = error;
        ThrowLastError();
    }
}

HFile* HFile::Duplicate() const
{
    CheckOpen();
    const int fd = fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        ThrowLastError();
    auto* copy = new HFile;
    // With flags 0 the copy neither removes a DeleteOnClose file when it closes nor syncs in
    // Flush. The duplicated descriptor shares its file position with this one, so a Seek or Read
    // through either object moves both.
    copy->Adopt(fd, 0, m_path);
    return copy;
}

int32_t HFile::Read(void* buffer, int32_t count)
{
    CheckOpen();
    if (count <= 0)
        return 0;
    // Retries only when a signal interrupted the call before any byte arrived. A positive result
    // may still be smaller than count, so a caller that needs the whole amount has to loop.
    for (;;) {
        const ssize_t got = read(m_fd, buffer, static_cast<size_t>(count));
        if (got >= 0)
            return static_cast<int32_t>(got);
        if (errno != EINTR)
            ThrowLastError();
    }
}

int16_t HFile::ReadInt16(bool native)
{
    return ReadNumber<int16_t>(*this, native);
}

int32_t HFile::ReadInt32(bool native)
{
    return ReadNumber<int32_t>(*this, native);
}

uint32_t HFile::ReadUInt32(bool native)
{
    return ReadNumber<uint32_t>(*this, native);
}

double HFile::ReadDouble(bool native)
{
    return ReadNumber<double>(*this, native);
}

void HFile::Write(const void* buffer, int32_t count)
{
    CheckOpen();
    if (count > 0 && WriteAll(m_fd, buffer, static_cast<size_t>(count)) != 0)
        ThrowLastError();
}

void HFile::WriteInt16(int16_t value, bool native)
{
    WriteNumber(*this, value, native);
}

void HFile::WriteInt32(int32_t value, bool native)
{
    WriteNumber(*this, value, native);
}

void HFile::WriteUInt32(uint32_t value, bool native)
{
    WriteNumber(*this, value, native);
}

void HFile::WriteDouble(double value, bool native)
{
    WriteNumber(*this, value, native);
}

void HFile::Flush()
{
    // A closed file, or one opened without OpenWrite, is passed over silently instead of throwing.
    if (m_fd != -1 && (m_flags & OpenWrite) && fsync(m_fd) != 0)
        ThrowLastError();
}

int64_t HFile::Seek(int64_t offset, int from)
{
    CheckOpen();
    const off_t position = lseek(m_fd, offset, ToWhence(from));
    if (position < 0)
        ThrowSeekError();
    return position;
}

int64_t HFile::GetLength() const
{
    CheckOpen();
    struct stat status;
    if (fstat(m_fd, &status) != 0)
        ThrowLastError();
    return status.st_size;
}

void HFile::SetLength(int64_t length)
{
    CheckOpen();
    if (ftruncate(m_fd, length) != 0)
        ThrowLastError();
}

int64_t HFile::GetPosition() const
{
    CheckOpen();
    const off_t position = lseek(m_fd, 0, SEEK_CUR);
    if (position < 0)
        ThrowLastError();
    return position;
}

void HFile::LockRange(int64_t position, int64_t count)
{
    ChangeRangeLock(position, count, LockFileRange);
}

void HFile::UnlockRange(int64_t position, int64_t count)
{
    ChangeRangeLock(position, count, UnlockFileRange);
}

int HFile::GetOpenFlags(uint32_t flags)
{
    // Access 0 and OpenRead both end as O_RDONLY. For example 0x9013 has access bits 3 and
    // OpenCreate, giving O_RDWR | O_CREAT | O_TRUNC.
    int result = O_RDONLY;
    if ((flags & 0x3) == OpenWrite)
        result = O_WRONLY;
    else if ((flags & 0x3) == (OpenRead | OpenWrite))
        result = O_RDWR;
    if (flags & OpenCreate) {
        result |= O_CREAT;
        if (!(flags & NoTruncate))
            result |= O_TRUNC;
        // Tested only under OpenCreate, since POSIX defines O_EXCL only together with O_CREAT.
        if (flags & CreateNew)
            result |= O_EXCL;
    }
    if (flags & OpenAppend)
        result |= O_APPEND;
    return result;
}

ShareMode HFile::GetShareFlags(uint32_t flags)
{
    // The field is compared as a whole, not bit by bit: ShareDenyRead (0x30) is a value of its
    // own, although it contains the bits of the other two.
    switch (flags & 0xF0) {
    case ShareExclusive:
        return ShareMode::DenyReadWrite;
    case ShareDenyWrite:
        return ShareMode::DenyWrite;
    case ShareDenyRead:
        return ShareMode::DenyRead;
    default:
        return ShareMode::DenyNone;
    }
}

int HFile::GetPermissionMode(uint32_t flags)
{
    if (!(flags & OpenCreate))
        return 0;
    return (flags & OpenWrite) ? 0666 : 0444;
}

int HFile::OpenFile(const char* path, uint32_t flags, HFileException* error)
{
    // An open object is refused before anything changes, so its descriptor, flags and path stay as
    // they were.
    if (m_fd != -1)
        return FailOpen(error, HFileException::none);
    if (!path || !*path)
        return FailOpen(error, HFileException::badPath);
    if (!GetAbsolutePath(path, m_path)) {
        m_path.Empty();
        ThrowLastError();
    }
    const int fd = OpenWithShareMode(m_path, GetOpenFlags(flags), GetShareFlags(flags),
                                     static_cast<mode_t>(GetPermissionMode(flags)));
    if (fd < 0) {
        // m_path was filled before the attempt; clearing it leaves a closed object without a path,
        // as Detach does.
        m_path.Empty();
        return FailOpen(error, GetLastErrorFileCause());
    }
    m_fd = fd;
    m_flags = flags;
    return 1;
}

int HFile::FailOpen(HFileException* error, int cause)
{
    if (error)
        error->SetCause(cause);
    return 0;
}

void HFile::CheckOpen() const
{
    if (m_fd == -1)
        HTHROW(HFileException, HFileException::invalidFile);
}

void HFile::Adopt(int fd, uint32_t flags, const HBasicString<>& path)
{
    // Overwrites m_fd without closing it, so the object must be closed beforehand; Duplicate calls
    // this on a fresh one.
    m_fd = fd;
    m_flags = flags;
    m_path = path;
}

void HFile::Detach()
{
    // Has to come before the resets below, which clear the flag and the path it needs. A failing
    // unlink is ignored.
    if ((m_flags & DeleteOnClose) && !m_path.IsEmpty())
        unlink(m_path);
    m_fd = -1;
    m_flags = 0;
    m_path.Empty();
}

void HFile::ChangeRangeLock(int64_t position, int64_t count, int (*change)(int, off_t, off_t))
{
    if (m_fd == -1)
        return;
    // Moves the file position for unlocking too, and nothing here moves it back. Seeking first
    // also makes a negative position fail as badSeek before the lock call.
    Seek(position, begin);
    if (change(m_fd, position, count) != 0)
        HTHROW(HFileException, HFileException::lockViolation);
}

int HFile::ToWhence(int from)
{
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (from < begin || from > end)
        HTHROW(HFileException, HFileException::badSeek);
    return kWhence[from];
}

void HFile::ThrowSeekError()
{
    if (errno == EINVAL)
        HTHROW(HFileException, HFileException::badSeek);
    ThrowLastError();
}

void HFile::ThrowLastError()
{
    HTHROW(HFileException, GetLastErrorFileCause());
}

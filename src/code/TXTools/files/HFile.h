// HFile: the system's file object, a descriptor opened by UTF-8 path with the
// open flags below (Windows share modes are kept between processes by the
// POSIX layer). Every failure of an open file is thrown as HFileException
// with its cause; only opening reports failure through its result. Positions
// and lengths are 64-bit, so files of 2 GiB and more work.
#pragma once

#include <cstdint>
#include <ctime>

#include "TXTools/strings/HBasicString.h"
#include "platform/ShareMode.h"

class HFileException;

class HFile {
public:
    // Open flags. The two lowest bits are the access (0 also reads); the
    // share field 0xF0 denies as named for 0x10, 0x20 and 0x30 and nothing
    // for any other value.
    enum : uint32_t {
        OpenRead = 0x0001,
        OpenWrite = 0x0002,
        ShareExclusive = 0x0010,
        ShareDenyWrite = 0x0020,
        ShareDenyRead = 0x0030,
        ShareDenyNone = 0x0040,
        NoInherit = 0x0080,
        OpenCreate = 0x1000,   // create when missing; truncate unless NoTruncate
        NoTruncate = 0x2000,
        TypeText = 0x4000,     // line ends translated (HStdioFile only)
        TypeBinary = 0x8000,   // wins over TypeText
        DeleteOnClose = 0x10000,
        CreateNew = 0x20000,   // with OpenCreate: fail when the file exists
        OpenAppend = 0x40000,
    };
    enum SeekOrigin { begin = 0, current = 1, end = 2 };

    HFile() = default;
    HFile(const HFile&) = delete;
    HFile& operator=(const HFile&) = delete;
    // Closes an open file (errors of that close are swallowed).
    virtual ~HFile();

    // The file name and title (name without extension) of the path.
    int GetFileName(HBasicString<>& name) const;
    int GetFileTitle(HBasicString<>& title) const;
    // Sets access and modification time (seconds since 1970, 0 = now);
    // 1 on success, 0 on failure or when closed.
    int SetModifiedTime(time_t time);

    // Opens path with flags; reads and writes are bytes whatever the type
    // bits say. 1 on success; 0 with the cause
    // in error (when given) when the file cannot be opened, cause none when
    // this file is already open, badPath for a null or empty path.
    virtual int Open(const char* path, uint32_t flags, HFileException* error = nullptr);
    // Read and write, exclusive, binary; created when missing.
    int OpenReadWrite(const char* path);
    // Closes the file; a file opened with DeleteOnClose is removed. Closing a
    // closed file does nothing; a failing close throws (the file is closed).
    virtual void Close();
    // A new file object on a duplicate descriptor, same path, flags 0;
    // owned by the caller.
    HFile* Duplicate() const;
    virtual bool IsOpen() const { return m_fd != -1; }

    // Bytes read, 0 at the end of the file.
    virtual int32_t Read(void* buffer, int32_t count);
    // Typed reads: stored big-endian unless native; a short read leaves the
    // missing bytes zero.
    int16_t ReadInt16(bool native = false);
    int32_t ReadInt32(bool native = false);
    uint32_t ReadUInt32(bool native = false);
    double ReadDouble(bool native = false);
    // Writes all bytes.
    virtual void Write(const void* buffer, int32_t count);
    void WriteInt16(int16_t value, bool native = false);
    void WriteInt32(int32_t value, bool native = false);
    void WriteUInt32(uint32_t value, bool native = false);
    void WriteDouble(double value, bool native = false);
    // Commits the file to disk when it is open for writing.
    virtual void Flush();

    // Moves to offset from begin, current or end; returns the new position.
    virtual int64_t Seek(int64_t offset, int from);
    void SeekToBegin() { Seek(0, begin); }
    // Returns the length.
    int64_t SeekToEnd() { return Seek(0, end); }
    int64_t GetLength() const;
    virtual void SetLength(int64_t length);
    virtual int64_t GetPosition() const;
    const HBasicString<>& GetFilePath() const { return m_path; }

    // Moves to position and locks count bytes there without waiting; a range
    // held by another open throws lockViolation. Nothing when closed.
    void LockRange(int64_t position, int64_t count);
    void UnlockRange(int64_t position, int64_t count);

    // The open(2) flags, share mode and creation permission for flags.
    static int GetOpenFlags(uint32_t flags);
    static ShareMode GetShareFlags(uint32_t flags);
    static int GetPermissionMode(uint32_t flags);

protected:
    // Opens path with flags (the descriptor itself never translates line
    // ends; HStdioFile does for text mode).
    int OpenFile(const char* path, uint32_t flags, HFileException* error);
    // Puts cause into error (when given) and answers 0: a failed open.
    static int FailOpen(HFileException* error, int cause);
    // Throws invalidFile when the file is closed.
    void CheckOpen() const;
    // Takes over a descriptor the caller opened.
    void Adopt(int fd, uint32_t flags, const HBasicString<>& path);
    // Forgets the descriptor after it was closed, removing a DeleteOnClose file.
    void Detach();
    // Moves to position and locks or unlocks the range; lockViolation on failure.
    void ChangeRangeLock(int64_t position, int64_t count, int (*change)(int, off_t, off_t));
    // SEEK_SET, SEEK_CUR or SEEK_END for an origin; badSeek for any other.
    static int ToWhence(int from);
    // A failed seek: badSeek for a position before the start, else the
    // cause of the last system error.
    [[noreturn]] static void ThrowSeekError();
    // Throws the cause of the last system error.
    [[noreturn]] static void ThrowLastError();

    int32_t m_fd = -1;
    uint32_t m_flags = 0;
    HBasicString<> m_path;
};

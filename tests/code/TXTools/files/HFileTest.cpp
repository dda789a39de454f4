// HFile on real files: opening and its causes, share modes across opens,
// typed numbers checked with Python's struct module, positions beyond 4 GiB
// on a sparse file, region locks held by another process, and the rules for
// closed files.
#include "TXTools/files/HFile.h"

#include <array>
#include <filesystem>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CurrentDirectory.h"
#include "ScratchDirectory.h"
#include "TXTools/process/HException.h"

namespace {

// Returns what the script prints on its standard output. The arguments reach the shell as they
// are, so a caller must quote what the shell would interpret: the '>' in '>hiId' would otherwise
// be a redirection. If the command cannot start, the result is an empty string and the caller's
// comparison fails.
std::string RunPython(const std::string& arguments)
{
    // QV_TEST_SOURCE_DIR has to be a string literal, because it is joined to its neighbours at
    // compile time.
    const std::string command = "python3 " QV_TEST_SOURCE_DIR "/fixtures/" + arguments;
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[256];
    // fgets returns at most 255 characters a call, so a longer line arrives in pieces and is put
    // together again here.
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    if (pipe)
        pclose(pipe);
    return output;
}

// Expects Open to fail and returns the cause it stored. A result of -1 means that Open failed
// without touching the exception object.
int OpenCause(HFile& file, const char* path, uint32_t flags)
{
    HFileException error;
    // The seed tells a cause of none that Open wrote from one that was there before the call.
    error.SetCause(-1);
    EXPECT_EQ(file.Open(path, flags, &error), 0);
    return error.GetCause();
}

// Returns -1 if the action finishes without throwing. An exception of another type passes through
// and makes googletest fail the test.
int ThrownCause(const std::function<void()>& action)
{
    try {
        action();
    } catch (const HFileException& e) {
        return e.GetCause();
    }
    return -1;
}

class HFileTest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so tests can reuse names such as "f" without
    // meeting each other's files. As a fixture member it also outlives the HFile objects local to
    // a test body.
    ScratchDirectory dir;
};

TEST_F(HFileTest, RelativePathIsRecordedAbsolute)
{
    dir.Write("data.txt", "x");
    // The bare name "data.txt" can be found only while the scratch directory is the current one.
    CurrentDirectory inside(dir.Path());
    HFile file;
    ASSERT_EQ(file.Open("data.txt", 0x8001), 1);
    EXPECT_EQ(std::string(file.GetFilePath().GetText()), dir.Path() + "/data.txt");
    HFile absolute;
    ASSERT_EQ(absolute.Open((dir / "data.txt").c_str(), 0x0001), 1);
    EXPECT_EQ(std::string(absolute.GetFilePath().GetText()), dir / "data.txt");
    // The title is the name without its extension, so "data.txt" gives "data".
    HBasicString<> name, title;
    EXPECT_EQ(file.GetFileName(name), 1);
    EXPECT_EQ(file.GetFileTitle(title), 1);
    EXPECT_STREQ(name.GetText(), "data.txt");
    EXPECT_STREQ(title.GetText(), "data");
}

// A missing parent directory counts as fileNotFound, even with flags that create the file. POSIX
// lets a directory be opened read-only, so the accessDenied expected for dir.Path() does not
// follow from a plain open call. 0x21003 maps to O_EXCL, which refuses the file that already
// exists.
TEST_F(HFileTest, OpenFailuresReportTheirCause)
{
    dir.Write("exists", "x");
    struct Case {
        std::string path;
        uint32_t flags;
        int cause;
    } const cases[] = {
        {"", 0x0001, HFileException::badPath},
        {dir / "missing", 0x8001, HFileException::fileNotFound},
        {dir / "missing/inner", 0x9002, HFileException::fileNotFound},
        {dir.Path(), 0x8001, HFileException::accessDenied},
        {dir / "exists", 0x21003, HFileException::accessDenied},
    };
    for (const Case& c : cases) {
        HFile file;
        EXPECT_EQ(OpenCause(file, c.path.c_str(), c.flags), c.cause) << c.path;
        // A failed open must leave the object as if it had not been tried: closed and without a
        // path.
        EXPECT_FALSE(file.IsOpen());
        EXPECT_TRUE(file.GetFilePath().IsEmpty());
    }
    // The exception argument is optional; without it a null path is still reported through the
    // return value.
    HFile file;
    EXPECT_EQ(file.Open(nullptr, 0x0001), 0);
}

// Opening an object that is already open is refused with the cause none, which OpenCause can tell
// from an untouched cause by its -1 seed. The first open stays in force.
TEST_F(HFileTest, SecondOpenOfAnOpenFileFailsWithCauseNone)
{
    const std::string path = dir.Write("f", "x");
    HFile file;
    ASSERT_EQ(file.Open(path.c_str(), 0x8001), 1);
    EXPECT_EQ(OpenCause(file, path.c_str(), 0x8001), HFileException::none);
    EXPECT_TRUE(file.IsOpen());
}

// All the opens happen in one process. Classic fcntl record locks do not conflict within their own
// process, so the refusals expected here cannot rest on those alone.
TEST_F(HFileTest, ShareModesRefuseWithSharingViolation)
{
    const std::string path = dir.Write("shared", "x");
    HFile exclusive;
    ASSERT_EQ(exclusive.Open(path.c_str(), 0x8013), 1);
    HFile reader;
    EXPECT_EQ(OpenCause(reader, path.c_str(), 0x8001), HFileException::sharingViolation);
    // The exclusive share mode lasts until Close; without this call the next open would be refused
    // too.
    exclusive.Close();
    HFile denyWrite;
    ASSERT_EQ(denyWrite.Open(path.c_str(), 0x8021), 1);
    EXPECT_EQ(reader.Open(path.c_str(), 0x8081), 1);
    HFile writer;
    // These flags would empty the file, so the sharing check has to come before any truncation.
    // The contents are read afterwards to prove that "x" is still there.
    EXPECT_EQ(OpenCause(writer, path.c_str(), 0x9002), HFileException::sharingViolation);
    EXPECT_EQ(ScratchDirectory::Read(path), "x");
}

TEST_F(HFileTest, CreationFlags)
{
    const std::string path = dir.Write("f", "old contents");
    {
        HFile keep;
        // 0xB003 differs from the 0x9003 used below by 0x2000, and that bit keeps the contents:
        // the 12 characters of "old contents" are still counted.
        ASSERT_EQ(keep.Open(path.c_str(), 0xB003), 1);
        EXPECT_EQ(keep.GetLength(), 12);
    }
    {
        HFile truncate;
        ASSERT_EQ(truncate.Open(path.c_str(), 0x9003), 1);
        EXPECT_EQ(truncate.GetLength(), 0);
        // Leaves "new" in the file for the append block to build on.
        truncate.Write("new", 3);
    }
    {
        HFile append;
        // These flags map to O_APPEND, under which a write goes to the end of the file wherever
        // the position is. After the Seek to 0 the "!" therefore still lands behind the "+",
        // giving "new+!" and not "!ew+".
        ASSERT_EQ(append.Open(path.c_str(), 0x4B013), 1);
        append.Write("+", 1);
        append.Seek(0, HFile::begin);
        append.Write("!", 1);
    }
    EXPECT_EQ(ScratchDirectory::Read(path), "new+!");
    HFile readOnly;
    ASSERT_EQ(readOnly.Open((dir / "ro").c_str(), 0x1001), 1);
    struct stat status {};
    stat((dir / "ro").c_str(), &status);
    // The file is created with mode 0444. The umask can only take bits away, so the write bits are
    // clear under any umask.
    EXPECT_EQ(status.st_mode & 0222, 0u);
}

// Covers both outcomes of one call: a missing file is created empty, and an existing one keeps its
// 4 bytes.
TEST_F(HFileTest, OpenReadWriteCreatesOrKeeps)
{
    HFile created;
    ASSERT_EQ(created.OpenReadWrite((dir / "new").c_str()), 1);
    EXPECT_EQ(created.GetLength(), 0);
    const std::string path = dir.Write("old", "kept");
    HFile existing;
    ASSERT_EQ(existing.OpenReadWrite(path.c_str()), 1);
    EXPECT_EQ(existing.GetLength(), 4);
}

// Both orders are written and then unpacked by Python, so that a mistake made alike in the write
// and read methods cannot cancel itself out.
TEST_F(HFileTest, TypedNumbersAreBigEndianUnlessNative)
{
    const std::string path = dir / "numbers";
    {
        HFile file;
        ASSERT_EQ(file.Open(path.c_str(), 0x9002), 1);
        file.WriteInt16(-2);
        file.WriteInt32(0x01020304);
        // The value is above the signed 32-bit maximum of 2147483647; handled as signed it would
        // come back as -294967296.
        file.WriteUInt32(4000000000u);
        file.WriteDouble(-1.25e-3);
    }
    // The '>' format means big-endian with standard sizes and no padding, so it expects 2 + 4 + 4
    // + 8 = 18 bytes in a row. 0x01020304 is printed as 16909060.
    EXPECT_EQ(RunPython("unpack_numbers.py '>hiId' " + path), "-2\n16909060\n4000000000\n-0.00125\n");
    {
        HFile file;
        ASSERT_EQ(file.Open(path.c_str(), 0x9002), 1);
        file.WriteInt16(-2, true);
        file.WriteInt32(0x01020304, true);
        file.WriteUInt32(4000000000u, true);
        file.WriteDouble(-1.25e-3, true);
    }
    // Native order is expected to be little-endian here, so this comparison holds on little-endian
    // machines.
    EXPECT_EQ(RunPython("unpack_numbers.py '<hiId' " + path), "-2\n16909060\n4000000000\n-0.00125\n");
    HFile file;
    ASSERT_EQ(file.Open(path.c_str(), 0x8001), 1);
    EXPECT_EQ(file.ReadInt16(true), -2);
    EXPECT_EQ(file.ReadInt32(true), 0x01020304);
    EXPECT_EQ(file.ReadUInt32(true), 4000000000u);
    EXPECT_EQ(file.ReadDouble(true), -1.25e-3);
}

// The 8 bytes are used up as FF FE, then 01 02 03 04, then 01 02. ReadUInt32 finds just two bytes
// and the missing low ones count as zero, giving 0x01020000. ReadDouble starts at the end of the
// file and gives 0.0 without throwing.
TEST_F(HFileTest, BigEndianReadsAndShortReads)
{
    const std::string path = dir.Write("n", std::string("\xFF\xFE\x01\x02\x03\x04\x01\x02", 8));
    HFile file;
    ASSERT_EQ(file.Open(path.c_str(), 0x8001), 1);
    EXPECT_EQ(file.ReadInt16(), -2);
    EXPECT_EQ(file.ReadInt32(), 0x01020304);
    EXPECT_EQ(file.ReadUInt32(), 0x01020000u);
    EXPECT_EQ(file.ReadDouble(), 0.0);
}

TEST_F(HFileTest, PositionsBeyondFourGigabytes)
{
    // This is 4294979641, and cut to 32 bits it would be 12345, so a narrowed offset shows up in
    // the first Seek. The LL suffix makes the shift 64-bit; as int it would overflow.
    const int64_t far = (4LL << 30) + 12345;
    HFile file;
    ASSERT_EQ(file.Open((dir / "sparse").c_str(), 0x9003), 1);
    EXPECT_EQ(file.Seek(far, HFile::begin), far);
    // Writing past the end leaves a hole before the data, so the file takes up little disk space
    // where sparse files are supported.
    file.Write("tail", 4);
    EXPECT_EQ(file.GetPosition(), far + 4);
    EXPECT_EQ(file.GetLength(), far + 4);
    EXPECT_EQ(file.SeekToEnd(), far + 4);
    EXPECT_EQ(file.Seek(-4, HFile::current), far);
    char buffer[8] = {};
    // Eight bytes are asked for and four are left. The zeroed rest of the buffer ends the string
    // for the comparison below.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "tail");
    file.SetLength(far + 2);
    EXPECT_EQ(file.GetLength(), far + 2);
    // 3 GiB fits in an unsigned 32-bit number but not in a signed one, so this catches a different
    // narrowing than the offset above 4 GiB.
    file.SetLength(3LL << 30);
    EXPECT_EQ(file.Seek(-1, HFile::end), (3LL << 30) - 1);
}

TEST_F(HFileTest, SeekBeforeTheStartIsABadSeek)
{
    const std::string path = dir.Write("f", "abc");
    HFile file;
    ASSERT_EQ(file.Open(path.c_str(), 0x8001), 1);
    EXPECT_EQ(ThrownCause([&] { file.Seek(-1, HFile::begin); }), HFileException::badSeek);
    // An origin other than the known ones is reported as badSeek as well, even with a distance of
    // 0.
    EXPECT_EQ(ThrownCause([&] { file.Seek(0, 7); }), HFileException::badSeek);
}

// The child holds bytes 10 to 29. A lock on 25 to 34 overlaps that range and is refused, while 30
// to 39 merely touches it and succeeds. A second process is used because record locks of one
// process do not conflict with each other.
TEST_F(HFileTest, RangeHeldByAnotherProcessIsALockViolation)
{
    const std::string path = dir.Write("locked", std::string(100, 'x'));
    // The ready pipe tells the parent that the lock is held; the done pipe tells the child that it
    // may exit.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    if (child == 0) {
        HFile holder;
        holder.Open(path.c_str(), 0x8003);
        holder.LockRange(10, 20);
        char c = 1;
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        // _exit ends the child here, without running the parent's remaining test code or the exit
        // handlers it inherited. Its end also releases the lock.
        _exit(0);
    }
    char c;
    // Blocks until the child has its lock; without this wait the overlapping LockRange could come
    // first and succeed.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    HFile file;
    ASSERT_EQ(file.Open(path.c_str(), 0x8003), 1);
    EXPECT_EQ(ThrownCause([&] { file.LockRange(25, 10); }), HFileException::lockViolation);
    file.LockRange(30, 10);
    // LockRange leaves the file position at the start of the locked range.
    EXPECT_EQ(file.GetPosition(), 30);
    file.UnlockRange(30, 10);
    (void)!write(done[1], &c, 1);
    int status = 0;
    // The child must be gone before the last LockRange, which takes the range that was refused
    // before. If that lock were still held, the exception would fail the test.
    waitpid(child, &status, 0);
    file.LockRange(25, 10);
}

TEST_F(HFileTest, ClosedFileThrowsInvalidFileOrStaysQuiet)
{
    HFile file;
    char buffer[4];
    // Duplicate is wrapped in delete so that an object it might return would not leak.
    const std::function<void()> throwing[] = {
        [&] { file.Read(buffer, 4); },
        [&] { file.Write("x", 1); },
        [&] { file.Seek(0, HFile::begin); },
        [&] { file.GetLength(); },
        [&] { file.SetLength(0); },
        [&] { file.GetPosition(); },
        [&] { delete file.Duplicate(); },
        [&] { file.ReadInt32(); },
    };
    for (const auto& action : throwing)
        EXPECT_EQ(ThrownCause(action), HFileException::invalidFile);
    // From here on nothing catches an exception, so a throw from one of these calls would fail the
    // test.
    file.Close();
    file.Flush();
    file.LockRange(0, 1);
    file.UnlockRange(0, 1);
    EXPECT_EQ(file.SetModifiedTime(0), 0);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(HFileTest, CloseResetsAndDeleteOnCloseRemoves)
{
    const std::string path = dir / "scratch";
    HFile file;
    // 0x19003 is 0x9003 plus 0x10000, the bit that makes Close remove the file.
    ASSERT_EQ(file.Open(path.c_str(), 0x19003), 1);
    file.Write("data", 4);
    EXPECT_TRUE(std::filesystem::exists(path));
    file.Close();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(file.GetFilePath().IsEmpty());
    // The same object is opened again without the removal bit. "kept" must survive, which shows
    // that Close also forgot the earlier request.
    ASSERT_EQ(file.Open((dir / "kept").c_str(), 0x9003), 1);
    file.Close();
    EXPECT_TRUE(std::filesystem::exists(dir / "kept"));
}

// The sharing restriction belongs to the open file, not to one object: after the original is
// closed, the copy alone still keeps others out and can still read.
TEST_F(HFileTest, DuplicateSharesTheOpenFile)
{
    const std::string path = dir.Write("f", "abcdef");
    HFile file;
    ASSERT_EQ(file.Open(path.c_str(), 0x8013), 1);
    // The caller owns the object that Duplicate returns.
    std::unique_ptr<HFile> copy(file.Duplicate());
    EXPECT_STREQ(copy->GetFilePath().GetText(), file.GetFilePath().GetText());
    file.Close();
    HFile other;
    EXPECT_EQ(OpenCause(other, path.c_str(), 0x8001), HFileException::sharingViolation);
    char buffer[3] = {};
    EXPECT_EQ(copy->Read(buffer, 2), 2);
    EXPECT_STREQ(buffer, "ab");
}

// The time is in seconds since the Unix epoch. stat reads it back by path, independently of HFile,
// while the file is still open.
TEST_F(HFileTest, ModifiedTime)
{
    const std::string path = dir.Write("f", "x");
    HFile file;
    ASSERT_EQ(file.Open(path.c_str(), 0x8003), 1);
    EXPECT_EQ(file.SetModifiedTime(1234567890), 1);
    struct stat status {};
    stat(path.c_str(), &status);
    EXPECT_EQ(status.st_mtime, 1234567890);
}

// Checks the mapping alone, without touching a file. 0x20003 shows that 0x20000 gives no O_EXCL
// unless the create bit 0x1000 is also set, and 0x21003 and 0x29003 show that 0x8000 changes none
// of the three results. The permission is 0 unless a file may be created; then it is 0444 for
// read-only access and 0666 otherwise.
TEST(HFileFlagsTest, OpenFlagMapping)
{
    struct Case {
        uint32_t flags;
        int open;
        ShareMode share;
        int permission;
    } const cases[] = {
        {0x0001, O_RDONLY, ShareMode::DenyNone, 0},
        {0x8021, O_RDONLY, ShareMode::DenyWrite, 0},
        {0x8003, O_RDWR, ShareMode::DenyNone, 0},
        {0x8013, O_RDWR, ShareMode::DenyReadWrite, 0},
        {0x0030, O_RDONLY, ShareMode::DenyRead, 0},
        {0x1082, O_WRONLY | O_CREAT | O_TRUNC, ShareMode::DenyNone, 0666},
        {0xB013, O_RDWR | O_CREAT, ShareMode::DenyReadWrite, 0666},
        {0x4B013, O_RDWR | O_CREAT | O_APPEND, ShareMode::DenyReadWrite, 0666},
        {0x21003, O_RDWR | O_CREAT | O_TRUNC | O_EXCL, ShareMode::DenyNone, 0666},
        {0x29003, O_RDWR | O_CREAT | O_TRUNC | O_EXCL, ShareMode::DenyNone, 0666},
        {0x20003, O_RDWR, ShareMode::DenyNone, 0},
        {0x1001, O_RDONLY | O_CREAT | O_TRUNC, ShareMode::DenyNone, 0444},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HFile::GetOpenFlags(c.flags), c.open) << std::hex << c.flags;
        EXPECT_EQ(HFile::GetShareFlags(c.flags), c.share) << std::hex << c.flags;
        EXPECT_EQ(HFile::GetPermissionMode(c.flags), c.permission) << std::hex << c.flags;
    }
}

}  // namespace

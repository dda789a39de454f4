// Share modes between two opens of one file: the Windows rule that an open is
// refused when its access is denied by an earlier open, or when it denies an
// access an earlier open has. Each case opens twice in this process (OFD locks
// tell descriptions apart); one case repeats the check from another process.
#include "platform/ShareMode.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "ChildProcesses.h"
#include "ScratchDirectory.h"

namespace {

struct Open {
    int access;
    ShareMode share;
};

struct ShareCase {
    const char* name;
    Open first;
    Open second;
    bool secondOpens;
};

const ShareCase kShareCases[] = {
    {"readers sharing everything", {O_RDONLY, ShareMode::DenyNone}, {O_RDONLY, ShareMode::DenyNone}, true},
    {"reader denying write, then reader", {O_RDONLY, ShareMode::DenyWrite}, {O_RDONLY, ShareMode::DenyNone}, true},
    {"reader denying write, then writer", {O_RDONLY, ShareMode::DenyWrite}, {O_WRONLY, ShareMode::DenyNone}, false},
    {"reader denying write, then read-writer", {O_RDONLY, ShareMode::DenyWrite}, {O_RDWR, ShareMode::DenyNone}, false},
    {"two readers denying write", {O_RDONLY, ShareMode::DenyWrite}, {O_RDONLY, ShareMode::DenyWrite}, true},
    {"writer, then reader denying write", {O_WRONLY, ShareMode::DenyNone}, {O_RDONLY, ShareMode::DenyWrite}, false},
    {"exclusive, then reader", {O_RDWR, ShareMode::DenyReadWrite}, {O_RDONLY, ShareMode::DenyNone}, false},
    {"reader, then exclusive", {O_RDONLY, ShareMode::DenyNone}, {O_RDWR, ShareMode::DenyReadWrite}, false},
    {"reader denying read, then reader", {O_RDONLY, ShareMode::DenyRead}, {O_RDONLY, ShareMode::DenyNone}, false},
    {"writer denying read, then writer", {O_WRONLY, ShareMode::DenyRead}, {O_WRONLY, ShareMode::DenyNone}, true},
    {"reader, then writer denying read", {O_RDONLY, ShareMode::DenyNone}, {O_WRONLY, ShareMode::DenyRead}, false},
    {"write-only exclusive, then reader", {O_WRONLY, ShareMode::DenyReadWrite}, {O_RDONLY, ShareMode::DenyNone}, false},
};

class ShareModeTest : public ::testing::Test {
protected:
    ScratchDirectory dir;
    std::string path = dir.Write("data.bin", "contents");
};

TEST_F(ShareModeTest, SecondOpenFollowsTheWindowsSharingRule)
{
    for (const ShareCase& c : kShareCases) {
        SCOPED_TRACE(c.name);
        const int first = OpenWithShareMode(path.c_str(), c.first.access, c.first.share, 0);
        ASSERT_GE(first, 0);
        errno = 0;
        const int second = OpenWithShareMode(path.c_str(), c.second.access, c.second.share, 0);
        EXPECT_EQ(second >= 0, c.secondOpens);
        if (second >= 0)
            close(second);
        else
            EXPECT_EQ(errno, ETXTBSY);
        close(first);
    }
}

TEST_F(ShareModeTest, RefusedTruncatingOpenLeavesTheContents)
{
    const int reader = OpenWithShareMode(path.c_str(), O_RDONLY, ShareMode::DenyWrite, 0);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(OpenWithShareMode(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, ShareMode::DenyNone, 0666), -1);
    close(reader);
    EXPECT_EQ(ScratchDirectory::Read(path), "contents");
}

TEST_F(ShareModeTest, AcceptedTruncatingOpenTruncates)
{
    const int writer = OpenWithShareMode(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, ShareMode::DenyNone, 0666);
    ASSERT_GE(writer, 0);
    close(writer);
    EXPECT_EQ(ScratchDirectory::Read(path), "");
}

TEST_F(ShareModeTest, ReadOnlyTruncatingOpenTruncatesLikeOpen)
{
    const int reader = OpenWithShareMode(path.c_str(), O_RDONLY | O_CREAT | O_TRUNC, ShareMode::DenyNone, 0444);
    ASSERT_GE(reader, 0);
    close(reader);
    EXPECT_EQ(ScratchDirectory::Read(path), "");
}

TEST_F(ShareModeTest, ClosingReleasesTheDenialButADuplicateKeepsIt)
{
    const int exclusive = OpenWithShareMode(path.c_str(), O_RDWR, ShareMode::DenyReadWrite, 0);
    ASSERT_GE(exclusive, 0);
    const int duplicate = dup(exclusive);
    close(exclusive);
    EXPECT_EQ(OpenWithShareMode(path.c_str(), O_RDONLY, ShareMode::DenyNone, 0), -1);
    close(duplicate);
    const int reader = OpenWithShareMode(path.c_str(), O_RDONLY, ShareMode::DenyNone, 0);
    EXPECT_GE(reader, 0);
    close(reader);
}

TEST_F(ShareModeTest, ClosingAnUnrelatedDescriptorOfTheFileKeepsTheDenial)
{
    // Classic POSIX record locks would vanish here; the share state must not.
    const int exclusive = OpenWithShareMode(path.c_str(), O_RDWR, ShareMode::DenyReadWrite, 0);
    ASSERT_GE(exclusive, 0);
    close(open(path.c_str(), O_RDONLY));
    EXPECT_EQ(OpenWithShareMode(path.c_str(), O_RDONLY, ShareMode::DenyNone, 0), -1);
    close(exclusive);
}

TEST_F(ShareModeTest, AnotherProcessIsRefusedToo)
{
    const int exclusive = OpenWithShareMode(path.c_str(), O_RDWR, ShareMode::DenyReadWrite, 0);
    ASSERT_GE(exclusive, 0);
    EXPECT_TRUE(RunInChildProcess([&] {
        const int fd = OpenWithShareMode(path.c_str(), O_RDONLY, ShareMode::DenyNone, 0);
        return fd < 0 && errno == ETXTBSY;
    }));
    close(exclusive);
}

TEST_F(ShareModeTest, FileKeptFlockedByAnotherProgramIsRefusedNotWaitedFor)
{
    const int foreign = open(path.c_str(), O_RDONLY);
    ASSERT_EQ(flock(foreign, LOCK_EX), 0);
    errno = 0;
    EXPECT_EQ(OpenWithShareMode(path.c_str(), O_RDONLY, ShareMode::DenyNone, 0), -1);
    EXPECT_EQ(errno, ETXTBSY);
    close(foreign);
    const int fd = OpenWithShareMode(path.c_str(), O_RDONLY, ShareMode::DenyNone, 0);
    EXPECT_GE(fd, 0);
    close(fd);
}

TEST_F(ShareModeTest, DirectoryIsRefused)
{
    errno = 0;
    EXPECT_EQ(OpenWithShareMode(dir.Path().c_str(), O_RDONLY, ShareMode::DenyNone, 0), -1);
    EXPECT_EQ(errno, EISDIR);
}

TEST_F(ShareModeTest, MissingFileReportsTheSystemError)
{
    errno = 0;
    EXPECT_EQ(OpenWithShareMode((dir / "missing").c_str(), O_RDONLY, ShareMode::DenyNone, 0), -1);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace

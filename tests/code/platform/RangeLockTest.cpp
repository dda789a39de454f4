// Region locks: refused at once when another open holds an overlapping range
// (in this process or another), shared on read-only descriptors, usable far
// beyond 4 GiB, and never reaching the share-mode bytes.
#include "platform/RangeLock.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "ChildProcesses.h"
#include "ScratchDirectory.h"
#include "platform/ShareMode.h"

namespace {

class RangeLockTest : public ::testing::Test {
protected:
    // Closing the descriptors also releases their locks. This body runs before the members are
    // destroyed, so the files are closed before the scratch directory goes.
    ~RangeLockTest() override
    {
        for (int fd : fds)
            close(fd);
    }
    // Each call makes an open of its own, which is what lets two descriptors in one process
    // conflict. The access mode matters too: read-only descriptors share a range and writable ones
    // do not.
    int OpenFile(int access)
    {
        fds.push_back(open(path.c_str(), access));
        return fds.back();
    }

    ScratchDirectory dir;
    std::string path = dir.Write("data.bin", std::string(100, 'x'));
    std::vector<int> fds;
};

TEST_F(RangeLockTest, OverlappingRangeHeldElsewhereFailsAtOnce)
{
    const int holder = OpenFile(O_RDWR);
    const int other = OpenFile(O_RDWR);
    // Holds bytes 10 to 19. In the cases below {0, 10} ends at byte 9 and {20, 5} starts just
    // behind, so both succeed; {19, 1} touches the last held byte and {0, 11} the first.
    ASSERT_EQ(LockFileRange(holder, 10, 10), 0);

    struct Case {
        off_t position, count;
        bool locks;
    } const cases[] = {{0, 10, true}, {20, 5, true}, {19, 1, false}, {0, 11, false}, {12, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        errno = 0;
        const int result = LockFileRange(other, c.position, c.count);
        EXPECT_EQ(result == 0, c.locks);
        // Given back at once so that each case starts with only the holder's lock in place.
        if (result == 0)
            UnlockFileRange(other, c.position, c.count);
        else
            EXPECT_EQ(errno, EAGAIN);
    }
}

TEST_F(RangeLockTest, UnlockFreesTheRange)
{
    const int holder = OpenFile(O_RDWR);
    const int other = OpenFile(O_RDWR);
    ASSERT_EQ(LockFileRange(holder, 0, 4), 0);
    ASSERT_EQ(UnlockFileRange(holder, 0, 4), 0);
    EXPECT_EQ(LockFileRange(other, 0, 4), 0);
}

TEST_F(RangeLockTest, AnotherProcessIsRefused)
{
    const int holder = OpenFile(O_RDWR);
    ASSERT_EQ(LockFileRange(holder, 50, 1), 0);
    EXPECT_TRUE(RunInChildProcess([&] {
        // The child opens the file itself: a descriptor inherited from the parent would belong to
        // the same open as the lock and would not conflict. Its range, 40 to 59, takes in the held
        // byte 50.
        const int fd = open(path.c_str(), O_RDWR);
        return LockFileRange(fd, 40, 20) != 0 && errno == EAGAIN;
    }));
}

TEST_F(RangeLockTest, ReadOnlyDescriptorsShareButKeepWritersOut)
{
    const int reader1 = OpenFile(O_RDONLY);
    const int reader2 = OpenFile(O_RDONLY);
    const int writer = OpenFile(O_RDWR);
    ASSERT_EQ(LockFileRange(reader1, 0, 10), 0);
    EXPECT_EQ(LockFileRange(reader2, 0, 10), 0);
    // A writer needs the range to itself, so the readers' shared locks refuse it.
    EXPECT_EQ(LockFileRange(writer, 0, 10), -1);
}

TEST_F(RangeLockTest, RangesBeyondFourGigabytes)
{
    const int holder = OpenFile(O_RDWR);
    const int other = OpenFile(O_RDWR);
    // 5 GiB lies far past the end of the 100-byte file; a range need not contain data to be
    // locked.
    const off_t far = 5LL << 30;
    ASSERT_EQ(LockFileRange(holder, far, 1), 0);
    EXPECT_EQ(LockFileRange(other, far - 1, 2), -1);
    // This is 1 GiB, the position 5 GiB would turn into if it were cut to 32 bits. The lock
    // succeeds only if the full offset was used for the holder.
    EXPECT_EQ(LockFileRange(other, far - (4LL << 30), 1), 0);
}

TEST_F(RangeLockTest, RangesOutsideTheDataAreInvalid)
{
    const int fd = OpenFile(O_RDWR);
    struct Case {
        // The last case starts one byte below the share-mode bytes and runs one byte into them,
        // which is enough to be refused; the single byte below them can be locked, as checked
        // after the loop.
        off_t position, count;
    } const cases[] = {{-1, 1}, {0, -1}, {kShareModeLockStart, 1}, {kShareModeLockStart - 1, 2}};
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(LockFileRange(fd, c.position, c.count), -1);
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_EQ(LockFileRange(fd, kShareModeLockStart - 1, 1), 0);
}

TEST_F(RangeLockTest, LockedRangeDoesNotLookLikeAShareDenial)
{
    const int holder = OpenWithShareMode(path.c_str(), O_RDWR, ShareMode::DenyNone, 0);
    ASSERT_GE(holder, 0);
    fds.push_back(holder);
    // Covers all the data of the file, yet the second open must still succeed, because share modes
    // are judged by bytes outside this range.
    ASSERT_EQ(LockFileRange(holder, 0, 100), 0);
    const int other = OpenWithShareMode(path.c_str(), O_RDWR, ShareMode::DenyNone, 0);
    EXPECT_GE(other, 0);
    fds.push_back(other);
}

}  // namespace

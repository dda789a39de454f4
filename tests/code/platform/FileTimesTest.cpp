// File times set by descriptor and by path: a given instant lands in both
// access and modification time; 0 means the current time.
#include "platform/FileTimes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "ScratchDirectory.h"

namespace {

// Seconds of a system clock.
time_t ClockSeconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return now.tv_sec;
}

struct stat StatusOf(const std::string& path)
{
    struct stat status {};
    stat(path.c_str(), &status);
    return status;
}

TEST(FileTimesTest, PathTimesTakeTheGivenInstant)
{
    ScratchDirectory dir;
    const std::string path = dir.Write("f", "x");
    ASSERT_EQ(SetPathTimes(path.c_str(), 1000000000), 0);
    EXPECT_EQ(StatusOf(path).st_mtime, 1000000000);
    EXPECT_EQ(StatusOf(path).st_atime, 1000000000);
}

TEST(FileTimesTest, DescriptorTimesZeroMeansNow)
{
    ScratchDirectory dir;
    const std::string path = dir.Write("f", "x");
    ASSERT_EQ(SetPathTimes(path.c_str(), 1000000000), 0);
    const int fd = open(path.c_str(), O_RDWR);
    // The kernel stamps files from its coarse clock, or on file systems with
    // fine-grained stamps from the precise one, which may be a tick ahead of
    // the coarse clock that time() reads: the window is taken from the
    // coarse clock before and the precise one after.
    const time_t before = ClockSeconds(CLOCK_REALTIME_COARSE);
    ASSERT_EQ(SetDescriptorTimes(fd, 0), 0);
    const time_t after = ClockSeconds(CLOCK_REALTIME);
    close(fd);
    EXPECT_GE(StatusOf(path).st_mtime, before);
    EXPECT_LE(StatusOf(path).st_mtime, after);
    EXPECT_EQ(StatusOf(path).st_atime, StatusOf(path).st_mtime);
}

TEST(FileTimesTest, MissingPathFails)
{
    ScratchDirectory dir;
    EXPECT_EQ(SetPathTimes((dir / "missing").c_str(), 0), -1);
}

}  // namespace

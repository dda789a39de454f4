// File times set by descriptor and by path: a given instant lands in both
// access and modification time; 0 means the current time.
#include "platform/FileTimes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ScratchDirectory.h"

namespace {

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
    const time_t before = time(nullptr);
    ASSERT_EQ(SetDescriptorTimes(fd, 0), 0);
    close(fd);
    EXPECT_GE(StatusOf(path).st_mtime, before);
    EXPECT_LE(StatusOf(path).st_mtime, time(nullptr));
}

TEST(FileTimesTest, MissingPathFails)
{
    ScratchDirectory dir;
    EXPECT_EQ(SetPathTimes((dir / "missing").c_str(), 0), -1);
}

}  // namespace

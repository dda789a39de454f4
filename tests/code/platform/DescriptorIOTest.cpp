// Whole writes: everything arrives, and a write cut short part-way (the file
// size limit stands in for a full disk) fails with the system's error after
// the part that fit.
#include "platform/DescriptorIO.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "ScratchDirectory.h"

namespace {

TEST(WriteAllTest, WritesEveryByte)
{
    ScratchDirectory dir;
    const std::string path = dir / "f";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    const std::string data(3 * 65536 + 7, 'w');
    EXPECT_EQ(0, WriteAll(fd, data.data(), data.size()));
    EXPECT_EQ(0, WriteAll(fd, "", 0));
    close(fd);
    EXPECT_EQ(data, ScratchDirectory::Read(path));
    errno = 0;
    EXPECT_EQ(-1, WriteAll(fd, "x", 1));
    EXPECT_EQ(EBADF, errno);
}

TEST(WriteAllTest, WriteCutShortFailsWithTheSystemsError)
{
    ScratchDirectory dir;
    const std::string path = dir / "limited";
    const int result = RunWithFileSizeLimit(8192, [&] {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        const std::string data(100000, 'x');
        errno = 0;
        return WriteAll(fd, data.data(), data.size()) == -1 && errno == EFBIG ? 0 : 1;
    });
    EXPECT_EQ(0, result);
    EXPECT_EQ(std::string(8192, 'x'), ScratchDirectory::Read(path));
}

}  // namespace

// Tests of the errno and file-cause names, the errno -> cause mapping (also
// through real failing system calls) and the system message text.
#include "TXTools/process/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "TXTools/process/HException.h"

namespace {

// Checks how errno values become symbolic names, file causes and message text. Tables compare
// single values against expected results, and a fixture with its own temporary directory then
// provokes some of the same causes through failing system calls. errno is the hidden input of
// GetLastErrorFileCause and FormatLastErrorMessage, so each check of them must follow the
// assignment or failing call before another call can change errno.
TEST(SystemError, CauseNames)
{
    const char* const names[] = {"none",          "genericException", "fileNotFound", "badPath",
                                 "tooManyOpenFiles", "accessDenied",  "invalidFile",  "removeCurrentDir",
                                 "directoryFull", "badSeek",          "hardIO",       "sharingViolation",
                                 "lockViolation", "diskFull",         "endOfFile"};
    // The cause number is the index into names, so the order of the table is part of the check. -1
    // and 15 lie just outside the range 0 to 14.
    for (int cause = 0; cause < 15; ++cause)
        EXPECT_STREQ(GetFileExceptionCauseName(cause), names[cause]) << cause;
    EXPECT_STREQ(GetFileExceptionCauseName(-1), "unknown");
    EXPECT_STREQ(GetFileExceptionCauseName(15), "unknown");
    EXPECT_EQ(HFileException::endOfFile, 14);
}

// Reference values: Python's errno module.
TEST(SystemError, ErrnoNamesMatchTheCLibrary)
{
    const char* const names =
        "E2BIG EACCES EAGAIN EBADF EBUSY ECHILD EDEADLK EDOM EEXIST EFAULT EFBIG EILSEQ EINTR EINVAL EIO "
        "EISDIR EMFILE EMLINK ENAMETOOLONG ENFILE ENODEV ENOENT ENOEXEC ENOLCK ENOMEM ENOSPC ENOSYS ENOTDIR "
        "ENOTEMPTY ENOTTY ENXIO EPERM EPIPE ERANGE EROFS ESPIPE ESRCH EXDEV";
    const std::string command = std::string("python3 " QV_TEST_SOURCE_DIR "/fixtures/errno_values.py ") + names;
    FILE* pipe = popen(command.c_str(), "r");
    // popen starts a shell and succeeds even when python3 cannot be run. Such a failure shows only
    // in the exit status from pclose and in the count below.
    ASSERT_NE(pipe, nullptr);
    char name[64];
    int value = 0;
    int count = 0;
    // %63s leaves room for the terminator in the 64 bytes of name. The loop ends at the end of the
    // output or at the first entry that is not a name and a number.
    while (std::fscanf(pipe, "%63s %d", name, &value) == 2) {
        EXPECT_STREQ(LookupErrorName(value), name);
        ++count;
    }
    EXPECT_EQ(pclose(pipe), 0);
    // One result for each name in the list, so a script that stops early cannot pass unnoticed.
    EXPECT_EQ(count, 38);
    EXPECT_STREQ(LookupErrorName(0), "");
    EXPECT_STREQ(LookupErrorName(-1), "UNKNOWN");
    // A valid errno value outside the known names reads the same as an impossible one; only 0
    // gives the empty text.
    EXPECT_STREQ(LookupErrorName(ECONNREFUSED), "UNKNOWN");
}

TEST(SystemError, ErrnoToFileCause)
{
    const struct {
        int error, cause;
    } cases[] = {
        {0, HFileException::none},
        {ENOENT, HFileException::fileNotFound},
        {EBADF, HFileException::fileNotFound},
        {ENOTDIR, HFileException::badPath},
        {ENAMETOOLONG, HFileException::badPath},
        {EMFILE, HFileException::tooManyOpenFiles},
        {ENFILE, HFileException::tooManyOpenFiles},
        {EACCES, HFileException::accessDenied},
        {EPERM, HFileException::accessDenied},
        {EEXIST, HFileException::accessDenied},
        {EROFS, HFileException::accessDenied},
        {ENOEXEC, HFileException::invalidFile},
        {ENOTEMPTY, HFileException::removeCurrentDir},
        {ESPIPE, HFileException::badSeek},
        {EIO, HFileException::hardIO},
        {ETXTBSY, HFileException::sharingViolation},
        {EAGAIN, HFileException::lockViolation},
        {EWOULDBLOCK, HFileException::lockViolation},
        {ENOSPC, HFileException::diskFull},
        {EDQUOT, HFileException::diskFull},
        {EINVAL, HFileException::genericException},
        {ECONNRESET, HFileException::genericException},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileCauseOfError(c.error), c.cause) << c.error;
        // Set directly before the call, because the expectation above may itself have changed
        // errno.
        errno = c.error;
        EXPECT_EQ(GetLastErrorFileCause(), c.cause) << c.error;
    }
}

class SystemErrorOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/qv-syserr-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    // GoogleTest also runs this after a failed ASSERT in the test body, so the directory is
    // removed either way.
    void TearDown() override { std::system(("rm -rf " + m_dir).c_str()); }
    std::string m_dir;
};

TEST_F(SystemErrorOnDisk, CausesOfRealFailures)
{
    const std::string file = m_dir + "/file";
    close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    ASSERT_EQ(mkdir((m_dir + "/full").c_str(), 0700), 0);
    // The file inside makes the later rmdir fail because the directory is not empty.
    close(open((m_dir + "/full/x").c_str(), O_CREAT | O_WRONLY, 0600));

    EXPECT_EQ(open((m_dir + "/missing").c_str(), O_RDONLY), -1);
    EXPECT_EQ(GetLastErrorFileCause(), HFileException::fileNotFound);
    // A regular file used as a directory in the path gives ENOTDIR.
    EXPECT_EQ(open((file + "/below").c_str(), O_RDONLY), -1);
    EXPECT_EQ(GetLastErrorFileCause(), HFileException::badPath);
    // O_EXCL together with O_CREAT refuses an existing file with EEXIST, which counts as
    // accessDenied.
    EXPECT_EQ(open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600), -1);
    EXPECT_EQ(GetLastErrorFileCause(), HFileException::accessDenied);
    EXPECT_EQ(rmdir((m_dir + "/full").c_str()), -1);
    EXPECT_EQ(GetLastErrorFileCause(), HFileException::removeCurrentDir);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A pipe has no position, so lseek fails with ESPIPE.
    EXPECT_EQ(lseek(fds[0], 0, SEEK_SET), -1);
    EXPECT_EQ(GetLastErrorFileCause(), HFileException::badSeek);
    close(fds[0]);
    close(fds[1]);
}

TEST(SystemError, FormatLastErrorMessage)
{
    char buffer[1024];
    errno = ENOENT;
    FormatLastErrorMessage(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, std::strerror(ENOENT));
    EXPECT_EQ(errno, ENOENT);

    char small[6];
    std::memset(small, 'Z', sizeof small);
    // A size of 5 allows four characters and the terminator. The 'Z' in small[5] is a guard that
    // shows a write past the given size, and with size 0 not even a terminator may be written.
    FormatLastErrorMessage(small, 5);
    EXPECT_EQ(std::string(small), std::string(std::strerror(ENOENT)).substr(0, 4));
    EXPECT_EQ(small[5], 'Z');
    small[0] = 'Z';
    FormatLastErrorMessage(small, 0);
    EXPECT_EQ(small[0], 'Z');
}

}  // namespace

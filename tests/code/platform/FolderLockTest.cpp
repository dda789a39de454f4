// Folder locks between processes: a second process waits until the first
// lets go, and a missing folder cannot be locked.
#include "platform/FolderLock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "ChildProcesses.h"
#include "ScratchDirectory.h"

TEST(FolderLock, ASecondProcessWaitsUntilTheFirstLetsGo)
{
    ScratchDirectory scratch;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = StartChildProcess([&] {
        // The byte is sent once the lock call has returned, even if it failed, so the parent never
        // waits in vain; a failure shows in the exit code.
        const int lock = LockFolderExclusive(scratch.Path().c_str());
        (void)!write(ready[1], "x", 1);
        usleep(300 * 1000);
        UnlockFolder(lock);
        return lock >= 0 ? 0 : 1;
    });
    char byte;
    // Blocks until the child has had its turn at the lock. Without this the parent could lock
    // first and measure no wait.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    const auto start = std::chrono::steady_clock::now();
    const int lock = LockFolderExclusive(scratch.Path().c_str());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(lock, 0);
    // The child holds on for 300 ms; asking for only 200 allows for a late start of the parent's
    // clock.
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    UnlockFolder(lock);
    EXPECT_EQ(WaitForChildProcess(holder), 0);
    close(ready[0]);
    close(ready[1]);
}

TEST(FolderLock, AMissingFolderCannotBeLocked)
{
    ScratchDirectory scratch;
    errno = 0;
    EXPECT_EQ(LockFolderExclusive((scratch / "missing").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    // Unlocking the -1 of a failed lock must do no harm.
    UnlockFolder(-1);
}

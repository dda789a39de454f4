// The handler runs in signal context, so it uses only async-signal-safe
// calls on paths and an owner line prepared in advance: under the writers'
// lock it puts "maint.bak" back (written beside and renamed over, as the
// other writers do) or removes "maint", and only when the window is still
// this job's. Then the signal's default action ends the process.
#include "QV/batch/ConsoleControl.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace {

// The size of each path buffer below. The installer fills the buffers in advance, because the
// handler may not allocate memory or format text.
constexpr size_t kPathSize = 4096;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

char g_maint[kPathSize];
char g_backup[kPathSize];
char g_lock[kPathSize];
char g_temporary[kPathSize];
char g_ownerLine[kPathSize];
// Used first for the window file and then for its saved copy. The second read overwrites the
// first, so the owner test has to be finished by then.
char g_buffer[65536];

// Writes folder and name, with the terminator, into one of the fixed buffers. Lengths adding up to
// 4094 pass, since 4095 is below 4096; 4095 is refused rather than cut short.
bool Join(char* out, const char* folder, const char* name)
{
    const size_t folderLength = std::strlen(folder), nameLength = std::strlen(name);
    if (folderLength + nameLength + 1 >= kPathSize)
        return false;
    std::memcpy(out, folder, folderLength);
    std::memcpy(out + folderLength, name, nameLength + 1);
    return true;
}

// Returns the bytes read, at most size, or -1 when the file cannot be opened. An empty file gives
// 0, a difference EndOwnWindow relies on.
ssize_t ReadWhole(const char* path, char* buffer, size_t size)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd == -1)
        return -1;
    size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    close(fd);
    return static_cast<ssize_t>(done);
}

bool WriteWhole(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as a failure, or the loop might never end.
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// The owner must fill a whole line: "command=a.log" is not found in "command=a.log2" or in
// "xcommand=a.log". Line ends may be LF or CR LF, and the last line needs none.
bool HoldsOwnerLine(const char* bytes, size_t size)
{
    const size_t length = std::strlen(g_ownerLine);
    for (size_t at = 0; at + length <= size; ++at) {
        if ((at == 0 || bytes[at - 1] == '\n') && std::memcmp(bytes + at, g_ownerLine, length) == 0 &&
            (at + length == size || bytes[at + length] == '\r' || bytes[at + length] == '\n'))
            return true;
    }
    return false;
}

void EndOwnWindow()
{
    const int lock = open(g_lock, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The interrupted thread may hold the lock itself, so it is not waited
    // for without end.
    for (int tries = 0; lock != -1 && flock(lock, LOCK_EX | LOCK_NB) != 0 && tries < 100; ++tries) {
        // 10 ms a round, so 100 rounds wait about one second.
        const struct timespec pause {0, 10000000};
        nanosleep(&pause, nullptr);
    }
    const ssize_t size = ReadWhole(g_maint, g_buffer, sizeof g_buffer);
    if (size > 0 && HoldsOwnerLine(g_buffer, static_cast<size_t>(size))) {
        const ssize_t saved = ReadWhole(g_backup, g_buffer, sizeof g_buffer);
        // An empty saved copy (0 bytes) is still put back; only one that cannot be opened leads to
        // removing the window file.
        if (saved >= 0) {
            const int fd = open(g_temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd != -1) {
                // Synced before the rename, so that the window file is not replaced by a copy
                // whose bytes have not reached the disk.
                const bool written = WriteWhole(fd, g_buffer, static_cast<size_t>(saved)) && fsync(fd) == 0;
                close(fd);
                if (written && rename(g_temporary, g_maint) == 0)
                    unlink(g_backup);
                else
                    unlink(g_temporary);
            }
        } else {
            unlink(g_maint);
        }
    }
    if (lock != -1)
        close(lock);
}

void OnSignal(int signal)
{
    const int saved = errno;
    EndOwnWindow();
    errno = saved;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    // The signal is blocked while its own handler runs, so this one stays pending and takes the
    // default action when the handler returns. The parent process then sees a death by signal, not
    // a normal exit.
    raise(signal);
}

} // namespace

bool InstallConsoleControlHandler(bool install, const char* dataDirectory, const char* owner)
{
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (install) {
        // The buffers are filled before sigaction is called, so a first installation exposes no
        // handler with unfinished paths. A path that does not fit refuses the installation before
        // any signal is changed.
        if (!dataDirectory || !owner || !Join(g_maint, dataDirectory, "/maint") ||
            !Join(g_backup, dataDirectory, "/maint.bak") || !Join(g_lock, dataDirectory, "/maint.lock") ||
            !Join(g_temporary, dataDirectory, "/.maint.signal") || !Join(g_ownerLine, "command=", owner))
            return false;
        action.sa_handler = &OnSignal;
    } else {
        action.sa_handler = SIG_DFL;
    }
    for (const int signal : kSignals) {
        if (sigaction(signal, &action, nullptr) != 0)
            return false;
    }
    return true;
}

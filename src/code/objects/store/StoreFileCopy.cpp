// A consistent copy of a store file (see StoreFileCopy.h).
#include "objects/store/StoreFileCopy.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kRetryMilliseconds = 20;

bool RunBackup(sqlite3* from, sqlite3* to, int busyMilliseconds)
{
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        return false;
    int step = SQLITE_OK;
    for (int waited = 0;;) {
        step = sqlite3_backup_step(backup, -1);
        if ((step != SQLITE_BUSY && step != SQLITE_LOCKED) || waited >= busyMilliseconds)
            break;
        sqlite3_sleep(kRetryMilliseconds);
        waited += kRetryMilliseconds;
    }
    return sqlite3_backup_finish(backup) == SQLITE_OK && step == SQLITE_DONE;
}

bool FlushFile(const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd == -1)
        return false;
    const bool flushed = fsync(fd) == 0;
    close(fd);
    return flushed;
}

} // namespace

bool CopyStoreFile(const char* source, const char* target, int busyMilliseconds)
{
    const std::string temporary = std::string(target) + ".part";
    std::remove(temporary.c_str());
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    bool copied = sqlite3_open_v2(source, &from, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
                  sqlite3_open_v2(temporary.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
                      SQLITE_OK;
    if (copied) {
        sqlite3_busy_timeout(from, busyMilliseconds);
        copied = RunBackup(from, to, busyMilliseconds);
    }
    sqlite3_close(from);
    if (sqlite3_close(to) != SQLITE_OK)
        copied = false;
    copied = copied && FlushFile(temporary.c_str()) && std::rename(temporary.c_str(), target) == 0;
    if (!copied)
        std::remove(temporary.c_str());
    return copied;
}

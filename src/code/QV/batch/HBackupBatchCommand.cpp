// The backup. A file that begins with the SQLite header is copied through
// the backup API of a read-only connection, which reads one committed state
// under the store's lock (waiting while a writer holds it), into a new file
// that is synced and renamed into place; other files are copied by the job
// base, which checks the target's free space and the stop request. Links are
// not followed, so nothing outside the data root enters a backup.
#include "QV/batch/HBackupBatchCommand.h"
#include "QV/batch/CopySpaceCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "QV/system/root/HSystem.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/strings/HStringList.h"
#include "platform/DiskSpace.h"

namespace {

// One minute for SQLite's own waiting on a lock, set on both connections of a store copy.
constexpr int kStoreBusyMilliseconds = 60000;

// Gives paths one form, so that LastPart and the joins with "/" work: "C:\data\" becomes
// "C:/data". A lone "/" is kept, and null becomes the empty text.
std::string WithoutTrailingSeparator(const char* path)
{
    std::string text = path ? path : "";
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Expects a path without a trailing separator: "/srv/data" gives "data", but "/srv/data/" would
// give an empty name.
std::string LastPart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Compares all 16 header bytes, including the closing zero. A shorter file, such as a store still
// empty, does not match and is copied as a plain file.
bool IsSQLiteFile(const std::string& path)
{
    static const char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    const std::string start = ReadFileStart(path.c_str(), sizeof kHeader);
    return start.size() == sizeof kHeader && std::memcmp(start.data(), kHeader, sizeof kHeader) == 0;
}

// A journal, write-ahead log or shared-memory file of an SQLite store that
// lies beside it.
bool IsStoreCompanion(const std::string& path)
{
    // The ending alone does not decide. "a.db-wal" is a companion only if "a.db" beside it has the
    // SQLite header; a user's file "notes-wal" without such a neighbour is copied like any other.
    for (const char* ending : {"-journal", "-wal", "-shm"}) {
        const size_t length = std::strlen(ending);
        if (path.size() > length && path.compare(path.size() - length, length, ending) == 0) {
            const std::string store = path.substr(0, path.size() - length);
            return IsSQLiteFile(store);
        }
    }
    return false;
}

// Whether inner is outer or lies below it, after both are made whole.
bool IsSameOrInside(const std::string& inner, const std::string& outer)
{
    std::error_code error;
    // Links in the part of the path that exists are resolved, and the rest may be missing. A
    // backup folder not yet made can thus be tested, and a link into the data folder is
    // recognised. If resolving fails, the answer is true, which makes IsValidBackupDir refuse the
    // path.
    const std::filesystem::path a = std::filesystem::weakly_canonical(inner, error);
    if (error)
        return true;
    const std::filesystem::path b = std::filesystem::weakly_canonical(outer, error);
    if (error)
        return true;
    auto ia = a.begin(), ib = b.begin();
    for (; ib != b.end(); ++ia, ++ib) {
        if (ib->empty())
            continue;
        // Whole path parts are compared, not characters, so "/srv/data2" does not count as inside
        // "/srv/data".
        if (ia == a.end() || *ia != *ib)
            return false;
    }
    return true;
}

// Accepts 14 digits that form a real date and time. RotateBackups deletes folders by this test, so
// a name that merely resembles a stamp must fail: 20240229120000 passes, while 20230229120000
// fails because February 2023 has 28 days.
bool IsValidStamp(const std::string& digits)
{
    if (digits.size() != 14 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const auto number = [&](size_t at, size_t length) { return std::atoi(digits.substr(at, length).c_str()); };
    const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
    const int hour = number(8, 2), minute = number(10, 2), second = number(12, 2);
    // The month is checked here, before it serves as an index into kDays.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

} // namespace

HBackupBatchCommand::HBackupBatchCommand(const char* name, int openWaitSeconds)
    : HBatchCommandBase(name, openWaitSeconds)
{
    // A backup only reads the data, so Finish may end the window after a failed run too; there is
    // no half-changed store to keep requests away from.
    m_alwaysExitMaintenance = true;
}

bool HBackupBatchCommand::OpenLog()
{
    if (!HBatchCommandBase::OpenLog())
        return false;
    // Turned on only once the log is open, so a start that fails because the log is held by
    // another instance sends no mail.
    EnableResultMail(true);
    return true;
}

// A backup inside one of the copied folders would make the copy take in its own output. A folder
// above them is accepted: "/srv" is valid for data in "/srv/data". If the system names no data or
// file folder, the path is refused.
bool HBackupBatchCommand::IsValidBackupDir(const char* path)
{
    if (!path || path[0] != '/')
        return false;
    HSystem& system = HSystem::GetInstance();
    for (const char* folder : {system.GetDataDirectory(), system.GetFileDirectory()}) {
        if (!folder || IsSameOrInside(path, folder))
            return false;
    }
    return true;
}

// Gives the folder without a trailing separator and creates it when missing. The mode 0700 is set
// only on a folder made here; one that exists keeps its mode.
bool HBackupBatchCommand::LoadBackupDir(HBasicString<>& out)
{
    HBasicString<> setting;
    if (!GetScheduleSetting("backupDir", setting) || setting.IsEmpty()) {
        LogError(0, "Failed to load backup directory");
        return false;
    }
    const std::string folder = WithoutTrailingSeparator(setting.GetText());
    // Checked before anything is made: a refused folder is never created.
    if (!IsValidBackupDir(folder.c_str())) {
        LogError(0, "Invalid backup directory [%s]", folder.c_str());
        return false;
    }
    if (!IsDirectory(folder.c_str())) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error || chmod(folder.c_str(), 0700) != 0) {
            // The library reports its failure in error, not in errno, so the value is carried over
            // for the log line. If only chmod failed, its errno stands.
            errno = error ? error.value() : errno;
            LogError(1, "Failed to create backup directory %s", folder.c_str());
            LogError(0, "Failed to load backup directory");
            return false;
        }
    }
    out = folder.c_str();
    return true;
}

// A missing or empty setting means 2 backups. Text that does not start with a number is read as 0
// and refused like "0" or "-1", because rotation has to keep at least the backup just made.
bool HBackupBatchCommand::LoadMaxRotation(int& out)
{
    HBasicString<> setting;
    out = 2;
    if (!GetScheduleSetting("maxRotation", setting) || setting.IsEmpty())
        return true;
    out = static_cast<int>(std::atol(setting.GetText()));
    if (out > 0)
        return true;
    LogError(0, "Failed to load max rotation");
    return false;
}

// Builds the copy in target plus ".part" and renames it only when it is complete and synced, so
// target never names a partial store. CopyDirectoryTree calls this for files with the SQLite
// header; the job base's copy is not used for them, so the space and stop checks are made here.
bool HBackupBatchCommand::CopyStore(const char* source, const char* target)
{
    struct stat status {};
    if (StatFile(source, status) != 0) {
        LogError(1, "Failed to stat %s", source);
        return false;
    }
    uint64_t available = 0;
    HBasicString<> folder;
    GetDirectoryPart(target, folder);
    // When the free space cannot be determined, the copy is tried without the check.
    if (GetAvailableDiskBytes(folder.GetText(), available)) {
        const HCopySpaceCheck check = CheckCopySpace(available, static_cast<uint64_t>(status.st_size),
                                                     HSystem::GetInstance().GetMinimumDiskFreeBytes());
        if (check.verdict != HCopySpaceCheck::kEnough) {
            LogError(0, "No disk free space %llu < %llu", static_cast<unsigned long long>(available),
                     static_cast<unsigned long long>(check.needed));
            return false;
        }
    }
    if (IsStopRequested()) {
        LogMessage("Stop copy %s", source);
        return false;
    }
    const std::string temporary = std::string(target) + ".part";
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    bool copied = false;
    // The second open runs only if the first succeeded. Handles that were not opened stay null,
    // which sqlite3_close accepts.
    if (sqlite3_open_v2(source, &from, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_open_v2(temporary.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(from, kStoreBusyMilliseconds);
        sqlite3_busy_timeout(to, kStoreBusyMilliseconds);
        if (sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main")) {
            int step = SQLITE_OK;
            do {
                // With -1 one step copies all remaining pages, so the source stays read-locked
                // throughout and no writer can commit between two parts of the copy. BUSY and
                // LOCKED are not final for a backup; the same step may be called again.
                step = sqlite3_backup_step(backup, -1);
                if (step == SQLITE_BUSY || step == SQLITE_LOCKED)
                    sqlite3_sleep(50);
            } while (step == SQLITE_OK || step == SQLITE_BUSY || step == SQLITE_LOCKED);
            // The finish call must come after every outcome, as it frees the backup object; the
            // copy counts only if the last step also reached the end of the source.
            copied = sqlite3_backup_finish(backup) == SQLITE_OK && step == SQLITE_DONE;
        }
        // The backup calls leave their error on the target connection, so the message is taken
        // from there.
        if (!copied)
            LogError(0, "Failed to copy %s: %s", source, sqlite3_errmsg(to));
    } else {
        LogError(0, "Failed to open %s: %s", source, from ? sqlite3_errmsg(from) : "out of memory");
    }
    // Both connections are closed before the sync and rename below. An error while closing the
    // target spoils the copy too.
    sqlite3_close(from);
    if (sqlite3_close(to) != SQLITE_OK)
        copied = false;
    if (copied) {
        const int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        // Content and mode are settled under the temporary name, so the file appears under its
        // real name already readable by its owner only.
        copied = fd != -1 && fsync(fd) == 0 && chmod(temporary.c_str(), 0600) == 0;
        if (fd != -1)
            close(fd);
        copied = copied && rename(temporary.c_str(), target) == 0;
        if (!copied)
            LogError(1, "Failed to copy %s", source);
    }
    // Removes the partial file after a failure at any stage, including one where it was never
    // created.
    if (!copied)
        unlink(temporary.c_str());
    return copied;
}

// Copies the files of one folder first and then calls itself for the subfolders. The first file
// that fails ends the whole tree with false, leaving what was copied so far; RunBackup clears that
// away at its next start.
bool HBackupBatchCommand::CopyDirectoryTree(const char* source, const char* target)
{
    if (!IsDirectory(source)) {
        LogError(1, "Failed to copy directory, source not found [%s]", source);
        return false;
    }
    struct stat status {};
    // lstat also sees a link that points nowhere, so such a link counts as an existing target.
    if (lstat(target, &status) == 0) {
        LogError(1, "Failed to copy directory, target already exist [%s]", target);
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(target, error);
    if (error || chmod(target, 0700) != 0) {
        LogError(1, "Failed to copy directory, cannot create [%s]", target);
        return false;
    }
    // The listing is completed before any copying starts, and sorting it makes the order the same
    // for the same content.
    std::vector<std::filesystem::directory_entry> entries;
    for (const auto& entry : std::filesystem::directory_iterator(source, error))
        entries.push_back(entry);
    if (error) {
        LogError(1, "Failed to copy directory, source not found [%s]", source);
        return false;
    }
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> folders;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::string from = std::string(source) + "/" + name;
        const std::string to = std::string(target) + "/" + name;
        // Tested first, because is_directory and is_regular_file follow links and would accept a
        // linked folder or file.
        if (entry.is_symlink(error)) {
            LogMessage("Skip link %s", from.c_str());
        } else if (entry.is_directory(error)) {
            folders.push_back(name);
        } else if (IsStoreCompanion(from)) {
            // The store's own copy through the backup interface is whole;
            // its journal beside that copy would undo it on the next open.
            LogMessage("Skip journal %s", from.c_str());
        } else if (entry.is_regular_file(error)) {
            // A file that its owner removed after the listing (the journal of
            // a request that finished as the window began) is no longer data.
            const auto removed = [&] {
                struct stat now {};
                return lstat(from.c_str(), &now) != 0 && errno == ENOENT;
            };
            // Tested before and again after a failed copy, since the file can vanish between the
            // listing, the header check and the copy. Only a missing file is forgiven; any other
            // failure ends the backup.
            if (removed()) {
                LogMessage("Skip removed %s", from.c_str());
                continue;
            }
            const bool copied = IsSQLiteFile(from) ? CopyStore(from.c_str(), to.c_str())
                                                   : CopyFileCheckedIfThere(from.c_str(), to.c_str(), true);
            if (!copied && removed()) {
                LogMessage("Skip removed %s", from.c_str());
                continue;
            }
            if (!copied || chmod(to.c_str(), 0600) != 0)
                return false;
        }
    }
    for (const std::string& name : folders) {
        if (!CopyDirectoryTree((std::string(source) + "/" + name).c_str(), (std::string(target) + "/" + name).c_str()))
            return false;
    }
    return true;
}

// Publishes the finished work folder under its stamped name, then deletes the oldest backups. This
// order means that no older backup is given up before the new one is in place.
bool HBackupBatchCommand::RotateBackups(const char* backupDir, int maxRotation)
{
    if (maxRotation < 1) {
        LogError(0, "Failed to rotate, invalid max rotation [%d]", maxRotation);
        return false;
    }
    std::string folder = backupDir ? backupDir : "";
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    // Local time with leading zeros, for example 20240305070809 for 5 March 2024, 07:08:09. The
    // fixed width lets sorting by name sort by stamp.
    std::snprintf(stamp, sizeof stamp, "%4d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const std::string work = folder + "/txbackuptmp";
    const std::string target = folder + "/txbackup" + stamp;
    struct stat status {};
    // Checked explicitly, because rename would silently replace an empty folder of that name.
    if (lstat(target.c_str(), &status) == 0) {
        errno = EEXIST;
        LogError(1, "Failed to copy directory, target already exist [%s]", target.c_str());
        return false;
    }
    if (rename(work.c_str(), target.c_str()) != 0) {
        LogError(1, "Failed to rename %s -> %s", work.c_str(), target.c_str());
        return false;
    }
    std::vector<std::string> backups;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // Only real folders named "txbackup" plus a valid stamp, 8 + 14 = 22 characters, are
        // counted and may be deleted. Links and other content of the backup folder are left alone.
        if (entry.is_directory(error) && !entry.is_symlink(error) && name.size() == 22 &&
            name.compare(0, 8, "txbackup") == 0 && IsValidStamp(name.substr(8)))
            backups.push_back(folder + "/" + name);
    }
    // The backup renamed above must be in the list, so an empty list means that the listing
    // failed.
    if (backups.empty()) {
        LogError(0, "Failed to list backup directory");
        return false;
    }
    std::sort(backups.begin(), backups.end());
    // With 5 backups and maxRotation 2 the indexes 0, 1 and 2 are removed and the newest two stay.
    // Adding on the left avoids size() - maxRotation, which would wrap round to a huge number with
    // fewer backups than allowed.
    for (size_t index = 0; index + static_cast<size_t>(maxRotation) < backups.size(); ++index) {
        if (!RemoveDirectory(backups[index].c_str(), true)) {
            LogError(1, "Failed to remove [%s]", backups[index].c_str());
            return false;
        }
        LogMessage("Remove %s", backups[index].c_str());
    }
    return true;
}

// Copies both trees into the work folder and rotates only when both are complete. Settings are
// read first, so a bad one stops the job before anything is deleted or copied.
bool HBackupBatchCommand::RunBackup()
{
    HBasicString<> backupDir;
    int maxRotation = 0;
    if (!LoadBackupDir(backupDir) || !LoadMaxRotation(maxRotation))
        return false;
    std::string work = backupDir.GetText();
    if (work.back() != '/')
        work += "/";
    work += "txbackuptmp";
    struct stat status {};
    // Clears what a failed or interrupted run left behind; CopyDirectoryTree would refuse an
    // existing target.
    if (lstat(work.c_str(), &status) == 0 && !RemoveDirectory(work.c_str(), true)) {
        LogError(1, "Failed to remove temporary [%s]", work.c_str());
        return false;
    }
    HSystem& system = HSystem::GetInstance();
    const std::string data = WithoutTrailingSeparator(system.GetDataDirectory());
    const std::string dataCopy = work + "/" + LastPart(data);
    if (!CopyDirectoryTree(data.c_str(), dataCopy.c_str())) {
        LogError(0, "Failed to copy datas");
        return false;
    }
    LogMessage("Backup data %s", data.c_str());
    // A restored backup is never in maintenance.
    for (const char* name : {"/maint", "/maint.bak", "/maint.lock", "/maint.gate"})
        DeleteFile((dataCopy + name).c_str());
    const std::string files = WithoutTrailingSeparator(system.GetFileDirectory());
    // The copy is named after the last part of the file folder, so that part must differ from the
    // data folder's: "/a/data" and "/b/data" would meet at one target, and the second copy would
    // be refused.
    if (!CopyDirectoryTree(files.c_str(), (work + "/" + LastPart(files)).c_str())) {
        LogError(0, "Failed to copy files");
        return false;
    }
    LogMessage("Backup file %s", files.c_str());
    return RotateBackups(backupDir.GetText(), maxRotation);
}

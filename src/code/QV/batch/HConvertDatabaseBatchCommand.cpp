// The store conversion jobs. Order of a run: collect, check every source,
// convert all, (SQLite sources) swap the new files in, then back up or
// delete the old ones. Nothing old is removed before every new store has
// been committed, reopened and passed SQLite's integrity check. A
// block-format conversion writes into "<target>.convert-part" and renames it
// into place only when it is whole, and records each target it placed in
// "<user directory><job>.made", so that a rollback never removes a store the
// job did not make, nor one whose source is gone already.
#include "QV/batch/HConvertDatabaseBatchCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

#include "QV/batch/HOdbDatabaseLoader.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HSystem.h"
#include "QV/system/settings/HSystemLogic.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HPersist.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/store/HOdbDatabase.h"
#include "objects/store/HSQLiteDatabase.h"

namespace fs = std::filesystem;

namespace {

// The three suffixes tie several steps together. For an SQLite source, a.odbx is rebuilt as
// a.odbx.convert-new, the old file steps aside as a.odbx.convert-old, and the new one takes the
// name a.odbx. The swap, its recovery, backup, cleanup and rollback all find files by these names,
// so a changed suffix would leave the files of an earlier run unrecognised.
constexpr const char* kOldSuffix = ".convert-old";
constexpr const char* kNewSuffix = ".convert-new";
constexpr const char* kPartSuffix = ".convert-part";
// SQLite keeps these files beside a database and finds them by name alone, so they have to move
// and go together with it. A journal or write-ahead log left next to another database of the same
// name could be taken for its own.
constexpr const char* kSQLiteCompanions[] = {"-journal", "-wal", "-shm"};
constexpr int kFileTries = 5;
constexpr int kFileRetryMs = 100;

// The comparison is case-sensitive. The length is tested first because text.size() - length is
// unsigned and would wrap for a text shorter than the suffix.
bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

const char* NameAt(HCGIArgs::Position position)
{
    return HCGIArgs::ItemAt(position)->GetName().GetText();
}

// A lone separator is kept: "/bak//" becomes "/bak", but "/" stays "/" and does not turn into an
// empty path.
std::string WithoutTrailingSeparator(std::string folder)
{
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

// A path that cannot be made absolute is handed back as it was given, so callers still have to
// check that it exists.
std::string AbsoluteOf(const char* path)
{
    HBasicString<> absolute;
    if (!GetAbsolutePath(path, absolute))
        return path;
    std::string text = absolute.GetText();
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The path, with its links resolved, lies inside the folder.
bool IsInside(const std::string& path, const std::string& folder)
{
    // A path that cannot be resolved counts as outside, so the caller refuses it.
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(path, error);
    if (error)
        return false;
    const fs::path root = fs::weakly_canonical(folder, error);
    if (error)
        return false;
    // The paths are compared component by component, not as text: with the folder /data,
    // /data/db/u.dbm is inside, while /database/u.dbm is not, although its text begins the same.
    // The second condition excludes the folder itself.
    const auto mismatch = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    return mismatch.first == root.end() && mismatch.second != resolved.end();
}

} // namespace

HConvertDatabaseBatchCommand::HConvertDatabaseBatchCommand(const char* name, int openWaitSeconds)
    : HBatchCommandBase(name, openWaitSeconds)
{
    m_alwaysExitMaintenance = true;
    m_noResultLog = true;
    m_writePidFile = true;
    m_forceMaintenance = true;
    // The job name alone, in any letter case, selects the source format. This flag then decides
    // the file extensions, whether a mirror is tried, how targets are named and whether a swap is
    // needed.
    m_sqliteSource = StrICmp(m_name.GetText(), "convertdbx") == 0;
}

HConvertDatabaseBatchCommand::~HConvertDatabaseBatchCommand()
{
    m_statusFile.Close();
    m_heartbeatFile.Close();
}

// Answers -1 for a missing path or a directory. Callers add a size to their sums only when it is
// above 0, so -1 cannot lower a total.
int64_t HConvertDatabaseBatchCommand::GetFileSize(const char* path)
{
    struct stat status {};
    if (StatFile(path, status) != 0 || S_ISDIR(status.st_mode))
        return -1;
    return static_cast<int64_t>(status.st_size);
}

// The ending has to match fully, so a.odbx is no source for the block-format job: its own output
// is not picked up as input on a later run.
bool HConvertDatabaseBatchCommand::IsOldStoreFile(const std::string& path, bool sqliteSource)
{
    if (sqliteSource)
        return EndsWith(path, ".odbx") || EndsWith(path, ".dbmx");
    return EndsWith(path, ".odb") || EndsWith(path, ".dbm");
}

int HConvertDatabaseBatchCommand::ParseOptions(HCGIArgs& args)
{
    // 1 means that the run goes on; any other answer of the base class is passed on unchanged. The
    // options below answer -1 for a missing or unusable value.
    const int base = HBatchCommandBase::ParseOptions(args);
    if (base != 1)
        return base;
    // An option with a value moves position on to that value itself, and the loop step then passes
    // it. In "-odb a.odb -c", the next option looked at after "-odb" is therefore "-c". The pNext
    // test has to come first, since a trailing option has no value to move to.
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const char* option = NameAt(position);
        if (std::strcmp(option, "-c") == 0) {
            m_checkOnly = true;
        } else if (std::strcmp(option, "-nc") == 0) {
            // Keeps the old stores. It also turns the backup of block-format stores from a move
            // into a copy and leaves the list of made targets in place.
            m_cleanUp = false;
        } else if (std::strcmp(option, "-incomplete") == 0) {
        } else if (std::strcmp(option, "-install") == 0) {
            m_installMode = true;
        } else if (std::strcmp(option, "-rollback") == 0) {
            m_rollbackMode = true;
        } else if (std::strcmp(option, "-upgrade") == 0) {
            m_upgradeMode = true;
        } else if (std::strcmp(option, "-odb") == 0) {
            if (!position->pNext) {
                LogError(0, "Invalid parameter: -odb ()");
                return -1;
            }
            position = position->pNext;
            m_databasePath = AbsoluteOf(NameAt(position));
            if (!FileExists(m_databasePath.c_str())) {
                // Set by hand so that the logged reason is the missing file and not whatever an
                // earlier call left in errno.
                errno = ENOENT;
                LogError(1, "file is not found");
                return -1;
            }
            // The job deletes its sources afterwards: only stores of this
            // installation are taken.
            if (!IsOldStoreFile(m_databasePath, m_sqliteSource) ||
                !IsInside(m_databasePath, HSystem::GetInstance().GetDataDirectory())) {
                LogError(0, "file is not ODB file");
                return -1;
            }
        } else if (std::strcmp(option, "-b") == 0) {
            if (!position->pNext) {
                LogError(0, "Invalid parameter: -backup ()");
                return -1;
            }
            position = position->pNext;
            const time_t clock = std::time(nullptr);
            std::tm now {};
            localtime_r(&clock, &now);
            HBasicString<> folder;
            // The local time makes the folder name unique to the second: "-b /bak/" on 5 March
            // 2024 at 07:08:09 gives /bak/odbbackup20240305070809 for block-format sources.
            // tm_year counts from 1900 and tm_mon from 0, hence the additions.
            folder.Format("%s/%s%4d%02d%02d%02d%02d%02d", WithoutTrailingSeparator(NameAt(position)).c_str(),
                          m_sqliteSource ? "odbxbackup" : "odbbackup", now.tm_year + 1900, now.tm_mon + 1,
                          now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
            m_backupDirectory = folder.GetText();
            std::error_code error;
            // An existing folder is refused so that two runs cannot mix their stores in one
            // backup. The folder is not created here; BackupFiles does that after the conversion
            // has succeeded.
            if (fs::exists(m_backupDirectory, error)) {
                errno = EEXIST;
                LogError(1, "Backup directory already exists [%s]", m_backupDirectory.c_str());
                return -1;
            }
        } else if (std::strcmp(option, "-l") == 0) {
            if (!position->pNext) {
                LogError(0, "Invalid parameter: -l ()");
                return -1;
            }
            position = position->pNext;
            m_logDirectory = AbsoluteOf(NameAt(position));
        }
    }
    return 1;
}

void HConvertDatabaseBatchCommand::GetLogFolder(HBasicString<>& out)
{
    out = WithoutTrailingSeparator(m_logDirectory.empty() ? GetUserDirectory().GetText() : m_logDirectory).c_str();
}

bool HConvertDatabaseBatchCommand::OpenLog()
{
    // Only an install run has the status and heartbeat files. They are opened before the log, and
    // a failure of either ends the opening there. ShareDenyNone lets another process read them
    // while the job is writing.
    if (m_installMode) {
        const uint32_t flags = HFile::OpenWrite | HFile::OpenCreate | HFile::OpenAppend | HFile::TypeBinary |
                               HFile::ShareDenyNone;
        HBasicString<> path;
        path.Format("%s%s.status", GetUserDirectory().GetText(), m_name.GetText());
        HFileException error;
        if (!m_statusFile.Open(path.GetText(), flags, &error)) {
            LogError(0, "Failed to open status file");
            return false;
        }
        path.Format("%s%s.beat", GetUserDirectory().GetText(), m_name.GetText());
        if (!m_heartbeatFile.Open(path.GetText(), flags, &error)) {
            LogError(0, "Failed to open heartbeat file");
            return false;
        }
    }
    return HBatchCommandBase::OpenLog();
}

void HConvertDatabaseBatchCommand::Finish()
{
    // The last status line gives the outcome: anything but kComplete is reported as "Fail". The
    // status file stays on disk for its reader.
    if (m_installMode && m_statusFile.IsOpen()) {
        WriteStatus(m_state == kComplete ? "Success" : "Fail");
        m_statusFile.Close();
    }
    if (m_heartbeatFile.IsOpen()) {
        // The path is fetched while the file is open, because the deletion has to follow the
        // close. Once the file is gone, no more beats are to be expected.
        HBasicString<> path = m_heartbeatFile.GetFilePath();
        m_heartbeatFile.Close();
        DeleteFile(path.GetText());
    }
    HBatchCommandBase::Finish();
}

bool HConvertDatabaseBatchCommand::Execute(HServer&, HCGIArgs&)
{
    // The exception is logged and passed on, so the caller still learns that the run was broken
    // off.
    try {
        return RunConversion();
    } catch (...) {
        LogError(0, "Exception occured");
        throw;
    }
}

bool HConvertDatabaseBatchCommand::RunConversion()
{
    // Has to come before CollectFiles: a store whose swap was cut short exists only under its
    // .convert-old or .convert-new name, which the search by extension would miss. It runs for
    // "-c" and "-rollback" as well.
    if (m_sqliteSource)
        RecoverInterruptedSwap();
    CollectFiles();
    // A rollback ends here without any check of the stores, since it has to work on what a broken
    // run left behind.
    if (m_rollbackMode) {
        LogMessage("Rolling back databases");
        if (!RollbackConversion()) {
            LogError(0, "Failed to roll back databases");
            return false;
        }
        LogMessage("Database files are rolled back");
        return true;
    }
    // Finding nothing to convert is a success for an upgrade, but an error for any other
    // conversion run.
    if (m_upgradeMode && m_files.empty()) {
        LogMessage("No files are needed to convert");
        return true;
    }
    LogMessage("----------");
    if (m_files.empty()) {
        LogError(0, "Database file does not exist or corrupted");
        return false;
    }
    LogMessage("Checking database corruption");
    // The result is kept and not acted on at once, so that one run reports both the corrupt and
    // the empty stores before it gives up.
    const bool sound = CheckCorruption();
    if (!sound) {
        LogError(0, "Corrupt database(s) file found:");
        for (const HConvertEntry& entry : m_files)
            if (entry.isCorrupt)
                LogMessage("NG: %s", entry.path.c_str());
    }
    if (!CheckEmpty()) {
        LogError(0, "Empty database(s) file found:");
        for (const HConvertEntry& entry : m_files)
            if (entry.isEmpty)
                LogMessage("NG: %s", entry.path.c_str());
        return false;
    }
    if (!sound)
        return false;
    LogMessage("Check OK");
    // Everything up to here only reads the collected stores; the first new store is written by
    // ConvertAll.
    if (m_checkOnly)
        return true;
    LogMessage("Converting databases");
    // One failed store undoes the whole run: if the third of five fails, the two already converted
    // are removed too, and the sources are all still there.
    if (!ConvertAll()) {
        LogMessage("Rolling back databases");
        if (RollbackConversion())
            LogMessage("Database files are rolled back");
        else
            LogError(0, "Failed to roll back databases");
        return false;
    }
    LogMessage("Convert OK");
    // Block-format targets got their final names in ConvertOne, so only SQLite sources need the
    // swap. A failure here is not rolled back; the next run's RecoverInterruptedSwap takes up each
    // store whose plain name is missing.
    if (m_sqliteSource && !RenameConverted()) {
        LogError(0, "Failed to rename databases");
        return false;
    }
    // A backup takes the place of the cleanup, because it moves the old files away itself unless
    // "-nc" asks to keep them.
    if (!m_backupDirectory.empty()) {
        LogMessage("Backing up databases");
        if (!BackupFiles()) {
            LogError(0, "Failed to backup databases");
            return false;
        }
        LogMessage("Backup databases OK");
    } else if (m_cleanUp) {
        LogMessage("Cleaning up databases");
        if (!CleanUpFiles()) {
            LogError(0, "Failed to cleanup databases");
            return false;
        }
        LogMessage("Cleanup databases OK");
    }
    // Kept while the sources are, so that "-rollback" can still undo the run.
    if (m_cleanUp)
        DeleteFile(MadeListPath().c_str());
    LogMessage("Complete database convert");
    return true;
}

void HConvertDatabaseBatchCommand::CollectFiles()
{
    m_files.clear();
    m_totalSize = 0;
    // With a single store m_totalSize stays 0, so WriteProgress reports 0 percent for it
    // throughout.
    if (!m_databasePath.empty()) {
        HConvertEntry entry;
        entry.path = m_databasePath;
        entry.size = GetFileSize(m_databasePath.c_str());
        m_files.push_back(entry);
        return;
    }
    const std::string data = HSystem::GetInstance().GetDataDirectory();
    // The empty entry is the data folder itself. Subfolders of these five are not searched, and a
    // folder that cannot be read simply yields no files, because the iterator reports into error
    // and does not throw.
    const char* const folders[] = {"", "/message", "/personal", "/db", "/users"};
    for (const char* sub : folders) {
        const std::string folder = data + sub;
        const char* suffix = std::strcmp(sub, "/db") == 0 ? (m_sqliteSource ? ".dbmx" : ".dbm")
                                                           : (m_sqliteSource ? ".odbx" : ".odb");
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& item : fs::directory_iterator(folder, error)) {
            // Links are not followed: a store lies inside the data folder.
            if (item.is_symlink(error) || !item.is_regular_file(error))
                continue;
            const std::string name = item.path().filename().string();
            if (EndsWith(name, suffix))
                names.push_back(name);
        }
        // A directory is listed in no particular order; sorting gives the checks, the conversion
        // and the log the same order on every run.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            HConvertEntry entry;
            entry.path = folder + "/" + name;
            entry.size = GetFileSize(entry.path.c_str());
            if (entry.size > 0)
                m_totalSize += entry.size;
            // Only stores directly in message, personal or db have to hold something. Those in the
            // data folder itself or in users may be empty.
            const std::string holder = fs::path(entry.path).parent_path().filename().string();
            entry.checkEmpty = StrICmp(holder.c_str(), "message") == 0 || StrICmp(holder.c_str(), "personal") == 0 ||
                               StrICmp(holder.c_str(), "db") == 0;
            if (m_sqliteSource && m_upgradeMode) {
                HSQLiteDatabase store;
                HDatabaseException openError(0);
                if (store.Open(entry.path.c_str(), HDatabase::kReadOnly, &openError, 0, nullptr))
                    store.Close(nullptr);
            }
            m_files.push_back(entry);
        }
    }
}

// Goes on after a corrupt store, so that the log names all of them in one run. A store's size is
// added only after its check, so the progress counts finished stores.
bool HConvertDatabaseBatchCommand::CheckCorruption()
{
    const time_t start = std::time(nullptr);
    int64_t done = 0;
    bool sound = true;
    for (HConvertEntry& entry : m_files) {
        LogMessage("Check: %s", entry.path.c_str());
        if (m_installMode)
            WriteProgress("Check", start, done);
        if (!CheckStore(entry)) {
            entry.isCorrupt = true;
            sound = false;
        }
        if (entry.size > 0)
            done += entry.size;
    }
    return sound;
}

// The store itself is tried first and its mirror only when it fails; SQLite sources have no mirror
// to fall back on. useMirror makes CheckEmpty and ConvertAll read the .mrr file, while the target
// is still named after the store: u.dbm.mrr becomes u.dbmx.
bool HConvertDatabaseBatchCommand::CheckStore(HConvertEntry& entry)
{
    if (LoaderCheck(entry.path)) {
        entry.useMirror = false;
        return true;
    }
    const std::string mirror = entry.path + ".mrr";
    const bool hasMirror = !m_sqliteSource && FileExists(mirror.c_str());
    if (hasMirror && LoaderCheck(mirror)) {
        LogMessage("Notice: use mirror because mirror is valid: %s", mirror.c_str());
        entry.useMirror = true;
        return true;
    }
    if (hasMirror)
        LogError(0, "Database and mirror corrupt: %s", entry.path.c_str());
    else
        LogError(0, "Database corrupt: %s", entry.path.c_str());
    return false;
}

bool HConvertDatabaseBatchCommand::LoaderCheck(const std::string& path)
{
    // Load's own result is not used. The loader reports faults through OnLoaderEvent, which sets
    // this flag, so it has to be cleared before each load or a bad store would condemn its mirror
    // and every store after it.
    m_loaderFailed = false;
    if (m_sqliteSource) {
        // The rebuild reads every object anyway; a source that SQLite itself
        // finds damaged is not taken.
        HSQLiteDatabase store;
        if (!store.Exists(path.c_str())) {
            LogLoaderFailure("error_stat", "");
            return false;
        }
        HDatabaseException error(0);
        if (!store.Open(path.c_str(), HDatabase::kReadOnly, &error, 10, nullptr)) {
            LogLoaderFailure("error_open_database", "");
            return false;
        }
        // Kept in a variable so that the store is closed before the result is logged and returned.
        const bool whole = store.CheckIntegrity();
        store.Close(nullptr);
        if (!whole)
            LogLoaderFailure("error_header", "Database is corrupted");
        return whole;
    }
    HOdbDatabaseLoader loader;
    loader.SetEventHandler(HDatabaseLoader::kAllEvents, this);
    loader.Load(path.c_str(), HDatabaseLoader::kLoadObjects);
    return !m_loaderFailed;
}

int HConvertDatabaseBatchCommand::OnLoaderEvent(HDatabaseLoader& loader, int eventId, HDatabase*, uint32_t,
                                                const HDatabaseLoaderEvent& event)
{
    const char* name = nullptr;
    switch (eventId) {
    case HDatabaseLoader::kNoFile: name = "error_stat"; break;
    case HDatabaseLoader::kBadHeader: name = "error_header"; break;
    case HDatabaseLoader::kOpenFailed: name = "error_open_database"; break;
    case HDatabaseLoader::kUnreadable: name = "error_load_record"; break;
    case HDatabaseLoader::kBadRecord: name = "invalid_record"; break;
    case HDatabaseLoader::kNotLoaded: name = "error_activate"; break;
    // The end of a load is a fault only when the loader counted faults on the way; data may be
    // null, so it is tested before the cast.
    case HDatabaseLoader::kFinished:
        if (event.data && static_cast<const HDatabaseLoadCounts*>(event.data)->faultCount > 0)
            name = "error_finish";
        break;
    // Keeps the heartbeat going while a large store is being read.
    case HDatabaseLoader::kRecord: Heartbeat(); break;
    default: break;
    }
    if (name) {
        LogLoaderFailure(name, loader.GetErrorText().GetText());
        m_loaderFailed = true;
    }
    // The loader is told to go on even after a fault, so one load logs every fault reported and
    // not just the first.
    return HDatabaseLoader::kGoOn;
}

void HConvertDatabaseBatchCommand::LogLoaderFailure(const char* name, const char* text)
{
    if (text && *text)
        LogError(0, "Loader failed : event=%s, %s", name, text);
    else
        LogError(0, "Loader failed : event=%s", name);
}

bool HConvertDatabaseBatchCommand::CheckEmpty()
{
    bool passed = true;
    for (HConvertEntry& entry : m_files) {
        // A corrupt store has been reported already, and its last ID would mean nothing.
        if (entry.isCorrupt || !entry.checkEmpty)
            continue;
        if (!IsStoreNonEmpty(entry.useMirror ? entry.path + ".mrr" : entry.path)) {
            entry.isEmpty = true;
            passed = false;
        }
    }
    return passed;
}

bool HConvertDatabaseBatchCommand::IsStoreNonEmpty(const std::string& path)
{
    HDatabaseException error(0);
    uint32_t last = 0;
    if (m_sqliteSource) {
        HSQLiteDatabase store;
        // A store that cannot be opened does not count as empty, so the user is not told that it
        // holds nothing when it merely could not be read.
        if (!store.Open(path.c_str(), HDatabase::kReadOnly, &error, 10, nullptr))
            return true;
        last = store.GetLastID();
        store.Close(nullptr);
    } else {
        HOdbDatabase store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
        if (!store.Open(path.c_str(), HDatabase::kReadOnly, &error))
            return true;
        last = store.GetLastID();
        store.Close(nullptr);
    }
    // Exactly 1 counts as empty; a last ID of 0 passes as non-empty just as 2 does.
    return last != 1;
}

bool HConvertDatabaseBatchCommand::ConvertAll()
{
    const time_t start = std::time(nullptr);
    int64_t done = 0;
    for (const HConvertEntry& entry : m_files) {
        const std::string source = entry.useMirror ? entry.path + ".mrr" : entry.path;
        // An SQLite source already has the final extension, so its new file needs a temporary
        // name: a.odbx gives a.odbx.convert-new. A block-format source gains an x: a.odb gives
        // a.odbx.
        const std::string target = entry.path + (m_sqliteSource ? kNewSuffix : "x");
        LogMessage("Convert %s to %s", source.c_str(), target.c_str());
        if (m_installMode)
            WriteProgress("Convert", start, done);
        if (!ConvertOne(source, target))
            return false;
        if (entry.size > 0)
            done += entry.size;
    }
    return true;
}

bool HConvertDatabaseBatchCommand::ConvertOne(const std::string& source, const std::string& target)
{
    // The list tells a target left by an earlier, broken run of this job, which may be written
    // again, from a store that merely has the same name.
    const std::vector<std::string> made = ReadMadeList();
    if (!m_sqliteSource && FileExists(target.c_str()) &&
        std::find(made.begin(), made.end(), target) == made.end()) {
        // A store of that name that this job did not make is never replaced.
        LogError(0, "Failed to convert, %s to %s", source.c_str(), target.c_str());
        LogError(0, "  Target database exists already");
        return false;
    }
    const std::string written = m_sqliteSource ? target : target + kPartSuffix;
    HSQLiteDatabase store;
    const bool converted =
        m_sqliteSource ? store.ConvertFromSQLite(source.c_str(), written.c_str(), ConvertObjectCallback, this)
                       : store.ConvertFromOdb(source.c_str(), written.c_str(), ConvertObjectCallback, this);
    if (converted && !m_sqliteSource) {
        // The name is recorded before the rename. If the job dies in between, the list names a
        // file that does not exist, which rollback skips. The other way round, a finished target
        // would be missing from the list, and the next run would refuse to replace it.
        if (AppendMadeList(target) && MoveWithCompanions(written, target))
            return true;
        DeleteWithCompanions(written);
        LogError(0, "Failed to convert, %s to %s", source.c_str(), target.c_str());
        return false;
    }
    if (converted)
        return true;
    LogError(0, "Failed to convert, %s to %s", source.c_str(), target.c_str());
    // The error text may be null, from which a std::string must not be built.
    const std::string text = store.GetErrorText() ? store.GetErrorText() : "";
    size_t begin = 0;
    // Logs each non-empty line by itself. For "a\n\nb", begin takes the values 0, 2 and 3: "a" is
    // logged, the empty line is skipped, "b" is logged, and begin = 5 ends the loop. An empty text
    // logs nothing.
    while (begin <= text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        if (end > begin)
            LogError(0, "  %s", text.substr(begin, end - begin).c_str());
        begin = end + 1;
    }
    return false;
}

bool HConvertDatabaseBatchCommand::RenameConverted()
{
    bool passed = true;
    for (const HConvertEntry& entry : m_files) {
        // The new store moves in only when the old one has been moved away, so the old one cannot
        // be overwritten. A failure does not stop the other stores. Here and in the functions
        // below, the call stands before "&& passed" so that it is made even after an earlier
        // failure.
        if (MoveWithCompanions(entry.path, entry.path + kOldSuffix))
            passed = MoveWithCompanions(entry.path + kNewSuffix, entry.path) && passed;
        else
            passed = false;
    }
    return passed;
}

void HConvertDatabaseBatchCommand::RecoverInterruptedSwap()
{
    const std::string data = HSystem::GetInstance().GetDataDirectory();
    for (const char* sub : {"", "/message", "/personal", "/db", "/users"}) {
        std::error_code error;
        // The names are collected first and renamed afterwards, because renaming files while a
        // directory is being listed may make the iterator miss or repeat entries. Companions such
        // as a.odbx.convert-old-wal do not match the suffix; they follow their store in
        // MoveWithCompanions.
        std::vector<std::string> olds;
        for (const auto& item : fs::directory_iterator(data + sub, error)) {
            const std::string path = item.path().string();
            if (!item.is_symlink(error) && EndsWith(path, kOldSuffix))
                olds.push_back(path);
        }
        for (const std::string& old : olds) {
            const std::string path = old.substr(0, old.size() - std::strlen(kOldSuffix));
            // When the plain name exists, the swap of this store went through, and the
            // .convert-old file is merely one that was kept. It is left alone.
            if (FileExists(path.c_str()) || !IsOldStoreFile(path, true))
                continue;
            // The new file was checked before the first rename.
            const std::string fresh = path + kNewSuffix;
            LogMessage("Notice: completing an interrupted rename: %s", path.c_str());
            // Finishes the swap if the new file is there; otherwise the old store gets its name
            // back. Either way the store is found again by CollectFiles.
            MoveWithCompanions(FileExists(fresh.c_str()) ? fresh : old, path);
        }
    }
}

bool HConvertDatabaseBatchCommand::BackupFiles()
{
    const std::string folder = AbsoluteOf(m_backupDirectory.c_str());
    const std::string data = HSystem::GetInstance().GetDataDirectory();
    bool passed = true;
    for (const HConvertEntry& entry : m_files) {
        std::string target;
        if (!m_databasePath.empty()) {
            target = folder + "/" + fs::path(entry.path).filename().string();
        } else {
            // The backup mirrors the layout of the data folder: with /data as data folder,
            // /data/message/a.odb goes to message/a.odb below the backup folder. This keeps stores
            // of the same name in different folders apart. std::min keeps substr from throwing
            // when the path is shorter than the folder.
            std::string relative = entry.path.substr(std::min(entry.path.size(), data.size()));
            while (!relative.empty() && relative.front() == '/')
                relative.erase(0, 1);
            target = folder + "/" + relative;
        }
        std::error_code error;
        fs::create_directories(fs::path(target).parent_path(), error);
        if (error) {
            errno = error.value();
            LogError(1, "Cannot create backup directory");
            return false;
        }
        ::chmod(folder.c_str(), 0700);
        // After the swap entry.path is the new store, so the old one is taken from its
        // .convert-old name. It is moved even with "-nc".
        if (m_sqliteSource) {
            passed = MoveWithCompanions(entry.path + kOldSuffix, target) && passed;
            continue;
        }
        // With "-nc" the sources are copied and stay in place, which a later "-rollback" needs: it
        // removes a target only while its source exists.
        const auto put = [&](const std::string& from, const std::string& to) {
            return m_cleanUp ? MoveFileLogged(from, to) : CopyStoreFile(from, to);
        };
        passed = put(entry.path, target) && passed;
        for (const char* ending : {".mrr", ".bak"})
            if (FileExists((entry.path + ending).c_str()))
                passed = put(entry.path + ending, target + ending) && passed;
    }
    return passed;
}

bool HConvertDatabaseBatchCommand::CleanUpFiles()
{
    bool passed = true;
    for (const HConvertEntry& entry : m_files) {
        // entry.path already holds the converted store here; deleting it, as is done for
        // block-format sources below, would destroy the result.
        if (m_sqliteSource) {
            passed = DeleteWithCompanions(entry.path + kOldSuffix) && passed;
            continue;
        }
        passed = DeleteFileLogged(entry.path) && passed;
        for (const char* ending : {".mrr", ".bak"})
            if (FileExists((entry.path + ending).c_str()))
                passed = DeleteFileLogged(entry.path + ending) && passed;
    }
    return passed;
}

bool HConvertDatabaseBatchCommand::RollbackConversion()
{
    bool passed = true;
    if (m_sqliteSource) {
        for (const HConvertEntry& entry : m_files) {
            // A .convert-old file shows that the swap of this store had begun. It goes back over
            // whatever has the plain name, and only then is a remaining new file dropped.
            const std::string old = entry.path + kOldSuffix;
            if (FileExists(old.c_str()))
                passed = MoveWithCompanions(old, entry.path) && passed;
            const std::string fresh = entry.path + kNewSuffix;
            if (FileExists(fresh.c_str()))
                passed = DeleteWithCompanions(fresh) && passed;
        }
    } else {
        // Part files have no entry in the list of made targets, so they are looked for by name,
        // one for each collected source.
        for (const HConvertEntry& entry : m_files)
            if (FileExists((entry.path + "x" + kPartSuffix).c_str()))
                passed = DeleteWithCompanions(entry.path + "x" + kPartSuffix) && passed;
        // Only targets this job placed, and only while their source is
        // still there to convert again.
        for (const std::string& target : ReadMadeList()) {
            // Taking off the x that ConvertAll added gives the source: a.odbx came from a.odb.
            const std::string source = target.substr(0, target.size() - 1);
            if (FileExists(source.c_str()) && FileExists(target.c_str()))
                passed = DeleteWithCompanions(target) && passed;
        }
        // The list is kept while a removal has failed, so that another "-rollback" can still find
        // the remaining targets.
        if (passed)
            DeleteFile(MadeListPath().c_str());
    }
    std::error_code error;
    // Done for both formats. A folder that does not exist is no error for remove_all, but one that
    // cannot be removed makes the rollback fail.
    fs::remove_all(std::string(HSystem::GetInstance().GetDataDirectory()) + "/transaction", error);
    return passed && !error;
}

std::string HConvertDatabaseBatchCommand::MadeListPath() const
{
    return std::string(GetUserDirectory().GetText()) + m_name.GetText() + ".made";
}

// A list that does not exist reads as empty, which means that no target counts as made by this
// job.
std::vector<std::string> HConvertDatabaseBatchCommand::ReadMadeList() const
{
    std::vector<std::string> lines;
    std::ifstream file(MadeListPath(), std::ios::binary);
    for (std::string line; std::getline(file, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

bool HConvertDatabaseBatchCommand::AppendMadeList(const std::string& target)
{
    const std::vector<std::string> made = ReadMadeList();
    // A repeated run finds its target listed already, so the list gets no duplicates.
    if (std::find(made.begin(), made.end(), target) != made.end())
        return true;
    HFile file;
    HFileException error;
    // NoTruncate and OpenAppend keep the earlier entries, since the list has to cover every target
    // of the run and of a broken run before it.
    if (!file.Open(MadeListPath().c_str(),
                   HFile::OpenWrite | HFile::OpenCreate | HFile::NoTruncate | HFile::OpenAppend | HFile::TypeBinary,
                   &error)) {
        LogException(error, "Failed to open [%s]", MadeListPath().c_str());
        return false;
    }
    const std::string line = target + "\n";
    file.Write(line.data(), static_cast<int32_t>(line.size()));
    // On disk before the target gets its name.
    file.Flush();
    file.Close();
    return true;
}

bool HConvertDatabaseBatchCommand::MoveFileLogged(const std::string& from, const std::string& to)
{
    Heartbeat();
    if (MoveFileRetry(from.c_str(), to.c_str(), false, kFileTries, kFileRetryMs))
        return true;
    LogError(1, "Failed to rename, %s to %s", from.c_str(), to.c_str());
    return false;
}

bool HConvertDatabaseBatchCommand::CopyStoreFile(const std::string& from, const std::string& to)
{
    Heartbeat();
    if (::CopyFile(from.c_str(), to.c_str(), false))
        return true;
    LogError(1, "Failed to copy, %s to %s", from.c_str(), to.c_str());
    return false;
}

bool HConvertDatabaseBatchCommand::DeleteFileLogged(const std::string& path)
{
    Heartbeat();
    if (DeleteFileRetry(path.c_str(), kFileTries, kFileRetryMs))
        return true;
    LogError(1, "Failed to remove %s", path.c_str());
    return false;
}

// The database moves first; if that fails, its companions stay beside it. A companion that the
// source lacks is deleted at the destination: when a.odbx.convert-new becomes a.odbx without a
// write-ahead log, a leftover a.odbx-wal would belong to a different database.
bool HConvertDatabaseBatchCommand::MoveWithCompanions(const std::string& from, const std::string& to)
{
    if (!MoveFileLogged(from, to))
        return false;
    bool passed = true;
    for (const char* ending : kSQLiteCompanions) {
        if (FileExists((from + ending).c_str()))
            passed = MoveFileLogged(from + ending, to + ending) && passed;
        else if (FileExists((to + ending).c_str()))
            passed = DeleteFileLogged(to + ending) && passed;
    }
    return passed;
}

// A file that is already gone counts as deleted, so the call can be repeated after a partial
// failure.
bool HConvertDatabaseBatchCommand::DeleteWithCompanions(const std::string& path)
{
    bool passed = true;
    if (FileExists(path.c_str()))
        passed = DeleteFileLogged(path);
    for (const char* ending : kSQLiteCompanions)
        if (FileExists((path + ending).c_str()))
            passed = DeleteFileLogged(path + ending) && passed;
    return passed;
}

void HConvertDatabaseBatchCommand::WriteStatus(const char* text)
{
    if (!m_statusFile.IsOpen())
        return;
    HBasicString<> line;
    // The running number in front lets a reader tell new lines from those it has seen, and the
    // flush makes each line visible at once.
    line.Format("%d\t%s\r\n", ++m_statusLine, text);
    m_statusFile.Write(line.GetText(), line.GetLength());
    m_statusFile.Flush();
}

void HConvertDatabaseBatchCommand::WriteProgress(const char* step, time_t start, int64_t doneBytes)
{
    // Multiplied before dividing, since this is integer arithmetic: 250 of 1000 bytes give 25000 /
    // 1000 = 25, while 250 / 1000 would already be 0. A total of 0 gives 0 percent.
    const long percent = m_totalSize > 0 ? static_cast<long>(doneBytes * 100 / m_totalSize) : 0;
    const int64_t elapsed = static_cast<int64_t>(std::time(nullptr) - start);
    // -1 stands for an unknown remaining time, until at least a second has passed and one store is
    // done. After 250 of 1000 bytes in 5 seconds the rate is 50 bytes a second, so 750 / 50 = 15
    // seconds are left.
    long left = -1;
    if (elapsed > 0 && doneBytes > 0) {
        const double rate = static_cast<double>(doneBytes) / static_cast<double>(elapsed);
        left = static_cast<long>(static_cast<double>(m_totalSize - doneBytes) / rate);
    }
    HBasicString<> text;
    text.Format("%s\t%ld\t%ld", step, percent, left);
    WriteStatus(text.GetText());
}

// Called by the store for the objects it converts; job is the pointer to this command that
// ConvertOne passed in. Each object is upgraded here, and the beat goes on during a long
// conversion.
void HConvertDatabaseBatchCommand::ConvertObjectCallback(HPersist* object, void* job)
{
    static_cast<HConvertDatabaseBatchCommand*>(job)->Heartbeat();
    HSystemLogic::UpgradeConvertedObject(object, nullptr);
}

void HConvertDatabaseBatchCommand::Heartbeat()
{
    if (!m_heartbeatFile.IsOpen())
        return;
    const time_t now = std::time(nullptr);
    // Limits the beat to one dot a second however many objects pass by, which keeps the file small
    // and the flushes few. A last time of 0 means that no beat has been written yet.
    if (m_lastHeartbeat != 0 && now - m_lastHeartbeat < 1)
        return;
    m_lastHeartbeat = now;
    m_heartbeatFile.Write(".", 1);
    m_heartbeatFile.Flush();
}

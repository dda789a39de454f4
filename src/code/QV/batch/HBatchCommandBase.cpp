// The batch job frame. Processes meet only through files: the exclusively
// held job log (a running instance), the stop file, the pid file (with the
// start time of its process, so that "-kill" never hits a process that
// merely reuses the id) and the maintenance file with its owner line.
#include "QV/batch/HBatchCommandBase.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "QV/batch/BatchJobFiles.h"
#include "QV/batch/ConsoleControl.h"
#include "QV/batch/CopySpaceCheck.h"
#include "QV/batch/HSchedEventManager.h"
#include "QV/batch/MaintenanceFile.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HServer.h"
#include "QV/server/RequestGate.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/root/HSystem.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/files/HConfigFile.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "platform/DiskSpace.h"
#include "platform/ProcessIdentity.h"
#include "platform/ReplacingFile.h"

namespace {

// NoTruncate and OpenAppend keep the lines of earlier runs. ShareExclusive makes the open file the
// mark of a running instance.
constexpr uint32_t kLogOpenMode = HFile::OpenRead | HFile::OpenWrite | HFile::OpenCreate | HFile::NoTruncate |
                                  HFile::OpenAppend | HFile::TypeBinary | HFile::ShareExclusive;
// 10 MiB, 10 * 1024 * 1024 bytes.
constexpr int64_t kLogRotateSize = 10485760;
// 4 MiB between two looks at the stop request, so that a copy does not test for the stop file
// after each block.
constexpr int64_t kCopyCheckInterval = 4194304;
// With a pause of 100 ms between attempts, a copy that keeps failing gives up after about ten
// seconds plus the attempts themselves.
constexpr int kCopyAttempts = 100;

const char* NameOf(HCGIArgs::Position position)
{
    return HCGIArgs::ItemAt(position)->GetName().GetText();
}

} // namespace

HBatchCommandBase::HBatchCommandBase(const char* name, int openWaitSeconds)
    : m_name(name ? name : ""), m_openWaitSeconds(openWaitSeconds)
{
    m_log.SetEcho(1);
}

// Finishes a job that left Run early, for example after an option that ended it. If Run has
// already finished, the log is closed and its part of Finish is skipped. Exceptions are swallowed,
// because one leaving a destructor would end the process.
HBatchCommandBase::~HBatchCommandBase()
{
    try {
        HBatchCommandBase::Finish();
    } catch (...) {
    }
}

void HBatchCommandBase::RunGuarded(HServer& server, HCGIArgs& args)
{
    // The order matters: the log proves that no other instance runs, the window then keeps
    // requests out, and only then does the work start. The first failure skips the rest and leaves
    // m_state as it is: kError from Run, or the reason set by IsStopRequested.
    if (OpenLog() && SetMaintenance() && Execute(server, args))
        m_state = kComplete;
}

// Returns true when the job completed or when an option such as "-kill" was the whole task.
// Failures set exit code 1, and exceptions are rethrown after the job has been finished, apart
// from one code handled below.
bool HBatchCommandBase::Run(HServer& server, HCGIArgs& args)
{
    if (m_name.IsEmpty()) {
        server.SetExitCode(1);
        return false;
    }
    // Set before the options are read, since "-e" adds its seconds to it.
    m_startTime = std::time(nullptr);
    m_deadline = 0;
    // Failure is assumed until RunGuarded reports completion, so no path can pass for success by
    // omission.
    m_state = kError;
    const int parsed = ParseOptions(args);
    if (parsed < 0) {
        server.SetExitCode(1);
        return false;
    }
    if (parsed == 0)
        return true;
    const auto fail = [&] {
        m_state = kError;
        Finish();
        server.SetExitCode(1);
    };
    try {
        RunGuarded(server, args);
    } catch (const HBatchException& e) {
        if (e.GetCode() != 19001) {
            fail();
            throw;
        }
        // Code 19001 ends the run without being rethrown. The window is ended as well, but the
        // state is not kComplete, so the exit code is still 1.
        m_alwaysExitMaintenance = true;
    } catch (const HException& e) {
        // Logged before fail(), because Finish closes the log.
        LogException(e, "%s", "");
        fail();
        throw;
    } catch (const std::bad_alloc& e) {
        LogError(0, "Memory allocation failure occurred (%s)", e.what());
        fail();
        throw;
    } catch (int value) {
        LogError(0, "Exception occurred (%d)", value);
        fail();
        throw;
    } catch (const char* text) {
        LogError(0, "Exception occurred (%s)", text ? text : "");
        fail();
        throw;
    } catch (...) {
        LogError(0, "Unknown exception occurred");
        fail();
        throw;
    }
    Finish();
    if (m_state != kComplete)
        server.SetExitCode(1);
    return m_state == kComplete;
}

// Meant for a second process that wants to stop the first. An object that holds the log itself is
// the running instance, so it refuses.
bool HBatchCommandBase::StopRunningInstance(int seconds)
{
    if (m_name.IsEmpty() || m_log.IsOpen())
        return false;
    HBasicString<> path;
    GetLogPath(path, false);
    return RequestJobStop(path.GetText(), seconds);
}

// The log decides, not the pid file: either this object holds it, or IsJobRunning is asked about
// its path. The path is built without creating the folder, so a query leaves no trace.
bool HBatchCommandBase::IsRunning()
{
    if (m_name.IsEmpty())
        return false;
    if (m_log.IsOpen())
        return true;
    HBasicString<> path;
    GetLogPath(path, false);
    return IsJobRunning(path.GetText());
}

// Returns 1 for an option that was taken, 2 for an unknown one, 0 when the option was the whole
// task, and -1 for an error. With "-e" the position moves on to the number, so the caller's loop
// continues behind it.
int HBatchCommandBase::ParseCommonOption(HCGIArgs::Position& position)
{
    const char* option = NameOf(position);
    if (std::strcmp(option, "-E") == 0) {
        if (StopRunningInstance(3600)) {
            LogMessage("Terminate successfully");
            return 0;
        }
        LogError(0, "Failed to terminate");
        return -1;
    }
    if (std::strcmp(option, "-e") == 0) {
        if (!position->pNext) {
            LogError(0, "Invalid parameter: -e ()");
            return -1;
        }
        position = position->pNext;
        const HProperty* item = HCGIArgs::ItemAt(position);
        const HBasicString<>& text = item->GetName();
        if (item->GetValue().GetTag() != HValue::kInteger || !IsIntegerText(text.GetText(), text.GetLength()) ||
            std::atol(text.GetText()) < 0) {
            LogError(0, "Invalid parameter: -e (%s)", text.GetText());
            return -1;
        }
        // Started at second 1000, "-e 60" sets the deadline to 1060, and the first stop check at
        // 1061 or later ends the job. "-e 0" is valid and sets no limit, as a deadline of 0 means
        // none.
        if (const long seconds = std::atol(text.GetText()); seconds > 0)
            m_deadline = m_startTime + seconds;
    } else if (std::strcmp(option, "-s") == 0) {
        m_log.SetEcho(0);
    } else if (std::strcmp(option, "-nomaint") == 0) {
        m_useMaintenance = false;
    } else {
        return 2;
    }
    return 1;
}

// Options take effect in their order, and "-kill" ends the reading at once. A "-nomaint" before it
// therefore keeps the window untouched, while one after it is not read. Unknown options are passed
// over. The result is that of ParseCommonOption, with 1 for a job that should run.
int HBatchCommandBase::ParseOptions(HCGIArgs& args)
{
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const char* option = NameOf(position);
        if (std::strcmp(option, "-kill") == 0) {
            if (IsRunning()) {
                if (KillRunningProcess()) {
                    LogMessage("Kill process successfully");
                    // The killed process could not end its window itself. This process can,
                    // because both derive the same owner name from the job's log path.
                    ExitMaintenance();
                    return 0;
                }
                // The job still runs, so its window stays with it.
                LogError(0, "Failed to kill process");
                return -1;
            }
            LogError(0, "Failed to kill process, command is not executing");
            // An earlier run may have died and left its window, so it is ended here even though
            // there is nothing to kill.
            ExitMaintenance();
            return -1;
        }
        if (std::strcmp(option, "-nomail") == 0) {
            m_noMail = true;
            continue;
        }
        if (const int result = ParseCommonOption(position); result == 0 || result == -1)
            return result;
    }
    return 1;
}

// Takes the exclusive log, which also keeps a second instance from starting. If this object
// already holds the log, it returns at once, without a second start line or pid file.
bool HBatchCommandBase::OpenLog()
{
    if (m_name.IsEmpty())
        return false;
    if (!m_noLog) {
        if (m_log.IsOpen())
            return true;
        HBasicString<> path;
        GetLogPath(path, true);
        if (!m_log.Open(path.GetText(), kLogOpenMode, m_openWaitSeconds, !m_noResultLog, "_result.log"))
            return false;
        if (!m_log.Rotate(kLogRotateSize, m_logGenerations)) {
            LogError(0, "Failed to rotate log");
            return false;
        }
    }
    // Done after the log is held, so when logging is on, a refused second instance does not
    // overwrite the pid of the running one.
    if (m_writePidFile)
        WritePidFile();
    LogStart();
    return true;
}

void HBatchCommandBase::LogStart()
{
    LogMessage("Start");
}

void HBatchCommandBase::Finish()
{
    // Without an open log nothing here is touched. An instance refused in OpenLog shares job name
    // and owner with the running one, and would otherwise delete its stop file and end its window.
    if (m_log.IsOpen()) {
        LogMessage("End");
        // The result log is closed before the mail is sent, so nothing more is added to it while
        // the mail is prepared.
        m_log.CloseSecond();
        if (m_resultMailEnabled && SendResultMail())
            LogMessage("Send mail");
        HBasicString<> stop;
        GetEndMarkerPath(stop);
        // Removed while the log is still held. If it stayed, the next run would find it at its
        // first check and stop at once.
        if (FileExists(stop.GetText())) {
            DeleteFile(stop.GetText());
            LogMessage("Remove %s", stop.GetText());
        }
        // After a failure or a stop the window normally stays, so that requests do not meet
        // half-finished data. Jobs that set m_alwaysExitMaintenance give it up in any case.
        if (m_state == kComplete || m_alwaysExitMaintenance)
            ExitMaintenance();
        LogMessage("Exit");
        // Comes last in this block, because closing lets the next instance start; by then the stop
        // file and the window have been dealt with.
        m_log.Close();
    }
    if (m_writePidFile) {
        HBasicString<> pid;
        GetPidFilePath(pid);
        DeleteFile(pid.GetText());
    }
}

void HBatchCommandBase::LogMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    HBasicString<> text;
    text.FormatV(format, args);
    va_end(args);
    m_log.Write(m_name.GetText(), text, 0);
}

// With 1 the system's error is added to the text, so errno must still be that of the failure when
// this is called; callers without a failed system call pass 0.
void HBatchCommandBase::LogError(int withSystemError, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    HBasicString<> text;
    FormatSystemErrorV(text, withSystemError, format, args);
    va_end(args);
    m_log.Write(m_name.GetText(), text, 1);
}

void HBatchCommandBase::LogException(const HException& e, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    HBasicString<> text;
    FormatExceptionTextV(text, &e, format, args);
    va_end(args);
    m_log.Write(m_name.GetText(), text, 1);
}

// Not a mere query: it records kTerminated or kLimit in m_state, which CopyFileChecked reads
// afterwards to tell a stop from a failure. The stop file is looked at before the deadline, so it
// wins when both apply.
bool HBatchCommandBase::IsStopRequested()
{
    if (m_name.IsEmpty())
        return false;
    HBasicString<> stop;
    GetEndMarkerPath(stop);
    if (FileExists(stop.GetText())) {
        m_state = kTerminated;
        return true;
    }
    // A job that does not hold its log is told to stop, without a reason being recorded.
    if (!m_log.IsOpen())
        return true;
    if (m_deadline != 0 && std::time(nullptr) > m_deadline) {
        m_state = kLimit;
        return true;
    }
    return false;
}

bool HBatchCommandBase::OpenFileRetrying(HFile& file, const char* path, uint32_t flags, HFileException* error,
                                         int seconds)
{
    return OpenFileWithTimeout(file, path, flags, error, seconds);
}

bool HBatchCommandBase::OnCopyProgress(int64_t bytesCopied, bool streamStart)
{
    // With blocks of 1 MiB the first mark is 4 MiB. The calls at 1 to 4 MiB return here, the one
    // at 5 MiB looks for a stop and moves the mark to 9 MiB, and the next look comes at 10 MiB. A
    // new stream is checked at once.
    if (!streamStart && bytesCopied <= m_nextProgressMark)
        return true;
    if (IsStopRequested()) {
        m_copyStopped = true;
        return false;
    }
    m_nextProgressMark = bytesCopied + kCopyCheckInterval;
    return true;
}

// One attempt: 1 for a finished copy, 0 for a failure that CopyFile may retry, -1 for a requested
// stop that must not be retried.
int HBatchCommandBase::CopyOnce(const char* src, const char* dst, bool failIfExists)
{
    HFile from;
    if (!from.Open(src, HFile::OpenRead | HFile::TypeBinary | HFile::ShareDenyWrite))
        return 0;
    struct stat status {};
    if (StatFile(src, status) != 0)
        return 0;
    ReplacingFile to;
    // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644.
    if (to.Create(dst) != 0 || to.SetMode(status.st_mode & 07777) != 0)
        return 0;
    if (!OnCopyProgress(0, true))
        return -1;
    // Static, to keep 1 MiB off the stack. All calls share it, so two copies must not run at the
    // same time.
    static char buffer[1 << 20];
    int64_t copied = 0;
    try {
        for (;;) {
            const int32_t got = from.Read(buffer, sizeof buffer);
            if (got <= 0)
                break;
            if (to.Write(buffer, static_cast<size_t>(got)) != 0)
                return 0;
            copied += got;
            if (!OnCopyProgress(copied, false))
                return -1;
        }
    } catch (const HFileException&) {
        return 0;
    }
    // Every earlier return leaves without Commit. failIfExists is passed on because the target may
    // have appeared since CopyFile tested for it.
    return to.Commit(failIfExists) == 0 ? 1 : 0;
}

// Repeats CopyOnce, starting from the first byte each time, since a source may be locked only for
// a moment. An existing target fails at once, as waiting would not help.
bool HBatchCommandBase::CopyFile(const char* src, const char* dst, bool failIfExists)
{
    if (failIfExists && FileExists(dst)) {
        LogError(1, "Failed to copy, target already exists %s", dst);
        return false;
    }
    m_nextProgressMark = 0;
    m_copyStopped = false;
    for (int attempt = 1; attempt <= kCopyAttempts; ++attempt) {
        const int result = CopyOnce(src, dst, failIfExists);
        if (result > 0)
            return true;
        if (result < 0 || m_copyStopped) {
            LogMessage("Stop copy %s\n", dst);
            return false;
        }
        // No pause after the last attempt, so 100 attempts have 99 pauses.
        if (attempt == kCopyAttempts)
            break;
        PumpMessages(100);
        if (IsStopRequested()) {
            m_copyStopped = true;
            LogMessage("Stop copy %s\n", dst);
            return false;
        }
    }
    LogError(1, "Failed to copy %s", dst);
    return false;
}

bool HBatchCommandBase::CopyFileChecked(const char* src, const char* dst, bool failIfExists)
{
    return CopyFileChecked(src, dst, failIfExists, false);
}

bool HBatchCommandBase::CopyFileCheckedIfThere(const char* src, const char* dst, bool failIfExists)
{
    return CopyFileChecked(src, dst, failIfExists, true);
}

// Checks the free space, then copies and logs the outcome. With quietWhenGone a source that no
// longer exists is not logged as an error here, but the result is still false; the caller has to
// look for itself, as CopyDirectoryTree does.
bool HBatchCommandBase::CopyFileChecked(const char* src, const char* dst, bool failIfExists, bool quietWhenGone)
{
    const auto gone = [&] {
        struct stat status {};
        return quietWhenGone && lstat(src, &status) != 0 && errno == ENOENT;
    };
    HBasicString<> target;
    if (!GetDirectoryPart(dst, target))
        target = ".";
    uint64_t available = 0;
    if (GetAvailableDiskBytes(target.GetText(), available)) {
        const uint64_t minimum = HSystem::GetInstance().GetMinimumDiskFreeBytes();
        // Size 0 tests the reserve alone, so a nearly full disk is reported before the source is
        // looked at. With a minimum of 100 MB the reserve is 200 MB: 250 MB free pass here, but a
        // file of 60 MB needs 260 MB and is refused below.
        if (CheckCopySpace(available, 0, minimum).verdict == HCopySpaceCheck::kBelowReserve) {
            LogError(0, "No disk free space (%llu)", static_cast<unsigned long long>(available));
            return false;
        }
        struct stat status {};
        if (StatFile(src, status) != 0) {
            if (!gone())
                LogError(1, "Failed to stat %s", src);
            return false;
        }
        const HCopySpaceCheck check = CheckCopySpace(available, static_cast<uint64_t>(status.st_size), minimum);
        if (check.verdict != HCopySpaceCheck::kEnough) {
            LogError(0, "No disk free space %llu < %llu", static_cast<unsigned long long>(available),
                     static_cast<unsigned long long>(check.needed));
            return false;
        }
    }
    if (CopyFile(src, dst, failIfExists))
        return true;
    if (m_state == kTerminated || m_state == kLimit)
        LogMessage("Stop copy %s", src);
    else if (!gone())
        LogError(0, "Failed to copy %s to %s", src, dst);
    return false;
}

void HBatchCommandBase::GetLogFolder(HBasicString<>& out)
{
    GetDefaultLogFolder(out);
}

// The path is the job's identity: the running test, the stop request and the owner name are all
// built on it. For the job "backup" the folder holds backup.log, backup_result.log and the stop
// file backup.end. Only a caller about to write asks for the folder to be created.
void HBatchCommandBase::GetLogPath(HBasicString<>& out, bool create)
{
    HBasicString<> folder;
    GetLogFolder(folder);
    if (create)
        CreateDirectoryPath(folder.GetText(), true);
    out.Format("%s/%s.log", folder.GetText(), m_name.GetText());
    out.ReplaceChar('\\', '/');
}

void HBatchCommandBase::GetResultLogPath(HBasicString<>& out, bool create)
{
    HBasicString<> folder;
    GetLogFolder(folder);
    if (create)
        CreateDirectoryPath(folder.GetText(), true);
    out.Format("%s/%s_result.log", folder.GetText(), m_name.GetText());
    out.ReplaceChar('\\', '/');
}

void HBatchCommandBase::GetEndMarkerPath(HBasicString<>& out)
{
    HBasicString<> folder;
    GetLogFolder(folder);
    out.Format("%s/%s.end", folder.GetText(), m_name.GetText());
    out.ReplaceChar('\\', '/');
}

// Opens the job's scheduler entry once and keeps it. It is stored only after a successful open, so
// a failure is tried again at the next setting.
bool HBatchCommandBase::LoadScheduleEntry()
{
    if (m_scheduleEntry)
        return true;
    auto entry = std::make_unique<HConfigFile>();
    if (!HSchedEventManager::GetInstance().OpenEventFile(m_name.GetText(), *entry))
        return false;
    m_scheduleEntry = std::move(entry);
    return true;
}

namespace {

// False leaves out unchanged, whether the section or the key is missing. A key with an empty value
// gives true, so callers that need text must test for it.
bool SettingOf(HConfigFile& file, const char* section, const char* key, HBasicString<>& out)
{
    if (!key || !file.HasSection(section))
        return false;
    HValue value;
    if (!file.GetSection(section).Lookup(key, value))
        return false;
    out = value.GetString();
    return true;
}

} // namespace

bool HBatchCommandBase::GetResourceSetting(const char* key, HBasicString<>& out)
{
    return LoadScheduleEntry() && SettingOf(*m_scheduleEntry, "resource", key, out);
}

bool HBatchCommandBase::GetScheduleSetting(const char* key, HBasicString<>& out)
{
    HBasicString<> section;
    HSchedEventManager::MakeEventName(m_name.GetText(), section);
    return LoadScheduleEntry() && SettingOf(*m_scheduleEntry, section.GetText(), key, out);
}

// Built from the log path and not from the process id, so a later run, or one called with "-kill",
// recognises the window of an earlier process of the same job.
void HBatchCommandBase::MakeOwnerName(HBasicString<>& out)
{
    HBasicString<> path;
    GetLogPath(path, false);
    out.Format("systemtask:%s", path.GetText());
}

// Returns 0 when no window is in force, 1 when it is this job's, and -1 when it belongs to another
// owner.
int HBatchCommandBase::CheckMaintenanceOwner()
{
    HBasicString<> folder, owner;
    GetMaintenanceDataFolder(folder);
    if (!IsMaintenanceInForce(folder.GetText()))
        return 0;
    MakeOwnerName(owner);
    return IsMaintOwnedBy(folder.GetText(), owner.GetText()) ? 1 : -1;
}

bool HBatchCommandBase::SetMaintenance()
{
    if (!m_useMaintenance)
        return true;
    // Only a foreign window blocks the job. One left by an earlier run of the same job is taken
    // over.
    if (!m_forceMaintenance && CheckMaintenanceOwner() == -1) {
        LogError(0, "Failed to set maintenance");
        return false;
    }
    HBasicString<> folder, owner, message;
    GetMaintenanceDataFolder(folder);
    MakeOwnerName(owner);
    // The result is not needed: without the setting the message stays empty.
    GetResourceSetting("maintenance.message", message);
    // The message is one line of the file.
    message.Replace("\r", " ");
    message.Replace("\n", " ");
    if (!SetMaintWindow(folder.GetText(), 0, 0, 0, 0, message.GetText(), owner.GetText(), 10, m_forceMaintenance)) {
        LogError(0, "Failed to set command maintenance");
        return false;
    }
    // The handler gets the same folder and owner as the window, since it compares the owner line
    // before it changes anything.
    InstallConsoleControlHandler(true, folder.GetText(), owner.GetText());
    LogMessage("Set maintenance");
    // Requests that passed their check before the window may still commit:
    // a job that went on would copy or replace a store under them, and their
    // late commit would undo its work or be lost. It does not run.
    if (!WaitForGatedRequests(folder.GetText(), m_gatedRequestSeconds)) {
        LogError(0, "Requests still running after %d seconds", m_gatedRequestSeconds);
        // Ended here, because Finish would leave the window in force for a job that did not
        // complete.
        ExitMaintenance();
        return false;
    }
    return true;
}

// Ends the window only if it is this job's, so calling it without a window, or under another
// owner's, changes nothing. With "-nomaint" it does nothing either.
void HBatchCommandBase::ExitMaintenance()
{
    if (!m_useMaintenance || CheckMaintenanceOwner() != 1)
        return;
    HBasicString<> folder;
    GetMaintenanceDataFolder(folder);
    WriteMaintFile(folder.GetText(), true, 0);
    // Default signal handling returns only after the window file has been written, so a signal
    // arriving before that still finds the handler in place.
    InstallConsoleControlHandler(false);
    LogMessage("Exit maintenance");
}

void HBatchCommandBase::GetPidFilePath(HBasicString<>& out) const
{
    // No separator is added, so the user directory must already end with one.
    out.Format("%s%s.pid", GetUserDirectory().GetText(), m_name.GetText());
}

bool HBatchCommandBase::WritePidFile()
{
    uint64_t started = 0;
    GetProcessStartTime(getpid(), started);
    HBasicString<> path, text;
    GetPidFilePath(path);
    // The start time follows the id, so that a later process given the same
    // id is not taken for this one.
    text.Format("%d %llu", static_cast<int>(getpid()), static_cast<unsigned long long>(started));
    ReplacingFile file;
    return file.Create(path.GetText()) == 0 && file.SetMode(0600) == 0 &&
           file.Write(text.GetText(), static_cast<size_t>(text.GetLength())) == 0 && file.Commit() == 0;
}

// Kills only when the pid file and the live process agree on start time and executable. False
// means that nothing was killed and the pid file is still as it was.
bool HBatchCommandBase::KillRunningProcess()
{
    HBasicString<> path;
    GetPidFilePath(path);
    std::string bytes;
    if (!ReadFileBytes(path.GetText(), bytes))
        return false;
    long pid = 0;
    unsigned long long recorded = 0;
    // Both numbers are required, as in "4321 987654". Values up to 1 are refused because kill
    // gives 0 and negative ids the meaning of whole groups of processes and 1 is the init process;
    // this process must not end itself either.
    if (std::sscanf(bytes.c_str(), "%ld %llu", &pid, &recorded) != 2 || pid <= 1 || pid == getpid())
        return false;
    uint64_t started = 0;
    if (!GetProcessStartTime(static_cast<pid_t>(pid), started) || started != recorded ||
        !RunsSameExecutable(static_cast<pid_t>(pid)))
        return false;
    // SIGKILL cannot be caught, so the other process runs neither its signal handler nor Finish.
    // Its pid file is therefore deleted below, and its window is ended by ParseOptions.
    if (kill(static_cast<pid_t>(pid), SIGKILL) != 0)
        return false;
    // The job's log stays held until the process is gone.
    for (int round = 0; round < 500 && IsRunning(); ++round)
        PumpMessages(10);
    DeleteFile(path.GetText());
    return true;
}

// The pointer form of dynamic_cast gives null for a system of another kind, which becomes an
// exception here, so callers get a reference they need not test.
HQVSystem& RunningQVSystem()
{
    auto* system = dynamic_cast<HQVSystem*>(&HSystem::GetInstance());
    if (!system)
        HTHROW(HServerException, 501);
    return *system;
}

// Job presence is tested the way the job itself opens its log: exclusive
// sharing; an open refused for sharing means the job runs.
#include "QV/batch/BatchJobFiles.h"

#include "QV/batch/MaintenanceFile.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/files/HFile.h"
#include "TXTools/files/MessageWait.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/process/HException.h"

namespace {

constexpr uint32_t kLogOpenMode = HFile::OpenRead | HFile::OpenWrite | HFile::OpenCreate | HFile::NoTruncate |
                                  HFile::OpenAppend | HFile::TypeBinary | HFile::ShareExclusive;

bool StripPrefix(const char* text, const char* prefix, const char*& rest)
{
    const size_t length = std::char_traits<char>::length(prefix);
    if (!text || std::char_traits<char>::compare(text, prefix, length) != 0)
        return false;
    rest = text + length;
    return true;
}

} // namespace

void GetDefaultLogFolder(HBasicString<>& out)
{
    out.Format("%stx5/log/sched/dynamic", GetUserDirectory().GetText());
    out.ReplaceChar('\\', '/');
}

void MakeTaskLogPath(const char* name, HBasicString<>& out, bool create)
{
    HBasicString<> folder;
    GetDefaultLogFolder(folder);
    if (create)
        CreateDirectoryPath(folder.GetText(), true);
    out.Format("%s/%s.log", folder.GetText(), name ? name : "");
    out.ReplaceChar('\\', '/');
}

void GetMaintenanceDataFolder(HBasicString<>& out)
{
    out.Format("%stx5/data", GetUserDirectory().GetText());
}

bool IsJobRunning(const char* pathOrName)
{
    if (!pathOrName || !*pathOrName)
        return false;
    HBasicString<> path(pathOrName);
    if (!IsAbsolutePath(pathOrName))
        MakeTaskLogPath(pathOrName, path, false);
    if (!FileExists(path.GetText()))
        return false;
    HFile file;
    HFileException error;
    if (file.Open(path.GetText(), kLogOpenMode, &error)) {
        file.Close();
        return false;
    }
    return error.GetCause() == HFileException::sharingViolation;
}

bool IsSystemTaskRunning(const char* owner)
{
    const char* path = nullptr;
    return StripPrefix(owner, "systemtask:", path) && IsJobRunning(path);
}

bool RequestJobStop(const char* logPath, int seconds)
{
    if (!logPath || !*logPath || !FileExists(logPath))
        return false;
    {
        HFile log;
        HFileException error;
        if (log.Open(logPath, kLogOpenMode, &error)) {
            log.Close();
            return false;
        }
        if (error.GetCause() != HFileException::sharingViolation)
            return false;
    }
    HBasicString<> stop(logPath);
    const int dot = stop.ReverseFindChar('.');
    if (dot > stop.ReverseFindChar('/'))
        stop.Truncate(dot);
    stop += ".end";
    if (FileExists(stop.GetText()))
        return false;
    HFile marker;
    if (!marker.Open(stop.GetText(), HFile::OpenRead | HFile::OpenWrite | HFile::OpenCreate | HFile::CreateNew |
                                          HFile::TypeBinary | HFile::ShareExclusive))
        return false;
    marker.Close();
    if (seconds == 0)
        return true;
    for (long round = 0; seconds < 0 || round < static_cast<long>(seconds) * 100; ++round) {
        if (!PumpMessages(10))
            return false;
        if (!FileExists(stop.GetText()))
            return true;
    }
    return false;
}

bool StopSystemTask(const char* owner, int seconds)
{
    const char* path = nullptr;
    return StripPrefix(owner, "systemtask:", path) && RequestJobStop(path, seconds);
}

bool PumpMessages(int ms)
{
    PumpMessagesAndWait(ms);
    return true;
}

void ClearMaintenanceFile()
{
    HBasicString<> folder;
    GetMaintenanceDataFolder(folder);
    WriteMaintFile(folder.GetText(), true, 0);
}

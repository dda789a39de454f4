// The optimize job. The compaction itself is the store's (check, then
// VACUUM, the file unchanged when the check fails), so a killed run leaves
// every store whole; the status file lists the stores done, one line each.
#include "QV/batch/HOptimizeBatchCommand.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>

#include "QV/batch/HBackupBatchCommand.h"
#include "QV/batch/CopySpaceCheck.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HSystem.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/store/HSQLiteDatabase.h"
#include "platform/DiskSpace.h"

namespace {

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

long long FileSize(const std::string& path)
{
    struct stat status {};
    return StatFile(path.c_str(), status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

} // namespace

HOptimizeBatchCommand::HOptimizeBatchCommand(const char* name, int openWaitSeconds)
    : HBatchCommandBase(name, openWaitSeconds)
{
    m_alwaysExitMaintenance = true;
}

bool HOptimizeBatchCommand::IsStorePath(const std::string& path)
{
    return EndsWith(path, ".odbx") || EndsWith(path, ".dbmx");
}

int HOptimizeBatchCommand::ParseOptions(HCGIArgs& args)
{
    const int base = HBatchCommandBase::ParseOptions(args);
    if (base != 1)
        return base;
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const char* option = HCGIArgs::ItemAt(position)->GetName().GetText();
        if (std::strcmp(option, "-B") == 0) {
            m_backupFirst = true;
        } else if (std::strcmp(option, "-R") == 0) {
            m_repackFirst = true;
        } else if (std::strcmp(option, "-x") == 0) {
            if (!position->pNext) {
                LogError(0, "Invalid parameter: -x ()");
                return -1;
            }
            position = position->pNext;
            if (StrICmp(HCGIArgs::ItemAt(position)->GetName().GetText(), m_name.GetText()) != 0)
                return -1;
            if (position->pNext) {
                const std::string store = HCGIArgs::ItemAt(position->pNext)->GetName().GetText();
                if (IsStorePath(store)) {
                    m_storePath = store;
                    position = position->pNext;
                }
            }
        }
    }
    return 1;
}

bool HOptimizeBatchCommand::OpenLog()
{
    if (!HBatchCommandBase::OpenLog())
        return false;
    EnableResultMail(true);
    return true;
}

bool HOptimizeBatchCommand::Execute(HServer& server, HCGIArgs& args)
{
    if (m_backupFirst) {
        LogMessage("Start backup");
        HBackupBatchCommand backup("backup", 10);
        // This job holds the maintenance window already.
        backup.SetUseMaintenance(false);
        bool done = false;
        try {
            done = backup.Run(server, args);
        } catch (const HException& e) {
            LogException(e, "%s", "");
        }
        if (!done) {
            LogError(0, "Failed to backup");
            return false;
        }
        LogMessage("End backup");
    }
    return RunOptimize();
}

void HOptimizeBatchCommand::Finish()
{
    if (m_state != kTerminated && m_state != kLimit) {
        HBasicString<> status;
        GetStatusFilePath(status);
        DeleteFile(status.GetText());
    }
    HBatchCommandBase::Finish();
}

void HOptimizeBatchCommand::GetStatusFilePath(HBasicString<>& out)
{
    HBasicString<> folder;
    GetLogFolder(folder);
    out.Format("%s/%s.status", folder.GetText(), m_name.GetText());
}

void HOptimizeBatchCommand::ReadStatusFile()
{
    HBasicString<> path;
    GetStatusFilePath(path);
    std::ifstream file(path.GetText(), std::ios::binary);
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line.erase(0, line.find_first_not_of(" \t"));
        if (!line.empty())
            m_doneStores.insert(line);
    }
}

void HOptimizeBatchCommand::AppendStatusLine(const std::string& path)
{
    HBasicString<> status;
    GetStatusFilePath(status);
    HFile file;
    HFileException error;
    if (!file.Open(status.GetText(), HFile::OpenRead | HFile::OpenWrite | HFile::OpenCreate | HFile::NoTruncate |
                                         HFile::OpenAppend | HFile::TypeBinary | HFile::ShareExclusive,
                   &error)) {
        LogException(error, "Failed to open [%s]", status.GetText());
        return;
    }
    const std::string line = path + "\r\n";
    file.Write(line.data(), static_cast<int32_t>(line.size()));
    file.Flush();
    file.Close();
}

void HOptimizeBatchCommand::EndEarly()
{
    HTHROW(HBatchException, 19001);
}

bool HOptimizeBatchCommand::RunOptimize()
{
    SetMaxReadLength(0x8000000);
    SetReadLengthCheck(true);
    if (!m_storePath.empty())
        return OptimizeStore(m_storePath);
    ReadStatusFile();
    const std::string data = HSystem::GetInstance().GetDataDirectory();
    if (!OptimizeFolder(data))
        return false;
    std::error_code error;
    std::filesystem::remove_all(data + "/transaction", error);
    return true;
}

bool HOptimizeBatchCommand::OptimizeFolder(const std::string& given)
{
    std::string folder = given;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    std::vector<std::filesystem::directory_entry> entries;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        entries.push_back(entry);
    if (error) {
        errno = error.value();
        LogError(1, "Failed to change directory [%s]", folder.c_str());
        EndEarly();
    }
    std::sort(entries.begin(), entries.end());
    bool passed = true;
    std::vector<std::string> folders;
    for (const auto& entry : entries) {
        const std::string path = folder + "/" + entry.path().filename().string();
        if (entry.is_symlink(error))
            continue;
        if (entry.is_directory(error))
            folders.push_back(path);
        else if (IsStorePath(path))
            passed = OptimizeStore(path) && passed;
    }
    for (const std::string& path : folders)
        passed = OptimizeFolder(path) && passed;
    return passed;
}

bool HOptimizeBatchCommand::OptimizeStore(const std::string& path)
{
    if (IsStopRequested()) {
        LogMessage("Stop optimize at [%s]", path.c_str());
        EndEarly();
    }
    if (m_doneStores.count(path))
        return true;
    LogMessage("Start : %s", path.c_str());
    HSQLiteDatabase store;
    if (!store.Exists(path.c_str())) {
        errno = ENOENT;
        LogError(1, "Not found database [%s]", path.c_str());
        return false;
    }
    // Measured on the store's own file system, in 64 bits, whatever its size.
    uint64_t available = 0;
    std::string folder = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    if (folder.empty())
        folder = ".";
    if (GetAvailableDiskBytes(folder.c_str(), available)) {
        const uint64_t minimum = HSystem::GetInstance().GetMinimumDiskFreeBytes();
        if (CheckCopySpace(available, 0, minimum).verdict == HCopySpaceCheck::kBelowReserve) {
            LogError(0, "No disk free space [%s] [%llu]", path.c_str(), static_cast<unsigned long long>(available));
            EndEarly();
        }
        const long long size = FileSize(path);
        if (size < 0) {
            LogError(1, "Failed to get file status [%s]", path.c_str());
            EndEarly();
        }
        const HCopySpaceCheck check = CheckCopySpace(available, static_cast<uint64_t>(size), minimum);
        if (check.verdict != HCopySpaceCheck::kEnough) {
            LogError(0, "No disk free space [%s] [%llu] < [%llu]", path.c_str(),
                     static_cast<unsigned long long>(available), static_cast<unsigned long long>(check.needed));
            EndEarly();
        }
    }
    const long long before = FileSize(path);
    if (m_repackFirst) {
        HDatabaseException error(0);
        if (!store.Open(path.c_str(), 2, &error, 10, nullptr)) {
            LogError(0, "Failed to open [%s]", path.c_str());
            return false;
        }
        bool repacked = false;
        try {
            repacked = store.VisitAll(nullptr, nullptr);
            if (repacked) {
                store.LoadRoot();
                repacked = store.Commit(1);
            } else {
                store.Reopen();
            }
        } catch (const HException& e) {
            LogException(e, "%s", "");
            store.Reopen();
        }
        if (!store.Close(nullptr)) {
            LogError(0, "Failed to close [%s]", path.c_str());
            return false;
        }
        if (!repacked) {
            LogError(0, "Failed to repack [%s]", path.c_str());
            return false;
        }
    }
    HDatabaseException error(0);
    if (!store.Rebuild(path.c_str(), &error)) {
        LogError(0, "Failed to optimize [%s]", path.c_str());
        return false;
    }
    LogMessage("Optimized : %lld KB (%lld KB)", before >> 10, FileSize(path) >> 10);
    AppendStatusLine(path);
    return true;
}

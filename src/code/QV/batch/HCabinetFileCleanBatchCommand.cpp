// The cabinet clean. Only names that are plain decimal object ids count as
// content files; anything else in the folder is never touched.
#include "QV/batch/HCabinetFileCleanBatchCommand.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>

#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HSystem.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"

namespace {

constexpr time_t kSettleSeconds = 60;

} // namespace

HCabinetFileCleanBatchCommand::HCabinetFileCleanBatchCommand(const char* name, int openWaitSeconds)
    : HBatchCommandBase(name, openWaitSeconds)
{
    m_noResultLog = true;
    m_alwaysExitMaintenance = true;
}

int HCabinetFileCleanBatchCommand::ParseOptions(HCGIArgs& args)
{
    const int base = HBatchCommandBase::ParseOptions(args);
    if (base != 1)
        return base;
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const char* option = HCGIArgs::ItemAt(position)->GetName().GetText();
        if (std::strcmp(option, "-R") == 0)
            m_remove = true;
        else if (std::strcmp(option, "-h") == 0 || std::strcmp(option, "/?") == 0) {
            m_log.ConsolePrintf("qv -x %s [-h] [-s] [-R]", m_name.GetText());
            m_log.ConsolePrintf(" h : print this message.");
            m_log.ConsolePrintf(" s : silent mode.");
            m_log.ConsolePrintf(" R : Clean to file/Cabinet file.");
            return 0;
        }
    }
    return 1;
}

bool HCabinetFileCleanBatchCommand::Execute(HServer&, HCGIArgs&)
{
    HSystem& system = HSystem::GetInstance();
    LogMessage("Searching unnecessary cabinet file...");
    HObject* cabinet = system.GetObject("Cabinet");
    HCollection* files = InterfaceOf<HCollection>(cabinet ? cabinet->GetObject("Files") : nullptr);
    if (!files) {
        LogError(0, "The cabinet has no file list; nothing is cleaned");
        return false;
    }
    const std::string folder = std::string(system.GetFileDirectory()) + "/Cabinet";
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error) && !entry.is_symlink(error))
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    const time_t settled = std::time(nullptr) - kSettleSeconds;
    std::vector<std::string> found;
    for (const std::string& name : names) {
        if (!IsIntegerText(name.c_str(), static_cast<int>(name.size())) || std::atol(name.c_str()) < 1)
            continue;
        const std::string path = folder + "/" + name;
        struct stat status {};
        if (StatFile(path.c_str(), status) != 0 || status.st_mtime > settled)
            continue;
        if (!files->ContainsID(static_cast<uint32_t>(std::atol(name.c_str()))))
            found.push_back(path);
    }
    LogMessage("End");
    const std::string line(41, '-');
    if (!m_remove) {
        LogMessage("Unnecessary cabinet files are as follows...");
        for (const std::string& path : found)
            LogMessage("%s", path.c_str());
        LogMessage("%s", line.c_str());
        LogMessage(" Number of unnecessary files: %ld", static_cast<long>(found.size()));
        return true;
    }
    LogMessage("Deleting unnecessary cabinet files...");
    long deleted = 0, failed = 0;
    for (const std::string& path : found) {
        if (DeleteFile(path.c_str())) {
            ++deleted;
            LogMessage("Deleted file: %s", path.c_str());
        } else {
            ++failed;
            LogError(1, "Failed to delete file: %s", path.c_str());
        }
    }
    LogMessage("%s", line.c_str());
    LogMessage(" Number of files deleted: %ld", deleted);
    LogMessage(" Number of files failed to delete: %ld", failed);
    return failed == 0;
}

// The personal data job: options, the per-user frame, the store reset and
// the removal of the user's files. User ids are numbers, so every path made
// here stays below the data root; symbolic links met on the way are removed
// as links, never followed.
#include "QV/batch/HPersonalInitBatchCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>

#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "TXTools/collections/HDWordArray.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/DatabasePath.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/store/SQLiteTransactionStore.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kIdsPerRead = 1000;

// A user id as "-uid" takes it: decimal digits only, 1 to 4294967294.
bool ParseUserID(const char* text, uint32_t& id)
{
    if (!text || !*text)
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end || errno || text[0] == '-' || text[0] == '+' || value == 0 || value >= 0xFFFFFFFFull)
        return false;
    id = static_cast<uint32_t>(value);
    return true;
}

std::string PersonalStorePath(uint32_t uid)
{
    HBasicString<> path;
    MakeDatabasePath(path, "personal", uid, nullptr);
    return path.GetText();
}

bool IsPlainDirectory(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

} // namespace

HPersonalInitBatchCommand::HPersonalInitBatchCommand(const char* name, int openWaitSeconds)
    : HBatchCommandBase(name, openWaitSeconds)
{
    m_noResultLog = true;
    m_useMaintenance = true;
    m_alwaysExitMaintenance = true;
}

HPersonalInitBatchCommand::~HPersonalInitBatchCommand() = default;

int HPersonalInitBatchCommand::ParseOptions(HCGIArgs& args)
{
    const int base = HBatchCommandBase::ParseOptions(args);
    if (base != 1)
        return base;
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const char* option = HCGIArgs::ItemAt(position)->GetName().GetText();
        if (std::strcmp(option, "-exec") == 0) {
            m_dryRun = false;
        } else if (std::strcmp(option, "-v") == 0) {
            m_verbose = true;
        } else if (std::strcmp(option, "-uid") == 0) {
            bool found = false;
            while (position->pNext && HCGIArgs::ItemAt(position->pNext)->GetName().GetText()[0] != '-') {
                position = position->pNext;
                const char* text = HCGIArgs::ItemAt(position)->GetName().GetText();
                uint32_t id = 0;
                if (!ParseUserID(text, id)) {
                    LogError(0, "Invalid parameter: -uid (%s)", text);
                    return -1;
                }
                m_userIDs.push_back(id);
                found = true;
            }
            if (!found) {
                LogError(0, "Invalid parameter: -uid, user id not found");
                return -1;
            }
        }
    }
    if (m_userIDs.empty()) {
        LogError(0, "Missing parameter: -uid");
        return -1;
    }
    return 1;
}

void HPersonalInitBatchCommand::GetLogFolder(HBasicString<>& out)
{
    out = HSystem::GetInstance().GetLogDirectory();
}

std::string HPersonalInitBatchCommand::ShortPath(const std::string& path) const
{
    return path.compare(0, m_programDirectory.size(), m_programDirectory) == 0 ? path.substr(m_programDirectory.size())
                                                                                : path;
}

void HPersonalInitBatchCommand::ListUserFile(const std::string& path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !m_verbose)
        return;
    char when[32] = "";
    ctime_r(&status.st_mtime, when);
    when[std::strcspn(when, "\n")] = '\0';
    LogMessage("%s %s %s (%s)", RemovalLabel(), HCabinetLogic::FormatSize(status.st_size).GetText(),
               ShortPath(path).c_str(), when);
}

void HPersonalInitBatchCommand::ListUserDirectory(const std::string& path)
{
    if (!IsPlainDirectory(path))
        return;
    std::error_code error;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(path, error)) {
        if (!entry.is_directory(error) || entry.is_symlink(error))
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
        ListUserFile(file);
    if (m_verbose)
        LogMessage("%s directory %s", RemovalLabel(), ShortPath(path).c_str());
}

bool HPersonalInitBatchCommand::RemoveUserDirectory(const std::string& path)
{
    if (m_dryRun || !IsPlainDirectory(path))
        return true;
    std::error_code error;
    fs::remove_all(path, error);
    if (error) {
        errno = error.value();
        LogError(1, "Failed to remove %s", path.c_str());
        return false;
    }
    return true;
}

HObject* HPersonalInitBatchCommand::PrepareUserStore(HQVSystem& system, uint32_t uid, bool exists)
{
    const std::string path = PersonalStorePath(uid);
    HObject* personal = nullptr;
    try {
        personal = system.GetObject("Personal");
    } catch (const HException&) {
        personal = nullptr;
    }
    auto* store = dynamic_cast<HSQLiteDatabase*>(system.GetStore("Personal"));
    if (!store || !store->IsOpen()) {
        // A store that exists and cannot be opened is damaged: with "-exec"
        // it is replaced by a new one.
        if (m_dryRun || !exists) {
            LogError(0, "Failed to open database %lu", static_cast<unsigned long>(uid));
            return nullptr;
        }
        if (!HSQLiteDatabase::RemoveStoreFiles(path.c_str())) {
            LogError(1, "Failed to remove %s", path.c_str());
            return nullptr;
        }
        try {
            personal = system.GetObject("Personal");
        } catch (const HException&) {
            personal = nullptr;
        }
        store = dynamic_cast<HSQLiteDatabase*>(system.GetStore("Personal"));
        if (!store || !store->IsOpen() || !personal) {
            LogError(0, "Failed to open database %lu", static_cast<unsigned long>(uid));
            return nullptr;
        }
        return personal;
    }
    if (m_dryRun || !exists)
        return personal;
    // Emptied inside the store's write transaction: every object but the
    // root goes, and a new root child takes the old one's name.
    store->RemoveObject("Personal");
    std::vector<uint32_t> stored;
    HDWordArray ids;
    for (uint64_t next = 2; store->ListIDs(ids, next, kIdsPerRead) && ids.GetSize() > 0;) {
        for (int32_t index = 0; index < ids.GetSize(); ++index)
            stored.push_back(ids.GetAt(index));
        next = static_cast<uint64_t>(stored.back()) + 1;
    }
    for (uint32_t id : stored)
        store->DeleteID(id);
    HPersist* root = store->CreateObject("Object");
    if (!root || !store->SetObject("Personal", root)) {
        LogError(0, "Failed to open database %lu", static_cast<unsigned long>(uid));
        return nullptr;
    }
    return root;
}

bool HPersonalInitBatchCommand::InitializeUser(HQVSystem& system, uint32_t uid)
{
    const unsigned long id = uid;
    LogMessage("----------");
    LogMessage("Initializing User %lu", id);
    HCollection* users = InterfaceOf<HCollection>(system.GetUsers());
    HObject* user = users ? users->GetByID(uid) : nullptr;
    if (!user) {
        LogError(0, "Invalid parameter: -uid, %lu not found", id);
        return false;
    }
    const std::string storePath = PersonalStorePath(uid);
    const bool storeExists = fs::exists(fs::symlink_status(storePath));
    LogMessage("Removing Personal ODB");
    ListUserFile(storePath);
    ListUserFile(storePath + "-journal");

    const std::string files = system.GetFileDirectory();
    const std::string number = std::to_string(uid);
    const std::vector<std::string> folders = {files + "/Personal/" + number, files + "/TimeCard/" + number,
                                              files + "/Where/" + number};
    LogMessage("Removing Personal Files");
    ListUserDirectory(folders[0]);
    LogMessage("Removing Personal Status Files");
    ListUserDirectory(folders[1]);
    ListUserDirectory(folders[2]);

    LogMessage("Removing Personal Hidden Files");
    HSharedFolder* hidden = system.GetObject("Cabinet") ? HCabinetLogic::FindHiddenFolder("Personal", uid) : nullptr;
    if (hidden) {
        HCollection* list = InterfaceOf<HCollection>(hidden->GetRelation("Files", RELATION_LIST, nullptr));
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
            if (HObject* file = it->GetNext())
                ListUserFile(files + "/Cabinet/" + std::to_string(file->GetID()));
        }
        // The cabinet removes the content files once its store committed.
        if (!m_dryRun) {
            const uint32_t folderID = hidden->GetID();
            HCabinetLogic::RemoveFolderFiles(folderID);
            HCabinetLogic::RemoveEmptyHiddenFolder(folderID);
        }
    }

    // The rest runs as the user, whose personal store the system opens.
    system.SetActingUser(user);
    // A step that ends the user's work early leaves his store unwritten.
    struct ActingUserReset {
        HQVSystem& system;
        bool done = false;
        ~ActingUserReset()
        {
            if (!done)
                system.DiscardPersonalStore();
            system.SetActingUser(nullptr);
        }
    } reset{system};

    LogMessage("Creating Personal ODB");
    if (m_dryRun && !storeExists) {
        LogError(0, "Failed to open database %lu", id);
        return false;
    }
    HObject* personal = PrepareUserStore(system, uid, storeExists);
    if (!personal)
        return false;
    if (m_verbose)
        LogMessage("%s %s", CreationLabel(), storePath.c_str());

    LogMessage("Extracting Messages");
    m_total = Counters();
    ExtractUserMessages(personal, uid);
    if (m_verbose) {
        LogMessage("Total Sent Message %s:%d", RecoveryLabel(), m_total.sent);
        LogMessage("Total Received Message %s:%d", RecoveryLabel(), m_total.received);
        LogMessage("Total Trash Message %s:%d", RecoveryLabel(), m_total.trash);
    }

    struct Step {
        const char* name;
        int32_t (HPersonalInitBatchCommand::*run)(HObject*, uint32_t);
    };
    const Step steps[] = {{"Cabinet", &HPersonalInitBatchCommand::CreateCabinetReadMarks},
                          {"Forum", &HPersonalInitBatchCommand::CreateForumReadMarks},
                          {"Report", &HPersonalInitBatchCommand::CreateReportReadMarks},
                          {"Project", &HPersonalInitBatchCommand::CreateProjectReadMarks}};
    for (const Step& step : steps) {
        LogMessage("Creating Read Information for %s", step.name);
        const int32_t marks = (this->*step.run)(personal, uid);
        if (marks < 0)
            LogError(0, "Failed to Create Read Information for %s", step.name);
        else if (m_verbose)
            LogMessage("  %s %d Read Information", CreationLabel(), marks);
    }

    if (!m_dryRun) {
        // The user's new store is written whole before his old files go.
        system.ClosePersonalStore();
        reset.done = true;
        if (HDatabase* cabinet = system.GetStore("Cabinet"); cabinet && cabinet->IsOpen() && !cabinet->Commit(1)) {
            LogError(0, "Failed to commit the cabinet");
            return false;
        }
        bool removed = true;
        for (const std::string& folder : folders)
            removed = RemoveUserDirectory(folder) && removed;
        if (!removed)
            return false;
    }
    LogMessage("Initializing User %lu Completed", id);
    return true;
}

bool HPersonalInitBatchCommand::Execute(HServer&, HCGIArgs&)
{
    if (CheckMaintenanceOwner() != 1)
        return false;
    HQVSystem& system = RunningQVSystem();
    m_programDirectory = GetUserDirectory().GetText();
    LogMessage("Current %s", m_programDirectory.c_str());
    if (!m_dryRun)
        system.SetStoreMode("Cabinet", HGeneralSystemLayer::kWriteMode);
    // A user whose steps did not complete fails the run (after the others
    // were done), so neither the exit status nor the User command's answer
    // reports a failure as success.
    bool completed = true;
    try {
        for (uint32_t uid : m_userIDs)
            completed = InitializeUser(system, uid) && completed;
        if (!m_dryRun) {
            // The run's last commit, as a request's: the stores' transaction
            // ends before the queued cabinet files go, so a run killed in
            // between never leaves a listed file without its bytes.
            SetFinalPhase();
            system.Commit();
        }
    } catch (...) {
        system.DiscardPersonalStore();
        system.Close();
        LogError(0, "Exception occured, close databases");
        throw;
    }
    system.Close();
    return completed;
}

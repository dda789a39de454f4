// The clean-up job. Only names that are integer text count as user or
// message ids, and every path is made from such an id below the data
// folders, so nothing read from disk can lead a removal elsewhere; symbolic
// links are never followed.
#include "QV/batch/HCleanupBatchCommand.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "QV/batch/UserDraftFiles.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/root/HSystem.h"
#include "QVObject/address/AddressPersons.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageMaintenance.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/values/Clock.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"
#include "objects/calendar/HCalendarMap.h"
#include "objects/store/DatabasePath.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/store/SQLiteTransactionStore.h"

namespace fs = std::filesystem;

namespace {

constexpr time_t kDay = 86400;

// The entries of the folder of that kind (directories or regular files,
// never symbolic links), sorted by name.
std::vector<std::string> ListNames(const std::string& folder, bool directories)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (!error && (directories ? fs::is_directory(status) : fs::is_regular_file(status)))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Integer text ("0", or an optional "-" and 1 to 9 digits not starting
// with 0) and its value.
bool ParseIdName(const std::string& name, int64_t& id)
{
    if (name.empty() || !IsIntegerText(name.c_str(), static_cast<int>(name.size())))
        return false;
    id = std::strtoll(name.c_str(), nullptr, 10);
    return true;
}

std::string TimeText(time_t stamp)
{
    char text[64] = "";
    ctime_r(&stamp, text);
    text[std::strcspn(text, "\n")] = '\0';
    return text;
}

std::vector<HObject*> Members(HCollection* collection)
{
    std::vector<HObject*> members;
    for (HIterator* it = collection ? collection->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* member = it->GetNext())
            members.push_back(member);
    }
    return members;
}

} // namespace

HCleanupBatchCommand::HCleanupBatchCommand(const char* name, int openWaitSeconds)
    : HBatchCommandBase(name, openWaitSeconds), m_draftThreshold(GetNow() - kDay)
{
    m_noResultLog = true;
}

int HCleanupBatchCommand::ParseOptions(HCGIArgs& args)
{
    const int base = HBatchCommandBase::ParseOptions(args);
    if (base != 1)
        return base;
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const char* option = HCGIArgs::ItemAt(position)->GetName().GetText();
        if (std::strcmp(option, "-exec") == 0)
            m_dryRun = false;
        else if (std::strcmp(option, "-v") == 0)
            m_verbose = true;
        else if (std::strcmp(option, "-ND") == 0)
            m_doDrafts = false;
        else if (std::strcmp(option, "-NU") == 0)
            m_doDeletedUsers = false;
        else if (std::strcmp(option, "-NC") == 0)
            m_doConfirmations = false;
        else if (std::strcmp(option, "-NS") == 0)
            m_doSessions = false;
        else if (std::strcmp(option, "-NE") == 0)
            m_doEventKeys = false;
    }
    return 1;
}

void HCleanupBatchCommand::GetLogFolder(HBasicString<>& out)
{
    char folder[4096] = "";
    if (!getcwd(folder, sizeof folder))
        folder[0] = '\0';
    size_t length = std::strlen(folder);
    if (length > 1 && (folder[length - 1] == '/' || folder[length - 1] == '\\'))
        folder[--length] = '\0';
    out.Assign(folder, static_cast<int>(length));
}

std::string HCleanupBatchCommand::FormatSize(uint64_t bytes)
{
    char text[64];
    const auto n = static_cast<long long>(bytes);
    if (bytes > 0x40000000ULL)
        std::snprintf(text, sizeof text, "%6.2f GB (%12lld)", static_cast<double>(bytes) / 1073741824.0, n);
    else if (bytes > 0x100000ULL)
        std::snprintf(text, sizeof text, "%6.2f MB (%10lld)", static_cast<double>(bytes) / 1048576.0, n);
    else if (bytes <= 1024)
        std::snprintf(text, sizeof text, "%6lld    (%10lld)", n, n);
    else
        std::snprintf(text, sizeof text, "%6.2f KB (%10lld)", static_cast<double>(bytes) / 1024.0, n);
    return text;
}

bool HCleanupBatchCommand::Execute(HServer&, HCGIArgs&)
{
    HSystem& system = HSystem::GetInstance();
    if (system.GetLoginUser())
        return false;
    m_installFolder = GetUserDirectory().GetText();
    m_fileFolder = system.GetFileDirectory();
    LogMessage("Current %s", m_installFolder.c_str());
    m_removed = {};
    m_handledUsers.clear();
    m_removalsAfterCommit.clear();
    try {
        if (m_doDrafts)
            CleanupDrafts(system);
        if (m_doDeletedUsers) {
            if (auto* stores = dynamic_cast<HQVSystem*>(&system); stores && !m_dryRun) {
                stores->OpenForWriting("Cabinet");
                stores->OpenForWriting("Address");
            }
            CleanupCabinet(system);
            CleanupDeletedUserFolders(system, "Cleanup timecard status", m_fileFolder + "/TimeCard");
            CleanupDeletedUserFolders(system, "Cleanup where status", m_fileFolder + "/Where");
            CleanupDeletedUserFolders(system, "Cleanup alert", std::string(system.GetDataDirectory()) + "/notify");
            CleanupDeletedUserConfirmed(system);
        }
        if (m_doConfirmations)
            CleanupConfirmed(system);
        if (m_doSessions) {
            CleanupOldFiles("Cleanup session", system.GetSessionDirectory());
            CleanupOldFiles("Cleanup temporary", system.GetTempDirectory());
        }
        if (m_doEventKeys)
            CleanupScheduleKeys();
        LogTotals(m_removed.bytes, m_removed.files, m_removed.directories);
        if (!m_dryRun) {
            // The run's last commit, as a request's: the stores' transaction
            // ends before any queued file goes, so a run killed in between
            // never leaves a listed cabinet file without its bytes.
            SetFinalPhase();
            system.Commit();
            RunRemovalsAfterCommit();
        }
    } catch (...) {
        system.Close();
        LogError(0, "Exception occured, close databases");
        throw;
    }
    system.Close();
    return true;
}

// --- Step frame and counting.

void HCleanupBatchCommand::BeginStep(const char* title, Totals& start)
{
    LogMessage("%s", title);
    start = m_removed;
}

void HCleanupBatchCommand::EndStep(const Totals& start)
{
    LogTotals(m_removed.bytes - start.bytes, m_removed.files - start.files,
              m_removed.directories - start.directories);
    LogMessage("---");
}

void HCleanupBatchCommand::LogTotals(uint64_t bytes, uint64_t files, uint64_t directories)
{
    if (m_verbose)
        LogMessage("%s %s %10lld directories %10lld files", GetRemovalLabel(), FormatSize(bytes).c_str(),
                   static_cast<long long>(directories), static_cast<long long>(files));
    else
        LogMessage("%s %s", GetRemovalLabel(), FormatSize(bytes).c_str());
}

const char* HCleanupBatchCommand::Shorten(const std::string& path) const
{
    if (path.compare(0, m_installFolder.size(), m_installFolder) == 0)
        return path.c_str() + m_installFolder.size();
    return path.c_str();
}

bool HCleanupBatchCommand::CountAndRemoveFile(const std::string& path, bool keep, bool afterCommit)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const auto size = static_cast<uint64_t>(status.st_size);
    if (m_verbose)
        LogMessage("%s %s / Total %s %s (%s)", GetRemovalLabel(), FormatSize(size).c_str(),
                   FormatSize(m_removed.bytes + size).c_str(), Shorten(path), TimeText(status.st_mtime).c_str());
    if (!m_dryRun && !keep && afterCommit) {
        m_removalsAfterCommit.push_back(path);
    } else if (!m_dryRun && !keep && !DeleteFile(path.c_str())) {
        LogError(1, "Failed to remove %s", path.c_str());
        return false;
    }
    m_removed.bytes += size;
    ++m_removed.files;
    return true;
}

bool HCleanupBatchCommand::CountAndRemoveDirectory(const std::string& path, bool withFiles, bool afterCommit)
{
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(path, error)))
        return false;
    size_t files = 0;
    if (withFiles) {
        for (const std::string& name : ListNames(path, false)) {
            const std::string file = path + "/" + name;
            // Counted already by the step that found the deleted user.
            if (IsRemovedAfterCommit(file))
                ++files;
            else
                files += CountAndRemoveFile(file, false, afterCommit) ? 1 : 0;
        }
    }
    if (m_verbose)
        LogMessage("%s directory %s", GetRemovalLabel(), Shorten(path));
    if (!m_dryRun && afterCommit) {
        // Removed later, so what would keep it from going is told now.
        if (static_cast<size_t>(std::distance(fs::directory_iterator(path, error), fs::directory_iterator())) !=
            files) {
            errno = ENOTEMPTY;
            LogError(1, "Failed to remove %s", path.c_str());
            return false;
        }
        m_removalsAfterCommit.push_back(path);
    } else if (!m_dryRun && rmdir(path.c_str()) != 0) {
        LogError(1, "Failed to remove %s", path.c_str());
        return false;
    }
    ++m_removed.directories;
    return true;
}

bool HCleanupBatchCommand::IsRemovedAfterCommit(const std::string& path) const
{
    return std::find(m_removalsAfterCommit.begin(), m_removalsAfterCommit.end(), path) != m_removalsAfterCommit.end();
}

void HCleanupBatchCommand::RunRemovalsAfterCommit()
{
    for (const std::string& path : m_removalsAfterCommit) {
        std::error_code error;
        const bool folder = fs::is_directory(fs::symlink_status(path, error));
        if (folder ? rmdir(path.c_str()) != 0 : !DeleteFile(path.c_str()))
            LogError(1, "Failed to remove %s", path.c_str());
    }
    m_removalsAfterCommit.clear();
}

// --- Drafts.

void HCleanupBatchCommand::CleanupDrafts(HSystem& system)
{
    Totals start;
    BeginStep("Cleanup draft", start);
    auto* users = InterfaceOf<HCollection>(system.GetObject("Users"));
    if (!users) {
        LogMessage("No users");
        return;
    }
    std::vector<uint32_t> ids;
    for (HObject* user : Members(users))
        ids.push_back(user->GetID());
    for (uint32_t uid : ids) {
        LogMessage("Cleanup user %ld", static_cast<long>(uid));
        CleanupUserDrafts(system, uid);
    }
    EndStep(start);
}

bool HCleanupBatchCommand::TestDraftFile(const char* kind, uint32_t uid, uint32_t fileID)
{
    const std::string path = MakeDraftFilePath(m_fileFolder.c_str(), uid, fileID);
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    if (m_draftThreshold != 0 && status.st_mtime > m_draftThreshold)
        return false;
    const auto size = static_cast<uint64_t>(status.st_size);
    if (m_verbose)
        LogMessage("%s %s / Total %s %s %s (%s)", GetRemovalLabel(), FormatSize(size).c_str(),
                   FormatSize(m_removed.bytes + size).c_str(), kind, Shorten(path), TimeText(status.st_mtime).c_str());
    if (!m_dryRun && uid != 0)
        m_queuedRemovals.push_back(path);
    m_removed.bytes += size;
    ++m_removed.files;
    return true;
}

bool HCleanupBatchCommand::CleanupUserDrafts(HSystem& system, uint32_t uid)
{
    const std::string path = std::string(system.GetDataDirectory()) + "/personal/" + std::to_string(uid) + ".odbx";
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(path, error)))
        return true;
    HSQLiteDatabase store;
    HDatabaseException openError(0);
    if (!store.Open(path.c_str(), m_dryRun ? 1 : 2, &openError, m_openWaitSeconds, nullptr)) {
        LogError(0, "Failed to open database %ld", static_cast<long>(uid));
        return false;
    }
    HObject* personal = store.GetObject("Personal");
    if (!personal) {
        LogError(0, "Failed to load object %ld", static_cast<long>(uid));
        store.Close(nullptr);
        return false;
    }
    m_queuedRemovals.clear();
    // Files that a saved mail draft still lists are that draft's attachments.
    const std::unordered_set<uint32_t> listed = FindListedDraftFileIds(personal);
    for (HObject* file : Members(InterfaceOf<HCollection>(FindChildPath(personal, {"Draft", "Files"})))) {
        if (listed.count(file->GetID()) || !TestDraftFile("Personal", uid, file->GetID()) || m_dryRun)
            continue;
        for (const char* name : {"FileName", "Size", "TimeStamp"})
            file->RemoveProperty(name);
    }
    // The address drafts' and the report drafts' files, with the values of
    // the file items that name them.
    struct RecordDraft {
        const char* kind;
        HObject* draft;
        HObject* itemList;
    };
    std::vector<RecordDraft> drafts = {
        {"AddressPerson", FindChildPath(personal, {"Address", "Draft", "Person"}),
         FindChildPath(&system, {"Address", "Person", "Items"})},
        {"AddressCompany", FindChildPath(personal, {"Address", "Draft", "Company"}),
         FindChildPath(&system, {"Address", "Company", "Items"})},
    };
    for (HObject* window : FindWindowDrafts(personal)) {
        if (HObject* report = window->GetObject("ReportDraft"))
            drafts.push_back({"Report", report, FindChildPath(&system, {"Report", "Form", "Items"})});
    }
    for (const RecordDraft& entry : drafts) {
        auto* record = InterfaceOf<HRecord>(entry.draft);
        auto* files = InterfaceOf<HCollection>(record ? entry.draft->GetObject("Files") : nullptr);
        if (!files)
            continue;
        std::unordered_set<uint32_t> ids;
        for (HObject* file : Members(files)) {
            if (TestDraftFile(entry.kind, uid, file->GetID()))
                ids.insert(file->GetID());
        }
        if (m_dryRun || ids.empty())
            continue;
        for (uint32_t id : ids)
            files->RemoveByID(id);
        if (std::strcmp(entry.kind, "AddressPerson") == 0 && ids.count(entry.draft->GetProperty("Image")->GetDWord()))
            entry.draft->RemoveProperty("Image");
        ClearFileItemValues(record, entry.itemList, ids, false);
    }
    bool done = true;
    if (!m_dryRun) {
        // The store's transaction ends only when it is closed.
        if (store.Commit(1) && store.Close(nullptr)) {
            for (const std::string& file : m_queuedRemovals) {
                if (!DeleteFile(file.c_str()))
                    LogError(1, "Failed to remove %s", file.c_str());
            }
        } else {
            LogError(0, "Failed to commit database %ld", static_cast<long>(uid));
            done = false;
        }
    }
    m_queuedRemovals.clear();
    store.Close(nullptr);
    return done;
}

// --- What deleted users left.

bool HCleanupBatchCommand::IsDeletedUser(HSystem& system, int64_t id)
{
    auto* users = InterfaceOf<HCollection>(system.GetObject("Users"));
    if (!users)
        return false;
    return id < 0 || id > UINT32_MAX || !users->ContainsID(static_cast<uint32_t>(id));
}

void HCleanupBatchCommand::CleanupDeletedUserFolders(HSystem& system, const char* title, const std::string& folder)
{
    Totals start;
    BeginStep(title, start);
    std::vector<int64_t> found;
    if (system.GetObject("Users")) {
        for (const std::string& name : ListNames(folder, true)) {
            int64_t id = 0;
            if (ParseIdName(name, id) && IsDeletedUser(system, id))
                found.push_back(id);
        }
    }
    for (int64_t id : found)
        RemoveDeletedUserData(system, id);
    EndStep(start);
}

void HCleanupBatchCommand::RemoveDeletedUserData(HSystem& system, int64_t id)
{
    if (!IsDeletedUser(system, id) || !m_handledUsers.insert(id).second)
        return;
    if (m_verbose)
        LogMessage("%s deleted user data %ld", GetRemovalLabel(), static_cast<long>(id));
    const std::string name = std::to_string(id);
    const std::string store = std::string(system.GetDataDirectory()) + "/personal/" + name + ".odbx";
    CountAndRemoveFile(store, false);
    CountAndRemoveFile(store + "-journal", false);
    CountAndRemoveDirectory(m_fileFolder + "/Personal/" + name, true);
    CountAndRemoveFile(m_fileFolder + "/User/" + name, false);
    CountAndRemoveDirectory(std::string(system.GetThumbnailDirectory()) + "/User/" + name, true);
    CountAndRemoveDirectory(m_fileFolder + "/TimeCard/" + name, true, true);
    CountAndRemoveDirectory(m_fileFolder + "/Where/" + name, true, true);
    CountAndRemoveDirectory(std::string(system.GetDataDirectory()) + "/notify/" + name, true, true);
    RemoveDeletedUserShared(id);
}

void HCleanupBatchCommand::RemoveDeletedUserShared(int64_t id)
{
    // Ids are 32-bit and positive; no store keys anything by others.
    if (id <= 0 || id > static_cast<int64_t>(UINT32_MAX))
        return;
    const auto user = static_cast<uint32_t>(id);
    HSharedFolder* folder = HCabinetLogic::HasHiddenArea() ? HCabinetLogic::FindHiddenFolder("Personal", user) : nullptr;
    if (folder) {
        // The files' bytes go with the cabinet's own removal, after the commit.
        for (HObject* file : Members(InterfaceOf<HCollection>(folder->GetRelation("Files", RELATION_LIST, nullptr))))
            CountAndRemoveFile(m_fileFolder + "/Cabinet/" + std::to_string(file->GetID()), true);
        if (!m_dryRun) {
            const uint32_t folderID = folder->GetID();
            HCabinetLogic::RemoveFolderFiles(folderID);
            HCabinetLogic::RemoveEmptyHiddenFolder(folderID);
        }
    }
    if (!m_dryRun && HSystem::GetInstance().GetObject("Address"))
        DeleteGoneUserPersonAddresses(user);
}

void HCleanupBatchCommand::CleanupCabinet(HSystem& system)
{
    Totals start;
    BeginStep("Cleanup cabinet", start);
    std::vector<int64_t> collected;
    if (HCabinetLogic::HasHiddenArea()) {
        for (const uint32_t key : HCabinetLogic::GetHiddenFolderKeys("Personal")) {
            if (IsDeletedUser(system, key))
                collected.push_back(key);
        }
    }
    for (const int64_t id : collected)
        RemoveDeletedUserData(system, id);
    EndStep(start);
}

namespace {

struct ConfirmationFolder {
    std::string path;
    int32_t store;
    int64_t message;
};

// <file folder>/Message/<message> (store 0) and
// <file folder>/Message/Confirmed/<store>/<message>, integer names only.
std::vector<ConfirmationFolder> ListConfirmationFolders(const std::string& fileFolder)
{
    std::vector<ConfirmationFolder> folders;
    const std::string root = fileFolder + "/Message";
    int64_t id = 0, store = 0;
    for (const std::string& name : ListNames(root, true)) {
        if (ParseIdName(name, id))
            folders.push_back({root + "/" + name, 0, id});
    }
    for (const std::string& storeName : ListNames(root + "/Confirmed", true)) {
        if (!ParseIdName(storeName, store))
            continue;
        const std::string storeFolder = root + "/Confirmed/" + storeName;
        for (const std::string& name : ListNames(storeFolder, true)) {
            if (ParseIdName(name, id))
                folders.push_back({storeFolder + "/" + name, static_cast<int32_t>(store), id});
        }
    }
    return folders;
}

// An attached-file folder of an older release shares the store-0 names.
bool IsStatusFolder(const ConfirmationFolder& folder)
{
    return folder.message >= 0 && folder.message <= UINT32_MAX &&
           !IsAttachmentFolderID(folder.store, static_cast<uint32_t>(folder.message));
}

} // namespace

void HCleanupBatchCommand::CleanupDeletedUserConfirmed(HSystem& system)
{
    Totals start;
    BeginStep("Cleanup deleted user confirmed", start);
    std::vector<std::pair<int64_t, std::string>> found;
    if (system.GetObject("Users")) {
        for (const ConfirmationFolder& folder : ListConfirmationFolders(m_fileFolder)) {
            if (!IsStatusFolder(folder))
                continue;
            for (const std::string& name : ListNames(folder.path, false)) {
                int64_t id = 0;
                if (ParseIdName(name.substr(0, name.find('.')), id) && IsDeletedUser(system, id))
                    found.emplace_back(id, folder.path + "/" + name);
            }
        }
    }
    for (const auto& [id, path] : found) {
        RemoveDeletedUserData(system, id);
        CountAndRemoveFile(path, false, true);
    }
    EndStep(start);
}

void HCleanupBatchCommand::CleanupConfirmed(HSystem&)
{
    Totals start;
    BeginStep("Cleanup confirmed", start);
    // A folder whose files are only deleted users' goes after them.
    std::vector<std::pair<std::string, bool>> found;
    for (const ConfirmationFolder& folder : ListConfirmationFolders(m_fileFolder)) {
        if (!IsStatusFolder(folder))
            continue;
        size_t files = 0, pending = 0;
        for (const std::string& name : ListNames(folder.path, false)) {
            ++files;
            pending += IsRemovedAfterCommit(folder.path + "/" + name) ? 1 : 0;
        }
        if (!FindMessage(folder.store, static_cast<uint32_t>(folder.message), true) || files == pending)
            found.emplace_back(folder.path, pending > 0);
    }
    for (const auto& [path, afterCommit] : found)
        CountAndRemoveDirectory(path, true, afterCommit);
    EndStep(start);
}

void HCleanupBatchCommand::CleanupOldFiles(const char* title, const std::string& folder)
{
    Totals start;
    BeginStep(title, start);
    const time_t limit = GetNow() - kDay;
    for (const std::string& name : ListNames(folder, false)) {
        struct stat status {};
        const std::string path = folder + "/" + name;
        if (name != ".htaccess" && lstat(path.c_str(), &status) == 0 && status.st_mtime < limit)
            CountAndRemoveFile(path, false);
    }
    EndStep(start);
}

// The step works in a store of its own, opened for writing whatever the
// mode, and commits it itself: only entries whose event no longer loads
// are taken out, so the events that exist keep every index entry.
void HCleanupBatchCommand::CleanupScheduleKeys()
{
    LogMessage("Cleanup schedule key");
    HBasicString<> path;
    HSQLiteDatabase store;
    HDatabaseException error(0);
    if (!MakeDatabasePath(path, "calendar", 0, "odbx") || !FileExists(path.GetText()) ||
        !store.Open(path.GetText(), 2, &error, 10, nullptr)) {
        LogError(0, "Failed to open calendar database");
        return;
    }
    HObject* root = store.GetObject("Calendar");
    auto* shared = root ? dynamic_cast<HCalendarMap*>(root->GetObject("SharedCalendar")) : nullptr;
    if (!shared) {
        store.Close(nullptr);
        return;
    }
    struct Gone {
        HDate day;
        uint32_t id;
    };
    std::vector<Gone> spots, regulars;
    const auto always = [](auto*) { return true; };
    if (auto* spotRoot = shared->GetSpotMap().GetCalendarRoot()) {
        spotRoot->VisitEntries(always, [&](HSpotItem* item) {
            if (!item->GetObject(&store))
                spots.push_back({item->GetStart().date, item->GetID()});
        });
    }
    if (auto* regularRoot = shared->GetRegularMap().GetCalendarRoot()) {
        regularRoot->VisitEntries(always, [&](HRegularItem* item) {
            if (!item->GetObject(&store)) {
                const HDate& start = item->GetPeriodStart();
                regulars.push_back({start.IsValid() ? start : item->GetPeriodEnd(), item->GetID()});
            }
        });
    }
    for (const Gone& entry : spots) {
        if (m_verbose)
            LogMessage("%s spot key %04d/%02d/%02d %ld", GetRemovalLabel(), entry.day.year, entry.day.month,
                       entry.day.day, static_cast<long>(entry.id));
        if (!m_dryRun)
            shared->GetSpotMap().Remove(HValue().SetDate(entry.day), entry.id);
    }
    for (const Gone& entry : regulars) {
        if (m_verbose)
            LogMessage("%s regular key %04d/%02d/%02d %ld", GetRemovalLabel(), entry.day.year, entry.day.month,
                       entry.day.day, static_cast<long>(entry.id));
        // A series' entry is found by its event alone.
        if (!m_dryRun)
            shared->GetRegularMap().Remove(HValue().SetDate(HDate::None()), entry.id);
    }
    const size_t count = spots.size() + regulars.size();
    // A dry run changes nothing, so it has nothing to commit.
    if (count > 0 && !m_dryRun && !store.Commit(1))
        LogError(0, "Failed to commit calendar database");
    store.Close(nullptr);
    LogMessage("%s %ld event key", GetRemovalLabel(), static_cast<long>(count));
    LogMessage("---");
}

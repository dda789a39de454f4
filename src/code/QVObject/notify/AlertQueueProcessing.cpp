// The queue's draining. The folder is listed once per call and each kind's
// names are picked from that list. A file is claimed before it is read, so
// of several requests of one user only one handles it.
#include "QVObject/notify/AlertQueueProcessing.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/notify/AlertKinds.h"
#include "QVObject/notify/AlertQueueFiles.h"
#include "QVObject/notify/HAlertManager.h"
#include "QVObject/notify/QueueFolderListing.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/logs/LogChannels.h"
#include "platform/DirectoryEntries.h"

namespace {

constexpr uint32_t kFailLog = 200;

bool SelectsGroup(const char* group, const char* name)
{
    return !group || strcasecmp(group, name) == 0;
}

std::vector<std::string> NamesOfKind(const std::vector<std::string>& names, int kind)
{
    const std::string pattern = GetAlertKindPattern(kind);
    std::vector<std::string> selected;
    for (const std::string& name : names)
        if (MatchesWildcard(pattern.c_str(), name.c_str()))
            selected.push_back(name);
    return selected;
}

bool IsRemovalSlot(int slot)
{
    return slot == 3 || slot == 5 || slot == 6;
}

// One processing call over one user's folder.
class QueueReader {
public:
    QueueReader(uint32_t userId, std::string folder) : m_userId(userId), m_folder(std::move(folder)) {}

    // The call's one listing, with the claims of ended processes given back.
    bool List()
    {
        if (!ListQueueFolder(m_folder, m_names))
            return false;
        GetAlertManager().RecoverStaleClaims(m_folder, m_names);
        return true;
    }

    void ReadKinds(std::initializer_list<int> kinds)
    {
        for (int kind : kinds) {
            std::vector<std::string> names = NamesOfKind(m_names, kind);
            Read(kind, names, 0);
        }
    }

    void ReadLibrary(uint32_t onlyKey, bool close);

private:
    void Read(int kind, std::vector<std::string>& names, uint32_t key);
    bool ReadOne(int kind, const std::string& name);
    bool Apply(int kind, const HInternalAlertData& alert);
    void MoveAside(const std::string& claimedName, const std::string& name, const char* reason);

    uint32_t m_userId;
    std::string m_folder;
    std::vector<std::string> m_names;
    int m_handled = 0;
};

void QueueReader::Read(int kind, std::vector<std::string>& names, uint32_t key)
{
    for (auto it = names.begin(); it != names.end() && m_handled < kMaxAlertFilesPerCall;) {
        if (key && GetQueueFileDatabaseKey(*it) != key) {
            ++it;
            continue;
        }
        const std::string name = *it;
        it = key ? names.erase(it) : it + 1;
        if (ReadOne(kind, name))
            ++m_handled;
    }
}

bool QueueReader::ReadOne(int kind, const std::string& name)
{
    HAlertManager& manager = GetAlertManager();
    const std::string claimed = manager.Claim(m_folder, m_userId, name);
    if (claimed.empty())
        return false;  // another request took it, or it is gone
    HInternalAlertData alert;
    if (!alert.Load((m_folder + claimed).c_str())) {
        MoveAside(claimed, name, "cannot be read");
        return true;
    }
    if (!alert.IsValid()) {
        MoveAside(claimed, name, "damaged");
        return true;
    }
    bool applied = false;
    try {
        applied = Apply(kind, alert);
    } catch (...) {
        MoveAside(claimed, name, "its handler failed");
        throw;
    }
    if (!applied) {
        manager.ReturnClaim(m_folder + claimed);
        return false;
    }
    manager.AddRemoveFile(MakeQueueFileItem(claimed, m_userId));
    return true;
}

bool QueueReader::Apply(int kind, const HInternalAlertData& alert)
{
    const int slot = GetAlertHandlerSlot(kind);
    if (HAlertHandler handler = FindAlertHandler(alert.AppName.c_str(), kind); handler && handler(alert) == 1)
        return true;
    const HAlertProcessingHooks& hooks = GetAlertProcessingHooks();
    auto step = IsRemovalSlot(slot) ? hooks.removeAlertForEvent : hooks.storeAlert;
    if (!step)
        return false;
    step(alert);
    return true;
}

void QueueReader::MoveAside(const std::string& claimedName, const std::string& name, const char* reason)
{
    const std::string claimedPath = m_folder + claimedName;
    std::string target;
    if (GetUserDamagedFolder(m_userId, target, true)) {
        target += name + "." + std::to_string(time(nullptr)) + "." + std::to_string(getpid());
        if (MoveFile(claimedPath.c_str(), target.c_str(), true)) {
            GetAlertManager().ReleaseClaim(claimedPath);
            WriteLog(kFailLog, 0, 0, "HAlertLogic.ProcessAlertQueue: queue file %s%s %s; moved to %s\n",
                     m_folder.c_str(), name.c_str(), reason, target.c_str());
            return;
        }
    }
    WriteLog(kFailLog, 0, 0, "HAlertLogic.ProcessAlertQueue: queue file %s%s %s and cannot be moved aside\n",
             m_folder.c_str(), name.c_str(), reason);
}

void QueueReader::ReadLibrary(uint32_t onlyKey, bool close)
{
    constexpr int kLibraryKinds[] = {9, 10, 11, 12, 13, 18};
    std::vector<std::vector<std::string>> lists;
    std::vector<uint32_t> keys;
    for (int kind : kLibraryKinds) {
        lists.push_back(NamesOfKind(m_names, kind));
        for (const std::string& name : lists.back()) {
            const uint32_t key = GetQueueFileDatabaseKey(name);
            if (key && (!onlyKey || key == onlyKey) && std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(key);
        }
    }
    const HAlertProcessingHooks& hooks = GetAlertProcessingHooks();
    for (uint32_t key : keys) {
        for (size_t index = 0; index < lists.size(); ++index)
            Read(kLibraryKinds[index], lists[index], key);
        if (close && hooks.closeDatabaseStore)
            hooks.closeDatabaseStore(key);
    }
}

void EndGroup(const char* group)
{
    if (HAlertGroupEnd end = FindAlertGroupEnd(group))
        end();
}

} // namespace

HAlertProcessingHooks& GetAlertProcessingHooks()
{
    static HAlertProcessingHooks hooks;
    return hooks;
}

uint32_t GetQueueFileDatabaseKey(const std::string& name)
{
    size_t start = 0;
    for (int part = 0; part < 2; ++part) {
        start = name.find('-', start);
        if (start == std::string::npos)
            return 0;
        ++start;
    }
    return static_cast<uint32_t>(std::strtoul(name.c_str() + start, nullptr, 10));
}

void ProcessUserAlertQueue(uint32_t userId, const char* group, bool close, uint32_t databaseKey)
{
    std::string folder;
    if (!GetUserQueueFolder(userId, folder))
        return;
    QueueReader reader(userId, folder);
    if (!reader.List())
        return;
    if (SelectsGroup(group, "Message")) {
        reader.ReadKinds({0, 3, 1, 2});
        EndGroup("Message");
    }
    if (SelectsGroup(group, "Mention")) {
        reader.ReadKinds({16, 17});
        EndGroup("Mention");
    }
    if (SelectsGroup(group, "Calendar")) {
        reader.ReadKinds({4, 5, 6, 7, 8});
        EndGroup("Calendar");
        if (close && GetAlertProcessingHooks().closeScheduleStore)
            GetAlertProcessingHooks().closeScheduleStore();
    }
    if (SelectsGroup(group, "Library")) {
        reader.ReadLibrary(group ? databaseKey : 0, close);
        EndGroup("Library");
    }
    if (SelectsGroup(group, "SimpleReply")) {
        reader.ReadKinds({15, 14});
        EndGroup("SimpleReply");
    }
}

namespace HAlertLogic {

void ProcessAlertQueue(const char* group, bool close, uint32_t databaseKey)
{
    ProcessUserAlertQueue(RequireLoginUserID(), group, close, databaseKey);
}

bool ScanQueueFiles(const std::string& folder, int kind, std::vector<std::string>& names)
{
    names.clear();
    std::vector<std::string> all;
    if (GetAlertKindPattern(kind).empty() || !ListQueueFolder(folder, all))
        return false;
    names = NamesOfKind(all, kind);
    return true;
}

} // namespace HAlertLogic

// The mail save. A batch of mails is gathered by one walk of the element map
// (ended before anything is removed), saved and removed, and committed; the
// next walk starts from the first element again, passing over what this
// run already looked at and kept (sent mails, mails without a source).
#include "QV/batch/HMailsaveBatchCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <vector>

#include "QV/batch/StoreThenFiles.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HServerFileActions.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/store/DatabasePath.h"
#include "objects/store/HDatabase.h"

namespace {

constexpr size_t kSavesPerCommit = 100;
constexpr size_t kVisitsPerCommit = 5000;

HValue Integer(int32_t number)
{
    HValue value;
    value.SetInt(number);
    return value;
}

HMyFolderMap* FetchElements(HSystem& system, bool& present)
{
    HObject* personal = system.GetObject("Personal");
    HObject* mail = personal ? personal->GetObject("Mail") : nullptr;
    HObject* elements = mail ? mail->GetObject("Elements") : nullptr;
    present = elements != nullptr;
    return dynamic_cast<HMyFolderMap*>(elements);
}

struct PendingSave {
    uint32_t id;
    std::string source;
    std::string dayFolder;
    std::string target;
};

} // namespace

HMailsaveBatchCommand::HMailsaveBatchCommand(const char* name, int openWaitSeconds)
    : HBatchCommandBase(name, openWaitSeconds)
{
    m_noResultLog = true;
    m_alwaysExitMaintenance = true;
}

int HMailsaveBatchCommand::ParseOptions(HCGIArgs& args)
{
    const int base = HBatchCommandBase::ParseOptions(args);
    if (base != 1)
        return base;
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const char* option = HCGIArgs::ItemAt(position)->GetName().GetText();
        if (std::strcmp(option, "-date") != 0 && std::strcmp(option, "-path") != 0 && std::strcmp(option, "-uid") != 0)
            continue;
        if (!position->pNext) {
            LogError(0, "Invalid parameter: %s ()", option);
            return -1;
        }
        position = position->pNext;
        const char* value = HCGIArgs::ItemAt(position)->GetName().GetText();
        if (value[0] == '-' || (std::strcmp(option, "-uid") == 0 && std::strtoul(value, nullptr, 10) == 0)) {
            LogError(0, "Invalid parameter: %s (%s)", option, value);
            return -1;
        }
        if (std::strcmp(option, "-date") == 0)
            m_dateText = value;
        else if (std::strcmp(option, "-path") == 0)
            m_savePath = value;
        else
            m_onlyUser = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    }
    return 1;
}

bool HMailsaveBatchCommand::EnsureDirectory(const std::string& path)
{
    if (path.empty() || path[0] != '/') {
        LogError(0, "Invalid directory, not absolute %s", path.c_str());
        return false;
    }
    if (IsDirectory(path.c_str()))
        return true;
    // Each missing level is made for the owner alone.
    std::string made;
    size_t start = 1;
    for (;;) {
        const size_t slash = path.find('/', start);
        made = path.substr(0, slash);
        if (!made.empty() && !IsDirectory(made.c_str()) && mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            LogError(1, "Failed to create directory %s", path.c_str());
            return false;
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    LogMessage("Create directory %s", path.c_str());
    return true;
}

bool HMailsaveBatchCommand::Execute(HServer&, HCGIArgs&)
{
    const time_t now = std::time(nullptr);
    struct tm today {};
    localtime_r(&now, &today);
    struct tm cut {};
    if (m_dateText.empty()) {
        cut = today;
        LogMessage("Not found date, using default %d/%d/%d", cut.tm_year + 1900, cut.tm_mon + 1, cut.tm_mday);
    } else {
        int year = 0, month = 0, day = 0;
        char rest = 0;
        if (std::sscanf(m_dateText.c_str(), "%d/%d/%d%c", &year, &month, &day, &rest) != 3 || month < 1 ||
            month > 12 || day < 1 || day > 31 || year < 1970) {
            LogError(0, "Invalid date %s", m_dateText.c_str());
            return false;
        }
        cut.tm_year = year - 1900;
        cut.tm_mon = month - 1;
        cut.tm_mday = day;
    }
    cut.tm_hour = cut.tm_min = cut.tm_sec = 0;
    cut.tm_isdst = -1;
    const int year = cut.tm_year, month = cut.tm_mon, day = cut.tm_mday;
    m_cutoff = mktime(&cut);
    if (cut.tm_year != year || cut.tm_mon != month || cut.tm_mday != day || m_cutoff > now) {
        LogError(0, "Invalid date %s", m_dateText.c_str());
        return false;
    }
    if (m_savePath.empty()) {
        m_savePath = std::string(GetUserDirectory().GetText()) + "tx5/maildata";
        LogMessage("Not found path, using default %s", m_savePath.c_str());
    }
    if (m_savePath.size() > 1 && m_savePath.back() == '/')
        m_savePath.pop_back();
    if (!EnsureDirectory(m_savePath))
        return false;

    auto* system = dynamic_cast<HQVSystem*>(&HSystem::GetInstance());
    if (!system)
        return false;
    unsigned long uid = 0;
    long lastElement = 0;
    try {
        HCollection* users = InterfaceOf<HCollection>(system->GetUsers());
        if (!users)
            HTHROW(HServerException, 501);
        system->OpenForWriting("Personal");
        std::vector<HObject*> members;
        for (HIterator* it = users->GetIterator(); it && it->HasNext();)
            members.push_back(it->GetNext());
        for (HObject* user : members) {
            if (IsStopRequested()) {
                LogMessage("Stop mailsave %lu/%ld", uid, lastElement);
                return false;
            }
            if (m_onlyUser != 0 && user->GetID() != m_onlyUser)
                continue;
            uid = user->GetID();
            HBasicString<> store;
            if (!MakeDatabasePath(store, "personal", static_cast<uint32_t>(uid), "odbx") || !FileExists(store.GetText())) {
                LogMessage("Not found user database, skip %lu", uid);
                continue;
            }
            system->SetActingUser(user);
            const bool saved = SaveUser(*system, user, lastElement);
            system->SetActingUser(nullptr);
            if (!saved)
                return false;
        }
        return true;
    } catch (const HException& e) {
        LogException(e, "Failed to save mails %lu", uid);
    } catch (...) {
        LogError(1, "Failed to save mails %lu, Unknown exception occured", uid);
    }
    system->SetActingUser(nullptr);
    return false;
}

bool HMailsaveBatchCommand::SaveUser(HSystem& system, HObject* user, long& lastElement)
{
    const unsigned long uid = user->GetID();
    if (!system.GetObject("Personal")) {
        LogError(0, "Failed to load database %lu", uid);
        return false;
    }
    bool present = false;
    HMyFolderMap* map = FetchElements(system, present);
    if (!present)
        return true;
    LogMessage("Start  UID = %lu", uid);
    if (!map) {
        LogError(0, "Invalid elements class %lu", uid);
        return false;
    }
    // The saved mails' sources go only once the store's transaction ended.
    const auto commit = [&] {
        return CommitStoreThenRunFileActions(system.GetStore("Personal"), system.GetFileActions());
    };
    const uint32_t inbox = GetMailInboxFolder()->GetID(), sent = GetMailSentFolder()->GetID();
    const uint32_t trash = GetMailTrashFolder()->GetID(), unsent = GetMailUnsentFolder()->GetID();
    const std::string userFolder = m_savePath + "/" + std::to_string(uid);
    const std::string files = std::string(system.GetFileDirectory()) + "/Personal/" + std::to_string(uid) + "/";
    std::set<uint32_t> kept;
    long savedForUser = 0;
    for (bool done = false; !done;) {
        std::vector<PendingSave> batch;
        size_t visited = 0;
        map->SetProperty("CanIterate", Integer(1));
        map->SetProperty("Reverse", Integer(0));
        HIterator* it = map->Iterate();
        for (; it && batch.size() < kSavesPerCommit && visited < kVisitsPerCommit;) {
            if (!it->HasNext()) {
                done = true;
                break;
            }
            HObject* element = it->GetNext();
            if (!element) {
                LogError(0, "Failed to load element %lu(%ld)", static_cast<unsigned long>(map->GetID()), lastElement);
                return false;
            }
            const uint32_t id = element->GetID();
            if (kept.count(id))
                continue;
            const HValue* created = element->GetProperty("CTime");
            const time_t ctime = created->GetTag() == HValue::kTimeStamp ? created->GetTimeStamp() : 0;
            if (m_cutoff < ctime) {
                done = true;
                break;
            }
            ++visited;
            lastElement = id;
            kept.insert(id);
            if (!IsMailElement(element) && !IsSentMailElement(element))
                continue;
            HFolder* folder = GetMailElementFolder(element);
            if (!folder) {
                LogMessage("Not found folder %lu, skip to next", static_cast<unsigned long>(id));
                continue;
            }
            struct tm local {};
            localtime_r(&ctime, &local);
            const std::string day = userFolder + "/" + std::to_string(local.tm_year + 1900) + "/" +
                                    std::to_string(local.tm_mon + 1) + "/" + std::to_string(local.tm_mday);
            const uint32_t folderID = folder->GetID();
            const std::string prefix = folderID == inbox    ? "inbox"
                                       : folderID == sent   ? "sent"
                                       : folderID == unsent ? "unsent"
                                       : folderID == trash  ? "trash"
                                                            : std::to_string(folderID);
            if (!IsMailElement(element))
                continue;
            const std::string source = files + std::to_string(id);
            const std::string target = day + "/" + prefix + "_" + std::to_string(id) + ".eml";
            // A run killed after the store let the element go and before the
            // removal was kept may leave the element without its source: its
            // saved copy says it was saved, and the element goes now.
            const bool hasSource = FileExists(source.c_str());
            if (!hasSource && !FileExists(target.c_str())) {
                LogMessage("Not found mail source %s", source.c_str());
                continue;
            }
            kept.erase(id);
            batch.push_back({id, hasSource ? source : std::string(), day, target});
        }
        // The walk ends before the map's entries are removed.
        map->SetProperty("CanIterate", Integer(0));
        if (it)
            it->HasNext();
        for (const PendingSave& save : batch) {
            if (!save.source.empty() &&
                (!EnsureDirectory(save.dayFolder) || !CopyFileChecked(save.source.c_str(), save.target.c_str(), false) ||
                 chmod(save.target.c_str(), 0600) != 0))
                return false;
            if (!DeleteMailElement(map, save.id)) {
                LogError(0, "Failed to remove element %lu", static_cast<unsigned long>(save.id));
                return false;
            }
            ++savedForUser;
        }
        if (!commit()) {
            LogError(0, "Failed to commit database %lu", uid);
            return false;
        }
        if (!done && IsStopRequested()) {
            LogMessage("Stop mailsave %lu/%ld", uid, lastElement);
            return false;
        }
        if (!done && !(map = FetchElements(system, present))) {
            LogError(0, "Failed to reopen database %lu", uid);
            return false;
        }
    }
    LogMessage("Finish UID = %lu, saved %ld mails", uid, savedForUser);
    return true;
}

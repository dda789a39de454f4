// The draft removal job. The users are the integer-named stores of the
// personal folder; each is walked, committed and only then rid of the
// files it stopped naming, before the next user is opened.
#include "QV/batch/HRemoveDraftBatchCommand.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>

#include "QV/batch/UserDraftFiles.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HSystem.h"
#include "QVObject/workflow/WorkFlowFormItems.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringList.h"
#include "TXTools/strings/TextChecks.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/HSQLiteDatabase.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCustomAppSlots = 3;

const char* NameOf(HCGIArgs::Position position)
{
    return HCGIArgs::ItemAt(position)->GetName().GetText();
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

const char* TextOf(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

bool IsDirectory(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

} // namespace

HRemoveDraftBatchCommand::HRemoveDraftBatchCommand(const char* name, int openWaitSeconds)
    : HBatchCommandBase(name, openWaitSeconds), m_now(static_cast<int32_t>(std::time(nullptr)))
{
    m_useMaintenance = true;
    m_alwaysExitMaintenance = true;
}

int HRemoveDraftBatchCommand::ParseOptions(HCGIArgs& args)
{
    const int base = HBatchCommandBase::ParseOptions(args);
    if (base != 1)
        return base;
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const char* option = NameOf(position);
        if (std::strcmp(option, "-t") == 0) {
            m_test = true;
        } else if (std::strcmp(option, "-a") == 0) {
            m_skipCustomData = true;
        } else if (std::strcmp(option, "-s") == 0) {
            m_skipSessionFolder = true;
        } else if (std::strcmp(option, "-l") == 0 || std::strcmp(option, "-e") == 0) {
            const bool level = option[1] == 'l';
            const char* value = position->pNext ? NameOf(position->pNext) : "";
            if (!*value || !IsNumberText(value)) {
                LogError(0, level ? "Notify level not found." : "Expire hours not found.");
                return -1;
            }
            const long number = std::strtol(value, nullptr, 10);
            if (level && static_cast<unsigned long>(number) > 3) {
                LogError(0, "Invalid notify level %ld.", number);
                return -1;
            }
            if (!level && number < 0) {
                LogError(0, "Invalid expire hours %ld.", number);
                return -1;
            }
            if (level)
                m_notifyLevel = static_cast<int>(number);
            else
                m_expire = static_cast<int>(number * 3600);
            position = position->pNext;
        } else if (std::strcmp(option, "-v") == 0) {
            m_finished = true;
            m_log.ConsolePrintf("Draft file cleanup tool for Tarvex Quaden10.8");
            return 0;
        } else if (std::strcmp(option, "-h") == 0 || std::strcmp(option, "/?") == 0) {
            m_finished = true;
            static const char* const kOptions[][2] = {
                {"v", "print version string."},
                {"h", "print this message."},
                {"nomaint", "never set maintenance mode."},
                {"i path", "set install directory path, default ./"},
                {"t", "set test mode, not remove files."},
                {"a", "ignore address, project and custom apps data."},
                {"s", "ignore address files."},
                {"e (expire hours)", "set expire time in hours, default 24."},
                {"l (notify level)", "set notify level, 0:debug, 1:info, 2:error(default), 3:silent."},
            };
            std::string head = "qv -x " + std::string(m_name.GetText());
            for (const auto& entry : kOptions)
                head += std::string(" [-") + entry[0] + "]";
            m_log.ConsolePrintf("%s", head.c_str());
            for (const auto& entry : kOptions) {
                const std::string key = entry[0];
                m_log.ConsolePrintf(" %7s : %s", key.substr(0, key.find(' ')).c_str(), entry[1]);
            }
            return 0;
        } else if (std::strcmp(option, "-i") == 0) {
            if (!position->pNext) {
                LogError(0, "Invalid parameter: -i ()");
                return -1;
            }
            position = position->pNext;
            std::string path = NameOf(position);
            if (!IsDirectory(path)) {
                LogError(0, "Invalid parameter: -i (%s)", path.c_str());
                return -1;
            }
            if (path.back() != '/' && path.back() != '\\')
                path += '/';
            // The job then runs as if installed there: the program's folder
            // and the data folders alike.
            HServer::SetProgramDirectory(path.c_str());
            SetUserDirectory(path.c_str());
        }
    }
    return 1;
}

void HRemoveDraftBatchCommand::Finish()
{
    if (m_finished)
        return;
    HBatchCommandBase::Finish();
    m_finished = true;
}

void HRemoveDraftBatchCommand::PrintMessage(int level, const char* format, ...)
{
    if (level < m_notifyLevel)
        return;
    char text[4096];
    va_list list;
    va_start(list, format);
    std::vsnprintf(text, sizeof text, format, list);
    va_end(list);
    const char* prefix = level == 0 ? " Debug : " : level == 1 ? "  Info : " : " Error : ";
    std::string line = std::string(prefix) + text;
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

bool HRemoveDraftBatchCommand::Execute(HServer&, HCGIArgs&)
{
    HSystem& system = HSystem::GetInstance();
    m_fileFolder = system.GetFileDirectory();
    PrintMessage(0, "expire   = %d", m_expire / 3600);
    PrintMessage(0, "notify   = %d", m_notifyLevel);
    PrintMessage(0, "test     = %d", m_test ? 1 : 0);
    PrintMessage(0, "now      = %d", static_cast<int>(m_now));
    PrintMessage(0, "cgi dir  = %s", HServer::GetProgramDirectory().GetText());
    const std::string folder = std::string(system.GetDataDirectory()) + "/personal";
    PrintMessage(0, "personal = %s", folder.c_str());
    if (!IsDirectory(folder)) {
        PrintMessage(2, "failed to open [%s]", folder.c_str());
        return false;
    }
    HStringList names;
    ListDirectory(folder.c_str(), &names, EntryFile);
    bool done = true;
    try {
        for (auto* node = names.GetHeadPosition(); node;) {
            const std::string name = fs::path(names.GetNext(node).GetText()).filename().string();
            if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".odbx") != 0)
                continue;
            const std::string stem = name.substr(0, name.size() - 5);
            if (!IsIntegerText(stem.c_str(), static_cast<int>(stem.size())) || stem[0] == '-')
                continue;
            PrintMessage(0, "start %s", stem.c_str());
            if (!CleanupUser(system, static_cast<uint32_t>(std::strtoul(stem.c_str(), nullptr, 10))))
                done = false;
            PrintMessage(0, "end %s", stem.c_str());
        }
        CleanupSessionFolder(system);
    } catch (const std::bad_alloc&) {
        PrintMessage(2, "bad alloc exception occured");
        return false;
    } catch (const HException&) {
        PrintMessage(2, "exception occured");
        return false;
    } catch (int code) {
        PrintMessage(2, "exception occured, code = %d", code);
        return false;
    } catch (const char* text) {
        PrintMessage(2, "exception occured, [%s]", text ? text : "");
        return false;
    } catch (...) {
        PrintMessage(2, "unknown exception occured");
        return false;
    }
    return done;
}

bool HRemoveDraftBatchCommand::CleanupUser(HSystem& system, uint32_t uid)
{
    const std::string path = std::string(system.GetDataDirectory()) + "/personal/" + std::to_string(uid) + ".odbx";
    HSQLiteDatabase store;
    HDatabaseException error(0);
    if (!store.Open(path.c_str(), m_test ? 1 : 2, &error, m_openWaitSeconds, nullptr)) {
        PrintMessage(2, "failed to open database %d", static_cast<int>(uid));
        return false;
    }
    m_uid = uid;
    m_queuedFiles.clear();
    m_customFolders.clear();
    HObject* personal = store.GetObject("Personal");
    if (!personal) {
        PrintMessage(2, "personal object not found %d", static_cast<int>(uid));
        store.Close(nullptr);
        return false;
    }
    bool done = true;
    try {
        m_listedMailFiles = FindListedDraftFileIds(personal);
        CleanupPersonalDrafts(personal);
        if (!m_skipCustomData) {
            CleanupAddressDraft(system, personal, true);
            CleanupAddressDraft(system, personal, false);
            CleanupProjectDraft(personal);
        }
        if (!m_skipCustomData)
            CleanupCustomAppFolders(personal);
        for (HObject* window : FindWindowDrafts(personal)) {
            CleanupReportDraft(system, window);
            CleanupWorkflowDraft(window);
        }
        if (!m_test) {
            PrintMessage(0, "database commit (uid=%d)", static_cast<int>(uid));
            // The store's transaction ends only when it is closed.
            if (!store.Commit(1) || !store.Close(nullptr)) {
                PrintMessage(2, "failed to commit database %d", static_cast<int>(uid));
                done = false;
            } else {
                PrintMessage(0, "file manager commit (uid=%d)", static_cast<int>(uid));
                for (const std::string& file : m_queuedFiles) {
                    if (!DeleteFile(file.c_str()))
                        PrintMessage(2, "failed to remove [%s]", file.c_str());
                }
                for (int n : m_customFolders) {
                    const std::string folder = m_fileFolder + "/DB/File/" + std::to_string(n);
                    if (RemoveDirectoryRetry(folder.c_str(), true, 5, 100))
                        PrintMessage(0, "removed customApp's temp directory [%s]", folder.c_str());
                    else
                        PrintMessage(2, "failed to remove [%s]", folder.c_str());
                }
            }
        }
    } catch (...) {
        store.Close(nullptr);
        throw;
    }
    store.Close(nullptr);
    return done;
}

bool HRemoveDraftBatchCommand::IsExpired(HObject* file) const
{
    const HValue* stamp = file->GetProperty("TimeStamp");
    if (stamp->IsEmpty())
        return true;
    const int32_t seconds = stamp->GetTag() == HValue::kTimeStamp ? stamp->GetTimeStamp() : 0;
    return seconds < m_now - m_expire;
}

void HRemoveDraftBatchCommand::RemoveFile(HObject* file, std::unordered_set<uint32_t>& collected)
{
    PrintMessage(1, "remove %s [%d/%d]", TextOf(file, "FileName"), static_cast<int>(m_uid),
                 static_cast<int>(file->GetID()));
    if (m_test)
        return;
    collected.insert(file->GetID());
    if (m_uid != 0)
        m_queuedFiles.push_back(MakeDraftFilePath(m_fileFolder.c_str(), m_uid, file->GetID()));
}

std::unordered_set<uint32_t> HRemoveDraftBatchCommand::CollectFiles(HCollection* files, bool all, bool needName,
                                                                   const char* listed)
{
    std::unordered_set<uint32_t> collected;
    for (HObject* file : Members(files)) {
        if (needName && !*TextOf(file, "FileName"))
            continue;
        if (listed)
            PrintMessage(0, listed, TextOf(file, "FileName"));
        if (all || IsExpired(file)) {
            RemoveFile(file, collected);
        } else {
            const HValue* stamp = file->GetProperty("TimeStamp");
            PrintMessage(0, "not expired %d >= %d", stamp->GetTag() == HValue::kTimeStamp ? stamp->GetTimeStamp() : 0,
                         static_cast<int>(m_now - m_expire));
        }
    }
    return collected;
}

void HRemoveDraftBatchCommand::CleanupPersonalDrafts(HObject* personal)
{
    HObject* draft = personal->GetObject("Draft");
    if (!draft) {
        PrintMessage(0, "personal draft object not found (uid=%d)", static_cast<int>(m_uid));
        return;
    }
    HObject* list = draft->GetObject("Files");
    if (!list) {
        PrintMessage(0, "personal draft files object not found (uid=%d)", static_cast<int>(m_uid));
        return;
    }
    auto* files = InterfaceOf<HCollection>(list);
    if (!files) {
        PrintMessage(2, "invalid files interface (uid=%d)", static_cast<int>(m_uid));
        return;
    }
    // A saved mail draft still lists its attachments here: they stay.
    std::unordered_set<uint32_t> collected;
    for (HObject* file : Members(files)) {
        if (!*TextOf(file, "FileName") || m_listedMailFiles.count(file->GetID()))
            continue;
        PrintMessage(0, "file : %s", TextOf(file, "FileName"));
        if (IsExpired(file))
            RemoveFile(file, collected);
        else
            PrintMessage(0, "not expired %d >= %d", file->GetProperty("TimeStamp")->GetTimeStamp(),
                         static_cast<int>(m_now - m_expire));
    }
    for (uint32_t id : collected)
        files->RemoveByID(id);
}

void HRemoveDraftBatchCommand::CleanupAddressDraft(HSystem& system, HObject* personal, bool person)
{
    const int uid = static_cast<int>(m_uid);
    const char* kind = person ? "person" : "company";
    HObject* address = personal->GetObject("Address");
    HObject* drafts = address ? address->GetObject("Draft") : nullptr;
    if (person && !address)
        PrintMessage(0, "address object not found (uid=%d)", uid);
    else if (person && !drafts)
        PrintMessage(0, "address draft object not found (uid=%d)", uid);
    if (!drafts)
        return;
    HObject* draft = drafts->GetObject(person ? "Person" : "Company");
    if (!draft) {
        PrintMessage(0, "address draft %s object not found (uid=%d)", kind, uid);
        return;
    }
    auto* record = InterfaceOf<HRecord>(draft);
    if (!record) {
        PrintMessage(2, "invalid address draft %s interface (uid=%d)", kind, uid);
        return;
    }
    HObject* list = draft->GetObject("Files");
    if (!list) {
        PrintMessage(0, "address draft %s files object not found (uid=%d)", kind, uid);
        return;
    }
    auto* files = InterfaceOf<HCollection>(list);
    if (!files) {
        PrintMessage(2, "invalid address draft %s files interface (uid=%d)", kind, uid);
        return;
    }
    std::unordered_set<uint32_t> collected = CollectFiles(files, true, false, nullptr);
    for (uint32_t id : collected)
        files->RemoveByID(id);
    if (person && collected.count(draft->GetProperty("Image")->GetDWord()))
        draft->RemoveProperty("Image");
    ClearFileItemValues(record, FindChildPath(&system, {"Address", person ? "Person" : "Company", "Items"}),
                        collected, false);
}

void HRemoveDraftBatchCommand::CleanupProjectDraft(HObject* personal)
{
    HObject* draft = FindChildPath(personal, {"Project", "Draft"});
    if (!draft)
        return;
    HObject* file = draft->GetObject("File");
    if (!file) {
        PrintMessage(0, "project draft file object not found (uid=%d)", static_cast<int>(m_uid));
        return;
    }
    PrintMessage(0, "remove draft file : %s", TextOf(file, "FileName"));
    std::unordered_set<uint32_t> collected;
    RemoveFile(file, collected);
    if (!m_test)
        draft->RemoveObject("File");
}

void HRemoveDraftBatchCommand::CleanupCustomAppFolders(HObject* personal)
{
    HObject* draft = personal->GetObject("Draft");
    if (!draft) {
        PrintMessage(0, "personal draft object not found (uid=%d)", static_cast<int>(m_uid));
        return;
    }
    PrintMessage(0, "remove draft files : customApp's all temp files");
    for (int n = 1; n <= kCustomAppSlots; ++n) {
        const std::string name = std::to_string(n);
        const std::string folder = m_fileFolder + "/DB/File/" + name;
        HObject* slot = draft->GetObject(name.c_str());
        if (!slot || !IsDirectory(folder))
            continue;
        PrintMessage(1, "remove customApp's all temp directory [%s]", folder.c_str());
        if (m_test)
            continue;
        // The report and workflow drafts of the slot's windows go with it,
        // and so do the files they name, which nothing would find later.
        std::unordered_set<uint32_t> collected;
        for (HObject* window : FindSlotDrafts(slot)) {
            for (HObject* list : {FindChildPath(window, {"ReportDraft", "Files"}),
                                  FindChildPath(window, {"Draft", "Work", "Files"})}) {
                for (HObject* file : Members(InterfaceOf<HCollection>(list)))
                    RemoveFile(file, collected);
            }
        }
        m_customFolders.push_back(n);
        draft->RemoveObject(name.c_str());
    }
}

void HRemoveDraftBatchCommand::CleanupReportDraft(HSystem& system, HObject* window)
{
    HObject* draft = window->GetObject("ReportDraft");
    if (!draft)
        return;
    const int uid = static_cast<int>(m_uid);
    auto* record = InterfaceOf<HRecord>(draft);
    if (!record) {
        PrintMessage(0, "invalid report draft interface (uid=%d)", uid);
        return;
    }
    HObject* list = draft->GetObject("Files");
    if (!list) {
        PrintMessage(0, "report draft files object not found (uid=%d)", uid);
        return;
    }
    auto* files = InterfaceOf<HCollection>(list);
    if (!files) {
        PrintMessage(2, "invalid report draft files interface (uid=%d)", uid);
        return;
    }
    std::unordered_set<uint32_t> collected = CollectFiles(files, false, true, "report draft file : %s");
    for (uint32_t id : collected)
        files->RemoveByID(id);
    ClearFileItemValues(record, FindChildPath(&system, {"Report", "Form", "Items"}), collected, false);
}

void HRemoveDraftBatchCommand::CleanupWorkflowDraft(HObject* window)
{
    HObject* work = FindChildPath(window, {"Draft", "Work"});
    if (!work)
        return;
    const int uid = static_cast<int>(m_uid);
    HObject* list = work->GetObject("Files");
    if (!list) {
        PrintMessage(0, "workflow draft work files object not found (uid=%d)", uid);
        return;
    }
    auto* files = InterfaceOf<HCollection>(list);
    if (!files) {
        PrintMessage(2, "invalid workflow draft work files interface (uid=%d)", uid);
        return;
    }
    std::unordered_set<uint32_t> collected;
    for (HObject* file : Members(files)) {
        if (!*TextOf(file, "FileName"))
            continue;
        PrintMessage(0, "remove draft file : %s", TextOf(file, "FileName"));
        if (IsExpired(file))
            RemoveFile(file, collected);
    }
    // An item keeps no value naming a file that is gone, and no entry of
    // "Files" outlives its bytes.
    for (HObject* item : Members(InterfaceOf<HCollection>(work->GetObject("Items")))) {
        if (GetItemType(TextOf(item, "Type")) == kItemFile && collected.count(item->GetProperty("Value")->GetDWord()))
            item->SetProperty("Value", HValue());
    }
    for (uint32_t id : collected)
        files->RemoveByID(id);
}

void HRemoveDraftBatchCommand::CleanupSessionFolder(HSystem& system)
{
    if (m_skipSessionFolder)
        return;
    const std::string folder = system.GetSessionDirectory();
    if (!IsDirectory(folder)) {
        PrintMessage(0, "session directory is not found [%s]", folder.c_str());
        return;
    }
    HStringList files;
    ListDirectory(folder.c_str(), &files, EntryFile);
    if (!files.GetHeadPosition()) {
        PrintMessage(0, "session file is none in session directory [%s]", folder.c_str());
        return;
    }
    PrintMessage(1, "remove session directory [%s]", folder.c_str());
    if (!m_test && !RemoveDirectoryRetry(folder.c_str(), true, 5, 100))
        PrintMessage(2, "failed to remove [%s]", folder.c_str());
}

// The project CSV import (see ProjectCsvImport.h). Rows build on each other
// (a theme is the parent of later rows), so the import cannot be checked
// before it writes; instead the "Project" store is held at a savepoint for
// the whole import and rolled back when it fails, and the few changes in
// the main store (the list entry, its name and members) are put back by
// hand, because rolling that store back would void the session's objects.
// Every store the rows reach is open before the savepoint is set.
#include "QVObject/project/ProjectCsvImport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectChanges.h"
#include "QVObject/project/ProjectEntry.h"
#include "QVObject/project/ProjectItems.h"
#include "QVObject/project/ProjectPaths.h"
#include "QVObject/project/ProjectProgress.h"
#include "QVObject/project/ProjectStore.h"
#include "QVObject/project/ProjectTree.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr int kNoRequest = -1;
constexpr int kNotFound = 501;
constexpr int kNotLoggedIn = 10102;
constexpr int kMissingValue = 10204;
constexpr int kBadDate = 10401;
constexpr int kNoName = 16204;
constexpr int kRowsFailed = 16208;
constexpr int kUnknownKind = 16209;
constexpr int kUnknownUser = 16211;
constexpr int kUnknownParent = 16212;
constexpr int kPrivateWithoutAccess = 16213;
constexpr const char* kSavepoint = "project_import";

using namespace HProjectLogic;

// Row readers answer 0 or the row's code; the appliers stop at the first.
#define RETURN_IF_FAILED(call)                                                                                    \
    do {                                                                                                          \
        if (const int code_ = (call))                                                                             \
            return code_;                                                                                         \
    } while (false)

int RequiredText(HImportCursor& fields, std::string& text)
{
    return TakeImportField(fields, text) && !text.empty() ? 0 : kMissingValue;
}

int RequiredDate(HImportCursor& fields, HDate& date)
{
    std::string text;
    RETURN_IF_FAILED(RequiredText(fields, text));
    return ParseDate(text.c_str(), date) ? 0 : kBadDate;
}

// An absent or empty field leaves the date none.
int OptionalDate(HImportCursor& fields, HDate& date)
{
    date = HDate::None();
    std::string text;
    if (!TakeImportField(fields, text) || text.empty())
        return 0;
    return ParseDate(text.c_str(), date) ? 0 : kBadDate;
}

int32_t Decimal(const std::string& text)
{
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

void AddText(HProperties& settings, const char* name, const std::string& text)
{
    settings.Add(name)->GetValue().SetString(text.c_str());
}

void AddId(HProperties& settings, const char* name, uint32_t id)
{
    settings.Add(name)->GetValue().SetInt(static_cast<int32_t>(id));
}

// A settings list that frees its values.
struct HImportSettings {
    HProperties list;
    ~HImportSettings() { list.DeleteAll(); }
};

// A user field pair (restricted to the project's members with pid).
int ReadUser(HImportCursor& fields, uint32_t pid, uint32_t& userID)
{
    userID = FindImportUser(fields, pid);
    return userID != 0 ? 0 : kUnknownUser;
}

// The member count, when present, and that many user field pairs; each
// user is handed to add.
template <class Add>
int ReadMembers(HImportCursor& fields, uint32_t pid, Add add)
{
    std::string count;
    if (!TakeImportField(fields, count))
        return 0;
    for (int32_t n = Decimal(count); n > 0; --n) {
        uint32_t userID = 0;
        RETURN_IF_FAILED(ReadUser(fields, pid, userID));
        add(userID);
    }
    return 0;
}

// Name, parent path ("Pos"), start and end dates: the opening of a theme
// and a task row.
struct HTreeRowStart {
    std::string name;
    uint32_t parentID = 0;
    HDate setDate = HDate::None();
    HDate endDate = HDate::None();
};

int ReadTreeRowStart(HImportCursor& fields, uint32_t pid, HTreeRowStart& start, HProperties& settings)
{
    RETURN_IF_FAILED(RequiredText(fields, start.name));
    std::string path;
    RETURN_IF_FAILED(RequiredText(fields, path));
    start.parentID = FindThemeByPath(pid, path.c_str());
    if (start.parentID == 0)
        return kUnknownParent;
    RETURN_IF_FAILED(RequiredDate(fields, start.setDate));
    RETURN_IF_FAILED(RequiredDate(fields, start.endDate));
    AddText(settings, "Name", start.name);
    AddId(settings, "Pos", start.parentID);
    return 0;
}

void ReadMemo(HImportCursor& fields, HProperties& settings)
{
    std::string memo;
    if (TakeImportField(fields, memo))
        AddText(settings, "Memo", memo);
}

// One field per item form of the project, in the "Items" order, while
// fields remain.
void ReadItemValues(HImportCursor& fields, uint32_t pid, HProperties& settings)
{
    auto* items = InterfaceOf<HCollection>(GetProjectItems(pid));
    for (HIterator* it = items ? items->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* item = it->GetNext();
        std::string value;
        if (!TakeImportField(fields, value))
            return;
        char name[32];
        std::snprintf(name, sizeof name, "Item%lu", static_cast<unsigned long>(item->GetID()));
        AddText(settings, name, value);
    }
}

bool EqualsKind(const std::string& kind, const char* name)
{
    return StrICmp(kind.c_str(), name) == 0;
}

int ApplyRow(const std::string& kind, HImportCursor& fields, uint32_t pid, bool isNew, bool notify)
{
    if (EqualsKind(kind, "Project"))
        return ImportProjectRow(fields, pid);
    if (EqualsKind(kind, "Theme"))
        return ImportThemeRow(fields, pid);
    if (EqualsKind(kind, "Task"))
        return ImportTaskRow(fields, pid, notify);
    for (const char* newOnly : {"Item", "Link", "Milestone"}) {
        if (EqualsKind(kind, newOnly) && !isNew)
            return 0;
    }
    if (EqualsKind(kind, "Item"))
        return ImportItemRow(fields, pid);
    if (EqualsKind(kind, "Link"))
        return ImportLinkRow(fields, pid);
    if (EqualsKind(kind, "Milestone"))
        return ImportMilestoneRow(fields, pid);
    return kUnknownKind;
}

bool HasText(const HProperties& request, const char* name)
{
    const char* text = ArgumentValue(request, name).GetString();
    return text && *text;
}

// The main store's part of a project (the list entry's name and members,
// and which users had no project relation yet), taken before the import
// and put back after a failed one; a new entry goes from the list instead.
class HEntryRestore {
public:
    HEntryRestore(uint32_t pid, bool isNew) : m_pid(pid), m_isNew(isNew)
    {
        HTarget* entry = FindProjectEntry(pid);
        if (!entry)
            HTHROW(HServerException, kNotFound);
        m_name = *entry->GetProperty("Name");
        for (HIterator* it = Users(entry)->GetIterator(); it && it->HasNext();)
            m_members.push_back(it->GetNext()->GetID());
        auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
        for (HIterator* it = users ? users->GetIterator() : nullptr; it && it->HasNext();) {
            HObject* user = it->GetNext();
            if (user && !FindUserProjects(user))
                m_unrelated.push_back(user->GetID());
        }
    }

    void Restore() const
    {
        HTarget* entry = FindProjectEntry(m_pid);
        if (!entry)
            return;
        HCollection* users = Users(entry);
        std::vector<HObject*> joined;
        for (HIterator* it = users->GetIterator(); it && it->HasNext();)
            joined.push_back(it->GetNext());
        for (HObject* user : joined) {
            if (m_isNew || !WasMember(user->GetID()))
                users->Remove(user);
        }
        DropMadeRelations();
        if (m_isNew) {
            InterfaceOf<HCollection>(GetProjectList())->RemoveByID(m_pid);
            return;
        }
        entry->SetProperty("Name", m_name);
        for (uint32_t userID : m_members) {
            HTarget* user = FindSystemUser(userID);
            auto* projects = user ? InterfaceOf<HCollection>(
                                        GetRelationObject(user, "Projects", 3, "Users", "ProjectRelationList"))
                                  : nullptr;
            if (projects && !projects->ContainsID(m_pid))
                projects->Add(entry);
        }
    }

private:
    static HCollection* Users(HObject* entry)
    {
        return InterfaceOf<HCollection>(GetRelationObject(entry, "Users", 3, "Projects", "Relation"));
    }
    // The project relations that joining the project made, empty again.
    void DropMadeRelations() const
    {
        for (uint32_t userID : m_unrelated) {
            HTarget* user = FindSystemUser(userID);
            auto* projects = user ? InterfaceOf<HCollection>(FindUserProjects(user)) : nullptr;
            if (projects && projects->GetCount() == 0)
                user->RemoveRelation("Projects");
        }
    }
    bool WasMember(uint32_t userID) const
    {
        for (uint32_t id : m_members) {
            if (id == userID)
                return true;
        }
        return false;
    }

    uint32_t m_pid;
    bool m_isNew;
    HValue m_name;
    std::vector<uint32_t> m_members;
    std::vector<uint32_t> m_unrelated;
};

bool HasProjectName(uint32_t pid)
{
    const char* name = GetProject(pid, false)->GetProperty("Name")->GetString();
    return name && *name;
}

// Runs the rows; the failed ones go to failures. A file that cannot be
// read is 501; a store that fails to write stays what it is.
void RunRows(const std::string& path, const HProperties& rowRequest, std::vector<HCsvRowFailure>& failures)
{
    const char* encoding = ArgumentValue(rowRequest, "fencoding").GetString();
    try {
        failures = ImportCsvRows(path.c_str(), encoding ? encoding : "", false,
                                 [&](const HCsvRow& row) { return ImportCSVRow(row, rowRequest); });
    } catch (const HDatabaseException&) {
        throw;
    } catch (const HFileException&) {
        HTHROW(HServerException, kNotFound);
    }
}

void RollBack(HSQLiteDatabase& store, const HEntryRestore* entry)
{
    if (!store.RollBackToSavepoint(kSavepoint))
        HTHROW(HDatabaseException, HFileException::genericException);
    if (entry)
        entry->Restore();
}

} // namespace

namespace HProjectLogic {

int ImportCSVRow(const HCsvRow& row, const HProperties& request)
{
    const uint32_t pid = ArgumentValue(request, "PID").GetDWord();
    if (pid == 0)
        return kNoRequest;
    HImportCursor fields{row};
    const std::string kind = NextImportField(fields);
    if (kind.empty())
        return 0;
    try {
        return ApplyRow(kind, fields, pid, HasText(request, "New"), !HasText(request, "Off"));
    } catch (const HToolsException& e) {
        return e.GetCode();
    } catch (int code) {
        return code;
    }
}

int ImportProjectRow(HImportCursor& fields, uint32_t pid)
{
    HImportSettings settings;
    std::string name;
    RETURN_IF_FAILED(RequiredText(fields, name));
    AddText(settings.list, "Name", name);
    HDate setDate = HDate::None();
    HDate endDate = HDate::None();
    RETURN_IF_FAILED(RequiredDate(fields, setDate));
    RETURN_IF_FAILED(RequiredDate(fields, endDate));
    std::string flag;
    if (TakeImportField(fields, flag) && !flag.empty()) {
        if (!HasAccessSetting())
            return kPrivateWithoutAccess;
        AddText(settings.list, "Private", "1");
    }
    HDate finish = HDate::None();
    RETURN_IF_FAILED(OptionalDate(fields, finish));
    const std::string memo = NextImportField(fields);
    uint32_t leaderID = 0;
    RETURN_IF_FAILED(ReadUser(fields, 0, leaderID));
    AddId(settings.list, "UID", leaderID);
    RETURN_IF_FAILED(ReadMembers(fields, 0, [&](uint32_t userID) {
        char idName[16];
        std::snprintf(idName, sizeof idName, "%lu", static_cast<unsigned long>(userID));
        AddText(settings.list, idName, "1");
    }));

    ModifyProjectFromIds(pid, settings.list, setDate, endDate);
    if (!memo.empty())
        SetMessage(pid, memo.c_str());
    if (finish.IsValid())
        FinishProject(pid, finish);
    return 0;
}

int ImportThemeRow(HImportCursor& fields, uint32_t pid)
{
    HImportSettings settings;
    HTreeRowStart start;
    RETURN_IF_FAILED(ReadTreeRowStart(fields, pid, start, settings.list));
    uint32_t leaderID = 0;
    RETURN_IF_FAILED(ReadUser(fields, pid, leaderID));
    AddId(settings.list, "LID", leaderID);
    ReadMemo(fields, settings.list);

    if (HObject* theme = FindThemeByName(pid, start.parentID, start.name.c_str()))
        ModifyTheme(pid, theme->GetID(), settings.list, start.setDate, start.endDate);
    else
        EntryTheme(pid, settings.list, start.setDate, start.endDate);
    return 0;
}

int ImportTaskRow(HImportCursor& fields, uint32_t pid, bool notify)
{
    HImportSettings settings;
    HTreeRowStart start;
    RETURN_IF_FAILED(ReadTreeRowStart(fields, pid, start, settings.list));
    HDate started = HDate::None();
    HDate finished = HDate::None();
    RETURN_IF_FAILED(OptionalDate(fields, started));
    RETURN_IF_FAILED(OptionalDate(fields, finished));
    ReadMemo(fields, settings.list);
    ReadItemValues(fields, pid, settings.list);
    RETURN_IF_FAILED(ReadMembers(fields, pid, [&](uint32_t userID) { AddId(settings.list, "Members", userID); }));

    if (HObject* task = FindTaskByName(pid, start.parentID, start.name.c_str())) {
        ModifyTask(pid, task->GetID(), settings.list, start.setDate, start.endDate, started, finished);
        return 0;
    }
    const uint32_t taskID = EntryTask(pid, settings.list, start.setDate, start.endDate, notify);
    if (started.IsValid())
        StartTaskOn(pid, taskID, started);
    if (finished.IsValid())
        FinishTaskOn(pid, taskID, finished);
    return 0;
}

int ImportItemRow(HImportCursor& fields, uint32_t pid)
{
    std::string name;
    std::string type;
    std::string columns;
    RETURN_IF_FAILED(RequiredText(fields, name));
    RETURN_IF_FAILED(RequiredText(fields, type));
    RETURN_IF_FAILED(RequiredText(fields, columns));
    std::string rows;
    const int32_t rowCount = TakeImportField(fields, rows) && !rows.empty() ? Decimal(rows) : 1;
    AddItem(pid, name.c_str(), type.c_str(), Decimal(columns), rowCount);
    return 0;
}

int ImportLinkRow(HImportCursor& fields, uint32_t pid)
{
    std::string name;
    std::string url;
    RETURN_IF_FAILED(RequiredText(fields, name));
    RETURN_IF_FAILED(RequiredText(fields, url));
    AddLink(pid, name.c_str(), url.c_str(), !NextImportField(fields).empty());
    return 0;
}

int ImportMilestoneRow(HImportCursor& fields, uint32_t pid)
{
    HDate date = HDate::None();
    std::string name;
    RETURN_IF_FAILED(RequiredDate(fields, date));
    RETURN_IF_FAILED(RequiredText(fields, name));
    AddMilestone(pid, date, name.c_str(), NextImportField(fields).c_str());
    return 0;
}

std::string GetProjectImportFilePath()
{
    const uint32_t userID = LoginUserID();
    if (userID == 0)
        HTHROW(HServerException, kNotLoggedIn);
    HBasicString<> path;
    if (!MakeFilePath(path, "Project", userID, std::string_view("Project")))
        HTHROW(HServerException, kNotFound);
    return path.GetText();
}

uint32_t ImportCSV(const HProperties& request, std::vector<HCsvRowFailure>& failures)
{
    failures.clear();
    const std::string path = GetProjectImportFilePath();
    const bool isNew = !HasText(request, "PID");
    uint32_t pid = ArgumentValue(request, "PID").GetDWord();
    if (!isNew)
        RequireProjectManage(pid);
    GetGeneralSystem()->GetFileActions().QueueFileRemove(path.c_str());
    HSQLiteDatabase& store = GetImportStore(GetGeneralSystem()->GetObject("Project"));
    // The user's own store, which the rows read (the tree view's marks),
    // is opened before the savepoint: opening a store attaches it to the
    // request's connection, and that ends the shared transaction and the
    // savepoint in it.
    GetGeneralSystem()->GetObject("Personal");
    store.SetSavepoint(kSavepoint);
    std::unique_ptr<HEntryRestore> entry;
    try {
        if (isNew)
            pid = CreateEmptyProject();
        entry = std::make_unique<HEntryRestore>(pid, isNew);
        HImportSettings rowRequest;
        AddId(rowRequest.list, "PID", pid);
        AddText(rowRequest.list, "New", isNew ? "1" : "");
        rowRequest.list.Add("Off")->GetValue() = ArgumentValue(request, "Off");
        rowRequest.list.Add("fencoding")->GetValue() = ArgumentValue(request, "fencoding");
        RunRows(path, rowRequest.list, failures);
        if (!failures.empty())
            HTHROW(HQVException, kRowsFailed);
        if (!HasProjectName(pid))
            HTHROW(HQVException, kNoName);
    } catch (...) {
        RollBack(store, entry.get());
        throw;
    }
    if (!store.ReleaseSavepoint(kSavepoint))
        HTHROW(HDatabaseException, HFileException::genericException);
    return pid;
}

} // namespace HProjectLogic

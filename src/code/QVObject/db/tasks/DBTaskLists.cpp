// Task lists and counts (see DBTaskLists.h).
#include "QVObject/db/tasks/DBTaskLists.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/editors/DBTypedEditorValues.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/search/DBDateSearch.h"
#include "QVObject/db/search/DBSearchDraft.h"
#include "QVObject/db/tasks/DBTaskRoot.h"
#include "QVObject/db/tasks/DBTaskWorkers.h"
#include "QVObject/db/values/DBValueParse.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/HDate.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "script/TextEncodings.h"

namespace {

// Copies the map's members into a vector, so callers can loop without holding an iterator. A null
// object or one that is not a map gives an empty vector, and null members are left out, so callers
// need not test the elements.
std::vector<HObject*> MapMembers(HObject* mapObject)
{
    std::vector<HObject*> members;
    HMap* map = InterfaceOf<HMap>(mapObject);
    if (!map)
        return members;
    mapObject->SetProperty("CanIterate", HValue().SetInt(1));
    for (HIterator* walk = map->Iterate(); walk && walk->HasNext();)
        if (HObject* member = walk->GetNext())
            members.push_back(member);
    return members;
}

// A missing text becomes an empty string, so callers can compare and test the result directly.
// Decoding is asked for only with the free-text arguments, UText and SText.
std::string ArgumentText(const HProperties& parameters, const char* name, bool decode = false)
{
    const HValue& value = ArgumentValue(parameters, name);
    const char* text = value.GetText();
    HBasicString<> result(text ? text : "");
    if (decode)
        UrlDecode(result);
    return result.GetText();
}

// Search conditions name their field by its id in decimal text: the field with id 12 becomes "12".
HValue FieldKey(HDBField* field)
{
    return HValue().SetString(std::to_string(field->GetID()).c_str());
}

HValue Text(const std::string& text)
{
    return HValue().SetString(text.c_str());
}

// Writes year, month and day without padding, so 5 March 2024 becomes "2024/3/5".
std::string DateText(const HDate& date)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d/%d", date.year, date.month, date.day);
    return text;
}

// A task field the acting user may count through; null otherwise.
HDBField* CountableField(HObject* root, const char* relation)
{
    HDBField* field = FindTaskField(root, relation);
    return field && IsObjectReadable(field) ? field : nullptr;
}

// Returns null for a value that is not a date as well as for an invalid date, so callers handle
// both as "no date".
const HDate* DateValue(HObject* record, HDBField* field)
{
    const HValue* value = InterfaceOf<HRecord>(record)->GetValue(field->GetID());
    const HDate* date = value->GetTag() == HValue::kDate ? value->GetDate() : nullptr;
    return date && date->IsValid() ? date : nullptr;
}

// The user's tasks of the database, with whether each has started.
std::vector<std::pair<HObject*, bool>> UserTasks(uint32_t did, uint32_t userID)
{
    std::vector<std::pair<HObject*, bool>> tasks;
    // Without a logged-in user, a user id or an existing database the list is empty. The test
    // comes before GetDatabaseInner, which is then called only for a database that was found.
    if (LoginUserID() == 0 || userID == 0 || !FindDatabase(did))
        return tasks;
    HObject* inner = GetDatabaseInner(did, 1);
    HObject* root = FindTaskRoot(inner);
    HDBField* worker = root ? CountableField(root, "WorkerField") : nullptr;
    HDBField* status = root ? CountableField(root, "StatusField") : nullptr;
    auto* target = InterfaceOf<HTarget>(root);
    HObject* statuses = target ? target->GetObject("Statuses") : nullptr;
    // Both fields must be readable by the acting user and at least one status must be defined, or
    // nothing is counted.
    if (!worker || !status || MapMembers(statuses).empty())
        return tasks;
    HDBField* starting = FindTaskField(root, "StartingField");
    // A starting field that is missing or unreadable does not hide tasks. It leaves every start
    // date unknown, and such tasks count as started.
    const bool startKnown = starting && IsObjectReadable(starting);
    const HDate today = GetRequestToday();
    for (HObject* record : MapMembers(InterfaceOf<HTarget>(inner)->GetObject("Records"))) {
        if (GetTaskWorkersOf(inner, record) != userID)
            continue;
        const HValue* value = InterfaceOf<HRecord>(record)->GetValue(status->GetID());
        // A status value that is not a string is looked up as an empty name.
        const char* name = value->GetTag() == HValue::kString ? value->GetString() : "";
        HObject* entry = FindStatusEntry(statuses, name ? name : "");
        // Finished tasks are skipped, meaning those whose status entry has Active 0. A status with
        // no entry in the list is still counted.
        if (entry && entry->GetProperty("Active")->GetInt() == 0)
            continue;
        const HDate* start = startKnown ? DateValue(record, starting) : nullptr;
        // A task has not started only if it has a start date after today. With today 10 March, a
        // start of 11 March gives false, while 10 March, an earlier day or no date gives true.
        tasks.emplace_back(record, !(start && start->Compare(today) > 0));
    }
    return tasks;
}

// The task search's conditions in the draft: the worker by user id ("no":
// none) or by name, the deadline's range, the status by name ("no": none),
// the working ones ("a") or the finished ones ("d"), and with starting the
// tasks that have started (or have no starting date).
void AddTaskConditions(HObject* inner, HDBSearchDraft& draft, const HDBTaskSearch& search)
{
    HObject* root = FindTaskRoot(inner);
    if (!root)
        return;
    // Sets groups 1 and 2 to join their conditions with AND before any are added. Code below
    // switches a group to OR only where alternatives are needed.
    draft.SetOR(1, 0);
    draft.SetOR(2, 0);
    HDBField* worker = FindTaskField(root, "WorkerField");
    HDBField* status = FindTaskField(root, "StatusField");
    HDBField* deadline = FindTaskField(root, "DeadlineField");
    HDBField* starting = FindTaskField(root, "StartingField");
    const std::string& uid = search.worker;
    const std::string& userText = search.workerText;
    if (worker && (!uid.empty() || !userText.empty())) {
        // The user id takes precedence over the typed name, and "no" looks for an empty worker
        // field. The draft compares names, so an id is first turned into the user's Name.
        if (StrICmp(uid.c_str(), "no") == 0) {
            draft.AddCondition(1, FieldKey(worker), Text(""), "EQ");
        } else if (!uid.empty()) {
            const uint32_t id = ValueID(HValue().SetString(uid.c_str()));
            auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
            HObject* user = users && id != 0 && users->ContainsID(id) ? users->GetByID(id) : nullptr;
            if (user)
                draft.AddCondition(1, FieldKey(worker), Text(PropertyText(user, "Name")), "EQ");
        } else {
            draft.AddCondition(1, FieldKey(worker), Text(userText), "EQ");
        }
    }
    if (deadline) {
        // Each end of the deadline range is added on its own, so a search may give one end and
        // leave the other open.
        if (search.from.IsValid())
            draft.AddCondition(1, FieldKey(deadline), Text(DateText(search.from)), "AE");
        if (search.to.IsValid())
            draft.AddCondition(1, FieldKey(deadline), Text(DateText(search.to)), "BE");
    }
    const std::string& wanted = search.status;
    const std::string& statusText = search.statusText;
    if (status) {
        // The typed status text is used only when no status code was given. With the code "no" the
        // condition compares with an empty text instead.
        if (StrICmp(wanted.c_str(), "no") == 0 || (wanted.empty() && !statusText.empty())) {
            draft.AddCondition(1, FieldKey(status), Text(wanted.empty() ? statusText : ""), "EQ");
        } else if (StrICmp(wanted.c_str(), "a") == 0 || StrICmp(wanted.c_str(), "d") == 0) {
            std::vector<std::string> finished;
            auto* target = InterfaceOf<HTarget>(root);
            for (HObject* entry : MapMembers(target ? target->GetObject("Statuses") : nullptr)) {
                if (entry->GetProperty("Active")->GetInt() == 0)
                    finished.push_back(PropertyText(entry, "Name"));
            }
            // "Working" means differing from all finished names, which AND expresses in group 1.
            // "Finished" means equal to one of them, which needs OR as soon as there are two
            // names.
            const bool active = StrICmp(wanted.c_str(), "a") == 0;
            int32_t group = 1;
            if (!active && finished.size() > 1) {
                // The OR must not spread to conditions already in group 1. With a worker condition
                // present and the finished statuses Done and Dropped, both names go to group 2,
                // giving worker AND (Done OR Dropped). With nothing added before, group 1 itself
                // becomes the OR group.
                group = draft.GetLastUsedGroup() >= 1 ? 2 : 1;
                draft.SetOR(group, 1);
            }
            for (const std::string& name : finished)
                draft.AddCondition(group, FieldKey(status), Text(name), active ? "NE" : "EQ");
        }
    }
    if (starting && search.starting) {
        // "Started or without a start date" is an OR pair and needs a group of its own. This code
        // uses groups 1 and 2 only: after a worker condition the pair takes group 2, but when
        // several finished statuses already hold group 2 the next number is 3 and the pair is left
        // out.
        const int32_t group = draft.GetLastUsedGroup() + 1;
        if (group <= 2) {
            draft.SetOR(group, 1);
            draft.AddCondition(group, FieldKey(starting), Text("Today"), "BE");
            draft.AddCondition(group, FieldKey(starting), Text(""), "EQ");
        }
    }
}

} // namespace

// True for a database with tasks and a QID other than "all". An empty QID is false both here and
// in IsTaskQueryAll, so the two are not opposites.
bool IsTaskListQuery(const HProperties& parameters)
{
    const uint32_t did = ValueID(ArgumentValue(parameters, "DID"));
    // The order of the tests matters: the database's inner object is fetched only once the id is
    // known to exist.
    if (did == 0 || !FindDatabase(did) || !FindTaskRoot(GetDatabaseInner(did, 1)))
        return false;
    const std::string query = ArgumentText(parameters, "QID");
    return !query.empty() && StrICmp(query.c_str(), "all") != 0;
}

bool IsTaskQueryAll(const HProperties& parameters)
{
    const uint32_t did = ValueID(ArgumentValue(parameters, "DID"));
    if (did == 0 || !FindDatabase(did) || !FindTaskRoot(GetDatabaseInner(did, 1)))
        return false;
    return StrICmp(ArgumentText(parameters, "QID").c_str(), "all") == 0;
}

// Appends to both lists without clearing them, so names already there stay. Any nonzero Active
// counts as working.
void CollectStatusNames(uint32_t did, std::vector<std::string>& working, std::vector<std::string>& finished)
{
    for (HObject* entry : MapMembers(GetTaskStatuses(did))) {
        std::vector<std::string>& list = entry->GetProperty("Active")->GetInt() != 0 ? working : finished;
        list.push_back(PropertyText(entry, "Name"));
    }
}

// Adds the request's task arguments to the draft without clearing it, so conditions already there
// remain. MakeTaskSimpleSearchDraft is the variant that starts from an empty draft.
void AddTaskFilterToDraft(uint32_t did, HDBSearchDraft& draft, const HProperties& parameters)
{
    HDate from = HDate::None(), to = HDate::None();
    // A failed parse puts None back, so that whatever the parser left in the variable is not taken
    // for a date. That end of the range then stays open.
    if (!ParseDateString(ArgumentText(parameters, "SDate").c_str(), from))
        from = HDate::None();
    if (!ParseDateString(ArgumentText(parameters, "EDate").c_str(), to))
        to = HDate::None();
    HDBTaskSearch search;
    search.worker = ArgumentText(parameters, "UID");
    search.workerText = ArgumentText(parameters, "UText", true);
    search.status = ArgumentText(parameters, "Status");
    search.statusText = ArgumentText(parameters, "SText", true);
    search.from = from;
    search.to = to;
    search.starting = ArgumentValue(parameters, "Starting").GetInt() != 0;
    AddTaskConditions(GetDatabaseInner(did, 1), draft, search);
}

void MakeTaskSimpleSearchDraft(HObject* inner, HDBSearchDraft& draft, const HDBTaskSearch& search)
{
    draft.Clear();
    AddTaskConditions(inner, draft, search);
}

// Without started the result covers all unfinished tasks of the user, including those that start
// later. With it, only pairs whose flag UserTasks set to true are counted.
int32_t GetTaskCount(uint32_t did, uint32_t userID, bool started)
{
    const auto tasks = UserTasks(did, userID);
    if (!started)
        return static_cast<int32_t>(tasks.size());
    return static_cast<int32_t>(std::count_if(tasks.begin(), tasks.end(), [](const auto& t) { return t.second; }));
}

int32_t CountTasksByDate(uint32_t did, uint32_t userID, const HDate& date)
{
    if (!date.IsValid())
        return 0;
    const auto tasks = UserTasks(did, userID);
    if (tasks.empty())
        return 0;
    // The root needs no test here, since UserTasks returns tasks only after finding it.
    HObject* root = FindTaskRoot(GetDatabaseInner(did, 1));
    HDBField* deadline = CountableField(root, "DeadlineField");
    if (!deadline)
        return 0;
    const bool today = date.Compare(GetRequestToday()) == 0;
    int32_t count = 0;
    for (const auto& [record, startedTask] : tasks) {
        const HDate* due = DateValue(record, deadline);
        // For today, overdue tasks are counted along with those due today; for another day only an
        // exact match counts. If today is 10 March, deadlines of 8 and 10 March both count for 10
        // March, while asking for 12 March counts only tasks due on the 12th. Tasks without a
        // deadline never count.
        if (due && (today ? due->Compare(date) <= 0 : due->Compare(date) == 0))
            ++count;
    }
    return count;
}

// The loaded list is kept while the same user is asked for and dropped when the user changes. The
// walk position goes back to the start in both cases.
void HDBTaskDatabases::SetUser(uint32_t userID)
{
    if (userID != m_userID) {
        m_userID = userID;
        m_loaded = false;
        m_databases.clear();
    }
    m_index = 0;
}

// Fills the list on first use; the other methods call it before touching m_databases. A user id of
// 0 stands for the logged-in user.
void HDBTaskDatabases::Load()
{
    if (m_loaded)
        return;
    // Set before the early returns below, so an empty result is remembered too and the lookup is
    // not repeated until SetUser changes the user.
    m_loaded = true;
    m_databases.clear();
    const uint32_t userID = m_userID ? m_userID : LoginUserID();
    auto* root = InterfaceOf<HTarget>(FindDBRoot());
    HMap* workers = root ? InterfaceOf<HMap>(root->GetObject("TaskWorkers")) : nullptr;
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    HObject* user = users && userID != 0 && LoginUserID() != 0 && users->ContainsID(userID) ? users->GetByID(userID)
                                                                                           : nullptr;
    if (!workers || !user)
        return;
    // Databases can be reached through the user or through one of the user's groups, so the worker
    // map is searched for all these ids.
    std::vector<uint32_t> ids{userID};
    auto* groups = InterfaceOf<HCollection>(InterfaceOf<HTarget>(user)->GetRelation("Groups"));
    for (HIterator* walk = groups ? groups->GetIterator() : nullptr; walk && walk->HasNext();)
        if (HObject* group = walk->GetNext())
            ids.push_back(group->GetID());
    // Keyed by database id, which removes duplicates and fixes the order. If the user leads to
    // databases 7 and 3 and a group to 7 again, the list is 3, 7.
    std::map<uint32_t, HObject*> found;
    for (uint32_t id : ids) {
        auto* worker = InterfaceOf<HTarget>(workers->Lookup(IdValue(id)));
        auto* databases = worker ? InterfaceOf<HCollection>(worker->GetRelation("Databases")) : nullptr;
        for (HIterator* walk = databases ? databases->GetIterator() : nullptr; walk && walk->HasNext();) {
            HObject* database = walk->GetNext();
            if (database && !IsDeleted(database))
                found.emplace(database->GetID(), database);
        }
    }
    for (const auto& [id, database] : found)
        m_databases.push_back(database);
}

int32_t HDBTaskDatabases::GetCount()
{
    Load();
    return static_cast<int32_t>(m_databases.size());
}

int HDBTaskDatabases::ContainsID(uint32_t id)
{
    return GetByID(id) != nullptr;
}

HObject* HDBTaskDatabases::GetByID(uint32_t id)
{
    Load();
    for (HObject* database : m_databases)
        if (database->GetID() == id)
            return database;
    return nullptr;
}

// The object is its own iterator with a single position, so asking for an iterator restarts any
// walk in progress. Nested walks over the same object would disturb each other.
HIterator* HDBTaskDatabases::GetIterator()
{
    Load();
    m_index = 0;
    return this;
}

int HDBTaskDatabases::HasNext()
{
    Load();
    return m_index < m_databases.size();
}

// Returns null past the end and leaves the position there.
HObject* HDBTaskDatabases::GetNext()
{
    Load();
    return m_index < m_databases.size() ? m_databases[m_index++] : nullptr;
}

// Hands out one shared object that the caller must not delete. A call for another user replaces
// the contents, and a call for the same user still rewinds the walk, so finish with one result
// before asking for the next.
HDBTaskDatabases* GetTaskDatabases(uint32_t userID)
{
    static HDBTaskDatabases databases;
    databases.SetUser(userID);
    return &databases;
}

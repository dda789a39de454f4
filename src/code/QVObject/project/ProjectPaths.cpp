// Project paths, lookups by name and list helpers (see ProjectPaths.h).
#include "QVObject/project/ProjectPaths.h"

#include <cstring>
#include <set>
#include <vector>

#include "QVObject/common/CsvRowImport.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRelation.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "script/HScriptHost.h"
#include "script/TextEscapes.h"

namespace {

// Turns the tree of a project into text and names back into objects. Path strings climb the parent
// relations, option lists descend through tasks and themes, and the lookups go from a name, a path
// or an import field to an object or its id, with null or 0 for a name that matches nothing.
// Changing the order of a collection first checks the right to the project that owns it. The
// remaining helpers read id vectors against a collection and join names.
constexpr int kNotLoggedIn = 10102;
constexpr int kNoRight = 10103;

// A null name becomes empty text, because a std::string must not be built from a null pointer.
std::string NameOf(HObject* object)
{
    const char* name = object->GetProperty("Name")->GetString();
    return name ? name : "";
}

// Tells the root of a path from its themes and tasks by class name, ignoring case.
bool IsProjectObject(HObject* object)
{
    auto* stored = InterfaceOf<HPersist>(object);
    return stored && StrICmp(stored->ClassName(), HProject::kClassName) == 0;
}

// The project's name through its PID, which must be an integer value
// naming a project: a path text reports failure rather than throwing.
bool ProjectName(HObject* project, std::string& name)
{
    const HValue* pid = project->GetProperty("PID");
    if (pid->GetTag() != HValue::kInteger)
        return false;
    HProject* named = HProjectLogic::FindProject(pid->GetDWord());
    if (!named)
        return false;
    name = NameOf(named);
    return true;
}

// The project itself when parentID is its id, else its theme parentID.
HTarget* ParentInProject(uint32_t pid, uint32_t parentID)
{
    HProject* project = HProjectLogic::GetProject(pid, false);
    // Testing the project first lets a walk from the top start with the project's own id, as
    // FindThemeByPath does.
    if (parentID == project->GetID())
        return project;
    return InterfaceOf<HTarget>(HProjectLogic::FindChildMember(project, "ThemeSet", parentID));
}

// A null parent or a missing relation gives null, and a null name is looked up as empty text.
HObject* ChildByName(HTarget* parent, const char* relation, const char* name)
{
    HObject* children = parent ? parent->GetRelation(relation) : nullptr;
    return children ? FindItemByProperty(children, name ? name : "", "Name", 0) : nullptr;
}

std::string RightTrimmed(std::string text)
{
    // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. Leading
    // blanks stay, and a text of blanks alone becomes empty.
    while (!text.empty() && (text.back() == ' ' || (text.back() >= 9 && text.back() <= 13)))
        text.pop_back();
    return text;
}

// The project that owns a collection: the relation's owner's project, or
// the collection's own when it is a stored child.
HObject* OwningProject(HObject* collection)
{
    auto* relation = InterfaceOf<HRelation>(collection);
    return HProjectLogic::GetOwnerProject(relation ? relation->GetOwner() : nullptr);
}

// A guest is refused first. A collection inside a project then needs the right to change that
// project, and one that belongs to no project needs an administrator.
void RequireOrderRight(HObject* collection)
{
    if (LoginUserID() == 0)
        HTHROW(HServerException, kNotLoggedIn);
    if (HObject* project = OwningProject(collection)) {
        HProjectLogic::RequireProjectModify(project->GetProperty("PID")->GetDWord());
        return;
    }
    if (!GetGeneralSystem()->IsAdmin())
        HTHROW(HServerException, kNoRight);
}

bool HasClass(HObject* object, const char* className)
{
    const char* name = object ? object->GetProperty("Class")->GetString() : nullptr;
    return name && StrICmp(name, className) == 0;
}

// The names of the objects, joined by ", ".
void JoinName(std::string& text, HObject* named)
{
    if (!text.empty())
        text += ", ";
    text += NameOf(named);
}

// A depth-first walk that hands the path down and gathers the lines of the whole tree in one text.
// The length in longest is in bytes of the path as written, so escapes and separators count in
// full.
struct PathOptionWalk {
    bool withTasks;
    uint32_t selectedID;
    uint32_t excludedID;
    std::string lines;
    size_t longest = 0;

    void Children(HObject* node, const std::string& path)
    {
        auto* target = InterfaceOf<HTarget>(node);
        if (!target)
            return;
        // Tasks of a node come before its themes, and each entry is followed directly by its own
        // subtree.
        if (withTasks)
            Visit(target->GetRelation("Tasks"), path);
        Visit(target->GetRelation("Themes"), path);
    }
    void Visit(HObject* relation, const std::string& path)
    {
        auto* members = InterfaceOf<HCollection>(relation);
        for (HIterator* it = members ? members->GetIterator() : nullptr; it && it->HasNext();) {
            HObject* node = it->GetNext();
            // Leaving out a node leaves out everything below it too, as its children are never
            // visited.
            if (!node || node->GetID() == excludedID)
                continue;
            // Only the node's own name is escaped here. The path handed down is escaped already,
            // and doing it again would spoil the text.
            HBasicString<> escaped;
            EscapeHtml(HBasicString<>(NameOf(node).c_str()), escaped);
            const std::string nodePath = path + escaped.GetText();
            HBasicString<> line;
            line.Format("<option value=\"%lu\"%s>%s\n", static_cast<unsigned long>(node->GetID()),
                        node->GetID() == selectedID ? " selected" : "", nodePath.c_str());
            lines += line.GetText();
            if (nodePath.size() > longest)
                longest = nodePath.size();
            Children(node, nodePath + " &gt; ");
        }
    }
};

HObject* MemberByUID(HCollection* list, int32_t uid)
{
    for (HIterator* it = list->GetIterator(); it && it->HasNext();) {
        HObject* member = it->GetNext();
        if (member->GetProperty("UID")->GetInt() == uid)
            return member;
    }
    return nullptr;
}

} // namespace

namespace HProjectLogic {

bool GetPathString(HObject* object, bool withProject, std::string& text)
{
    text.clear();
    auto* target = InterfaceOf<HTarget>(object);
    if (!target)
        return false;
    if (IsProjectObject(target)) {
        // Without the project's name its own path is empty, which still counts as success.
        if (!withProject)
            return true;
        if (!ProjectName(target, text)) {
            text.clear();
            return false;
        }
        // As a prefix for what the page puts after it, like every other path.
        text += " > ";
        return true;
    }
    // Ends a parent chain that runs in a circle: an object met a second time cannot be inserted,
    // and the walk fails with empty text. The start object is in the set from the outset, so one
    // that is its own parent is caught too.
    std::set<HObject*> seen{target};
    for (HObject* up = target->GetRelation("Parent"); up; up = InterfaceOf<HTarget>(up)->GetRelation("Parent")) {
        if (!InterfaceOf<HTarget>(up) || !seen.insert(up).second) {
            text.clear();
            return false;
        }
        if (IsProjectObject(up)) {
            std::string name;
            if (withProject && !ProjectName(up, name)) {
                text.clear();
                return false;
            }
            if (withProject)
                text = name + " > " + text;
            break;
        }
        // Names are put in front while climbing. A task T in theme B, itself in theme A of project
        // P, gives "P > A > B > T" with the project and "A > B > T" without. A chain that ends
        // before a project is reached still succeeds, only without a project name.
        text = NameOf(up) + " > " + text;
    }
    text += NameOf(target);
    return true;
}

HObject* FindObjectByProperty(HObject* collection, const char* name, const HValue& value)
{
    auto* list = InterfaceOf<HCollection>(collection);
    // A null list or name leaves the iterator null, so the search ends with no match.
    for (HIterator* it = list && name ? list->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* member = it->GetNext();
        if (member->GetProperty(name)->Compare(value) == 0)
            return member;
    }
    return nullptr;
}

HObject* FindThemeByName(uint32_t pid, uint32_t parentID, const char* name)
{
    return ChildByName(ParentInProject(pid, parentID), "Themes", name);
}

HObject* FindTaskByName(uint32_t pid, uint32_t parentID, const char* name)
{
    return ChildByName(ParentInProject(pid, parentID), "Tasks", name);
}

uint32_t FindThemeByPath(uint32_t pid, const char* path)
{
    HProject* project = GetProject(pid, false);
    const std::string whole = path ? path : "";
    size_t separator = whole.find('\\');
    // A segment followed by a back-slash loses its trailing blanks, while the last segment is
    // looked up as it stands.
    const std::string first = separator == std::string::npos ? whole : RightTrimmed(whole.substr(0, separator));
    // The comparison is exact, case included, and a null path counts as empty text.
    if (first != NameOf(project))
        return 0;
    uint32_t current = project->GetID();
    // Each round looks for one segment among the themes of the previous hit. "P\A\B" starts at
    // project P, finds A in it, then B in A, and returns the id of B; "P" alone skips the loop and
    // returns the project's id. A back-slash at the end asks for a theme with an empty name.
    while (separator != std::string::npos) {
        const size_t begin = separator + 1;
        separator = whole.find('\\', begin);
        const std::string segment = separator == std::string::npos
                                        ? whole.substr(begin)
                                        : RightTrimmed(whole.substr(begin, separator - begin));
        HObject* theme = FindThemeByName(pid, current, segment.c_str());
        if (!theme)
            return 0;
        current = theme->GetID();
    }
    return current;
}

HObject* FindUser(uint32_t userID, const char* name)
{
    // The id takes precedence; the name is tried only when no user has that id.
    if (HTarget* user = FindSystemUser(userID))
        return user;
    HObject* users = GetGeneralSystem()->GetObject("Users");
    return users && name ? FindItemByProperty(users, name, "Name", 0) : nullptr;
}

uint32_t FindImportUser(HImportCursor& fields, uint32_t pid)
{
    std::string name;
    if (!TakeImportField(fields, name))
        return 0;
    std::string id;
    // Both fields are taken before any lookup, so the cursor is past them even when no user is
    // found.
    TakeImportField(fields, id);
    // An id text that does not begin with a number reads as 0, and the name then decides if no
    // user is found for 0.
    HObject* user = FindUser(static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 10)), name.c_str());
    if (!user)
        return 0;
    if (pid == 0)
        return user->GetID();
    // With a pid given, the user counts only if his own project list holds that project.
    auto* list = InterfaceOf<HCollection>(FindUserProjects(user));
    return list && list->ContainsID(pid) ? user->GetID() : 0;
}

int32_t GetItemSubID(HObject* values, HObject* collection, int32_t index)
{
    auto* vector = InterfaceOf<HVector>(values);
    auto* list = InterfaceOf<HCollection>(collection);
    // A 0 can mean a missing part, an id of 0, an id the collection does not hold, or a "SubID"
    // that is itself 0.
    if (!vector || !list)
        return 0;
    const uint32_t id = vector->GetAt(index)->GetDWord();
    HObject* member = id != 0 ? list->GetByID(id) : nullptr;
    return member ? member->GetProperty("SubID")->GetInt() : 0;
}

int32_t EnumItems(HObject* out, HObject* ids, HObject* collection, uint32_t subID, int32_t start)
{
    auto* list = InterfaceOf<HCollection>(collection);
    auto* found = InterfaceOf<HVector>(out);
    auto* source = InterfaceOf<HVector>(ids);
    if (!list || !found || !source)
        return start;
    found->RemoveAll();
    int32_t index = start < 0 ? 0 : start;
    // Collects one run of ids whose members share subID and returns the index where it stopped, so
    // the next group can start there. For members with "SubID" 1, 1, 2, a call for 1 from index 0
    // gives two ids and returns 2. An id of 0 or one the collection does not hold also ends the
    // run.
    for (; index < source->GetCount(); ++index) {
        const uint32_t id = source->GetAt(index)->GetDWord();
        HObject* member = id != 0 ? list->GetByID(id) : nullptr;
        if (!member || member->GetProperty("SubID")->GetDWord() != subID)
            break;
        found->Add(IdValue(id));
    }
    return index;
}

void ChangeMemberOrder(HObject* collection, const char* parameterName)
{
    auto* list = InterfaceOf<HCollection>(collection);
    if (!list || !parameterName)
        return;
    RequireOrderRight(collection);
    const HProperties& parameters = GetScriptHost().GetRequestParameters();
    // The parameter may occur many times, and its order is the wanted one. Each named member moves
    // to the tail in turn: a list 1, 2, 3, 4 with the values 3 and 1 becomes 2, 4, 3, 1, so
    // members not named end up in front.
    for (auto position = parameters.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HProperties::ItemAt(position);
        if (StrICmp(item->GetName().GetText(), parameterName) != 0)
            continue;
        // The request names members by "UID" but the list moves them by object id, hence the
        // lookup. An unknown uid is passed over.
        if (HObject* member = MemberByUID(list, item->GetValue().GetInt()))
            list->MoveToTail(member->GetID());
    }
}

std::string PathOptions(uint32_t pid, bool withTasks, uint32_t selectedID, uint32_t excludedID, size_t& longest)
{
    RequireProjectRead(pid);
    PathOptionWalk walk{withTasks, selectedID, excludedID, {}};
    // Starting with the project's children and an empty path keeps the project itself out, both as
    // an option and as a prefix.
    walk.Children(GetProject(pid, false), "");
    longest = walk.longest;
    return walk.lines;
}

bool DocNotifyNames(HObject* document, std::string& text)
{
    text.clear();
    // False means only that this is no project document or has no notify list; an empty list gives
    // true with empty text.
    HObject* notify = HasClass(document, "ProjectDoc") ? document->GetObject("Notify") : nullptr;
    if (!notify)
        return false;
    HObject* project = GetOwnerProject(document);
    for (uint32_t id : GetVectorIds(notify)) {
        // Users on the list who have no member object in the project are left out of the text.
        HTarget* member = project ? FindProjectMember(project, id) : nullptr;
        if (member)
            JoinName(text, member);
    }
    return true;
}

bool TaskMemberNames(HObject* task, std::string& text)
{
    text.clear();
    // The class is tested first, so another object that happens to have a "Members" relation gives
    // false. A task whose relation is empty gives true with empty text.
    auto* target = HasClass(task, "ProjectTask") ? InterfaceOf<HTarget>(task) : nullptr;
    auto* members = target ? InterfaceOf<HCollection>(target->GetRelation("Members")) : nullptr;
    if (!members)
        return false;
    for (HIterator* it = members->GetIterator(); it->HasNext();) {
        if (HObject* member = it->GetNext())
            JoinName(text, member);
    }
    return true;
}

} // namespace HProjectLogic

// Project lookups (see ProjectStore.h).
#include "QVObject/project/ProjectStore.h"

#include <set>

#include "QVObject/common/IdVectors.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/HProjectList.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Finds the objects of the project tree and, in the functions meant for it, makes missing ones on
// first use. Making goes through ChildMap and MapEntry, plain lookup through FoundMap, and the
// project, personal, user and member functions are built on these. Most start from ProjectRoot or
// the general system, so without the "Project" root nearly all project access ends in 501.
// GetChildMember is the throwing form of FindChildMember.
constexpr int kNotFound = 501;
constexpr int kNotMade = 502;

HTarget* ProjectRoot()
{
    auto* root = InterfaceOf<HTarget>(GetGeneralSystem()->GetObject("Project"));
    if (!root)
        HTHROW(HServerException, kNotFound);
    return root;
}

HMap* ChildMap(HObject* owner, const char* name)
{
    // Makes the map when it is missing, so callers use the result without a null check; FoundMap
    // is the form for lookups that must leave nothing behind.
    return InterfaceOf<HMap>(GetChildObject(owner, name, IFACE_MAP, "DWordMap"));
}

HMap* FoundMap(HObject* owner, const char* name)
{
    return owner ? InterfaceOf<HMap>(owner->GetObject(name)) : nullptr;
}

// The map's entry under the key, made as a plain object when missing.
HTarget* MapEntry(HMap* map, HObject* owner, uint32_t key)
{
    if (auto* entry = InterfaceOf<HTarget>(map->Lookup(IdValue(key))))
        return entry;
    HPersist* entry = CreateObjectByClassName("Object", owner);
    // The new entry is returned only once the map has taken it; a refused entry is 502.
    if (!map->Add(IdValue(key), entry))
        HTHROW(HServerException, kNotMade);
    return InterfaceOf<HTarget>(entry);
}

} // namespace

namespace HProjectLogic {

HProject* FindProject(uint32_t pid)
{
    HMap* projects = ChildMap(ProjectRoot(), "Projects");
    // The cast makes an entry of another class count as no project. A missing root still throws,
    // although a missing project is just null.
    return dynamic_cast<HProject*>(projects->Lookup(IdValue(pid)));
}

HProject* GetProject(uint32_t pid, bool create)
{
    HTarget* root = ProjectRoot();
    HMap* projects = ChildMap(root, "Projects");
    if (auto* project = dynamic_cast<HProject*>(projects->Lookup(IdValue(pid))))
        return project;
    if (!create)
        HTHROW(HServerException, kNotFound);
    auto* project = dynamic_cast<HProject*>(CreateObjectByClassName(HProject::kClassName, root));
    // One error covers both a failed creation and a refused entry, so "PID" is written only to a
    // project the map holds.
    if (!project || !projects->Add(IdValue(pid), project))
        HTHROW(HServerException, kNotMade);
    project->SetProperty("PID", IdValue(pid));
    return project;
}

HObject* GetProjectList()
{
    HGeneralSystem* system = GetGeneralSystem();
    HObject* list = system->GetObject("Projects");
    if (!list) {
        list = CreateObjectInStore(HProjectList::kClassName, "Quaden");
        if (!system->SetObject("Projects", list))
            HTHROW(HServerException, kNotFound);
        // Read back after storing, so the caller gets the object the system now answers with.
        list = system->GetObject("Projects");
    }
    // Also catches a "Projects" object that was there before but is no collection.
    if (!InterfaceOf<HCollection>(list))
        HTHROW(HServerException, kNotFound);
    return list;
}

HTarget* FindProjectEntry(uint32_t pid)
{
    return InterfaceOf<HTarget>(FindChildMember(GetGeneralSystem(), "Projects", pid));
}

HObject* GetOwnerProject(HObject* object)
{
    std::set<HObject*> seen;
    // The set of visited objects ends the walk when the "Parent" chain loops: for A, B, A the
    // second A is not inserted and the answer is null.
    for (auto* current = InterfaceOf<HTarget>(object); current && seen.insert(current).second;
         current = InterfaceOf<HTarget>(current->GetRelation("Parent"))) {
        if (StrICmp(current->ClassName(), HProject::kClassName) == 0)
            return current;
    }
    return nullptr;
}

HObject* GetProjectItems(uint32_t pid)
{
    return GetChildObject(GetProject(pid, false), "Items", IFACE_COLLECTION, "List");
}

HTarget* GetPersonalProject(uint32_t pid)
{
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    if (!personal)
        HTHROW(HServerException, kNotFound);
    HObject* own = GetChildObject(personal, "Project", IFACE_TARGET, "Object");
    HObject* projects = GetChildObject(own, "Projects", IFACE_MAP, "DWordMap");
    // The personal root must exist, but "Project", its "Projects" map and the entry are each made
    // in turn; FindPersonalProject walks the same levels and gives up with null at the first one
    // missing.
    return MapEntry(InterfaceOf<HMap>(projects), projects, pid);
}

HTarget* FindPersonalProject(uint32_t pid)
{
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    HObject* own = personal ? personal->GetObject("Project") : nullptr;
    HMap* projects = FoundMap(own, "Projects");
    return projects ? InterfaceOf<HTarget>(projects->Lookup(IdValue(pid))) : nullptr;
}

HTarget* GetUserProjectRecord(uint32_t userID)
{
    HTarget* root = ProjectRoot();
    return MapEntry(ChildMap(root, "Users"), root, userID);
}

HTarget* FindUserProjectRecord(uint32_t userID)
{
    HMap* users = FoundMap(ProjectRoot(), "Users");
    return users ? InterfaceOf<HTarget>(users->Lookup(IdValue(userID))) : nullptr;
}

HTarget* GetProjectMember(HObject* project, uint32_t userID)
{
    // An existing member is returned as it is; "UID" and "Name" are written only when it is made,
    // so its name is not refreshed from the user here.
    if (HTarget* member = FindProjectMember(project, userID))
        return member;
    // Checked before anything is made, so that neither a member nor the
    // map is left for an id that names nobody.
    HTarget* user = FindSystemUser(userID);
    if (!user)
        HTHROW(HServerException, kNotFound);
    HTarget* member = MapEntry(ChildMap(project, "Users"), project, userID);
    member->SetProperty("UID", IdValue(userID));
    member->SetProperty("Name", *user->GetProperty("Name"));
    return member;
}

HTarget* FindProjectMember(HObject* project, uint32_t userID)
{
    HMap* members = FoundMap(project, "Users");
    return members ? InterfaceOf<HTarget>(members->Lookup(IdValue(userID))) : nullptr;
}

HObject* GetProjectDoc(uint32_t pid, uint32_t docID)
{
    return GetChildMember(GetProject(pid, false), "DocSet", docID);
}

HObject* FindChildMember(HObject* owner, const char* name, uint32_t id)
{
    auto* collection = InterfaceOf<HCollection>(owner ? owner->GetObject(name) : nullptr);
    // Id 0 means "none" and is answered with null without asking the collection.
    return collection && id != 0 ? collection->GetByID(id) : nullptr;
}

HObject* GetChildMember(HObject* owner, const char* name, uint32_t id)
{
    HObject* member = FindChildMember(owner, name, id);
    if (!member)
        HTHROW(HServerException, kNotFound);
    return member;
}

HTarget* FindSystemUser(uint32_t userID)
{
    return InterfaceOf<HTarget>(FindChildMember(GetGeneralSystem(), "Users", userID));
}

HObject* FindUserProjects(HObject* user)
{
    auto* target = InterfaceOf<HTarget>(user);
    return target ? target->GetRelation("Projects") : nullptr;
}

} // namespace HProjectLogic

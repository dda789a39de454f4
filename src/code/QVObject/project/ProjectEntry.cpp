// Project creation and change (see ProjectEntry.h). Each operation first
// runs every check of its values, then writes.
#include "QVObject/project/ProjectEntry.h"

#include <algorithm>
#include <vector>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectLogo.h"
#include "QVObject/project/ProjectMarks.h"
#include "QVObject/project/ProjectStore.h"
#include "QVObject/project/ProjectTree.h"
#include "TXTools/strings/DecimalDWord.h"
#include "TXTools/process/HException.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Creates and changes projects, each kept as two objects under one id: an entry in the project
// list with the name and member relation, and the project object with leader, period, privacy,
// memo and logo. The public operations check rights and values first, and the writing helpers then
// assume good input. Creation makes the entry first, because its id is needed to make the project
// object. Both ways of modifying meet in ChangeProject and differ in where the member ids come
// from and in whether memo and logo are touched.
constexpr int kNotFound = 501;
constexpr int kNotMade = 502;
constexpr int kMissingText = 10204;
constexpr int kBadPeriod = 10401;

using namespace HProjectLogic;

int32_t Now()
{
    return GetGeneralSystem()->GetRequestTime();
}

// The members seen from the entry. UserProjects is the other end of the same relation, so a link
// made there is read here.
HCollection* EntryUsers(HObject* entry)
{
    return InterfaceOf<HCollection>(GetRelationObject(entry, "Users", 3, "Projects", "Relation"));
}

HCollection* UserProjects(HObject* user)
{
    return InterfaceOf<HCollection>(GetRelationObject(user, "Projects", 3, "Users", "ProjectRelationList"));
}

void RequireNameAndLeaderID(const HProperties& args)
{
    const char* name = ArgumentValue(args, "Name").GetString();
    // A missing name and a missing leader share one error. A "UID" that is given but names no user
    // is told apart later, by RequireLeader.
    if (!name || !*name || ArgumentValue(args, "UID").IsEmpty())
        HTHROW(HServerException, kMissingText);
}

HTarget* RequireLeader(const HProperties& args)
{
    HTarget* leader = FindSystemUser(ArgumentValue(args, "UID").GetDWord());
    if (!leader)
        HTHROW(HServerException, kNotFound);
    return leader;
}

void RequirePeriod(const HDate& setDate, const HDate& endDate)
{
    // Both ends may fall on the same day: 3 May to 3 May passes, 4 May to 3 May is refused.
    if (!setDate.IsValid() || !endDate.IsValid() || setDate.Compare(endDate) > 0)
        HTHROW(HServerException, kBadPeriod);
}

// Also false for a null object and for one without a store, so callers can pass the result of a
// lookup directly.
bool IsWritableStoreOf(HObject* object)
{
    auto* stored = InterfaceOf<HPersist>(object);
    HDatabase* store = stored ? stored->GetStore() : nullptr;
    return store && store->IsOpen() && store->GetOpenMode() != HDatabase::kReadOnly;
}

// The "Project" store and the main store, which holds the project list
// (and, before the list exists, the users).
void RequireWritableStores()
{
    HGeneralSystem* system = GetGeneralSystem();
    HObject* list = system->GetObject("Projects");
    HObject* mainObject = list ? list : system->GetObject("Users");
    // Creation writes to both stores. Testing them together beforehand avoids a list entry whose
    // project object could not be made.
    if (!IsWritableStoreOf(system->GetObject("Project")) || !IsWritableStoreOf(mainObject))
        HTHROW(HServerException, kNotMade);
}

// The checks of a whole project's values, in the order their errors rank;
// the leader named by "UID".
HTarget* CheckForm(const HProperties& args, const HDate& setDate, const HDate& endDate, HUploadedFile* upload)
{
    HTarget* leader = RequireLeader(args);
    RequirePeriod(setDate, endDate);
    // The logo is checked here although AddLogo comes last, since refusing it then would come
    // after the project has been written.
    if (upload)
        CheckLogoUpload(*upload);
    return leader;
}

HTarget* NewEntry()
{
    HObject* list = GetProjectList();
    HPersist* entry = CreateObjectByClassName("Object", list);
    if (!InterfaceOf<HCollection>(list)->AddTail(entry))
        HTHROW(HServerException, kNotMade);
    return InterfaceOf<HTarget>(entry);
}

void JoinUsers(HTarget* entry, const std::vector<uint32_t>& userIDs)
{
    // Ids of unknown users are passed over without an error, in contrast to an unknown leader.
    for (uint32_t userID : userIDs) {
        if (HTarget* user = FindSystemUser(userID))
            JoinProject(entry, user);
    }
}

// Members not among the wanted ids leave (their marks in the project go
// with them), then the wanted users join in the order given.
void SetMembers(HTarget* entry, HProject* project, const std::vector<uint32_t>& wanted)
{
    HCollection* users = EntryUsers(entry);
    // The leaving ids are collected first because removing members during the walk would change
    // the collection being iterated. With members 3, 5, 8 and wanted 5, 9, users 3 and 8 leave, 9
    // joins, and 5 is never removed and so keeps his marks.
    std::vector<uint32_t> leaving;
    for (HIterator* it = users->GetIterator(); it && it->HasNext();) {
        HObject* user = it->GetNext();
        if (user && std::find(wanted.begin(), wanted.end(), user->GetID()) == wanted.end())
            leaving.push_back(user->GetID());
    }
    for (uint32_t userID : leaving) {
        RemoveUserMarks(project, userID);
        users->RemoveByID(userID);
    }
    JoinUsers(entry, wanted);
}

// The leader's id and name are stored side by side and must be written together to stay in step.
// Nothing here makes the leader a member; he joins only when the member ids include him.
void SetLeaderAndPeriod(HObject* project, HTarget* leader, const HDate& setDate, const HDate& endDate)
{
    project->SetProperty("LID", IdValue(leader->GetID()));
    project->SetProperty("Leader", *leader->GetProperty("Name"));
    project->SetProperty("SetDate", HValue().SetDate(setDate));
    project->SetProperty("EndDate", HValue().SetDate(endDate));
}

// The users named by parameters whose names are decimal ids and whose
// values are not empty, in parameter order.
std::vector<uint32_t> UserIDsByName(const HProperties& args)
{
    std::vector<uint32_t> ids;
    for (auto position = args.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HProperties::ItemAt(position);
        uint32_t id = 0;
        const char* value = item->GetValue().GetString();
        // A parameter "17" with the value "on" yields 17. "17" with an empty value, "0", and a
        // name such as "Private" yield nothing, so ordinary form fields can share the request with
        // the ids.
        if (ParseDecimalDWord(item->GetName().GetText(), id) && id != 0 && value && *value)
            ids.push_back(id);
    }
    return ids;
}

// The change that Modify and the import share; the memo and logo are
// Modify's own.
void ChangeProject(HTarget* entry, HProject* project, const HProperties& args, const std::vector<uint32_t>& members,
                   HTarget* leader, const HDate& setDate, const HDate& endDate)
{
    entry->SetProperty("Name", ArgumentValue(args, "Name"));
    SetMembers(entry, project, members);
    SetLeaderAndPeriod(project, leader, setDate, endDate);
    // Receives only the project, so the new period has to be stored before this call.
    ClampChildDates(project);
    project->SetProperty("Private", ArgumentValue(args, "Private"));
    SetModifierInfo(project, nullptr);
}

// The checks that precede a change, in the order their errors rank.
HProject* ProjectToChange(uint32_t pid, const HProperties& args)
{
    // The managing right ranks first, so a user without it learns nothing about the form or its
    // values.
    HProject* project = GetProjectToManage(pid);
    RequireFormPost();
    RequireNameAndLeaderID(args);
    return project;
}

} // namespace

namespace HProjectLogic {

HTarget* GetProjectEntry(uint32_t pid)
{
    HTarget* entry = FindProjectEntry(pid);
    if (!entry)
        HTHROW(HServerException, kNotFound);
    return entry;
}

void JoinProject(HTarget* entry, HTarget* user)
{
    // Called for its effect: the entry's side of the relation is made before the user's side is
    // linked to it.
    EntryUsers(entry);
    HCollection* projects = UserProjects(user);
    // Linking from the user's side is enough. The test makes joining repeatable, so SetMembers can
    // pass users who are already members.
    if (!projects->ContainsID(entry->GetID()) && !projects->Add(entry))
        HTHROW(HServerException, kNotMade);
}

uint32_t EntryProject(const HProperties& args, const HDate& setDate, const HDate& endDate, HUploadedFile* upload)
{
    RequireLoginUserID();
    RequireNameAndLeaderID(args);
    RequireWritableStores();
    // The last step that can refuse the values; from NewEntry on, the stores are being changed.
    HTarget* leader = CheckForm(args, setDate, endDate, upload);

    HTarget* entry = NewEntry();
    entry->SetProperty("Name", ArgumentValue(args, "Name"));
    // Makes the relation even when no members are named and JoinUsers has nothing to do.
    EntryUsers(entry);
    JoinUsers(entry, ArgumentIDs(args, "Members"));
    HProject* project = GetProject(entry->GetID(), true);
    SetLeaderAndPeriod(project, leader, setDate, endDate);
    project->SetProperty("Private", ArgumentValue(args, "Private"));
    SetCreatorInfo(project, nullptr);
    SetModifierInfo(project, nullptr);
    project->SetProperty("Memo", ArgumentValue(args, "Memo"));
    if (upload)
        AddLogo(project, *upload);
    SetLastModified(project, Now());
    return entry->GetID();
}

// Makes a bare project with its creator and modifier set. Name, leader, period and members are
// left unset for the caller to supply.
uint32_t CreateEmptyProject()
{
    RequireLoginUserID();
    HTarget* entry = NewEntry();
    HProject* project = GetProject(entry->GetID(), true);
    SetCreatorInfo(project, nullptr);
    SetModifierInfo(project, nullptr);
    return entry->GetID();
}

void ModifyProject(uint32_t pid, const HProperties& args, const HDate& setDate, const HDate& endDate,
                   HUploadedFile* upload)
{
    HProject* project = ProjectToChange(pid, args);
    HTarget* entry = GetProjectEntry(pid);
    HTarget* leader = CheckForm(args, setDate, endDate, upload);

    ChangeProject(entry, project, args, ArgumentIDs(args, "Members"), leader, setDate, endDate);
    project->SetProperty("Memo", ArgumentValue(args, "Memo"));
    // A new upload drops the old logo too, so that AddLogo starts without one. When "Remove" and
    // an upload arrive together, the upload wins.
    if (upload || !ArgumentValue(args, "Remove").IsEmpty())
        DropLogo(project);
    if (upload)
        AddLogo(project, *upload);
    SetLastModified(project, Now());
}

void ModifyProjectFromIds(uint32_t pid, const HProperties& args, const HDate& setDate, const HDate& endDate)
{
    HProject* project = ProjectToChange(pid, args);
    HTarget* entry = GetProjectEntry(pid);
    // No upload is passed, so the logo check is skipped; memo and logo stay as they are on this
    // path.
    HTarget* leader = CheckForm(args, setDate, endDate, nullptr);

    // The members come from parameter names here and not from "Members". Current members who are
    // not named that way leave the project.
    ChangeProject(entry, project, args, UserIDsByName(args), leader, setDate, endDate);
    SetLastModified(project, Now());
}

} // namespace HProjectLogic

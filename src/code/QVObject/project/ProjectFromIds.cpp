// A project made without a name and filled from an id-keyed argument list
// (see ProjectChanges.h): the CSV import's way in. Membership is the one
// two-sided relation of the entry's "Users" and each user's "Projects".
#include <cstdlib>
#include <string>
#include <vector>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectChanges.h"
#include "QVObject/project/ProjectMarks.h"
#include "QVObject/project/ProjectStore.h"
#include "QVObject/project/ProjectTree.h"
#include "TXTools/HException.h"
#include "objects/CreatorInfo.h"
#include "objects/HCollection.h"
#include "objects/HDatabase.h"
#include "objects/HGeneralSystem.h"
#include "objects/HIterator.h"
#include "objects/HPersist.h"
#include "objects/HProperties.h"
#include "objects/HTarget.h"
#include "objects/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kMissingValue = 10204;
constexpr int kBadDate = 10401;

using namespace HProjectLogic;

int32_t Now()
{
    return GetGeneralSystem()->GetRequestTime();
}

bool IsEmptyArgument(const HProperties& args, const char* name)
{
    const char* text = ArgumentValue(args, name).GetString();
    return !text || !*text;
}

// The user id a parameter name spells in decimal digits; 0 for any other.
uint32_t IdOfName(const char* name)
{
    if (!name || !*name || std::string(name).find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const unsigned long long id = std::strtoull(name, nullptr, 10);
    return id <= UINT32_MAX ? static_cast<uint32_t>(id) : 0;
}

// The users the arguments name by id with a non-empty value, existing ones
// only, in argument order.
std::vector<HTarget*> NamedMembers(const HProperties& args)
{
    std::vector<HTarget*> members;
    for (auto position = args.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* argument = HProperties::ItemAt(position);
        const char* value = argument->GetValue().GetString();
        if (!value || !*value)
            continue;
        if (HTarget* user = FindSystemUser(IdOfName(argument->GetName().GetText())))
            members.push_back(user);
    }
    return members;
}

bool IsNamed(const std::vector<HTarget*>& members, uint32_t userID)
{
    for (HTarget* user : members) {
        if (user->GetID() == userID)
            return true;
    }
    return false;
}

void SetMembers(HProject* project, HTarget* entry, const std::vector<HTarget*>& members)
{
    auto* joined = InterfaceOf<HCollection>(GetRelationObject(entry, "Users", 3, "Projects", "Relation"));
    std::vector<HObject*> dropped;
    for (HIterator* it = joined->GetIterator(); it && it->HasNext();) {
        HObject* user = it->GetNext();
        if (user && !IsNamed(members, user->GetID()))
            dropped.push_back(user);
    }
    for (HObject* user : dropped) {
        RemoveUserMarks(project, user->GetID());
        joined->Remove(user);
    }
    for (HTarget* user : members) {
        auto* projects =
            InterfaceOf<HCollection>(GetRelationObject(user, "Projects", 3, "Users", "ProjectRelationList"));
        if (!projects->ContainsID(entry->GetID()))
            projects->Add(entry);
    }
}

} // namespace

namespace HProjectLogic {

uint32_t CreateEmptyProject()
{
    RequireLoginUserID();
    auto* list = InterfaceOf<HCollection>(GetProjectList());
    auto* listObject = dynamic_cast<HPersist*>(GetProjectList());
    if (!list || !listObject || !listObject->GetStore())
        HTHROW(HServerException, kNotFound);
    HPersist* entry = listObject->GetStore()->CreateObject("Object");
    list->AddTail(entry);
    GetRelationObject(entry, "Users", 3, "Projects", "Relation");
    HProject* project = GetProject(entry->GetID(), true);
    SetCreatorInfo(project, nullptr);
    SetModifierInfo(project, nullptr);
    return entry->GetID();
}

void ModifyProjectFromIds(uint32_t pid, const HProperties& args, const HDate& setDate, const HDate& endDate)
{
    HProject* project = GetProjectToManage(pid);
    if (IsEmptyArgument(args, "Name") || IsEmptyArgument(args, "UID"))
        HTHROW(HServerException, kMissingValue);
    HTarget* entry = FindProjectEntry(pid);
    if (!entry)
        HTHROW(HServerException, kNotFound);
    const uint32_t leaderID = ArgumentValue(args, "UID").GetDWord();
    HTarget* leader = FindSystemUser(leaderID);
    if (!leader)
        HTHROW(HServerException, kNotFound);
    if (!setDate.IsValid() || !endDate.IsValid() || setDate.Compare(endDate) > 0)
        HTHROW(HServerException, kBadDate);

    entry->SetProperty("Name", ArgumentValue(args, "Name"));
    SetMembers(project, entry, NamedMembers(args));
    project->SetProperty("LID", IdValue(leaderID));
    project->SetProperty("Leader", *leader->GetProperty("Name"));
    project->SetProperty("SetDate", HValue().SetDate(setDate));
    project->SetProperty("EndDate", HValue().SetDate(endDate));
    ClampChildDates(project);
    project->SetProperty("Private", ArgumentValue(args, "Private"));
    SetModifierInfo(project, nullptr);
    SetLastModified(project, Now());
}

} // namespace HProjectLogic

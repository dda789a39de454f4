// Changes to a whole project (see ProjectChanges.h).
#include "QVObject/project/ProjectChanges.h"

#include <vector>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/HProjectObject.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectEntry.h"
#include "QVObject/project/ProjectLogo.h"
#include "QVObject/project/ProjectMarks.h"
#include "QVObject/project/ProjectStore.h"
#include "QVObject/project/ProjectTree.h"
#include "TXTools/process/HException.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Carries out changes to a whole project in a fixed order: first the right, then, where a posted
// form is demanded, the form, and only then the writes. Edits end in SetLastModified, which stamps
// the project and drops the current user's read marks. Both deletions share RequireDeleteRight and
// RemoveProject, which also cope with a list entry whose project is gone.
constexpr int kNotFound = 501;
constexpr int kNotLoggedIn = 10102;
constexpr int kNoRight = 10103;
constexpr int kNoLeader = 16221;

using namespace HProjectLogic;

int32_t Now()
{
    return GetGeneralSystem()->GetRequestTime();
}

// An entry whose project is gone has nobody to lead it: only the
// administrator may clear it away.
void RequireDeleteRight(uint32_t pid)
{
    if (FindProject(pid)) {
        RequireProjectManage(pid);
        return;
    }
    if (LoginUserID() == 0)
        HTHROW(HServerException, kNotLoggedIn);
    if (!GetGeneralSystem()->IsAdmin())
        HTHROW(HServerException, kNoRight);
}

// Copies the ids out first, because RemoveProject takes entries off the very list walked here.
std::vector<uint32_t> ListedPids()
{
    std::vector<uint32_t> pids;
    auto* list = InterfaceOf<HCollection>(GetProjectList());
    for (HIterator* it = list->GetIterator(); it && it->HasNext();)
        pids.push_back(it->GetNext()->GetID());
    return pids;
}

void RemoveProject(uint32_t pid)
{
    InterfaceOf<HCollection>(GetProjectList())->RemoveByID(pid);
    HProject* project = FindProject(pid);
    // An entry without a project is finished once it is off the list; the steps below need the
    // object.
    if (!project)
        return;
    DiscardItemTree(project, project);
    DropLogo(project);
    RemoveProjectFromAllUsers(pid);
    // The project leaves the map last, since the steps above still work on it and its id is read
    // for the removal.
    auto* projects = InterfaceOf<HMap>(GetGeneralSystem()->GetObject("Project")->GetObject("Projects"));
    projects->Remove(IdValue(pid), project->GetID());
}

} // namespace

namespace HProjectLogic {

void ModifyManager(uint32_t pid, uint32_t leaderID)
{
    HProject* project = GetProjectToManage(pid);
    RequireFormPost();
    if (leaderID == 0)
        HTHROW(HQVException, kNoLeader);
    HTarget* entry = GetProjectEntry(pid);
    HTarget* leader = FindSystemUser(leaderID);
    // The last check before the first write: a leader id of 0, a missing entry or an unknown user
    // leaves the project as it was.
    if (!leader)
        HTHROW(HServerException, kNotFound);
    project->SetProperty("LID", IdValue(leaderID));
    project->SetProperty("Leader", *leader->GetProperty("Name"));
    JoinProject(entry, leader);
    SetModifierInfo(project, nullptr);
    SetLastModified(project, Now());
}

// Checks the right but not the form, so a caller acting on a web request has to demand the form
// itself, as Finish does.
void FinishProject(uint32_t pid, const HDate& date)
{
    HProject* project = GetProjectToManage(pid);
    project->SetProperty("Finish", HValue().SetDate(date));
    RemoveProjectFromAllUsers(pid);
    SetLastModified(project, Now());
}

void Finish(uint32_t pid)
{
    // Finishing takes the project off every member's list: only the
    // manager's own posted form, checked in that order.
    GetProjectToManage(pid);
    RequireFormPost();
    FinishProject(pid, ProjectToday());
}

void SetMessage(uint32_t pid, const char* text)
{
    HProject* project = GetProjectToModify(pid);
    // A null text clears the message.
    project->SetProperty("Memo", text ? text : "");
    SetLastModified(project, Now());
}

void DeleteProject(uint32_t pid)
{
    RequireDeleteRight(pid);
    RequireFormPost();
    RemoveProject(pid);
}

void DeleteAllProjects()
{
    // Rights are checked for the whole list before anything goes: with projects 3, 5 and 9, a
    // refusal at 5 leaves 3 in place too.
    const std::vector<uint32_t> pids = ListedPids();
    for (uint32_t pid : pids)
        RequireDeleteRight(pid);
    RequireFormPost();
    for (uint32_t pid : pids)
        RemoveProject(pid);
}

} // namespace HProjectLogic

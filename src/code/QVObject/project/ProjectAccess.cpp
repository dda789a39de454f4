// Project rights (see ProjectAccess.h).
#include "QVObject/project/ProjectAccess.h"

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectMarks.h"
#include "QVObject/project/ProjectStore.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Decides project rights in two layers. The questions compare the user's id with the project's
// "UID" and "LID" or look the project up in the user's own "Projects" list, and answer true or
// false. The Require forms pass such an answer to Require, which turns a refusal into an
// exception. The administrator is let through only there, so a question may answer false for an
// administrator whom the matching Require form accepts.
constexpr int kNotLoggedIn = 10102;
constexpr int kNoRight = 10103;

bool RelationHolds(HObject* relation, uint32_t id)
{
    auto* list = InterfaceOf<HCollection>(relation);
    // Id 0 means no user or project here and is never held, whatever the list contains.
    return list && id != 0 && list->ContainsID(id);
}

// Whether the user's own "Projects" holds the project's entry.
bool UserListsProject(uint32_t userID, uint32_t pid)
{
    HTarget* user = HProjectLogic::FindSystemUser(userID);
    return user && RelationHolds(HProjectLogic::FindUserProjects(user), pid);
}

uint32_t ProjectProperty(uint32_t pid, const char* name)
{
    return HProjectLogic::GetProject(pid, false)->GetProperty(name)->GetDWord();
}

void Require(bool allowed)
{
    // The login is tested before the answer, so a guest gets 10102 even when allowed is true.
    if (LoginUserID() == 0)
        HTHROW(HServerException, kNotLoggedIn);
    if (!allowed && !GetGeneralSystem()->IsAdmin())
        HTHROW(HServerException, kNoRight);
}

bool IsMarked(uint32_t pid, uint32_t itemID, uint32_t userID, const char* vectorName)
{
    // Access is asked for the current user, while the marks read below belong to userID, who may
    // be somebody else.
    if (!HProjectLogic::IsAccessible(pid))
        return false;
    HTarget* record = HProjectLogic::FindUserProjectRecord(userID);
    // The user's "Notify" must list the project before the member's vector counts; an id left in
    // that vector alone answers false.
    if (!record || !VectorHoldsId(record->GetObject("Notify"), pid))
        return false;
    HTarget* member = HProjectLogic::FindProjectMember(HProjectLogic::GetProject(pid, false), userID);
    return member && VectorHoldsId(member->GetObject(vectorName), itemID);
}

} // namespace

namespace HProjectLogic {

bool IsProjectMember(uint32_t pid, uint32_t userID)
{
    HTarget* entry = FindProjectEntry(pid);
    return entry && RelationHolds(entry->GetRelation("Users"), userID);
}

bool IsAccessible(uint32_t pid)
{
    const uint32_t userID = LoginUserID();
    return userID != 0 && IsAccessibleFor(pid, userID);
}

bool IsAccessibleFor(uint32_t pid, uint32_t userID)
{
    // This comes before the project is loaded, so without the setting even an unknown pid answers
    // true.
    if (!HasAccessSetting())
        return true;
    HProject* project = GetProject(pid, false);
    if (project->GetProperty("Private")->IsEmpty())
        return true;
    // The test for 0 keeps a guest from matching a project whose creator id reads as 0.
    if (userID != 0 && project->GetProperty("UID")->GetDWord() == userID)
        return true;
    return UserListsProject(userID, pid);
}

bool IsAccessModify(uint32_t pid)
{
    const uint32_t userID = LoginUserID();
    // A guest leaves before the comparison, where id 0 could equal a stored 0. IsAccessManage does
    // the same.
    if (userID == 0)
        return false;
    return ProjectProperty(pid, "UID") == userID || UserListsProject(userID, pid);
}

bool IsAccessManage(uint32_t pid)
{
    const uint32_t userID = LoginUserID();
    if (userID == 0)
        return false;
    return ProjectProperty(pid, "LID") == userID || ProjectProperty(pid, "UID") == userID;
}

bool HasAccessSetting()
{
    HObject* root = GetGeneralSystem()->GetObject("Project");
    // A missing root fails instead of passing for an empty setting, which would open every
    // project.
    if (!root)
        HTHROW(HServerException, 501);
    return !root->GetProperty("Access")->IsEmpty();
}

bool IsFinished(uint32_t pid)
{
    return !GetProject(pid, false)->GetProperty("Finish")->IsEmpty();
}

bool IsContentsNotify(uint32_t pid, uint32_t docID)
{
    return GetProjectDoc(pid, docID)->GetProperty("ContentsNotify")->GetInt() != 0;
}

bool IsDocNotified(uint32_t pid, uint32_t docID, uint32_t userID)
{
    return IsMarked(pid, docID, userID, "DocNotified");
}

bool IsTaskNotified(uint32_t pid, uint32_t taskID, uint32_t userID)
{
    return IsMarked(pid, taskID, userID, "TaskNotified");
}

void RequireProjectRead(uint32_t pid)
{
    // Refuses guests first, so they get 10102 and not the 501 of a missing project.
    Require(true);
    // Without an "Access" setting every project is readable, but a project
    // that is not there is not: the reader's records of it would be made.
    GetProject(pid, false);
    Require(IsAccessible(pid));
}

void RequireProjectModify(uint32_t pid)
{
    // The answer is worked out before Require runs, so for a logged-in user, the administrator
    // included, a missing project fails with 501 first.
    Require(LoginUserID() != 0 && IsAccessModify(pid));
}

void RequireProjectManage(uint32_t pid)
{
    Require(LoginUserID() != 0 && IsAccessManage(pid));
}

HProject* GetProjectToModify(uint32_t pid)
{
    // Loaded before the right is checked, so here even a guest gets 501 for a missing project,
    // unlike in RequireProjectModify alone.
    HProject* project = GetProject(pid, false);
    RequireProjectModify(pid);
    return project;
}

HProject* GetProjectToManage(uint32_t pid)
{
    HProject* project = GetProject(pid, false);
    RequireProjectManage(pid);
    return project;
}

void SetLastModified(HObject* project, int32_t time)
{
    HObject* user = GetGeneralSystem()->GetLoginUser();
    project->SetProperty("LastModified", HValue().SetTimeStamp(time));
    // Without a logged-in user the name becomes the null value and "LastMID" is set from id 0.
    project->SetProperty("LastModifier", user ? *user->GetProperty("Name") : HValue::GetNullValue());
    project->SetProperty("LastMID", IdValue(user ? user->GetID() : 0));
    PurgeReadMarks(project);
}

void Touch(uint32_t pid)
{
    SetLastModified(GetProjectToModify(pid), GetGeneralSystem()->GetRequestTime());
}

} // namespace HProjectLogic

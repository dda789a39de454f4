// Who may see, change and manage a project, and the record of its last
// change. The questions never throw for a missing user (they answer false);
// a PID that names no project fails in GetProject (HServerException 501),
// except in IsProjectMember. The Require forms are what every operation
// that changes a project calls first: a guest is refused with
// HServerException 10102, anybody else without the right with 10103, and
// the administrator passes.
#pragma once

#include <cstdint>

class HObject;
class HProject;

namespace HProjectLogic {

// The entry of pid exists and its "Users" relation holds the user.
bool IsProjectMember(uint32_t pid, uint32_t userID);
// "IsAccessRead": the current user may read the project.
bool IsAccessible(uint32_t pid);
// Without the "Project" root's "Access" every project is readable; else a
// public one, its creator's, or one whose entry the user's "Projects" holds.
bool IsAccessibleFor(uint32_t pid, uint32_t userID);
// "IsAccessModify": the current user created the project or is a member.
bool IsAccessModify(uint32_t pid);
// "IsAccessManage": the current user leads or created the project. A
// leader id that names no user gives nobody the right: otherwise every
// user would manage a project whose leader's account was deleted.
bool IsAccessManage(uint32_t pid);
// The "Project" root's "Access" is not empty.
bool HasAccessSetting();
bool IsFinished(uint32_t pid);
// The document's "ContentsNotify" is set (501 for a missing document).
bool IsContentsNotify(uint32_t pid, uint32_t docID);
// The user holds a mark of the document or task in the project; false
// when the current user may not read the project. Makes nothing.
bool IsDocNotified(uint32_t pid, uint32_t docID, uint32_t userID);
bool IsTaskNotified(uint32_t pid, uint32_t taskID, uint32_t userID);

// A project that is not there fails with 501 for a logged-in user.
void RequireProjectRead(uint32_t pid);
void RequireProjectModify(uint32_t pid);
void RequireProjectManage(uint32_t pid);
// The project (501 when missing) once the Require form passed.
HProject* GetProjectToModify(uint32_t pid);
HProject* GetProjectToManage(uint32_t pid);

// "LastModified" := time, "LastModifier" and "LastMID" the current user,
// then the current user's read marks in the project are dropped.
void SetLastModified(HObject* project, int32_t time);
// "Update": SetLastModified with now, for a user who may change the project.
void Touch(uint32_t pid);

} // namespace HProjectLogic

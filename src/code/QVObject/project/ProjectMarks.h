// The current user's notification marks in a project, as far as the
// project objects and the last-change record need them: a mark of a task
// or document sits in the user's member object ("TaskNotified"/"TNTS",
// "DocNotified"/"DNTS"); it counts as read once the user's personal "Read"
// time of the item is present and not earlier than the mark's time. The
// user's "Notify" list in "Project"/"Users" names the projects in which he
// holds marks.
#pragma once

#include <cstdint>

class HObject;

namespace HProjectLogic {

// The collection is emptied, then gets the project's tasks (documents)
// that carry an unread mark of the current user, most recently marked
// first. Nothing for a guest or an object without collection part.
void CollectNotifiedTasks(HObject* project, HObject* collection);
void CollectNotifiedDocuments(HObject* project, HObject* collection, bool mentionsOnly);
// Drops the current user's read marks in the project.
void PurgeReadMarks(HObject* project);
void AddNotifiedProject(uint32_t pid, uint32_t userID);
void RemoveNotifiedProject(uint32_t pid, uint32_t userID);
// RemoveNotifiedProject once the user's member object holds no mark.
void DropNotifiedProjectIfUnmarked(uint32_t pid, uint32_t userID);
// The same for every user of the system.
void DropUnmarkedProjectForAllUsers(uint32_t pid);

// Puts the task first in the user's "TaskNotified" with "TNTS" now and
// lists the project for him; nothing for the current user or a user who
// is not a member of the project (HServerException 501 for no user).
void MarkTaskNotified(HObject* project, HObject* task, uint32_t userID);
// Marks the task for its parent's leader, then for each of its members.
void NotifyTask(HObject* project, HObject* task);
// Takes the task's mark away from the user (an existing one).
void ClearTaskMark(HObject* project, HObject* task, uint32_t userID);
// The same for the parent's leader and each member.
void ClearTaskMarks(HObject* project, HObject* task);
// Takes the item's mark and time out of a member object.
void RemoveTaskMark(HObject* member, uint32_t taskID);
// Shows the theme or task open in the current user's project tree.
void OpenFolder(uint32_t pid, uint32_t id);

} // namespace HProjectLogic

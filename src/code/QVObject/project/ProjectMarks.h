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

} // namespace HProjectLogic

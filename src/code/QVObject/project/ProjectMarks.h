// The current user's notification marks in a project, as far as the
// project objects and the last-change record need them: a mark of a task
// or document sits in the user's member object ("TaskNotified"/"TNTS",
// "DocNotified"/"DNTS"); it counts as read once the user's personal "Read"
// time of the item is present and not earlier than the mark's time. The
// user's "Notify" list in "Project"/"Users" names the projects in which he
// holds marks. A document's "Notify" lists the users its changes mark.
// The operations that change another user's records check the project
// right first (HServerException 10102 for a guest, 10103 without it).
#pragma once

#include <cstdint>
#include <vector>

#include "TXTools/values/HValue.h"

class HObject;
class HProperties;

namespace HProjectLogic {

// The collection is emptied, then gets the project's tasks (documents)
// that carry an unread mark of the current user, most recently marked
// first. Nothing for a guest or an object without collection part.
void CollectNotifiedTasks(HObject* project, HObject* collection);
// Documents in which the user was mentioned (the "Project" entries of his
// notification list whose comment still exists) merge in by their time;
// mentionsOnly lists those alone. Each document once, newest first.
void CollectNotifiedDocuments(HObject* project, HObject* collection, bool mentionsOnly);
// The comment is still in its document of an existing project the current
// user may see; a failing lookup counts as gone.
bool ProjectCommentExists(uint32_t pid, uint32_t docID, uint32_t commentID);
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

// Puts the document first in the user's "DocNotified" with "DNTS" now;
// the same skip rules as MarkTaskNotified.
void MarkDocumentNotified(uint32_t userID, HObject* project, HObject* document);
// Marks the document for each user of its "Notify", in list order.
void NotifyDocument(HObject* project, HObject* document);
// Makes the members among memberIDs the document's notify list: a user
// who leaves it loses his mark, a user who joins it is marked. Needs the
// right to change the project; 501 for a missing document or entry.
void SetDocumentNotify(uint32_t pid, uint32_t docID, const std::vector<uint32_t>& memberIDs);
// A user who leaves the project: his marks, his listing of the project
// and his place on the documents' notify lists go.
void RemoveUserMarks(HObject* project, uint32_t userID);
void RemoveProjectFromAllUsers(uint32_t pid);
// Reopens a finished project (manage right) and lists it again for the
// users who still hold marks in it.
void Resume(uint32_t pid);
// The current user read the item now (read right).
void SetRead(uint32_t pid, uint32_t itemID);
// The member's memo in the project (right to change the project).
void SetUserMemo(uint32_t pid, uint32_t userID, const char* memo);

// The current user's folder states in the project tree (read right): all
// open or all closed by default, or one theme or task open or closed.
void OpenAllFolders(uint32_t pid);
void CloseAllFolders(uint32_t pid);
void OpenFolder(uint32_t pid, uint32_t id);
void CloseFolder(uint32_t pid, uint32_t id);

// View settings of the project pages; -1 keeps the stored value, a vDate
// that is no valid date is not stored.
struct HPersonalView {
    int32_t view = -1;
    HValue vDate;
    int32_t tab = -1;
    int32_t ad = -1;
    int32_t at = -1;
    int32_t am = -1;
    int32_t cv = -1;
};
void SetPersonalView(uint32_t pid, const HPersonalView& view);
// The "SetPersonalView" command: the settings from the request's
// parameters ("vDate" the page's date value, passed in), then the first
// folder change that the parameters "Open", "Close", "On", "Off" ask for.
void SetPersonalViewFromRequest(uint32_t pid, const HProperties& parameters, const HValue& vDate);

} // namespace HProjectLogic

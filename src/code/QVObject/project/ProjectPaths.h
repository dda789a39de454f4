// Path texts of themes, tasks and documents, lookups by name for the
// project import, and the list helpers of the project pages. Lookups
// answer null or 0 when nothing is found; only a missing project throws
// (HServerException 501).
#pragma once

#include <cstdint>
#include <string>

#include "TXTools/values/HValue.h"

struct HImportCursor;
class HObject;
class HProperties;

namespace HProjectLogic {

// The names from below the project down to the object joined with " > ";
// withProject puts the project's name first. False (text empty) when an
// object on the way is not a stored object with properties, or when the
// project named on the way has no integer "PID". For a project itself the
// text is its name and " > " with withProject, else empty.
bool GetPathString(HObject* object, bool withProject, std::string& text);
// The first member of the collection whose property compares equal to the
// value; null when none or when it is no collection.
HObject* FindObjectByProperty(HObject* collection, const char* name, const HValue& value);
// Below the project (parentID its id) or its theme parentID: the first
// theme or task whose "Name" equals the name; null when none.
HObject* FindThemeByName(uint32_t pid, uint32_t parentID, const char* name);
HObject* FindTaskByName(uint32_t pid, uint32_t parentID, const char* name);
// The id named by a "\"-separated path of names starting with the
// project's own name (exact bytes); 0 when a segment names nothing.
uint32_t FindThemeByPath(uint32_t pid, const char* path);
// The user of that id, else the first user of that "Name"; null when none.
HObject* FindUser(uint32_t userID, const char* name);
// Reads a user's name and, when present, id from the row; the user's id,
// or 0 when none is found or (with pid) the user is not in that project.
uint32_t FindImportUser(HImportCursor& fields, uint32_t pid);

// The "SubID" of the collection's member whose id is the values' index-th
// element; 0 when either is missing.
int32_t GetItemSubID(HObject* values, HObject* collection, int32_t index);
// "EnumItems": out gets the ids from index start of ids on whose members
// have "SubID" subID, up to the first that has not; the index it stopped
// at (start when collection is none).
int32_t EnumItems(HObject* out, HObject* ids, HObject* collection, uint32_t subID, int32_t start);
// "ChangeMemberOrder": for each request parameter of the name, in order,
// the first member whose "UID" equals it goes to the end. A collection of
// a project needs the right to change it, any other the administrator
// (HServerException 10102, 10103); a non-collection changes nothing.
void ChangeMemberOrder(HObject* collection, const char* parameterName);

// "GetPathSelect": an option line per theme (and, withTasks, task) of the
// project, depth first, tasks before themes, each showing its path of
// escaped names joined by " &gt; "; the node excludedID and its subtree are
// left out, selectedID is marked " selected". longest gets the byte length
// of the longest path. The read right first.
std::string PathOptions(uint32_t pid, bool withTasks, uint32_t selectedID, uint32_t excludedID, size_t& longest);
// The names of a document's notified users that are members of its
// project, or of a task's members, joined by ", "; false when the object is
// not of that class or lacks the list.
bool DocNotifyNames(HObject* document, std::string& text);
bool TaskMemberNames(HObject* task, std::string& text);

} // namespace HProjectLogic

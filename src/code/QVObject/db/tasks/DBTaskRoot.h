// The task settings of a database: the inner object's child "TaskRoot"
// (class "Object", present while tasks are on) with its peer links to the
// five task fields ("WorkerField", "StatusField", "SubjectField",
// "StartingField", "DeadlineField", each answered by "TaskRoot" on the
// field), its status map "Statuses" ("UniqueStringMap" by status name) and
// the handled-record lists "Users" ("DWordMap" by user id).
#pragma once

#include <cstdint>

class HDBField;
class HObject;

// Null when tasks are off (or the inner object is null).
HObject* FindTaskRoot(HObject* inner);
// HServerException 501 when tasks are off.
HObject* GetTaskRoot(HObject* inner);
// The task field of that relation name ("WorkerField", ...); null when unset.
HDBField* FindTaskField(HObject* taskRoot, const char* relation);
// "Statuses", made when missing.
HObject* GetStatusMap(HObject* taskRoot);
// The status entry of that name; null for none or no map.
HObject* FindStatusEntry(HObject* statusMap, const char* name);
// The status map of the database's tasks; null without tasks or statuses.
HObject* GetTaskStatuses(uint32_t did);
// The entry's "InputFields" (fields in their form order), made when missing.
HObject* GetInputFields(HObject* statusEntry);
// Whether the status is a working one: its entry has "Active" not 0; an
// unknown status is not.
bool IsActiveStatus(HObject* taskRoot, const char* name);

// The theme and task tree of a project: a theme or task hangs below the
// project or a theme through the parent's "Themes" or "Tasks" relation
// (reverse "Parent") and sits in the project's "ThemeSet" or "TaskSet",
// where page ids are looked up. Dates stay inside the parent's period;
// assigned tasks sit in each member object's date-ordered "Tasks". Every
// operation needs the right to change the project and checks all its
// values before the first write, so a refusal leaves the tree as it was.
#pragma once

#include <cstdint>

#include "TXTools/values/HDate.h"

class HObject;
class HProperties;

namespace HProjectLogic {

// "EntryTheme": args "Name", "Memo", "Pos" (parent: the project's object
// id or a theme id), "LID" (leader), "Child" and "AID" (copy that theme's
// subtree into the new theme). The new theme's id. HServerException 10204
// (no name, no leader), 501 (project, parent or leader missing), 10401
// (dates invalid or reversed), HQVException 16203 (outside the parent).
uint32_t EntryTheme(uint32_t pid, const HProperties& args, const HDate& setDate, const HDate& endDate);
// "ModifyTheme": the theme moves to "Pos" when that differs; a move below
// itself or one of its own descendants is refused with 501, as a parent
// that is not there. The children's dates are clamped into the new period.
void ModifyTheme(uint32_t pid, uint32_t themeID, const HProperties& args, const HDate& setDate,
                 const HDate& endDate);
// The subtree with its documents and marks goes; a missing id does nothing.
// Only from a posted form (RequireFormPost), as also DeleteTask.
void DeleteTheme(uint32_t pid, uint32_t themeID);

// "EntryTask": args "Name", "Memo", "Pos", every "Members" (project members
// are assigned, the others ignored) and the item values; with notify the
// assigned users other than the current one get a mark.
uint32_t EntryTask(uint32_t pid, const HProperties& args, const HDate& setDate, const HDate& endDate,
                   bool notify);
// "ModifyTask": as EntryTask plus the actual start and finish (none: not
// given). A finish without start is HQVException 16202; a start or finish
// after today or a finish before the start 10401.
void ModifyTask(uint32_t pid, uint32_t taskID, const HProperties& args, const HDate& setDate,
                const HDate& endDate, const HDate& start, const HDate& finish);
void DeleteTask(uint32_t pid, uint32_t taskID);

// Each task, then each theme below the object is brought into its period,
// the themes' own children recursively into theirs.
void ClampChildDates(HObject* object);
// setDate not before the parent's "SetDate", endDate not after its "EndDate".
bool IsWithinParentDates(HObject* parent, const HDate& setDate, const HDate& endDate);
// Copies the source's tasks and themes (except the theme excludedID) below
// the destination, recursively.
void CopySubtree(HObject* project, HObject* source, HObject* destination, uint32_t excludedID);
void CopyTask(HObject* project, HObject* source, HObject* copy);
void CopyTheme(HObject* project, HObject* source, HObject* copy);
// Removes the item's documents, tasks and themes from the project's sets,
// with the marks of the tasks.
void DiscardItemTree(HObject* project, HObject* item);

} // namespace HProjectLogic

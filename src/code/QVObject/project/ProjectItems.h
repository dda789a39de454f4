// The three small lists of a project: item forms ("Items", extra fields
// whose values every task keeps under the form's id), links ("Links") and
// milestones ("Milestone", a date map addressed by date and id). Item
// forms shape every task, so only who manages the project changes them;
// links and milestones whoever may change it. Every value is checked before
// anything is written, so a refusal leaves the project as it was; each
// change ends with the project's last-change record.
#pragma once

#include <cstdint>

#include "TXTools/values/HDate.h"

class HObject;
class HProperties;

namespace HProjectLogic {

// "Name" (empty: HServerException 10204), "Type", "Cols" (when > 0) and
// "Rows" (when > 0 and the type is "Text", any letter case).
uint32_t AddItem(uint32_t pid, const char* name, const char* type, int32_t cols, int32_t rows);
// 501 for an item that is not there.
void ModifyItem(uint32_t pid, uint32_t itemID, const char* name, const char* type, int32_t cols, int32_t rows);
// A missing id changes nothing; the tasks keep their values of the item.
// The three deletions only from a posted form (RequireFormPost).
void DeleteItem(uint32_t pid, uint32_t itemID);

// "Name" (10204 when empty), "URL" (HQVException 14005 unless a link
// without scheme or of http, https or mailto; stored trimmed),
// "Blank" and who made and changed it.
uint32_t AddLink(uint32_t pid, const char* name, const char* url, bool blank);
void ModifyLink(uint32_t pid, uint32_t linkID, const char* name, const char* url, bool blank);
void DeleteLink(uint32_t pid, uint32_t linkID);

// The date must be valid (10401) and the name not blank (10204).
uint32_t AddMilestone(uint32_t pid, const HDate& date, const char* name, const char* memo);
// Found under (old date, id), 501 when not; moved to the new date key
// (keeping its id) when the dates differ.
void ModifyMilestone(uint32_t pid, uint32_t milestoneID, const HDate& oldDate, const HDate& newDate,
                     const char* name, const char* memo);
void DeleteMilestone(uint32_t pid, uint32_t milestoneID, const HDate& date);

// For each item form of the project, the task's value under its id
// becomes the parameter "Item<id>", or none without that parameter.
void SetTaskItemValues(HObject* project, HObject* task, const HProperties& parameters);

} // namespace HProjectLogic

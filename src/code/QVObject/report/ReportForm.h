// The report form (the fixed items "Partner" and "Time" and the free form
// items in "Report"/"Form"/"Items") and each user's personal report
// settings ("Argument", "View"). Changing the form is for report managers;
// the personal settings are always the logged-in user's own.
#pragma once

#include <cstdint>

class HObject;
class HProperties;
class HTarget;

// "Report"/"Form" and its "Items" (both made).
HTarget* GetForm();
HObject* GetFormItems();

// The fixed items as the drafts and reports read them, making nothing: an
// item is off when it exists with a non-empty "Disable", required when its
// "Necessary" is non-empty.
bool IsPartnerOff();
bool IsPartnerRequired();
bool IsTimeOff();
bool IsTimeRequired();
// A free item counts as on while its "Disable" is 0.
bool IsFormItemOn(HObject* item);
bool IsFileFormItem(HObject* item);

// The fixed item of that name (made): switched off clears "Necessary",
// switched on sets "Necessary" as given. Report managers only.
void SetFixedItem(const char* name, bool disable, bool necessary);
// Appends an item of the argument "Type" filled by SetFormItem and answers
// its id; nothing is appended when the arguments are refused.
uint32_t AddFormItem(const HProperties& arguments);
// The report's file of the file item goes (its stored file queued for
// removal) and the item's value with it.
void RemoveReportItemFile(HObject* report, uint32_t itemID);
// Fills the item of that id (501 when absent) anew, its type kept.
void ModifyFormItem(uint32_t itemID, const HProperties& arguments);
// Removes the item; a "File" item takes every report's file of it along
// (the stored files queued for removal). An unknown id does nothing.
void DeleteFormItem(uint32_t itemID);
// Sets "Name", the type's own values, "Type" and "Disable" from the
// arguments. Every value is checked before any is set: 10204 without a
// name or a menu line, 10201 for "Cols" or "Rows" below 1, 16704 for an
// unknown type. Report managers only.
void SetFormItem(HObject* item, const char* type, const HProperties& arguments);

// The logged-in user's personal argument (empty when absent).
const char* GetPersonalArg(const char* name);
// Sets it; a name that is empty or only blanks does nothing.
void SetPersonalArg(const char* name, const char* value);
// Removes every personal argument; the emptied list is stored.
void ClearPersonalArgs();
// The list columns and one value per form item from the arguments, 0 for
// an absent or empty one.
void SetPersonalView(const HProperties& arguments);

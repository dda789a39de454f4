// Adding, changing and deleting a database's field definitions, with the
// work on all records that follows each change: value conversion on a
// change of type (DBFieldConversion.h, all or nothing), recalculation of the
// calculated fields that depend on the field, numbering, and the index
// upkeep. Each operation needs the acting user's right to administer the
// database, checked before anything changes. Also the small field helpers
// the other parts of the application share.
#pragma once

#include <cstdint>
#include <vector>

class HDBField;
class HObject;
class HProperties;

// A new "DBField" appended to the inner's "Fields" (made when missing),
// "Type" the type's name; with necessary, on every form view too.
// HQVException 13702 for a type outside the table (the field is appended
// then already).
HDBField* NewField(HObject* inner, int32_t type, bool necessary);
HDBField* NewFieldByDID(uint32_t did, int32_t type, bool necessary);

// The field edit page's operations. HServerException 10102 for a guest,
// 10103 for a user who does not administer the database, 501 for a field
// the database does not have.
uint32_t AddField(uint32_t did, const HProperties& parameters);
void ModifyField(uint32_t did, uint32_t fid, const HProperties& parameters);
// A task field (one with a relation "TaskRoot") is kept.
void DeleteField(uint32_t did, uint32_t fid);

// Whether the duplicate test runs after a change of type (-1: none) of a
// field that refused duplicates before or not.
bool NeedsDuplicateCheck(int32_t oldType, int32_t newType, bool refusedBefore);

// "F<decimal>" gives the number; anything else 0.
uint32_t ParseFieldRef(const char* text);
// The field an integer operand of a CurTimeCalc field's time calculator
// names ("Operand1" first); null otherwise.
HDBField* GetCurTimeCalcOperandField(uint32_t did, HDBField* field);
// Each URL field whose "Default" fails the link check loses it.
void RemoveInvalidURLDefaults(HObject* inner);
// Each User field's "UIDs" emptied.
void ClearUserFieldLists(HObject* inner);
// The duplicate test with details for each listed field, in order.
void CheckDuplicatesOfFields(uint32_t did, const std::vector<uint32_t>& fids);
// The user, or one of the user's groups, is among the field's "UIDs".
bool IsUserInUserField(HObject* field, HObject* user);
// A user of that "Name" (ASCII case ignored) is among the field's "UIDs",
// directly or as a member of a listed group.
bool IsUserNameInUserField(HObject* field, const char* name);
// False only when the root "DB" has a "ConnectTime" and the object's
// "MTime" is earlier; false for no object.
bool IsUpToDate(HObject* object);

// Count buttons (CountButton fields): the users who pressed a record's
// button, kept in the record's child "CountButtonUsers_<field id>"
// (DBTypedEditor.h), the toggle behind the record command, which goes
// through the record form's editor so that its rights, lock and indexes
// apply, and the label of the button that withdraws.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HProperties;
class HVector;

// The users of the record's button. HServerException 501 for no such
// record; HQVException 13722 unless the logged-in user may read the record
// and the field.
HVector* GetCountButtonUsersByNumber(uint32_t did, int32_t number, uint32_t fieldID);
// The label followed by "を取り消す".
void MakeCountButtonOffLabel(const char* label, HBasicString<>& out);
// Counts the logged-in user in (or, with off, out) of the record's button:
// the request's parameter named by the field id becomes "on" or "off" and
// the record is edited with only that field from the form, under the
// editor's rights and lock (13721 while the user holds no edit lock).
// Nothing for a field that is missing or no count button.
void ToggleCountButton(uint32_t did, int32_t number, uint32_t fieldID, bool off, HProperties& parameters);

// DBRecordHiddenValues: a second value per field and record, kept in the
// record's child "Hidden1" (class "Record", made on the first write) under
// the field id: the number behind a Numbering field's text, or a field's
// alias text.
#pragma once

#include <cstdint>

class HObject;
class HValue;

// The null value when "Hidden1" or the entry is missing.
const HValue& GetHiddenValue(HObject* record, uint32_t fieldID);
void SetHiddenValue(HObject* record, uint32_t fieldID, const HValue& value);
void RemoveHiddenValue(HObject* record, uint32_t fieldID);

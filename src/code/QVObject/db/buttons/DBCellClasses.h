// The style class of a record's cell in a view: the field's value class
// "record-value-<field id>", or, when one of the view's condition formats
// of the field matches the record (the first in list order), that format's
// class "record-value-<field id>-<format id>". Which condition a record
// meets tells of its values, so only a user who may read the record, the
// field and the view gets an answer.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

// out unchanged when the field, the views, the view or the record is
// missing, or the logged-in user may not read one of them.
void GetCellClassName(uint32_t did, int32_t number, uint32_t fieldID, uint32_t viewID, HBasicString<>& out);

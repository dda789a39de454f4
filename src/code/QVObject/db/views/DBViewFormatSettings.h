// The format dialog of a view: one column's cell format, or the same format
// for several columns at once, from the dialog's request arguments. For
// several columns only the attributes that apply to each one's type are
// taken (HDBViewFormatFieldChecker). Both check the database's design right
// and every column before anything is written.
#pragma once

#include <cstdint>

class HProperties;
class HValue;

// The column is a field id (a number) or a record-information name (a
// text). HServerException 501 for a missing view, 101 for another value.
void SetViewFormat(uint32_t did, uint32_t viewID, const HValue& column, const HProperties& args);
// Every "FIDS" argument in order: digits name a field, other texts a
// record-information item. The checker's errors (501, 13702) refuse the
// whole request.
void SetViewFormats(uint32_t did, uint32_t viewID, const HProperties& args);

// DBRecordFormInput: a record's field values read from a submitted record
// form, whose parameters are named by the field id ("<id>", "<id>_Alias",
// "<id>-<n>", "<id>_Hour", "Text<id>" ...), and the validity tests of
// dates, times and date-times. A refused value leaves the record as it was.
#pragma once

#include <cstdint>
#include <string>

class HObject;
class HProperties;
class HValue;

// The parameter "<field id>"; an empty or text value is set as it is, any
// other as its text. With required, HServerException 10204 when the value
// is empty.
void SetValueFromRequest(HObject* record, uint32_t fieldID, const HProperties& parameters, bool required);
// The same, then "<field id>_Alias" becomes the hidden value (removed when
// it is empty).
void SetValueWithAliasFromRequest(HObject* record, uint32_t fieldID, const HProperties& parameters, bool required);
// The non-empty parameters "<field id>-1" to "<field id>-<options>" joined
// by ","; none removes the value.
void SetCheckBoxListValueFromRequest(HObject* record, HObject* field, const HProperties& parameters);
// Those parameters joined, empty when none is ticked.
std::string JoinCheckBoxListInput(HObject* field, const HProperties& parameters);
// Days, hours, minutes and seconds of the units the field shows
// ("<field id>_Day" ...), in seconds; no part given removes the value.
// HQVException 13911 for a part that is not ASCII digits or a total beyond
// 32 bits.
void SetTimeSpanValueFromRequest(HObject* record, HObject* field, const HProperties& parameters);
// The seconds of the time-span parts typed (days, hours, minutes, seconds)
// in the units the field shows, the others ignored; the empty value when
// none is typed. With required, an empty shown part is HServerException
// 10204; 13911 as above.
HValue TimeSpanFromParts(HObject* field, const std::string (&parts)[4], bool required);
// The form shows a stored span only in the field's units, dropping what
// the smallest one cannot hold (the second under hours and minutes):
// stored when read is what the form showed of it (or the field shows no
// unit at all), else read, so that re-sending an unchanged form loses
// nothing.
HValue KeepShownTimeSpan(HObject* field, const HValue& read, const HValue& stored);
// Type 8 (date), 9 (time) or 10 (date and time): "Text<field id>" parsed
// as the type when given, else the page value "<field id>"; a valid value
// is set, an empty or unset one removes the value (HServerException 10204
// with required). A malformed value raises 10401, 10404 or 10415.
void SetDateValueFromRequest(HObject* record, uint32_t fieldID, int type, const HProperties& parameters,
                             bool required);

// The key readers of a lookup: a key field's input read as the value to
// look up, never refused, so that input that reads as nothing finds
// nothing. Dates, times and date-times: "Text<field id>" parsed as the
// type (empty: the empty value; unreadable: the type's unset value), else
// the page value "<field id>".
HValue ReadDateKeyValue(uint32_t fieldID, int type, const HProperties& parameters);
// The parts "<field id>_Day" to "<field id>_Second" of the units the field
// shows, negative or unreadable parts skipped; the empty value when no
// shown unit has a part.
HValue ReadTimeSpanKeyValue(HObject* field, const HProperties& parameters);
// JoinCheckBoxListInput as a text value.
HValue ReadCheckBoxListKeyValue(HObject* field, const HProperties& parameters);

// 0 for a valid value, 1 for the unset marker; HServerException 10401
// (date), 10404 (time) or 10415 (date and time) for anything else.
int CheckDateValue(const HValue& value);
int CheckTimeValue(const HValue& value);
int CheckDateTimeValue(const HValue& value);

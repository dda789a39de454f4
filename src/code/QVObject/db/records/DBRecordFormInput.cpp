// Field values from the record form (see DBRecordFormInput.h).
#include "QVObject/db/records/DBRecordFormInput.h"

#include <string>

#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/values/DBValueFormatSpans.h"
#include "QVObject/db/values/DBValueParse.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "script/ScriptNames.h"

namespace {

// Reads the inputs of a record form, which are named by field id plus a suffix for inputs made of
// parts, and turns them into field values. The functions ending in FromRequest store the value on
// the record, while the KeyValue functions return it and are more lenient with incomplete input.
// Both kinds share the helpers that join check boxes and look up a field's time units. Dates bound
// for a record pass through the Check functions, which tell valid, unset and broken values apart.
constexpr int kMissingInput = 10204;
constexpr int kBadDate = 10401;
constexpr int kBadTime = 10404;
constexpr int kBadDateTime = 10415;
constexpr int kBadTimeSpan = 13911;
constexpr uint8_t kUnsetPart = 255;

std::string ParameterName(uint32_t fieldID, const char* suffix = "")
{
    return std::to_string(fieldID) + suffix;
}

// An empty value is answered without asking for its string, because std::string must not be built
// from a null pointer.
std::string TextOf(const HValue& value)
{
    return value.IsEmpty() ? std::string() : std::string(value.GetString());
}

void SetRecordValue(HObject* record, uint32_t fieldID, const HValue& value)
{
    InterfaceOf<HRecord>(record)->SetValue(fieldID, value);
}

bool IsDateValid(const HDate& date)
{
    // The month range is tested first, so GetDaysInMonth is only asked about months 1 to 12. 29
    // February 2023 fails here, 29 February 2024 passes.
    return date.year != HDate::kNoYear && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
           date.day <= GetDaysInMonth(date.year, date.month);
}

bool IsTimeValid(const HTime& time)
{
    // 24:00:00 is accepted as the end of a day, but nothing past it: 24:00:01 is invalid.
    if (time.hour == 24)
        return time.minute == 0 && time.second == 0 && time.hundredths == 0;
    return time.hour < 24 && time.minute < 60 && time.second < 60 && time.hundredths < 100;
}

// Every part has to be unset. A date with only its day missing is neither valid nor unset, and the
// Check functions throw for it.
bool IsDateUnset(const HDate& date)
{
    return date.year == HDate::kNoYear && date.month == kUnsetPart && date.day == kUnsetPart;
}

bool IsTimeUnset(const HTime& time)
{
    return time.hour == kUnsetPart && time.minute == kUnsetPart && time.second == kUnsetPart &&
           time.hundredths == kUnsetPart;
}

bool IsAsciiDigits(const std::string& text)
{
    // Empty text passes as well, so callers test for that first. Signs and blanks, which
    // std::stoll would accept, are refused.
    return text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

void SetValueFromRequest(HObject* record, uint32_t fieldID, const HProperties& parameters, bool required)
{
    const HValue& given = ArgumentValue(parameters, ParameterName(fieldID).c_str());
    HValue value(given);
    // The text is taken from given, not from value, which is being overwritten. An empty value is
    // kept as it is.
    if (!value.IsEmpty() && value.GetTag() != HValue::kString)
        value.SetString(std::string(given.GetString()).c_str());
    if (required && value.IsEmpty())
        HTHROW(HServerException, kMissingInput);
    SetRecordValue(record, fieldID, value);
}

void SetValueWithAliasFromRequest(HObject* record, uint32_t fieldID, const HProperties& parameters, bool required)
{
    // Comes first: when a required value is missing this throws, and the alias on the record stays
    // untouched.
    SetValueFromRequest(record, fieldID, parameters, required);
    const HValue alias(ArgumentValue(parameters, ParameterName(fieldID, "_Alias").c_str()));
    // Without this removal the alias of an earlier value would remain beside the new one.
    if (alias.IsEmpty())
        RemoveHiddenValue(record, fieldID);
    else
        SetHiddenValue(record, fieldID, alias);
}

void SetCheckBoxListValueFromRequest(HObject* record, HObject* field, const HProperties& parameters)
{
    const std::string joined = JoinCheckBoxListInput(field, parameters);
    SetRecordValue(record, field->GetID(), joined.empty() ? HValue() : HValue().SetString(joined.c_str()));
}

std::string JoinCheckBoxListInput(HObject* field, const HProperties& parameters)
{
    const uint32_t fieldID = field->GetID();
    const size_t options = GetOptionTexts(*field).size();
    std::string joined;
    // Boxes are numbered from 1 in option order: field 12 with three options reads "12-1", "12-2"
    // and "12-3". If the first sends "Red" and the third "Blue", the result is "Red,Blue".
    for (size_t i = 1; i <= options; ++i) {
        const std::string ticked = TextOf(ArgumentValue(parameters, ParameterName(fieldID, ("-" + std::to_string(i)).c_str()).c_str()));
        if (ticked.empty())
            continue;
        if (!joined.empty())
            joined += ',';
        joined += ticked;
    }
    return joined;
}

void SetTimeSpanValueFromRequest(HObject* record, HObject* field, const HProperties& parameters)
{
    const uint32_t fieldID = field->GetID();
    std::string parts[4];
    // The order day, hour, minute, second must match the arrays in TimeSpanFromParts, which pairs
    // them by index.
    const char* suffixes[4] = {"_Day", "_Hour", "_Minute", "_Second"};
    for (int i = 0; i < 4; ++i)
        parts[i] = TextOf(ArgumentValue(parameters, ParameterName(fieldID, suffixes[i]).c_str()));
    SetRecordValue(record, fieldID, TimeSpanFromParts(field, parts, false));
}

// Adds up the shown units in seconds: 1 day, 2 hours and 30 minutes give 86400 + 7200 + 1800 =
// 95400. Units the field does not show are ignored, even when required is set. If all shown parts
// are empty the result is an empty value, whereas a typed 0 gives the number 0.
HValue TimeSpanFromParts(HObject* field, const std::string (&parts)[4], bool required)
{
    const HTimeSpanUnits units = GetTimeSpanUnits(*field);
    const bool shown[4] = {units.day, units.hour, units.minute, units.second};
    const int64_t seconds[4] = {86400, 3600, 60, 1};
    bool given = false;
    int64_t total = 0;
    for (int i = 0; i < 4; ++i) {
        if (!shown[i])
            continue;
        const std::string& text = parts[i];
        if (text.empty()) {
            if (required)
                HTHROW(HServerException, kMissingInput);
            continue;
        }
        // Ten digits already pass 32 bits in every unit.
        if (!IsAsciiDigits(text) || text.size() > 10)
            HTHROW(HQVException, kBadTimeSpan);
        total += std::stoll(text) * seconds[i];
        // Tested after each unit, so the cast at the end cannot overflow. 24855 days (2147472000
        // seconds) still fit, 24856 do not.
        if (total > INT32_MAX)
            HTHROW(HQVException, kBadTimeSpan);
        given = true;
    }
    return given ? HValue().SetInt(static_cast<int32_t>(total)) : HValue();
}

// Saves the part of a stored time span that the form cannot show. With hours and minutes shown, a
// stored 3725 appears as 1:02 and is read back as 3720; that equals 3725 - 3725 % 60, so 3725 is
// kept. Reading 3780 means the user changed it, and 3780 is returned.
HValue KeepShownTimeSpan(HObject* field, const HValue& read, const HValue& stored)
{
    if (stored.GetTag() != HValue::kInteger || stored.GetInt() < 0)
        return read;
    const HTimeSpanUnits units = GetTimeSpanUnits(*field);
    const int64_t smallest = units.second ? 1 : units.minute ? 60 : units.hour ? 3600 : units.day ? 86400 : 0;
    // With no unit shown the form had no input for the field, so the stored value stands.
    if (smallest == 0)
        return stored;
    if (read.GetTag() != HValue::kInteger)
        return read;
    const int64_t seconds = stored.GetInt();
    return read.GetInt() == seconds - seconds % smallest ? stored : read;
}

void SetDateValueFromRequest(HObject* record, uint32_t fieldID, int type, const HProperties& parameters,
                             bool required)
{
    HValue value;
    // A typed "Text<field id>" takes precedence over the plain argument, even when it is empty.
    if (const HProperty* text = parameters.Find(("Text" + ParameterName(fieldID)).c_str()))
        ParseDateTimeValue(TextOf(text->GetValue()).c_str(), type, value, true);
    else
        value = LookupValue(ParameterName(fieldID).c_str());
    if (!value.IsEmpty()) {
        int state = 0;
        if (type == HDBFieldDefs::kDate)
            state = CheckDateValue(value);
        else if (type == HDBFieldDefs::kTime)
            state = CheckTimeValue(value);
        else if (type == HDBFieldDefs::kDateTime)
            state = CheckDateTimeValue(value);
        // State 1, a value with all parts unset, falls through and counts as missing. A partly set
        // or wrongly typed value has already thrown in the check.
        if (state == 0) {
            SetRecordValue(record, fieldID, value);
            return;
        }
    }
    if (required)
        HTHROW(HServerException, kMissingInput);
    SetRecordValue(record, fieldID, HValue());
}

// Unlike SetDateValueFromRequest, text that cannot be parsed raises no error but gives the None
// value of the field's type. A value not sent as text is returned unchecked.
HValue ReadDateKeyValue(uint32_t fieldID, int type, const HProperties& parameters)
{
    const HProperty* text = parameters.Find(("Text" + ParameterName(fieldID)).c_str());
    if (!text)
        return LookupValue(ParameterName(fieldID).c_str());
    HValue value;
    if (ParseDateTimeValue(TextOf(text->GetValue()).c_str(), type, value, false))
        return value;
    if (type == HDBFieldDefs::kTime)
        return HValue().SetTime(HTime::None());
    if (type == HDBFieldDefs::kDateTime)
        return HValue().SetDateTime(HDateTime::None());
    return HValue().SetDate(HDate::None());
}

// Lenient counterpart of TimeSpanFromParts: negative numbers count as 0, and a total that is too
// large is capped instead of refused, so 30000 days (2592000000 seconds) become 2147483647.
HValue ReadTimeSpanKeyValue(HObject* field, const HProperties& parameters)
{
    const HTimeSpanUnits units = GetTimeSpanUnits(*field);
    const struct {
        bool shown;
        const char* suffix;
        int64_t seconds;
    } parts[] = {{units.day, "_Day", 86400}, {units.hour, "_Hour", 3600}, {units.minute, "_Minute", 60},
                 {units.second, "_Second", 1}};
    bool counted = false;
    int64_t total = 0;
    for (const auto& part : parts) {
        if (!part.shown)
            continue;
        // Set for a shown unit even if nothing was typed, so blank inputs give 0. Only a field
        // that shows no unit gives an empty value.
        counted = true;
        const int32_t number = ArgumentValue(parameters, ParameterName(field->GetID(), part.suffix).c_str()).GetInt();
        if (number > 0)
            total += number * part.seconds;
    }
    if (!counted)
        return HValue();
    return HValue().SetInt(static_cast<int32_t>(total > INT32_MAX ? INT32_MAX : total));
}

HValue ReadCheckBoxListKeyValue(HObject* field, const HProperties& parameters)
{
    // With nothing ticked this is an empty string, where SetCheckBoxListValueFromRequest stores a
    // value without any content.
    return HValue().SetString(JoinCheckBoxListInput(field, parameters).c_str());
}

// Returns 0 for a valid date and 1 when all parts are unset. Everything else throws, including a
// value of another type, so callers only have two cases to handle.
int CheckDateValue(const HValue& value)
{
    if (value.GetTag() == HValue::kDate) {
        const HDate& date = *value.GetDate();
        if (IsDateValid(date))
            return 0;
        if (IsDateUnset(date))
            return 1;
    }
    HTHROW(HServerException, kBadDate);
}

int CheckTimeValue(const HValue& value)
{
    if (value.GetTag() == HValue::kTime) {
        const HTime& time = *value.GetTime();
        if (IsTimeValid(time))
            return 0;
        if (IsTimeUnset(time))
            return 1;
    }
    HTHROW(HServerException, kBadTime);
}

int CheckDateTimeValue(const HValue& value)
{
    if (value.GetTag() == HValue::kDateTime) {
        const HDateTime& dateTime = *value.GetDateTime();
        // Both halves must agree: a valid date with an unset time is neither case and throws.
        if (IsDateValid(dateTime.date) && IsTimeValid(dateTime.time))
            return 0;
        if (IsDateUnset(dateTime.date) && IsTimeUnset(dateTime.time))
            return 1;
    }
    HTHROW(HServerException, kBadDateTime);
}

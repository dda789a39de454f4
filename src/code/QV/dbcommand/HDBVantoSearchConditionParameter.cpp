// The search form's reader (see the header). Dates and times are read part
// by part so that a form left blank means "no value" while a half-filled
// one is an error the user sees, never a condition on a wrong date.
#include "QV/dbcommand/HDBVantoSearchConditionParameter.h"

#include <cstdlib>
#include <limits>

#include "QV/server/HCGIArgs.h"
#include "QVObject/db/calc/DBCalcDates.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/search/DBDateSearch.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/values/DBValueFormatSpans.h"
#include "QVObject/db/values/DBValueGetter.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/HDate.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/values/HTime.h"
#include "script/ScriptNames.h"

namespace {

enum : int {
    kNoField = 501,
    kBadDate = 10401,
    kBadTime = 10404,
    kBadDateTime = 10415,
    kSpanNotDigits = 13911,
    kNoDaySpan = 13912,
    kDaySpanOutOfRange = 13913,
};

using Defs = HDBFieldDefs;

bool IsGroup(uint32_t group)
{
    return group >= 1 && group <= HDBVantoSearchConditionParameter::kGroups;
}

const char* TextOf(const HValue& value)
{
    const char* text = value.IsEmpty() || value.GetTag() == HValue::kObject ? nullptr : value.GetString();
    return text ? text : "";
}

bool IsSet(const HValue* value)
{
    return value && value->GetInt() != 0;
}

// A whole number from a part; false for an empty part, one that is no
// number, or one beyond the range.
bool ReadPart(const HValue& value, int low, int high, int& out)
{
    if (value.IsEmpty())
        return false;
    char* end = nullptr;
    const char* text = TextOf(value);
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < low || number > high)
        return false;
    out = static_cast<int>(number);
    return true;
}

// The date the three parts spell; false unless all three make a valid date.
bool ReadDate(const HValue& year, const HValue& month, const HValue& day, HDate& date)
{
    int y = 0, m = 0, d = 0;
    if (!ReadPart(year, 1, std::numeric_limits<int16_t>::max(), y) || !ReadPart(month, 1, 12, m) ||
        !ReadPart(day, 1, 31, d))
        return false;
    return date.Set(y, m, d) && date.IsValid();
}

bool ReadTime(const HValue& hour, const HValue& minute, const HValue* second, HTime& time)
{
    int h = 0, m = 0, s = 0;
    if (!ReadPart(hour, 0, 23, h) || !ReadPart(minute, 0, 59, m) || (second && !ReadPart(*second, 0, 59, s)))
        return false;
    time = HTime{static_cast<uint8_t>(h), static_cast<uint8_t>(m), static_cast<uint8_t>(s), 0};
    return time.IsValid();
}

// The span parts must be ASCII digits; a part of many digits that the
// total cannot hold counts as no number either.
int64_t SpanPart(const HValue& value, bool& given)
{
    if (value.IsEmpty())
        return 0;
    const char* text = TextOf(value);
    int64_t number = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            HTHROW(HQVException, kSpanNotDigits);
        number = number * 10 + (*c - '0');
        if (number > std::numeric_limits<int32_t>::max())
            HTHROW(HQVException, kSpanNotDigits);
    }
    given = true;
    return number;
}

// A field id is written in decimal digits; anything else names record
// information.
bool ReadFieldID(const char* text, uint32_t& fid)
{
    if (!*text)
        return false;
    uint64_t number = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        number = number * 10 + static_cast<uint64_t>(*c - '0');
        if (number > std::numeric_limits<uint32_t>::max())
            return false;
    }
    fid = static_cast<uint32_t>(number);
    return true;
}

} // namespace

HDBConditionField ResolveConditionField(uint32_t did, uint32_t fid)
{
    HObject* inner = GetDatabaseInner(did, 1);
    HDBField* field = inner ? FindField(inner, fid) : nullptr;
    if (!field)
        return {};
    HDBConditionField resolved{field, field->GetType(), true};
    if (resolved.type == Defs::kRelation) {
        resolved.field = HDBFieldValueGetter(field).GetField();
        if (!resolved.field)
            return {nullptr, -1, true};
        resolved.type = resolved.field->GetType();
    }
    if (resolved.type == Defs::kTimeCalc || resolved.type == Defs::kCurTimeCalc)
        resolved.type = GetTimeCalcResultTypeOf(resolved.field);
    return resolved;
}

std::string HDBVantoSearchConditionParameter::GroupName(const char* word, uint32_t group)
{
    if (!IsGroup(group))
        return {};
    return group == 1 ? std::string(word) : word + std::to_string(group);
}

std::string HDBVantoSearchConditionParameter::Prefix(const char* word, uint32_t group)
{
    if (!IsGroup(group))
        return {};
    return group == 1 ? std::string(word) : word + std::to_string(group) + '_';
}

const HValue& HDBVantoSearchConditionParameter::Parameter(const char* word, uint32_t group, uint32_t index) const
{
    const std::string prefix = Prefix(word, group);
    if (prefix.empty())
        return HValue::GetNullValue();
    return m_args->GetValue((prefix + std::to_string(index)).c_str());
}

HBasicString<> HDBVantoSearchConditionParameter::ParameterText(const char* word, uint32_t group,
                                                               uint32_t index) const
{
    return TextOf(Parameter(word, group, index));
}

HValue HDBVantoSearchConditionParameter::Part(const std::string& prefix, uint32_t index, const char* part)
{
    return LookupValue((prefix + std::to_string(index) + '.' + part).c_str());
}

int HDBVantoSearchConditionParameter::GetOR(uint32_t group)
{
    const std::string name = GroupName("OR", group);
    return name.empty() ? 0 : m_args->GetValue(name.c_str()).GetInt();
}

int HDBVantoSearchConditionParameter::GetFuzzy(uint32_t group)
{
    // Group 1 too carries its number: "Fuzzy1".
    if (!IsGroup(group))
        return 0;
    return m_args->GetValue(("Fuzzy" + std::to_string(group)).c_str()).GetInt();
}

uint32_t HDBVantoSearchConditionParameter::GetConditionCount(uint32_t group)
{
    const std::string name = GroupName("CC", group);
    return name.empty() ? 0 : static_cast<uint32_t>(m_args->GetValue(name.c_str()).GetInt());
}

HBasicString<> HDBVantoSearchConditionParameter::GetFID(uint32_t group, uint32_t index)
{
    return ParameterText("FID", group, index);
}

HBasicString<> HDBVantoSearchConditionParameter::GetExpr(uint32_t group, uint32_t index)
{
    return ParameterText("Expr", group, index);
}

int HDBVantoSearchConditionParameter::IsLogin(uint32_t group, uint32_t index)
{
    return Parameter("Login", group, index).IsEmpty() ? 0 : 1;
}

HBasicString<> HDBVantoSearchConditionParameter::GetDaySpanExpr(uint32_t group, uint32_t index)
{
    return ParameterText("DaySpanExpr", group, index);
}

uint32_t HDBVantoSearchConditionParameter::GetDayValue(uint32_t group, uint32_t index)
{
    return Parameter("DayValue", group, index).GetDWord();
}

HBasicString<> HDBVantoSearchConditionParameter::GetText(uint32_t group, uint32_t index)
{
    if (!IsGroup(group))
        return {};
    HBasicString<> text = ParameterText("Text", group, index);
    const HBasicString<> fid = GetFID(group, index);
    if (fid.IsEmpty())
        return text;
    const bool dayGiven = StrICmp(text.GetText(), "Day") == 0;
    uint32_t id = 0;
    if (!ReadFieldID(fid.GetText(), id)) {
        const bool recordTime = StrICmp(fid.GetText(), "CTime") == 0 || StrICmp(fid.GetText(), "MTime") == 0 ||
                                StrICmp(fid.GetText(), "LRCTime") == 0;
        return recordTime && dayGiven ? DateTimeText(group, index, false) : text;
    }
    const HDBConditionField condition = ResolveConditionField(m_args->GetValue("DID").GetDWord(), id);
    if (!condition.exists)
        HTHROW(HServerException, kNoField);
    switch (condition.type) {
    case Defs::kDate:
        return dayGiven ? DateText(group, index) : text;
    case Defs::kDateTime:
        return dayGiven ? DateTimeText(group, index, IsSet(condition.field->GetProperty("Second"))) : text;
    case Defs::kTime:
        return TimeText(group, index, IsSet(condition.field->GetProperty("Second")));
    case Defs::kTimeSpan:
        return TimeSpanText(group, index, *condition.field);
    case kDateSpanKind:
        return DateSpanText(group, index, *condition.field);
    default:
        return text;
    }
}

HBasicString<> HDBVantoSearchConditionParameter::DateText(uint32_t group, uint32_t index) const
{
    const std::string prefix = Prefix("Date", group);
    const HValue year = Part(prefix, index, "Year"), month = Part(prefix, index, "Month"),
                 day = Part(prefix, index, "Day");
    HBasicString<> out;
    if (year.IsEmpty() && month.IsEmpty() && day.IsEmpty())
        return out;
    HDate date = HDate::None();
    if (!ReadDate(year, month, day, date))
        HTHROW(HServerException, kBadDate);
    return FormatDateValue(date, out);
}

HBasicString<> HDBVantoSearchConditionParameter::TimeText(uint32_t group, uint32_t index, bool seconds) const
{
    const std::string prefix = Prefix("Time", group);
    const HValue hour = Part(prefix, index, "Hour"), minute = Part(prefix, index, "Minute");
    const HValue second = seconds ? Part(prefix, index, "Second") : HValue();
    HBasicString<> out;
    if (hour.IsEmpty() && minute.IsEmpty() && second.IsEmpty())
        return out;
    HTime time{};
    if (!ReadTime(hour, minute, seconds ? &second : nullptr, time))
        HTHROW(HServerException, kBadTime);
    return FormatTimeValue(time, out, seconds);
}

HBasicString<> HDBVantoSearchConditionParameter::DateTimeText(uint32_t group, uint32_t index, bool seconds) const
{
    const std::string datePrefix = Prefix("Date", group), timePrefix = Prefix("Time", group);
    const HValue year = Part(datePrefix, index, "Year"), month = Part(datePrefix, index, "Month"),
                 day = Part(datePrefix, index, "Day");
    const HValue hour = Part(timePrefix, index, "Hour"), minute = Part(timePrefix, index, "Minute");
    const HValue second = seconds ? Part(timePrefix, index, "Second") : HValue();
    HBasicString<> out;
    if (year.IsEmpty() && month.IsEmpty() && day.IsEmpty() && hour.IsEmpty() && minute.IsEmpty() &&
        second.IsEmpty())
        return out;
    HDateTime dateTime = HDateTime::None();
    if (!ReadDate(year, month, day, dateTime.date) ||
        !ReadTime(hour, minute, seconds ? &second : nullptr, dateTime.time))
        HTHROW(HServerException, kBadDateTime);
    return FormatDateTimeValue(dateTime, out, seconds);
}

HBasicString<> HDBVantoSearchConditionParameter::TimeSpanText(uint32_t group, uint32_t index, HDBField& field) const
{
    const HTimeSpanUnits shown = GetTimeSpanUnits(field);
    bool given = false;
    int64_t total = 0;
    if (shown.day)
        total += SpanPart(Parameter("Day", group, index), given) * 86400;
    if (shown.hour)
        total += SpanPart(Parameter("Hour", group, index), given) * 3600;
    if (shown.minute)
        total += SpanPart(Parameter("Minute", group, index), given) * 60;
    if (shown.second)
        total += SpanPart(Parameter("Second", group, index), given);
    HBasicString<> out;
    if (!given)
        return out;
    if (total > std::numeric_limits<int32_t>::max())
        HTHROW(HQVException, kSpanNotDigits);
    return FormatTimeSpanValue(static_cast<int32_t>(total), out, HTimeSpanUnits{true, true, true, true});
}

HBasicString<> HDBVantoSearchConditionParameter::DateSpanText(uint32_t group, uint32_t index, HDBField& field) const
{
    bool given = false;
    int64_t months = 0;
    if (IsSet(field.GetProperty("UnitYear")))
        months += SpanPart(Parameter("Year", group, index), given) * 12;
    if (IsSet(field.GetProperty("UnitMonth")))
        months += SpanPart(Parameter("Month", group, index), given);
    HBasicString<> out;
    if (!given)
        return out;
    return FormatNumberTriple(months / 12, months % 12, 0, out);
}

int32_t HDBVantoSearchConditionParameter::GetDaySpanValue(uint32_t group, uint32_t index)
{
    if (StrICmp(ParameterText("Text", group, index).GetText(), "DaySpan") != 0)
        return 1;
    const HValue& count = Parameter("DaySpanValue", group, index);
    if (count.GetTag() != HValue::kInteger || count.GetInt() < 1)
        HTHROW(HQVException, kNoDaySpan);
    if (!IsDaySpanInRange(count.GetInt(), GetDateUnitCode(GetDaySpanExpr(group, index).GetText())))
        HTHROW(HQVException, kDaySpanOutOfRange);
    return count.GetInt();
}

HDBVantoSearchConditionParameter& GetSearchConditionParameter()
{
    static HDBVantoSearchConditionParameter reader(GetRequestArgs());
    return reader;
}

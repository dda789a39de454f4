/*
 * Reads the condition-format form of the current request and applies it to a stored list of
 * condition formats. Adding and modifying bind a reader to the list, run the checks that can
 * throw, and only then change the list and stamp the database. The comparison value is read in a
 * way chosen from the field's type, after following relations to the field they lead to. The value
 * getters share one member for their converted results, so a returned reference holds only until
 * the next of them runs. The text getters each keep their own string.
 */
#include "QV/dbcommand/HDBVantoConditionFormatParameter.h"

#include <cstdlib>
#include <cstring>

#include "QV/command/HCommandBase.h"
#include "QVObject/db/calc/DBCalcDates.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/search/DBDateSearch.h"
#include "QVObject/db/values/DBValueGetter.h"
#include "QVObject/db/values/DBValueParse.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/strings/TextChecks.h"
#include "objects/model/InputParsing.h"
#include "script/ScriptNames.h"

namespace {

using Defs = HDBFieldDefs;

// Relation chains end here even when the stored relations loop.
constexpr int kLookupDepth = 8;

// A part of a date or time: its digits, or nothing when empty. Nine
// digits at most keep the number in range; longer parts are no date.
struct Part {
    // Blank and malformed are kept apart so that callers can treat them differently: "" is empty,
    // "x" is neither empty nor digits, and "07" is digits with the value 7. In the first two cases
    // value stays 0.
    bool empty = true;
    bool digits = false;
    int value = 0;
};

Part ReadPart(const HValue& source)
{
    Part part;
    const char* text = GetValueText(source);
    part.empty = !text || !text[0];
    // The length is limited before strtol so that the largest result, 999999999, fits an int.
    // Leading zeros count towards the nine digits.
    if (!part.empty && IsDigits(text) && std::strlen(text) <= 9) {
        part.digits = true;
        part.value = static_cast<int>(std::strtol(text, nullptr, 10));
    }
    return part;
}

Part PageValuePart(const char* group, const char* unit)
{
    // The group and the unit are joined with a dot, so "DateCond" and "Year" look up
    // "DateCond.Year".
    const std::string name = std::string(group) + "." + unit;
    return ReadPart(LookupValue(name.c_str()));
}

bool IsValueNamed(const char* name)
{
    const char* value = GetValueText(RequestParameter("Value"));
    // The comparison ignores case, and a "Value" without text matches no name.
    return value && StrICmp(value, name) == 0;
}

bool MakeDate(const Part& year, const Part& month, const Part& day, HDate& out)
{
    out = HDate::None();
    // The limits are tested before Set, so a nine-digit month never reaches it; Set then decides
    // whether the three numbers form a date. When a limit fails, out stays the none date.
    return year.value <= 32767 && month.value <= 255 && day.value <= 255 && out.Set(year.value, month.value, day.value);
}

HDBConditionFormat* RequireConditionFormat(HDBConditionFormats* list, uint32_t id)
{
    HDBConditionFormat* format = list->GetConditionFormat(id);
    if (!format)
        HTHROW(HServerException, 501);
    return format;
}

// Every check of the form, run before the list changes.
void CheckConditionForm(HDBVantoConditionFormatParameter& reader)
{
    // The results are dropped, since the calls are made for the exceptions they throw. The name is
    // kept for later calls, while the value and the day span are worked out anew whenever they are
    // asked for.
    reader.GetName();
    reader.GetValue();
    reader.GetDaySpanValue();
}

}  // namespace

HDBVantoConditionFormatParameter::~HDBVantoConditionFormatParameter()
{
    m_value.Clear();
}

void HDBVantoConditionFormatParameter::Bind(HObject* list, uint32_t id)
{
    // The list is only pointed to, not owned, so it must outlive the reader. Bind has to come
    // before the first GetName: without a list the uniqueness check is skipped, and the name is
    // then kept unchecked.
    m_list = list;
    m_id = id;
}

const char* HDBVantoConditionFormatParameter::GetName()
{
    if (!m_name) {
        std::string name = RequestParameterText("Name");
        CheckUTF8Input(name.c_str());
        // Passing the member's own id lets an edited format keep its present name without counting
        // as a duplicate.
        if (m_list)
            CheckUniqueChildName(m_list, name.c_str(), 13752, m_id);
        // The name is stored only after both checks have passed, so a call after a failure checks
        // again instead of returning a refused name.
        m_name = std::move(name);
    }
    return m_name->c_str();
}

const HValue& HDBVantoConditionFormatParameter::GetFID()
{
    // The value is copied into the member so that the reference GetValue holds stays usable while
    // it reads further parameters.
    m_fid = RequestParameter("FID");
    return m_fid;
}

const HValue& HDBVantoConditionFormatParameter::GetValue()
{
    const HValue& fid = GetFID();
    // A string here is a record-information name and needs no field lookup; anything else is taken
    // as a field id below.
    if (fid.GetTag() == HValue::kString) {
        switch (HDBConditionFormat::GetRecordInfoItem(fid.GetText())) {
        case 1:
            return GetNumberValue(nullptr);
        case 2:
        case 4:
            return GetDateTimeValue();
        case 3:
        case 5:
            return RequestParameter("Value");
        default:
            return HValue::GetNullValue();
        }
    }
    const uint32_t did = RequestParameterID("DID");
    // The inner object is asked for only when the database exists. A missing database or field
    // ends in the null value, not in an exception.
    HObject* inner = FindDatabase(did) ? GetDatabaseInner(did, 0) : nullptr;
    HDBField* field = inner ? FindField(inner, fid.GetDWord()) : nullptr;
    // Each turn replaces a relation by the field it leads to, because the value compared is that
    // field's. Eight relations in a row are still resolved; a ninth gives the null value.
    for (int depth = 0; field && field->GetType() == Defs::kRelation; ++depth) {
        if (depth == kLookupDepth)
            return HValue::GetNullValue();
        HDBFieldValueGetter getter(field);
        field = getter.GetField();
    }
    if (!field)
        return HValue::GetNullValue();
    // A time calculation has no value format of its own, so the type of its result decides how the
    // form is read.
    int32_t type = field->GetType();
    if (type == Defs::kTimeCalc || type == Defs::kCurTimeCalc)
        type = GetTimeCalcResultTypeOf(field);
    return ValueOfType(type, field);
}

// The field is passed along for its decimals, which only the number case uses. Types not listed
// take "Value" as the request gives it.
const HValue& HDBVantoConditionFormatParameter::ValueOfType(int32_t type, HDBField* field)
{
    switch (type) {
    case Defs::kNumber:
    case Defs::kCalc:
    case Defs::kCountButton:
        return GetNumberValue(field);
    case Defs::kDate:
        return GetDateValue();
    case Defs::kTime:
        return GetTimeValue();
    case Defs::kDateTime:
        return GetDateTimeValue();
    case Defs::kTimeSpan:
        return GetTimeSpanValue();
    case kDateSpanKind:
        return GetYearMonthValue();
    default:
        return RequestParameter("Value");
    }
}

bool HDBVantoConditionFormatParameter::GetLogin()
{
    return RequestParameterInt("LoginUsr") != 0;
}

const char* HDBVantoConditionFormatParameter::Text(const char* name, std::string& out)
{
    // The text is kept in the caller's member because the returned pointer must outlive this call;
    // it holds until the same getter runs again.
    out = RequestParameterText(name);
    return out.c_str();
}

const char* HDBVantoConditionFormatParameter::GetExpr()
{
    return Text("Expr", m_expr);
}

const char* HDBVantoConditionFormatParameter::GetBgColor()
{
    return Text("BgColor", m_bgColor);
}

const char* HDBVantoConditionFormatParameter::GetColor()
{
    return Text("Color", m_color);
}

int32_t HDBVantoConditionFormatParameter::GetSize()
{
    return RequestParameterInt("Size");
}

bool HDBVantoConditionFormatParameter::GetBold()
{
    return RequestParameterInt("Bold") != 0;
}

bool HDBVantoConditionFormatParameter::GetItalic()
{
    return RequestParameterInt("Italic") != 0;
}

bool HDBVantoConditionFormatParameter::GetUnderline()
{
    return RequestParameterInt("Underline") != 0;
}

int32_t HDBVantoConditionFormatParameter::GetDaySpanValue()
{
    if (!IsValueNamed("DaySpan"))
        return 1;
    const HValue& count = RequestParameter("DaySpanValue");
    // The tag is tested before the number is read, so text such as "abc" fails here with 13912.
    // The range check after it can then count on a span of at least 1.
    if (count.GetTag() != HValue::kInteger || count.GetInt() < 1)
        HTHROW(HQVException, 13912);
    // The same count can be fine in one unit and too long in another, so the unit from
    // "DaySpanExpr" goes into the check.
    if (!IsDaySpanInRange(count.GetInt(), GetDateUnitCode(GetDaySpanExpr())))
        HTHROW(HQVException, 13913);
    return count.GetInt();
}

const char* HDBVantoConditionFormatParameter::GetDaySpanExpr()
{
    return Text("DaySpanExpr", m_daySpanExpr);
}

uint32_t HDBVantoConditionFormatParameter::GetDayValue()
{
    return RequestParameterID("DayValue");
}

const HValue& HDBVantoConditionFormatParameter::GetNumberValue(HDBField* field)
{
    const HValue& value = RequestParameter("Value");
    // An empty value is returned before the conversion, so that a condition without a number stays
    // empty and neither fails nor turns into 0.
    if (value.IsEmpty())
        return value;
    const int decimals = field ? field->GetProperty("Decimal")->GetInt() : 0;
    double number = 0;
    if (!GetValueAsDouble(value, decimals, number))
        HTHROW(HQVException, 13754);
    m_value.SetReal(number);
    return m_value;
}

const HValue& HDBVantoConditionFormatParameter::GetDateValue()
{
    if (!IsValueNamed("Day"))
        return RequestParameter("Value");
    const Part year = PageValuePart("DateCond", "Year");
    const Part month = PageValuePart("DateCond", "Month");
    const Part day = PageValuePart("DateCond", "Day");
    // Only a wholly blank date counts as no value. With a year and month but a blank day, the
    // digit test below fails with 10401.
    if (year.empty && month.empty && day.empty)
        return HValue::GetNullValue();
    HDate date;
    if (!year.digits || !month.digits || !day.digits || !MakeDate(year, month, day, date))
        HTHROW(HServerException, 10401);
    m_value.SetDate(date);
    return m_value;
}

const HValue& HDBVantoConditionFormatParameter::GetTimeValue()
{
    const Part hour = PageValuePart("Value", "Hour");
    const Part minute = PageValuePart("Value", "Minute");
    const Part second = PageValuePart("Value", "Second");
    if (hour.empty && minute.empty && second.empty)
        return HValue::GetNullValue();
    HTime time = HTime::None();
    // Blank seconds count as 0, so hour 9 and minute 30 alone give 9:30:00, but the hour and
    // minute must be there once anything is filled in. Hour 24 passes this limit, and Set has the
    // final word on it.
    if (!hour.digits || !minute.digits || !(second.empty || second.digits) || hour.value > 24 ||
        minute.value > 59 || second.value > 59 || !time.Set(hour.value, minute.value, second.value, 0))
        HTHROW(HServerException, 10404);
    m_value.SetTime(time);
    return m_value;
}

const HValue& HDBVantoConditionFormatParameter::GetDateTimeValue()
{
    if (!IsValueNamed("Day"))
        return RequestParameter("Value");
    const Part year = PageValuePart("DateCond", "Year");
    const Part month = PageValuePart("DateCond", "Month");
    const Part day = PageValuePart("DateCond", "Day");
    const Part hour = PageValuePart("TimeCond", "Hour");
    const Part minute = PageValuePart("TimeCond", "Minute");
    const Part second = PageValuePart("TimeCond", "Second");
    if (year.empty && month.empty && day.empty && hour.empty && minute.empty && second.empty)
        return HValue::GetNullValue();
    HDateTime dateTime = HDateTime::None();
    // The digit tests stand before MakeDate and Set, so that a malformed part is not taken for the
    // 0 left in its value. MakeDate fills the date half while the condition is evaluated, and Set
    // then fills the time half.
    if (!year.digits || !month.digits || !day.digits || !hour.digits || !minute.digits ||
        !(second.empty || second.digits) || !MakeDate(year, month, day, dateTime.date) || hour.value > 24 ||
        minute.value > 59 || second.value > 59 || !dateTime.time.Set(hour.value, minute.value, second.value, 0))
        HTHROW(HServerException, 10415);
    m_value.SetDateTime(dateTime);
    return m_value;
}

const HValue& HDBVantoConditionFormatParameter::GetTimeSpanValue()
{
    static const struct {
        const char* name;
        int64_t seconds;
    } kUnits[] = {{"ValueDay", 86400}, {"ValueHour", 3600}, {"ValueMinute", 60}, {"ValueSecond", 1}};
    // Tells a typed 0 from four blank fields: the first gives a span of 0 seconds, the second the
    // null value.
    bool any = false;
    int64_t total = 0;
    for (const auto& unit : kUnits) {
        const Part part = ReadPart(RequestParameter(unit.name));
        if (part.empty)
            continue;
        any = true;
        if (!part.digits)
            HTHROW(HQVException, 13911);
        // The sum is made in 64 bits, since nine digits of days go far beyond 32. One day, two
        // hours and 30 seconds give 86400 + 7200 + 30 = 93630.
        total += part.value * unit.seconds;
    }
    if (!any)
        return HValue::GetNullValue();
    // Checked before the narrowing cast: 24855 days make 2147472000 seconds and fit, while 24856
    // days are refused.
    if (total > INT32_MAX)
        HTHROW(HQVException, 13911);
    m_value.SetInt(static_cast<int32_t>(total));
    return m_value;
}

const HValue& HDBVantoConditionFormatParameter::GetYearMonthValue()
{
    const Part year = ReadPart(RequestParameter("ValueYear"));
    const Part month = ReadPart(RequestParameter("ValueMonth"));
    if (year.empty && month.empty)
        return HValue::GetNullValue();
    if ((!year.empty && !year.digits) || (!month.empty && !month.digits))
        HTHROW(HQVException, 13911);
    // Going through a count of months carries surplus months into years: 1 year and 14 months make
    // 26 months, stored as 2 years and 2 months. A blank part counts as 0.
    const int64_t total = int64_t{year.value} * 12 + month.value;
    HBasicString<> text;
    FormatNumberTriple(total / 12, total % 12, 0, text);
    m_value.SetString(text);
    return m_value;
}

uint32_t AddConditionFormatFromRequest(HDBConditionFormats* list)
{
    HDBVantoConditionFormatParameter reader;
    reader.Bind(list, 0);
    // The checks run before NewConditionFormat, so a refused form does not leave a blank member in
    // the list.
    CheckConditionForm(reader);
    HDBConditionFormat* format = list->NewConditionFormat();
    format->SetFrom(reader);
    TouchMTime(GetDatabaseInnerOf(list));
    return format->GetID();
}

void ModifyConditionFormatFromRequest(HDBConditionFormats* list, uint32_t id)
{
    // The member is looked up before the form is read, so an unknown id fails with 501 whatever
    // the form holds.
    HDBConditionFormat* format = RequireConditionFormat(list, id);
    HDBVantoConditionFormatParameter reader;
    reader.Bind(list, id);
    CheckConditionForm(reader);
    format->SetFrom(reader);
    TouchMTime(GetDatabaseInnerOf(list));
}

void DeleteConditionFormat(HDBConditionFormats* list, uint32_t id)
{
    HObject* inner = GetDatabaseInnerOf(list);
    // An unknown id throws before Remove is reached, so nothing is removed and the database is not
    // stamped.
    list->Remove(RequireConditionFormat(list, id));
    TouchMTime(inner);
}

uint32_t CopyConditionFormat(HDBConditionFormats* list, uint32_t id)
{
    HDBConditionFormat* source = RequireConditionFormat(list, id);
    HDBConditionFormat* copy = list->NewConditionFormat();
    source->CopyTo(*copy);
    HBasicString<> name;
    // The unique name is made from the copy itself, so CopyTo has to have run first.
    MakeUniqueName(copy, list, name);
    copy->SetName(name.GetText());
    return copy->GetID();
}

HDBConditionFormats* FindRequestConditions(const char* ownerParameter, const HDBConditionLookups& lookups)
{
    const uint32_t did = RequestParameterID("DID");
    const uint32_t ownerID = RequestParameterID(ownerParameter);
    const HValue& fid = RequestParameter("FID");
    // The type of "FID" chooses the lookup, a name going to info and an id to field. Neither
    // pointer is tested for null, so the caller has to fill in both.
    HDBConditionFormats* list =
        fid.GetTag() == HValue::kString
            ? lookups.info(did, ownerID, static_cast<uint32_t>(HDBConditionFormat::GetRecordInfoItem(fid.GetText())))
            : lookups.field(did, ownerID, fid.GetDWord());
    if (!list)
        HTHROW(HServerException, 501);
    return list;
}

// The notification form read from the request (see
// HDBVantoNotificationCGIParameter.h).
#include "QV/dbcommand/HDBVantoNotificationCGIParameter.h"

#include <cstring>

#include "QV/command/HCommandBase.h"
#include "QV/dbcommand/HDBCGIArgsIterator.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/search/DBDateSearch.h"
#include "QVObject/db/values/DBValueParse.h"
#include "QVObject/db/viewers/HDBRecordValueViewerFactory.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "script/ScriptNames.h"

namespace {

constexpr int kBadNumber = 13898;
constexpr int kBadTimeSpan = 13911;
constexpr int kBadDaySpan = 13912;
constexpr int kDaySpanOutOfRange = 13913;
constexpr int kDaySpanTooLong = 13914;
constexpr int kBadDate = 10401;
constexpr int kBadTime = 10404;
constexpr int kBadDateTime = 10415;
constexpr int32_t kMostRemindDays = 1000;

const char* TextParameter(const char* name)
{
    const HValue& value = RequestParameter(name);
    if (value.GetTag() == HValue::kEmpty)
        return "";
    const char* text = value.GetString();
    return text ? text : "";
}

// A page value's text; the empty text for the empty value.
std::string PageText(const char* name)
{
    const HValue value = LookupValue(name);
    if (value.IsEmpty())
        return "";
    const char* text = value.GetString();
    return text ? text : "";
}

// "-"? digits, within 32 bits.
bool ReadInteger(const char* text, int32_t& out)
{
    if (!text)
        return false;
    const bool negative = *text == '-';
    const char* digits = negative ? text + 1 : text;
    if (!IsDigits(digits) || std::strlen(digits) > 10)
        return false;
    int64_t number = 0;
    for (const char* c = digits; *c; ++c)
        number = number * 10 + (*c - '0');
    if (negative)
        number = -number;
    if (number < INT32_MIN || number > INT32_MAX)
        return false;
    out = static_cast<int32_t>(number);
    return true;
}

} // namespace

const char* HDBVantoNotificationCGIParameter::GetName() { return TextParameter("Name"); }

int32_t HDBVantoNotificationCGIParameter::GetType()
{
    const int32_t type = RequestParameter("Type").GetInt();
    return type >= 0 && type <= 12 ? type : 1;
}

uint32_t HDBVantoNotificationCGIParameter::GetFID() { return RequestParameter("FID").GetDWord(); }

const char* HDBVantoNotificationCGIParameter::GetFIDText() { return TextParameter("FID"); }

const HValue* HDBVantoNotificationCGIParameter::GetValue()
{
    if (m_skipValue)
        return nullptr;
    HObject* inner = GetDatabaseInner(RequestParameter("DID").GetDWord(), 1);
    HDBField* field = inner ? FindField(inner, GetFID()) : nullptr;
    return field ? GetTypedValue(field->GetType(), field) : nullptr;
}

const char* HDBVantoNotificationCGIParameter::GetExpr() { return TextParameter("Expr"); }

int32_t HDBVantoNotificationCGIParameter::GetCreator() { return RequestParameter("Creator").GetInt(); }

int32_t HDBVantoNotificationCGIParameter::GetWorker() { return RequestParameter("Worker").GetInt(); }

HVectorIterator* HDBVantoNotificationCGIParameter::GetInternalUIDs() { return MakeRequestArgsIterator("InternalUID"); }

HVectorIterator* HDBVantoNotificationCGIParameter::GetMentionUIDs() { return MakeRequestArgsIterator("MentionUID"); }

HVectorIterator* HDBVantoNotificationCGIParameter::GetUIDs() { return MakeRequestArgsIterator("UID"); }

HVectorIterator* HDBVantoNotificationCGIParameter::GetAddresses() { return MakeRequestArgsIterator("Address"); }

const char* HDBVantoNotificationCGIParameter::GetSubject() { return TextParameter("Subject"); }

const char* HDBVantoNotificationCGIParameter::GetFooter() { return TextParameter("MailFooter"); }

HVectorIterator* HDBVantoNotificationCGIParameter::GetListedFields() { return MakeRequestArgsIterator("NFID"); }

int32_t HDBVantoNotificationCGIParameter::GetEvent() { return RequestParameter("Event").GetInt(); }

int32_t HDBVantoNotificationCGIParameter::GetURL() { return RequestParameter("URL").GetInt(); }

int32_t HDBVantoNotificationCGIParameter::GetRecord() { return RequestParameter("Record").GetInt(); }

int32_t HDBVantoNotificationCGIParameter::GetRecordComment() { return RequestParameter("RecordComment").GetInt(); }

int32_t HDBVantoNotificationCGIParameter::GetCheckedDaySpanValue()
{
    if (StrICmp(TextParameter("DateExpr"), "DaySpan") != 0)
        return 1;
    int32_t count = 0;
    if (!ReadInteger(TextParameter("DaySpanValue"), count) || count < 1)
        HTHROW(HQVException, kBadDaySpan);
    if (!IsDaySpanInRange(count, GetDateUnitCode(TextParameter("DaySpanExpr"))))
        HTHROW(HQVException, kDaySpanOutOfRange);
    return count;
}

int32_t HDBVantoNotificationCGIParameter::GetDaySpanValue()
{
    int32_t count = 0;
    if (!ReadInteger(TextParameter("DaySpanValue"), count) || count < 0)
        HTHROW(HQVException, kBadDaySpan);
    if (count > kMostRemindDays)
        HTHROW(HQVException, kDaySpanTooLong);
    return count;
}

const char* HDBVantoNotificationCGIParameter::GetDaySpanExpr() { return TextParameter("DaySpanExpr"); }

uint32_t HDBVantoNotificationCGIParameter::GetDayValue() { return RequestParameter("DayValue").GetDWord(); }

const char* HDBVantoNotificationCGIParameter::GetInternalSubject() { return TextParameter("InternalSubject"); }

const char* HDBVantoNotificationCGIParameter::GetInternalData() { return TextParameter("InternalData"); }

const HValue* HDBVantoNotificationCGIParameter::GetTypedValue(int32_t type, HDBField* field)
{
    switch (type) {
    case HDBFieldDefs::kNumber:
    case HDBFieldDefs::kCalc:
    case HDBFieldDefs::kCountButton:
        return GetNumberValue(field);
    case HDBFieldDefs::kDate:
        return GetDateValue();
    case HDBFieldDefs::kTime:
        return GetTimeValue();
    case HDBFieldDefs::kDateTime:
        return GetDateTimeValue();
    case HDBFieldDefs::kTimeSpan:
        return GetTimeSpanValue();
    case HDBFieldDefs::kTimeCalc:
    case HDBFieldDefs::kCurTimeCalc: {
        const int32_t result = GetTimeCalcResultTypeOf(field);
        // A time calculation never yields another time calculation.
        if (result != HDBFieldDefs::kTimeCalc && result != HDBFieldDefs::kCurTimeCalc)
            return GetTypedValue(result, field);
        break;
    }
    case HDBFieldDefs::kRelation: {
        // A lookup compares the value it shows, so the looked-up field's
        // type (and decimals) read it; a lookup of a lookup is not followed.
        HDBField* shown = FindLookedUpField(field);
        if (shown && shown->GetType() != HDBFieldDefs::kRelation)
            return GetTypedValue(shown->GetType(), shown);
        break;
    }
    default:
        break;
    }
    return &RequestParameter("Value");
}

const HValue* HDBVantoNotificationCGIParameter::GetNumberValue(HDBField* field)
{
    const HValue& given = RequestParameter("Value");
    if (given.IsEmpty())
        return &given;
    double number = 0;
    const int32_t decimals = field ? field->GetProperty("Decimal")->GetInt() : 0;
    if (!GetValueAsDouble(given, decimals, number))
        HTHROW(HQVException, kBadNumber);
    m_value.SetReal(number);
    return &m_value;
}

const HValue* HDBVantoNotificationCGIParameter::GetDateValue()
{
    const HValue& expression = RequestParameter("DateExpr");
    if (!expression.IsEmpty())
        return &expression;
    const std::string parts[] = {PageText("value.Year"), PageText("value.Month"), PageText("value.Day")};
    if (parts[0].empty() && parts[1].empty() && parts[2].empty()) {
        m_value = HValue();
        return &m_value;
    }
    for (const std::string& part : parts) {
        if (!IsDigits(part.c_str()))
            HTHROW(HServerException, kBadDate);
    }
    m_value = LookupValue("Value");
    const HDate* date = m_value.GetTag() == HValue::kDate ? m_value.GetDate() : nullptr;
    if (!date || !date->IsValid())
        HTHROW(HServerException, kBadDate);
    return &m_value;
}

const HValue* HDBVantoNotificationCGIParameter::GetTimeValue()
{
    const std::string hour = PageText("value.Hour"), minute = PageText("value.Minute"),
                      second = PageText("value.Second");
    if (hour.empty() && minute.empty() && second.empty()) {
        m_value = HValue();
        return &m_value;
    }
    if (!IsDigits(hour.c_str()) || !IsDigits(minute.c_str()) || (!second.empty() && !IsDigits(second.c_str())))
        HTHROW(HServerException, kBadTime);
    m_value = LookupValue("Value");
    const HTime* time = m_value.GetTag() == HValue::kTime ? m_value.GetTime() : nullptr;
    if (!time || !time->IsValid())
        HTHROW(HServerException, kBadTime);
    return &m_value;
}

const HValue* HDBVantoNotificationCGIParameter::GetDateTimeValue()
{
    const HValue& expression = RequestParameter("DateExpr");
    if (!expression.IsEmpty())
        return &expression;
    const std::string parts[] = {PageText("value.Year"), PageText("value.Month"),  PageText("value.Day"),
                                 PageText("value.Hour"), PageText("value.Minute"), PageText("value.Second")};
    bool allEmpty = true;
    for (const std::string& part : parts)
        allEmpty = allEmpty && part.empty();
    if (allEmpty) {
        m_value = HValue();
        return &m_value;
    }
    for (int i = 0; i < 5; ++i) {
        if (!IsDigits(parts[i].c_str()))
            HTHROW(HServerException, kBadDateTime);
    }
    if (!parts[5].empty() && !IsDigits(parts[5].c_str()))
        HTHROW(HServerException, kBadDateTime);
    m_value = LookupValue("Value");
    const HDateTime* moment = m_value.GetTag() == HValue::kDateTime ? m_value.GetDateTime() : nullptr;
    if (!moment || !moment->IsValid())
        HTHROW(HServerException, kBadDateTime);
    return &m_value;
}

const HValue* HDBVantoNotificationCGIParameter::GetTimeSpanValue()
{
    const char* names[] = {"ValueDay", "ValueHour", "ValueMinute", "ValueSecond"};
    const int64_t seconds[] = {86400, 3600, 60, 1};
    bool allEmpty = true;
    int64_t total = 0;
    for (int i = 0; i < 4; ++i) {
        const char* part = TextParameter(names[i]);
        if (!*part)
            continue;
        allEmpty = false;
        // Ten digits already pass any span a field can hold.
        if (!IsDigits(part) || std::strlen(part) > 9)
            HTHROW(HQVException, kBadTimeSpan);
        total += std::strtoll(part, nullptr, 10) * seconds[i];
    }
    if (allEmpty) {
        m_value = HValue();
        return &m_value;
    }
    if (total > INT32_MAX)
        HTHROW(HQVException, kBadTimeSpan);
    m_value.SetInt(static_cast<int32_t>(total));
    return &m_value;
}

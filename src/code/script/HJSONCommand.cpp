// The JSON object's methods (see HJSONCommand.h). JSON strings are written
// by picojson's own serializer, so what the page sends is exactly what the
// library that reads the request would write. UTC conversions use calendar
// arithmetic instead of switching the process's TZ back and forth.
#include "script/HJSONCommand.h"

#include <picojson.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "TXTools/strings/HStringArray.h"
#include "TXTools/values/LocalTime.h"
#include "objects/model/HArgs.h"
#include "objects/model/HProperties.h"
#include "script/HScriptHost.h"
#include "script/ScriptObjectSupport.h"
#include "script/ScriptOutput.h"
#include "script/TextCutting.h"

namespace {

HBasicString<> JsonString(const char* text, bool quoted)
{
    std::string serialized = picojson::value(std::string(text)).serialize();
    if (!quoted)
        return HBasicString<>(serialized.data() + 1, static_cast<int>(serialized.size()) - 2);
    return HBasicString<>(serialized.data(), static_cast<int>(serialized.size()));
}

bool IsString(HArgs& args, int index)
{
    return Argument(args, index).GetTag() == HValue::kString;
}

// A JSON scalar as a parameter value; false for null, arrays and objects.
// Whole numbers within 32 bits become integers, every other number a double.
bool ScalarValue(const picojson::value& json, HValue& out)
{
    if (json.is<std::string>()) {
        const std::string& text = json.get<std::string>();
        out.SetString(text.data(), static_cast<int>(text.size()));
    } else if (json.is<bool>()) {
        out.SetInt(json.get<bool>() ? 1 : 0);
    } else if (json.is<double>()) {
        double number = json.get<double>();
        if (std::trunc(number) == number && number >= -2147483648.0 && number <= 2147483647.0)
            out.SetInt(static_cast<int32_t>(number));
        else
            out.SetReal(number);
    } else {
        return false;
    }
    return true;
}

const HValue* ExtractRequest(HArgs&)
{
    const picojson::value* body = GetScriptHost().GetJsonRequestBody();
    if (!body)
        return NoResult();
    if (!body->is<picojson::object>())
        return ResultInt(0);
    HProperties& parameters = GetScriptHost().GetRequestParameters();
    int32_t copied = 0;
    for (const auto& [name, member] : body->get<picojson::object>()) {
        HValue value;
        if (ScalarValue(member, value)) {
            SetRequestParameter(name.c_str(), value);
        } else if (member.is<picojson::array>()) {
            for (const picojson::value& element : member.get<picojson::array>()) {
                if (ScalarValue(element, value))
                    parameters.Add(name.c_str())->GetValue() = value;
            }
        } else {
            continue;
        }
        ++copied;
    }
    return ResultInt(copied);
}

const HValue* Escape(HArgs& args)
{
    return ResultText(JsonString(ArgumentText(args, 0).GetText(), !ArgumentFlag(args, 1)));
}

const HValue* Substr(HArgs& args)
{
    if (args.GetCount() == 1)
        return ResultValue(Argument(args, 0));
    HBasicString<> text = ArgumentText(args, 0);
    int start = ArgumentInt(args, 1);
    int count = args.GetCount() >= 3 ? ArgumentInt(args, 2) : text.GetLength();
    if (start < 0)
        start = 0;
    return ResultText(text.Mid(start, count));
}

const HValue* Split(HArgs& args)
{
    if (!IsString(args, 0) || !IsString(args, 1) || !IsString(args, 2))
        return NoResult();
    HBasicString<> prefix = ArgumentText(args, 0);
    HBasicString<> separator = ArgumentText(args, 2);
    HStringArray pieces;
    SplitString(ArgumentText(args, 1), separator.GetText(), pieces);
    int32_t first = ArgumentInt(args, 3);
    for (int32_t i = 0; i < pieces.GetSize(); ++i) {
        HBasicString<> name;
        name.Format("%s%ld", prefix.GetText(), static_cast<long>(first) + i);
        HValue value;
        SetRequestParameter(name.GetText(), value.SetString(pieces.GetAt(i)));
    }
    return ResultInt(pieces.GetSize());
}

const HValue* GetValueType(HArgs& args)
{
    static const char* const kNames[] = {"Undef", "Long", "Double", "String", "TimeStamp", "Date", "Time", "DateTime"};
    int32_t tag = Argument(args, 0).GetTag();
    if (tag >= 0 && tag < 8)
        return ResultText(kNames[tag]);
    return ResultText(tag == HValue::kObject ? "Object" : "Unknown");
}

const HValue* AttrString(HArgs& args)
{
    HBasicString<> line = JsonString(ArgumentText(args, 0).GetText(), true);
    line.AppendChar(':');
    line.Append(JsonString(ArgumentText(args, 1).GetText(), true));
    if (!ArgumentFlag(args, 2))
        line.AppendChar(',');
    WriteOutput(line.GetText(), line.GetLength());
    return NoResult();
}

bool InRange(int32_t number, int32_t low, int32_t high)
{
    return number >= low && number <= high;
}

bool MakeDate(int32_t year, int32_t month, int32_t day, HDate& date)
{
    return InRange(year, -32767, 32767) && InRange(month, 1, 12) && InRange(day, 1, 31) &&
           date.Set(year, month, day);
}

bool MakeTime(int32_t hour, int32_t minute, int32_t second, HTime& time)
{
    bool inRange = InRange(hour, 0, 23) || (hour == 24 && minute == 0 && second == 0);
    return inRange && InRange(minute, 0, 59) && InRange(second, 0, 59) && time.Set(hour, minute, second, 0);
}

const HValue* CreateDate(HArgs& args)
{
    HDate date;
    if (!MakeDate(ArgumentInt(args, 0), ArgumentInt(args, 1), ArgumentInt(args, 2), date))
        return NoResult();
    return &GetScriptResult().SetDate(date);
}

const HValue* CreateTime(HArgs& args)
{
    HTime time;
    if (!MakeTime(ArgumentInt(args, 0), ArgumentInt(args, 1), ArgumentInt(args, 2), time))
        return NoResult();
    return &GetScriptResult().SetTime(time);
}

const HValue* CreateDateTime(HArgs& args)
{
    const HValue& first = Argument(args, 0);
    const HValue& second = Argument(args, 1);
    if (first.GetTag() == HValue::kDate && second.GetTag() == HValue::kTime)
        return &GetScriptResult().SetDateTime(HDateTime{*first.GetDate(), *second.GetTime()});
    HDateTime dateTime;
    if (args.GetCount() < 3 || !MakeDate(ArgumentInt(args, 0), ArgumentInt(args, 1), ArgumentInt(args, 2), dateTime.date) ||
        !MakeTime(ArgumentInt(args, 3), ArgumentInt(args, 4), ArgumentInt(args, 5), dateTime.time))
        return NoResult();
    return &GetScriptResult().SetDateTime(dateTime);
}

// The pieces of text between separators, empty pieces dropped, each read as
// a decimal number from its start (blanks and a sign allowed).
std::vector<int32_t> NumberPieces(const char* text, char separator)
{
    HStringArray pieces;
    pieces.Split(text, separator);
    std::vector<int32_t> numbers;
    for (int32_t i = 0; i < pieces.GetSize(); ++i) {
        HValue piece;
        numbers.push_back(piece.SetString(pieces.GetAt(i)).GetInt());
    }
    return numbers;
}

bool ReadXsdDate(const char* text, HDate& date)
{
    std::vector<int32_t> parts = NumberPieces(text, '-');
    return parts.size() == 3 && MakeDate(parts[0], parts[1], parts[2], date);
}

bool ReadXsdTime(const char* text, HTime& time)
{
    std::vector<int32_t> parts = NumberPieces(text, ':');
    return parts.size() >= 2 && MakeTime(parts[0], parts[1], parts.size() >= 3 ? parts[2] : 0, time);
}

bool ReadXsdDateTime(HBasicString<> text, HDateTime& dateTime)
{
    text.ReplaceChar('T', ' ');
    text.Remove('Z');
    HStringArray pieces;
    pieces.Split(text.GetText(), ' ');
    return pieces.GetSize() == 2 && ReadXsdDate(pieces.GetAt(0).GetText(), dateTime.date) &&
           ReadXsdTime(pieces.GetAt(1).GetText(), dateTime.time);
}

const HValue* ParseXSDDate(HArgs& args)
{
    HDate date;
    if (!IsString(args, 0) || !ReadXsdDate(ArgumentText(args, 0).GetText(), date))
        return NoResult();
    return &GetScriptResult().SetDate(date);
}

const HValue* ParseXSDTime(HArgs& args)
{
    HTime time;
    if (!ReadXsdTime(ArgumentText(args, 0).GetText(), time))
        return NoResult();
    return &GetScriptResult().SetTime(time);
}

const HValue* ParseXSDDateTime(HArgs& args)
{
    HDateTime dateTime;
    if (!ReadXsdDateTime(ArgumentText(args, 0), dateTime))
        return NoResult();
    return &GetScriptResult().SetDateTime(dateTime);
}

// Days from 1970-01-01 to a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The seconds since 1970 of a UTC date-time; false outside 32 bits.
bool UtcTimeStamp(const HDateTime& dateTime, int32_t& stamp)
{
    if (!dateTime.IsValid())
        return false;
    int64_t seconds = DaysFromCivil(dateTime.date.year, dateTime.date.month, dateTime.date.day) * 86400 +
                      dateTime.time.hour * 3600 + dateTime.time.minute * 60 + dateTime.time.second;
    if (seconds < INT32_MIN || seconds > INT32_MAX)
        return false;
    stamp = static_cast<int32_t>(seconds);
    return true;
}

const HValue* UtcResult(int32_t stamp)
{
    if (stamp < 0)
        return NoResult();
    time_t seconds = stamp;
    struct tm fields {};
    if (!gmtime_r(&seconds, &fields))
        return NoResult();
    HDateTime dateTime;
    dateTime.Set(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                 fields.tm_sec, 0);
    return &GetScriptResult().SetDateTime(dateTime);
}

const HValue* LocalResult(int32_t stamp)
{
    HDateTime dateTime;
    if (!dateTime.SetTimeT(stamp))
        return NoResult();
    return &GetScriptResult().SetDateTime(dateTime);
}

const HValue* LocalToUTC(HArgs& args)
{
    const HValue& value = Argument(args, 0);
    if (value.GetTag() == HValue::kTimeStamp)
        return UtcResult(value.GetTimeStamp());
    if (value.GetTag() != HValue::kDateTime)
        return NoResult();
    const HDateTime& local = *value.GetDateTime();
    int32_t stamp = 0;
    if (!local.IsValid() || !MakeTimeT(stamp, local.date.year, local.date.month, local.date.day, local.time.hour,
                                       local.time.minute, local.time.second))
        return NoResult();
    return UtcResult(stamp);
}

const HValue* UTCToLocal(HArgs& args)
{
    const HValue& value = Argument(args, 0);
    int32_t stamp = 0;
    if (value.GetTag() != HValue::kDateTime || !UtcTimeStamp(*value.GetDateTime(), stamp))
        return NoResult();
    return LocalResult(stamp);
}

const HValue* ParseISO8601ToLocal(HArgs& args)
{
    HDateTime dateTime;
    int32_t stamp = 0;
    if (!IsString(args, 0) || !ReadXsdDateTime(ArgumentText(args, 0), dateTime) || !UtcTimeStamp(dateTime, stamp))
        return NoResult();
    return LocalResult(stamp);
}

const HValue* Login(HArgs& args)
{
    HBasicString<> sessionId;
    if (!GetScriptHost().LoginApiSession(ArgumentText(args, 0).GetText(), ArgumentText(args, 1).GetText(),
                                         ArgumentFlag(args, 2), sessionId))
        return NoResult();
    return ResultText(sessionId);
}

const HValue* Logout(HArgs&)
{
    GetScriptHost().Logout();
    return ResultInt(1);
}

constexpr HScriptMethodRow kMethods[] = {
    {"ExtractRequest", 0, ExtractRequest},
    {"Escape", 0, Escape},
    {"Substr", 1, Substr},
    {"Split", 3, Split},
    {"GetValueType", 1, GetValueType},
    {"AttrString", 2, AttrString},
    {"CreateDate", 3, CreateDate},
    {"CreateTime", 0, CreateTime},
    {"CreateDateTime", 2, CreateDateTime},
    {"ParseXSDDate", 1, ParseXSDDate},
    {"ParseXSDTime", 1, ParseXSDTime},
    {"ParseXSDDateTime", 1, ParseXSDDateTime},
    {"LocalToUTC", 1, LocalToUTC},
    {"UTCToLocal", 1, UTCToLocal},
    {"ParseISO8601ToLocal", 1, ParseISO8601ToLocal},
    {"Login", 2, Login},
    {"Logout", 0, Logout},
};

} // namespace

const HValue* HJSONCommand::Call(const char* method, HArgs& args)
{
    return CallMethodTable(kMethods, method, args);
}

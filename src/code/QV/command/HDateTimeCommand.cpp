// The command object "DateTime" (see HDateTimeCommand.h).
#include "QV/command/HDateTimeCommand.h"

#include <string>

#include "QV/server/HCGIArgs.h"
#include "script/ScriptNames.h"

namespace {

// Midnight, also what a time of 24 o'clock or more becomes.
constexpr HTime kMidnight{0, 0, 0, 0};

// The time of the numbers by the form rule: 24 only as 24:00:00.
bool MakeTime(int hour, int minute, int second, HTime& out)
{
    if (hour < 0 || minute < 0 || second < 0 || minute > 59 || second > 59)
        return false;
    if (hour > 24 || (hour == 24 && (minute != 0 || second != 0)))
        return false;
    out.Set(hour, minute, second, 0);
    return true;
}

const HValue& Part(const std::string& field, const char* part)
{
    return RequestParameter((field + "." + part).c_str());
}

HValue& Target(const std::string& field)
{
    return GetRequestArgs().FindOrAdd(field.c_str())->GetValue();
}

void Empty(const std::string& field)
{
    Target(field).Clear();
}

void SetToday(const std::string& field)
{
    HDate today = HDate::None();
    today.SetToday();
    Target(field).SetDate(today);
}

} // namespace

const HValue* HDateTimeCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDateTimeCommand> table[] = {
        {"GetDate", 0, &HDateTimeCommand::GetDate},
        {"GetTime", 0, &HDateTimeCommand::GetTime},
        {"GetDateTime", 0, &HDateTimeCommand::GetDateTime},
        {"RegulateDate", 0, &HDateTimeCommand::RegulateDate},
        {"RegulateTime", 0, &HDateTimeCommand::RegulateTime},
        {"GetTermYear", 0, &HDateTimeCommand::GetTermYear},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDateTimeCommand::GetDate(HArgs& args)
{
    HDate date = HDate::None();
    if (!MakeCheckedDate(CommandArgInt(args, 0), CommandArgInt(args, 1), CommandArgInt(args, 2), date))
        return CommandNull();
    return CommandDate(date);
}

const HValue* HDateTimeCommand::GetTime(HArgs& args)
{
    HTime time = HTime::None();
    if (!MakeTime(CommandArgInt(args, 0), CommandArgInt(args, 1), CommandArgInt(args, 2), time))
        return CommandNull();
    return CommandTime(time);
}

const HValue* HDateTimeCommand::GetDateTime(HArgs& args)
{
    HDateTime moment = HDateTime::None();
    if (!MakeCheckedDate(CommandArgInt(args, 0), CommandArgInt(args, 1), CommandArgInt(args, 2), moment.date))
        return CommandNull();
    if (!MakeTime(CommandArgInt(args, 3), CommandArgInt(args, 4), CommandArgInt(args, 5), moment.time))
        return CommandNull();
    return CommandDateTime(moment);
}

const HValue* HDateTimeCommand::RegulateDate(HArgs& args)
{
    const std::string field = CommandArgText(args, 0).GetText();
    const HValue& year = Part(field, "Year");
    const bool noMonthOrDay = Part(field, "Month").IsEmpty() || Part(field, "Day").IsEmpty();
    if (year.IsEmpty()) {
        const HValue& current = RequestParameter(field.c_str());
        const bool untouched = Part(field, "Month").IsEmpty() && Part(field, "Day").IsEmpty() &&
                               (current.IsEmpty() || current.GetTag() == HValue::kDate);
        if (!untouched)
            Empty(field);
        return CommandNull();
    }
    if (noMonthOrDay) {
        Empty(field);
        return CommandNull();
    }
    const int32_t number = year.GetInt();
    if (number < 1 || number > 10000) {
        SetToday(field);
        return CommandNull();
    }
    const HValue combined = LookupValue(field.c_str());
    if (combined.IsEmpty())
        return CommandNull();
    if (combined.GetTag() != HValue::kDate)
        Empty(field);
    else if (!combined.GetDate()->IsValid())
        SetToday(field);
    return CommandNull();
}

const HValue* HDateTimeCommand::RegulateTime(HArgs& args)
{
    const std::string field = CommandArgText(args, 0).GetText();
    const bool withSeconds = !CommandArgIsEmpty(args, 1);
    const HValue& hour = Part(field, "Hour");
    if (hour.IsEmpty() || Part(field, "Minute").IsEmpty() || (withSeconds && Part(field, "Second").IsEmpty())) {
        Empty(field);
        return CommandNull();
    }
    if (hour.GetInt() >= 24) {
        Target(field).SetTime(kMidnight);
        return CommandNull();
    }
    const HValue combined = LookupValue(field.c_str());
    if (combined.IsEmpty())
        return CommandNull();
    if (combined.GetTag() != HValue::kTime)
        Empty(field);
    else if (!combined.GetTime()->IsValid())
        Target(field).SetTime(kMidnight);
    return CommandNull();
}

const HValue* HDateTimeCommand::GetTermYear(HArgs&)
{
    HDate today = HDate::None();
    today.SetToday();
    return CommandInt(today.year < 1993 ? 2000 : today.year + 7);
}

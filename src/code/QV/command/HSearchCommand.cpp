// The command object "Search" (see HSearchCommand.h).
#include "QV/command/HSearchCommand.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TXTools/values/HDateTime.h"

namespace {

// The numbers of a typed "Y/M/D[ h:m]": year, month, day, hour, minute; a
// number not typed stays 255 (hour, minute) or absent (date parts).
struct HTypedMoment {
    long numbers[5] = {0, 0, 0, 255, 255};
    int slashes = 0;
    bool hasDay = false;
};

// Each "/" ends a date number (at most three), a blank after two of them
// ends the day and, with times, starts the time, whose ":" ends the hour,
// then the minute; digits left at the end are whichever number comes next.
HTypedMoment ReadTypedMoment(const char* text, bool withTime)
{
    HTypedMoment typed;
    int next = 0;        // the index in numbers that the current piece fills
    bool inTime = false;
    std::string piece;
    auto finish = [&](int limit) {
        if (next < limit)
            typed.numbers[next++] = std::atol(piece.c_str());
        piece.clear();
    };
    for (const char* p = text; *p; ++p) {
        if (!inTime && *p == '/') {
            finish(3);
            ++typed.slashes;
            continue;
        }
        if (!inTime && *p == ' ' && typed.slashes >= 2) {
            finish(3);
            typed.hasDay = true;
            if (!withTime)
                return typed;
            inTime = true;
            next = 3;
            continue;
        }
        if (inTime && *p == ':') {
            finish(5);
            continue;
        }
        piece += *p;
    }
    if (inTime)
        finish(5);
    else if (typed.slashes >= 2) {
        finish(3);
        typed.hasDay = true;
    }
    return typed;
}

// A typed hour or minute outside a byte is no time at all.
uint8_t TimeByte(long number)
{
    return number >= 0 && number < 255 ? static_cast<uint8_t>(number) : 255;
}

bool TypedDate(const HTypedMoment& typed, HDate& out)
{
    return typed.hasDay && MakeCheckedDate(typed.numbers[0], typed.numbers[1], typed.numbers[2], out);
}

} // namespace

const HValue* HSearchCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HSearchCommand> table[] = {
        {"GetSearchString", 1, &HSearchCommand::GetSearchString},
        {"GetSearchDateTime", 1, &HSearchCommand::GetSearchDateTime},
        {"GetSearchDate", 1, &HSearchCommand::GetSearchDate},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HSearchCommand::GetSearchString(HArgs& args)
{
    const HValue& value = CommandArg(args, 0);
    char text[64];
    if (value.GetTag() == HValue::kDate) {
        const HDate* date = value.GetDate();
        std::snprintf(text, sizeof text, "%d/%d/%d", date->year, date->month, date->day);
        return CommandText(text);
    }
    if (value.GetTag() == HValue::kTimeStamp) {
        HDateTime local = HDateTime::None();
        local.SetTimeT(value.GetTimeStamp());
        std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d", local.date.year, local.date.month, local.date.day,
                      local.time.hour, local.time.minute);
        return CommandText(text);
    }
    return CommandText(CommandArgText(args, 0));
}

const HValue* HSearchCommand::GetSearchDateTime(HArgs& args)
{
    const HValue& value = CommandArg(args, 0);
    switch (value.GetTag()) {
    case HValue::kDate:
        return CommandDateTime(HDateTime{*value.GetDate(), HTime{0, 0, 0, 0}});
    case HValue::kDateTime:
        return CommandDateTime(*value.GetDateTime());
    case HValue::kString: {
        const HTypedMoment typed = ReadTypedMoment(value.GetString(), true);
        HDateTime moment = HDateTime::None();
        if (!TypedDate(typed, moment.date))
            return CommandNull();
        moment.time = HTime{TimeByte(typed.numbers[3]), TimeByte(typed.numbers[4]), 0, 0};
        return CommandDateTime(moment);
    }
    default:
        return CommandNull();
    }
}

const HValue* HSearchCommand::GetSearchDate(HArgs& args)
{
    const HValue& value = CommandArg(args, 0);
    switch (value.GetTag()) {
    case HValue::kDate:
        return CommandDate(*value.GetDate());
    case HValue::kDateTime:
        return CommandDate(value.GetDateTime()->date);
    case HValue::kString: {
        HDate date = HDate::None();
        if (!TypedDate(ReadTypedMoment(value.GetString(), false), date))
            return CommandNull();
        return CommandDate(date);
    }
    default:
        return CommandNull();
    }
}

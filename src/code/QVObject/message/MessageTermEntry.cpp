// Entering publishing terms (see MessageTermEntry.h).
#include "QVObject/message/MessageTermEntry.h"

#include <cstdint>
#include <string>

#include "QVObject/message/MessageTerm.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Turns the date and time arguments of a request into a thread's publishing term and stores it.
// ParseEnd serves both ends of the term, with a TermEnd supplying the argument prefix and the
// error codes. ApplyTerm parses and compares both ends before it writes to the target, so a
// refused term leaves the old one in place. CheckNewTerm runs the same path on a throwaway object
// to get the errors alone.
constexpr int kPublishInvalid = 14825;
constexpr int kFinishInvalid = 14826;
constexpr int kPublishDayPassed = 14827;
constexpr int kPublishTimePassed = 14828;
constexpr int kFinishDayPassed = 14829;
constexpr int kFinishTimePassed = 14830;
constexpr int kPublishAfterFinish = 14831;

// What differs between the two ends: kind starts the argument names, so "Publish" leads to
// "PublishDate.Year" and "PublishTime.Hour", and the three codes are thrown for that end.
struct TermEnd {
    const char* kind;
    int invalid;
    int dayPassed;
    int timePassed;
};

constexpr TermEnd kPublish{"Publish", kPublishInvalid, kPublishDayPassed, kPublishTimePassed};
constexpr TermEnd kFinish{"Finish", kFinishInvalid, kFinishDayPassed, kFinishTimePassed};

// The integer argument of that name; missing (and false) when absent or
// empty.
bool ReadNumber(const HProperties& args, const std::string& name, int32_t& number)
{
    const HProperty* found = args.Find(name.c_str());
    if (!found || found->GetValue().IsEmpty())
        return false;
    number = found->GetValue().GetInt();
    return true;
}

int32_t NumberOr(const HProperties& args, const std::string& name, int32_t missing)
{
    int32_t number = missing;
    // The answer can be ignored because ReadNumber leaves number alone when it finds nothing, so
    // the default survives.
    ReadNumber(args, name, number);
    return number;
}

// Whether the fields fit the stored form (a 16-bit year, one byte each for
// the others), so that no number is cut to a different valid date.
bool Representable(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute)
{
    // A month of 260 cut to one byte would become 4, a valid April; the range check turns it away
    // first.
    const auto byte = [](int32_t v) { return v >= 0 && v <= 0xFF; };
    return year >= INT16_MIN && year <= INT16_MAX && byte(month) && byte(day) && byte(hour) && byte(minute);
}

HDate RequestDate()
{
    HDateTime now = HDateTime::None();
    now.SetTimeT(GetGeneralSystem()->GetRequestTime());
    return now.date;
}

void ParseEnd(HDateTime& result, const HProperties& args, const TermEnd& end, bool check)
{
    const std::string date = std::string(end.kind) + "Date.";
    const std::string time = std::string(end.kind) + "Time.";
    // A date part that is not given stays -1. For month and day that fails the byte range, so a
    // date with just a year is refused as invalid. A missing hour or minute counts as 0.
    int32_t year = -1, month = -1, day = -1, hour = 0, minute = 0;
    const bool hasYear = ReadNumber(args, date + "Year", year);
    const bool hasMonth = ReadNumber(args, date + "Month", month);
    const bool hasDay = ReadNumber(args, date + "Day", day);
    const bool hasHour = ReadNumber(args, time + "Hour", hour);
    const bool hasMinute = ReadNumber(args, time + "Minute", minute);
    // One of the two time fields is enough to make this a moment: an hour of 9 alone means 09:00.
    const bool dateOnly = !hasHour && !hasMinute;
    result = HDateTime::None();
    // No date field at all leaves the result at None without an error, even when a time was given.
    if (!hasYear && !hasMonth && !hasDay)
        return;
    // Applies with check off as well, unlike the tests that follow.
    if (!Representable(year, month, day, hour, minute))
        HTHROW(HQVException, end.invalid);
    const bool valid = result.Set(year, month, day, hour, minute, 0, 0);
    if (check && !valid)
        HTHROW(HQVException, end.invalid);
    // The date was checked with 00:00 as its time; clearing the time now keeps "no time given"
    // apart from midnight, which the term code treats differently for a finish.
    if (dateOnly)
        result.time = HTime::None();
    if (!check)
        return;
    // A date alone is compared by day, so today is accepted although its midnight has passed. With
    // a time, the moment itself must not lie before the request time.
    if (dateOnly && result.date.Compare(RequestDate()) < 0)
        HTHROW(HQVException, end.dayPassed);
    if (!dateOnly && result.GetTimeT() < GetGeneralSystem()->GetRequestTime())
        HTHROW(HQVException, end.timePassed);
}

// Publish after finish: moments (in seconds, so that 24:00 is the next
// day's 00:00) when both carry a time, else dates.
bool PublishAfterFinish(const HDateTime& publish, const HDateTime& finish)
{
    // Equal ends pass. If one end has no time, the days decide: publishing on 5 May at 18:00 and
    // finishing on 5 May is accepted.
    if (publish.IsValid() && finish.IsValid())
        return publish.GetTimeT() > finish.GetTimeT();
    if (!publish.IsDateValid() || !finish.IsDateValid())
        return false;
    return publish.date.Compare(finish.date) > 0;
}

void StoreEnd(HObject* target, const char* name, bool set, const HDateTime& value)
{
    // An end that is not set is removed from the target, so a date from an earlier term does not
    // linger.
    if (set)
        target->SetProperty(name, HValue().SetDateTime(value));
    else
        target->RemoveProperty(name);
}

} // namespace

void ParsePublishDateTime(HDateTime& result, const HProperties& args, bool check)
{
    ParseEnd(result, args, kPublish, check);
}

void ParseFinishDateTime(HDateTime& result, const HProperties& args)
{
    ParseEnd(result, args, kFinish, true);
}

void ApplyTerm(HObject* target, const HProperties& args, bool newTerm)
{
    // Asked before the target changes, since it reads the term still stored there. A thread
    // already published may keep its past publish date when its term is edited; a new or waiting
    // one may not. The finish is checked in either case.
    const bool checkPublish = newTerm || IsMessageWaiting(target, false);
    const bool setPublish = NumberOr(args, "SetPublish", 0) != 0;
    const bool setFinish = NumberOr(args, "SetFinish", 0) != 0;
    HDateTime publish = HDateTime::None();
    HDateTime finish = HDateTime::None();
    if (setPublish)
        ParsePublishDateTime(publish, args, checkPublish);
    if (setFinish)
        ParseFinishDateTime(finish, args);
    if (PublishAfterFinish(publish, finish))
        HTHROW(HQVException, kPublishAfterFinish);
    // With neither end set the term is switched off and both stored dates go.
    target->SetProperty("EnableTerm", setPublish || setFinish ? 1 : 0);
    StoreEnd(target, "PublishDateTime", setPublish, publish);
    StoreEnd(target, "FinishDateTime", setFinish, finish);
}

void CheckNewTerm(const HProperties& args)
{
    // A plain object keeps no property.
    HObject probe;
    // Passing true for newTerm has the publish date checked against the request time without
    // consulting the probe's term.
    ApplyTerm(&probe, args, true);
}

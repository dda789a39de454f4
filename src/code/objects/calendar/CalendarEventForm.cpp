// Calendar event forms and their checks (see CalendarEventForm.h).
#include "objects/calendar/CalendarEventForm.h"

#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HArgs.h"
#include "objects/calendar/RegularKinds.h"

namespace {

// Reads calendar events from script arguments and checks them before indexing. The argument count
// picks a reader, which tests value tags and fills an HEventForm; CheckEventForm then applies the
// range and order rules for the form's kind. Reading alone does not prove an event usable, so the
// check has to follow it.
constexpr int kBadDate = 10401;
constexpr int kBadRegularStart = 10402;
constexpr int kBadStartTime = 10405;
constexpr int kBadEndTime = 10406;
constexpr int kBadStart = 10407;
constexpr int kBadEnd = 10408;
constexpr int kBadKindName = 10409;
constexpr int kBadDay = 10410;
constexpr int kBadOrder = 10411;

constexpr int32_t kRegularForm = 6;
constexpr int32_t kOneDayForm = 3;
constexpr int32_t kTwoValueForm = 2;

// The readers dereference the typed getters at once, relying on this tag test. The reference
// points into the argument list.
const HValue& ValueOfTag(HArgs& args, int32_t position, int32_t tag, int code)
{
    const HValue& value = *args.GetAt(position);
    if (value.GetTag() != tag)
        HTHROW(HServerException, code);
    return value;
}

HEventForm ReadRegular(HArgs& args)
{
    HEventForm form;
    form.kind = HEventForm::kRegular;
    // Values are tested in this order, so the first wrong one decides the code thrown.
    form.periodStart = *ValueOfTag(args, 0, HValue::kDate, kBadRegularStart).GetDate();
    form.startTime = *ValueOfTag(args, 2, HValue::kTime, kBadStartTime).GetTime();
    form.endTime = *ValueOfTag(args, 3, HValue::kTime, kBadEndTime).GetTime();
    form.type = RegularTypeFromName(ValueOfTag(args, 4, HValue::kString, kBadKindName).GetText());
    form.day = ValueOfTag(args, 5, HValue::kInteger, kBadDay).GetInt();
    // The end of the period is optional: a value of any other tag is no error and leaves the none
    // date.
    const HValue& periodEnd = *args.GetAt(1);
    if (periodEnd.GetTag() == HValue::kDate)
        form.periodEnd = *periodEnd.GetDate();
    return form;
}

HEventForm ReadOneDay(HArgs& args)
{
    HEventForm form;
    form.kind = HEventForm::kSpot;
    form.start.date = *ValueOfTag(args, 0, HValue::kDate, kBadDate).GetDate();
    form.start.time = *ValueOfTag(args, 1, HValue::kTime, kBadStartTime).GetTime();
    form.end.date = form.start.date;
    form.end.time = *ValueOfTag(args, 2, HValue::kTime, kBadEndTime).GetTime();
    return form;
}

HEventForm ReadTwoValues(HArgs& args)
{
    HEventForm form;
    form.kind = HEventForm::kSpot;
    form.start = *ValueOfTag(args, 0, HValue::kDateTime, kBadStart).GetDateTime();
    form.end = *ValueOfTag(args, 1, HValue::kDateTime, kBadEnd).GetDateTime();
    return form;
}

} // namespace

HEventForm ReadEventForm(HArgs& args)
{
    // With four or five values the one-day form reads the first three and ignores the rest.
    return args.GetCount() >= kRegularForm ? ReadRegular(args) : ReadSpotForm(args);
}

HEventForm ReadSpotForm(HArgs& args)
{
    const int32_t count = args.GetCount();
    if (count >= kOneDayForm)
        return ReadOneDay(args);
    return count == kTwoValueForm ? ReadTwoValues(args) : HEventForm{};
}

void CheckEventForm(const HEventForm& form)
{
    // A kNone form passes without an exception, so callers must test the kind themselves.
    if (form.kind == HEventForm::kRegular)
        CheckRegularEvent(form.periodStart, form.periodEnd, form.startTime, form.endTime, form.type, form.day);
    else if (form.kind == HEventForm::kSpot)
        CheckSpotEvent(form.start, form.end);
}

void CheckRegularEvent(const HDate& periodStart, const HDate& periodEnd, const HTime& startTime, const HTime& endTime,
                       int32_t type, int32_t day)
{
    // The order is tested only when both dates are valid; equal dates pass as a one-day period.
    if (periodStart.IsValid() && periodEnd.IsValid() && periodStart.Compare(periodEnd) > 0)
        HTHROW(HServerException, kBadDate);
    // An end time needs a start time no later than itself: 10:00 to 09:00 throws 10411, while a
    // start time alone passes.
    if (endTime.IsValid() && (!startTime.IsValid() || startTime.Compare(endTime) > 0))
        HTHROW(HServerException, kBadOrder);
    // The cast turns -1, an unknown kind name, into 4294967295, so one comparison rejects both
    // ends of the range.
    if (static_cast<uint32_t>(type) > REGULAR_NEVER)
        HTHROW(HServerException, kBadDate);
    const bool weekdayKind = type >= REGULAR_WEEK && type <= REGULAR_LASTWEEK;
    if (weekdayKind && (day < 0 || day > 6))
        HTHROW(HServerException, kBadDate);
    if (type == REGULAR_MONTH && (day < 0 || day > 31))
        HTHROW(HServerException, kBadDate);
    // A two-weekly series counts its weeks from its first date: without one
    // it would occur on no date at all.
    if (type == REGULAR_TWOWEEK && !periodStart.IsValid())
        HTHROW(HServerException, kBadDate);
}

void CheckSpotEvent(const HDateTime& start, const HDateTime& end)
{
    if (!start.date.IsValid() || !end.date.IsValid())
        HTHROW(HServerException, kBadDate);
    // With both times present the dates count too: 22:00 to 02:00 on the next day passes, but on
    // one date it throws.
    if (start.time.IsValid() && end.time.IsValid()) {
        if (start.Compare(end) > 0)
            HTHROW(HServerException, kBadOrder);
        return;
    }
    // At least one time is missing here, so a valid end time means the start has none. Otherwise
    // the dates alone decide.
    if (end.time.IsValid() || start.date.Compare(end.date) > 0)
        HTHROW(HServerException, kBadOrder);
}

// The "Calendar" handlers of date arithmetic, free-time search, phone memos,
// time card and presence (see HCalendarCommand.h). The arithmetic answers
// the day, week and month views' layout questions and changes nothing; the
// rest turns the form into one call of the schedule's logic, which checks
// who may do it.
#include "QV/command/HCalendarCommand.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "QV/server/HCGIArgs.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/schedule/CalendarEventMenus.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/FreeTimeEvents.h"
#include "QVObject/schedule/FreeTimeSearch.h"
#include "QVObject/schedule/PhoneMemos.h"
#include "QVObject/schedule/PresenceLogic.h"
#include "QVObject/schedule/ScheduleHolidays.h"
#include "QVObject/schedule/ScheduleMonthSpans.h"
#include "QVObject/schedule/TimeCardLogic.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/shell/HStoreServices.h"
#include "objects/store/HDatabase.h"
#include "objects/store/HSQLiteDatabase.h"
#include "script/ScriptNames.h"

namespace {

constexpr int kInvalidDate = 10401;
constexpr int kEndBeforeStart = 10405;
constexpr int kOtherUser = 10103;
constexpr int kNoPersonal = 501;
constexpr int kNoMember = 14309;
// Used by CalcTimeSpan as the length of a whole day; the time of day itself is counted in minutes
// from midnight.
constexpr int kMinutesPerDay = 1440;

HDate Today()
{
    return GetRequestDateTime().date;
}

HDate PageDate(const char* name)
{
    return *LookupValue(name).GetDate();
}

HTime PageTime(const char* name)
{
    return *LookupValue(name).GetTime();
}

int32_t RequestInt(const char* name)
{
    return RequestParameter(name).GetInt();
}

std::string RequestText(const char* name)
{
    return RequestParameter(name).GetString();
}

// Integer arithmetic of the layout helpers in 64 bits, answered in 32 as the
// pages read them, so that no input overflows a signed product.
int32_t Narrow(int64_t number)
{
    // Numbers outside the 32-bit range stop at its limits instead of wrapping: 3000000000 is
    // answered as 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX));
}

// Integer division rounded toward plus infinity; divisor not 0.
int64_t DivideUp(int64_t dividend, int64_t divisor)
{
    // C++ division cuts toward zero, so a negative quotient is already rounded up (-7 / 2 gives
    // -3). Only an inexact quotient of two numbers of the same sign needs one more: 7 / 2 gives 3
    // and becomes 4.
    int64_t quotient = dividend / divisor;
    if (dividend % divisor != 0 && (dividend < 0) == (divisor < 0))
        ++quotient;
    return quotient;
}

// The date moved by months as the month views move: back to the same day or
// the first day after a short month, forward to the day before the same day.
const HValue* MonthDate(HArgs& args, bool back)
{
    // Without an argument the span functions receive HDate::None(), not today's date; what that
    // means is decided there.
    const HDate from = args.GetCount() >= 1 ? CommandArgAnyDate(args, 0) : HDate::None();
    // The month count is taken only when exactly two arguments came; any other number of arguments
    // moves by one month.
    const int months = args.GetCount() == 2 ? CommandArgInt(args, 1) : 1;
    return CommandDate(back ? GetMonthSpanStartDate(from, months) : GetMonthSpanEndDate(from, months));
}

// The free-time search draft: Personal/"Draft"/"Calendar"/"Temp".
HObject* FreeTimeDraft()
{
    // LookupFreeTime, EntryFreeTime and AdjustDraftContidtion all work on this one object, so what
    // one of them stores there is what the others read.
    return GetChildObject(GetDraftCalendarObject(), "Temp", IFACE_TARGET, "Object");
}

HIdList DraftIds(HObject* draft, const char* name)
{
    return GetVectorIds(draft->GetObject(name));
}

// Letter case does not matter ("SOR" matches too), and any other text, the empty one included,
// answers false. Search and entry both decide through this test, so they read a method name alike.
bool IsEachFacility(const std::string& method)
{
    return StrICmp(method.c_str(), "sor") == 0;
}

} // namespace

const HValue* HCalendarCommand::GetTelMemosStatus(HArgs& args)
{
    return CommandText(GetMemoReadState(CommandArgID(args, 0)));
}

// Walks day by day from argument 0 by the signed count in argument 1. The sign picks the loop: a
// positive count enters only the first, a negative one only the second, and 0 neither.
const HValue* HCalendarCommand::MoveDate(HArgs& args)
{
    HDate date = CommandArgAnyDate(args, 0);
    // A missing or invalid date becomes today before the walk; both loops would otherwise end at
    // once on their validity test.
    if (!date.IsValid())
        date = Today();
    const int32_t days = CommandArgInt(args, 1);
    // Each step stays within valid dates, so a huge count ends at the limit.
    for (int64_t step = 0; step < days && date.IsValid(); ++step)
        date.NextDay();
    // The counter runs downward here: for -3 it takes 0, -1 and -2, which makes three steps back.
    for (int64_t step = 0; step > days && date.IsValid(); --step)
        date.PrevDay();
    return CommandDate(date);
}

// Arguments are the user, the date, the time, and the flags for hiding private entries, all-day
// entries and banners. Date and time are joined into one moment for the search.
const HValue* HCalendarCommand::GetCurrentEvent(HArgs& args)
{
    const uint32_t userId = CommandArgID(args, 0);
    const HDateTime moment{CommandArgAnyDate(args, 1), *CommandArg(args, 2).GetTime()};
    HCurrentEventQuery query;
    // Another user's private entries stay hidden whatever the page asks.
    query.hidePrivate = CommandArgInt(args, 3) != 0 || userId != RequireLoginUserID();
    // These two flags are passed on as the page gave them; unlike the private flag they do not
    // depend on who is logged in.
    query.allDay = CommandArgInt(args, 4) != 0;
    query.banner = CommandArgInt(args, 5) != 0;
    return CommandObject(FindCurrentEvent(userId, moment, query));
}

const HValue* HCalendarCommand::GetCurrentStatus(HArgs& args)
{
    // The callback finds or adds "CardTime" in the request's own arguments, and only when
    // SetRequestCardTime calls it. The method therefore has two results: the state text it answers
    // and, where set, that argument.
    const char* state = SetRequestCardTime(CommandArgID(args, 0), []() -> HValue& {
        return GetRequestArgs().FindOrAdd("CardTime")->GetValue();
    });
    return CommandText(state);
}

const HValue* HCalendarCommand::EntryMemo(HArgs&)
{
    // The whole argument list goes along, so AddPhoneMemo picks the memo's fields itself; only the
    // addressee is read here.
    AddPhoneMemo(RequestParameter("UID").GetDWord(), GetRequestArgs());
    return CommandNull();
}

const HValue* HCalendarCommand::SetContactMemo(HArgs&)
{
    // The text pointers belong to temporaries that live until this call ends, so they are good for
    // the call and no longer.
    SetUserWhere(RequestParameter("UID").GetDWord(), RequestText("Place").c_str(), RequestText("Detail").c_str(),
                 RequestText("Memo").c_str());
    return CommandNull();
}

const HValue* HCalendarCommand::IsValidTelMemoForward(HArgs& args)
{
    return CommandBoolean(CanForwardMemos(CommandArgID(args, 0)) != 0);
}

const HValue* HCalendarCommand::GetUserTimeCard(HArgs& args)
{
    // The store of an earlier call is closed first, whoever is asked for now, so at most one other
    // user's store is held. A call without arguments does just this and answers null.
    CloseUserTimeCard(args);
    if (args.GetCount() < 1)
        return CommandNull();
    const uint32_t userId = CommandArgID(args, 0);
    // One's own card needs no second store: it comes from GetMyTimeCardMap, and m_userTimeCard
    // stays empty.
    if (userId == RequireLoginUserID())
        return CommandObject(GetMyTimeCardMap());
    // Another user's card is read only by the administrator, as it is
    // changed only by him (ModifyTimeCard).
    if (!GetGeneralSystem()->IsAdmin())
        HTHROW(HServerException, kOtherUser);
    // Held locally until the open succeeds; on failure it is destroyed on return and the member
    // stays empty.
    auto store = std::make_unique<HSQLiteDatabase>();
    if (!GetStoreServices()->OpenDatabase(store.get(), "Personal", HDatabase::kReadOnly, userId, nullptr, 0, 10, 0))
        return CommandObject(nullptr);
    // The member must own the store before the card is answered: the object returned below belongs
    // to it and has to outlive this call. It stays usable until CloseUserTimeCard or the next
    // GetUserTimeCard.
    m_userTimeCard = std::move(store);
    HObject* personal = m_userTimeCard->GetObject("Personal");
    if (!personal)
        HTHROW(HServerException, kNoPersonal);
    // A read-only store gets nothing made: a user without cards has none.
    HObject* calendar = personal->GetObject("Calendar");
    return CommandObject(calendar ? calendar->GetObject("TimeCard") : nullptr);
}

// May be called at any time and repeatedly: with no store held it does nothing. Objects obtained
// through GetUserTimeCard must not be used after it.
const HValue* HCalendarCommand::CloseUserTimeCard(HArgs&)
{
    if (m_userTimeCard) {
        // A store that is already closed is only released, not closed a second time.
        if (m_userTimeCard->IsOpen())
            m_userTimeCard->Close(nullptr);
        m_userTimeCard.reset();
    }
    return CommandNull();
}

const HValue* HCalendarCommand::SetTimeCard(HArgs&)
{
    // The order of this list decides when several names are sent: a request with both "Out" and
    // "PIn" stamps "PIn". Only the presence of the name counts, not its value.
    for (const char* kind : {"PIn", "POut", "Out", "In"}) {
        if (!GetRequestArgs().Find(kind))
            continue;
        // Date and time come from one reading of the request's time, so a stamp near midnight
        // cannot pair one day's date with another day's time.
        const HDateTime now = GetRequestDateTime();
        StampTimeCard(now.date, kind, now.time);
        // One request makes at most one stamp.
        break;
    }
    return CommandNull();
}

const HValue* HCalendarCommand::ModifyTimeCard(HArgs&)
{
    // A "UID" of 0 stands for the logged-in user. Another user's number is passed on as it is,
    // together with the force flag, for the schedule's logic to judge.
    uint32_t userId = RequestParameter("UID").GetDWord();
    if (userId == 0)
        userId = RequireLoginUserID();
    // "Admin" asks for an administrator's change; only the session's
    // administrator gets one.
    const bool force = RequestInt("Admin") != 0 && GetGeneralSystem()->IsAdmin();
    ::ModifyTimeCard(userId, PageDate("Date"), PageTime("PIn"), PageTime("POut"), PageTime("Out"), PageTime("In"),
                     RequestText("Memo").c_str(), force);
    return CommandNull();
}

// Builds the search parameters from two sources: users and facilities come from the draft,
// everything else from the request. The checks run in order, so a wrong date is reported before an
// empty member list, and that before wrong hours.
const HValue* HCalendarCommand::LookupFreeTime(HArgs&)
{
    FreeTimeSearchParams params;
    params.startDate = PageDate("SetDate");
    params.endDate = PageDate("EndDate");
    // The pages offer month and day only: a start before today means next
    // year, and a span across the new year ends in the year after.
    if (params.startDate.Compare(Today()) < 0) {
        // Both years move together to keep the span's length. With today 20 December 2024, 5 to 10
        // January 2024 becomes 5 to 10 January 2025.
        ++params.startDate.year;
        ++params.endDate.year;
        // With the same today, 10 December to 5 January, both given as 2024, first become 2025;
        // the end then moves once more, to 5 January 2026.
        if (params.startDate.month == 12 && params.endDate.month != 12)
            ++params.endDate.year;
    }
    // Has to follow the year shift, which changes the year field alone and can turn 29 February
    // into a day the new year does not have.
    if (!params.startDate.IsValid() || !params.endDate.IsValid())
        HTHROW(HServerException, kInvalidDate);
    // The search covers one month span at most. A later end is shortened without an error: from 5
    // March, an end of 30 April becomes 4 April.
    const HDate lastDate = GetMonthSpanEndDate(params.startDate, 1);
    if (params.endDate.Compare(lastDate) > 0)
        params.endDate = lastDate;
    HObject* draft = FreeTimeDraft();
    // One of the two lists is enough; a search for facilities alone is allowed.
    params.members = DraftIds(draft, "Users");
    params.facilities = DraftIds(draft, "Facilities");
    if (params.members.empty() && params.facilities.empty())
        HTHROW(HQVException, kNoMember);
    // The minutes count only while "MoveTime" is exactly 1; otherwise the margin is 0 whatever
    // "MoveMinute" holds.
    params.margin = RequestInt("MoveTime") == 1 ? RequestInt("MoveMinute") : 0;
    params.setHour = RequestInt("SetTime");
    params.endHour = RequestInt("EndTime");
    // Equal hours pass this test; only an end before the start is refused.
    if (params.endHour < params.setHour)
        HTHROW(HServerException, kEndBeforeStart);
    params.dayType = RequestInt("Type");
    params.unit = RequestInt("Unit");
    params.term = RequestInt("Term");
    params.maxCount = RequestInt("MaxCount");
    params.lunch = RequestInt("LunchTime") != 0;
    params.lunchSetHour = RequestInt("LunchSetHour");
    params.lunchEndHour = RequestInt("LunchEndHour");
    params.eachFacility = IsEachFacility(RequestText("SearchMethod"));
    // Handed over as a function, so the search can ask about each day it looks at without knowing
    // the holiday store.
    params.isWorkday = IsWorkday;
    // The times found are not part of the answer, which is null; EntryFreeTime later refers to
    // them by row number.
    SearchFreeTimes(params);
    return CommandNull();
}

const HValue* HCalendarCommand::EntryFreeTime(HArgs&)
{
    HObject* draft = FreeTimeDraft();
    HNewEvent entry;
    // Users and facilities are read from the draft again, not from the form, so the events go to
    // those the draft names at this moment.
    entry.users = DraftIds(draft, "Users");
    entry.facilities = DraftIds(draft, "Facilities");
    if (entry.users.empty() && entry.facilities.empty())
        HTHROW(HQVException, kNoMember);
    entry.menu = NormalizeEventMenu(RequestText("Event"));
    entry.detail = RequestText("Detail");
    entry.memo = RequestText("Memo");
    entry.isPrivate = RequestInt("Private") != 0;
    HFreeTimeChoice choice;
    // The chosen rows arrive as a list of unsigned numbers and are kept signed, in the list's
    // order.
    for (const uint32_t row : ArgumentIDs(GetRequestArgs(), "ChooseDates"))
        choice.rows.push_back(static_cast<int32_t>(row));
    choice.temporary = RequestInt("Temporary") != 0;
    // Taken from the draft, where AdjustDraftContidtion puts it, while LookupFreeTime reads the
    // request. The draft's value must match the search whose rows are chosen here.
    choice.eachFacility = IsEachFacility(draft->GetProperty("SearchMethod")->GetString());
    return CommandInt(static_cast<int32_t>(AddEventsFromFreeTimes(choice, entry)));
}

// Stores the form's conditions as they come: the year shift, the limit of one month and the check
// of the hours belong to LookupFreeTime. Users and facilities in the draft are left alone.
const HValue* HCalendarCommand::AdjustDraftContidtion(HArgs&)
{
    HObject* draft = FreeTimeDraft();
    draft->SetProperty("SetDate", HValue().SetDate(PageDate("SetDate")));
    draft->SetProperty("EndDate", HValue().SetDate(PageDate("EndDate")));
    for (const char* name : {"Type", "SetTime", "EndTime", "Term", "MoveTime", "MoveMinute", "LunchTime",
                             "LunchSetHour", "LunchEndHour"})
        draft->SetProperty(name, RequestInt(name));
    draft->SetProperty("SearchMethod", RequestText("SearchMethod").c_str());
    return CommandNull();
}

const HValue* HCalendarCommand::PrevMonthDate(HArgs& args)
{
    return MonthDate(args, true);
}

const HValue* HCalendarCommand::NextMonthDate(HArgs& args)
{
    return MonthDate(args, false);
}

// Counts the days from the first date to the second: 0 for the same day, 3 from 1 to 4 March.
// Invalid or reversed dates answer null, which a page can tell from 0.
const HValue* HCalendarCommand::DateSpan(HArgs& args)
{
    const HDate first = CommandArgAnyDate(args, 0);
    const HDate second = CommandArgAnyDate(args, 1);
    if (!first.IsValid() || !second.IsValid() || second.Compare(first) < 0)
        return CommandNull();
    return CommandInt(second.GetDayNumber() - first.GetDayNumber());
}

const HValue* HCalendarCommand::CalcTimeSpan(HArgs& args)
{
    // Missing arguments and unusable times or dates answer 0, not null as in DateSpan.
    const HValue* result = CommandInt(0);
    if (args.GetCount() < 4)
        return result;
    const HDate startDate = CommandArgAnyDate(args, 0);
    const HDate endDate = CommandArgAnyDate(args, 1);
    const HTime start = *CommandArg(args, 2).GetTime();
    const HTime end = *CommandArg(args, 3).GetTime();
    // The start may be the end of a day, 24:00, as a day view's last row.
    const bool startOk = start.IsValid() || (start.hour == 24 && start.minute == 0 && start.second == 0 &&
                                             start.hundredths == 0);
    if (!startOk || !end.IsValid())
        return result;
    // Seconds are left out of the count. A start of 24:00 becomes 1440.
    const int32_t startMinute = start.hour * 60 + start.minute;
    const int32_t endMinute = end.hour * 60 + end.minute;
    // Comes before the dates are checked, so two equal dates need not be valid. The answer can be
    // negative: 10:00 to 9:30 gives -30.
    if (startDate == endDate)
        return CommandInt(endMinute - startMinute);
    if (!startDate.IsValid() || !endDate.IsValid() || endDate.Compare(startDate) < 0)
        return result;
    // Whole days strictly between the two dates: 1 for 1 to 3 March, 0 for neighbouring days.
    const int64_t between = int64_t{endDate.GetDayNumber()} - startDate.GetDayNumber() - 1;
    // Rest of the first day, days between, then the last day's part. From 1 March 22:00 to 3 March
    // 1:30 this is 120 + 1440 + 90 = 1650. A start of 24:00 adds 0 for its own day.
    return CommandInt(Narrow(kMinutesPerDay - startMinute + between * kMinutesPerDay + endMinute));
}

// Pairs with TimeSpanMinute: 135 gives 2 hours and 15 minutes. Both cut toward zero, so -90 gives
// -1 and -30, and hours * 60 + minutes restores the number.
const HValue* HCalendarCommand::TimeSpanHour(HArgs& args)
{
    const HValue* result = CommandInt(0);
    return args.GetCount() >= 1 ? CommandInt(CommandArgInt(args, 0) / 60) : result;
}

const HValue* HCalendarCommand::TimeSpanMinute(HArgs& args)
{
    const HValue* result = CommandInt(0);
    return args.GetCount() >= 1 ? CommandInt(CommandArgInt(args, 0) % 60) : result;
}

const HValue* HCalendarCommand::CalcEventTitleWidth(HArgs& args)
{
    // The characters per unit are the divisor below, so 0 is answered with null before any
    // arithmetic.
    const int32_t perUnit = CommandArgInt(args, 1);
    if (perUnit == 0)
        return CommandNull();
    const int32_t extra = CommandArgInt(args, 3);
    // The length is in bytes, so a multibyte character counts more than once. A negative extra is
    // ignored. 10 bytes and 3 extra at 4 per unit make 4 units, and at a width of 20 the answer is
    // 80.
    const int64_t length = int64_t{static_cast<int64_t>(std::strlen(CommandArgText(args, 0).GetText()))} +
                           (extra > 0 ? extra : 0);
    return CommandInt(Narrow(int64_t{CommandArgInt(args, 2)} * DivideUp(length, perUnit)));
}

const HValue* HCalendarCommand::CalcSetPost(HArgs& args)
{
    const HTime* time = CommandArg(args, 0).GetTime();
    const int32_t firstHour = CommandArgInt(args, 1);
    const int32_t step = CommandArgInt(args, 2);
    const int32_t hourHeight = CommandArgInt(args, 3);
    // A step is a number of minutes within the hour; a longer one would
    // leave no step per hour to divide the height by.
    if (!time->IsValid() || step < 1 || step > 60)
        return CommandNull();
    // Minutes are rounded up to a full step, and hours before the first count as 0. For 10:15,
    // first hour 8, step 30 and height 40: 40 / 2 * 1 + 2 * 40 = 100.
    const int64_t top = int64_t{hourHeight / (60 / step)} * DivideUp(time->minute, step) +
                        int64_t{std::max(time->hour - firstHour, 0)} * hourHeight;
    return CommandInt(Narrow(top));
}

const HValue* HCalendarCommand::CalcTimeWidth(HArgs& args)
{
    const int32_t perFive = CommandArgInt(args, 1);
    if (perFive == 0)
        return CommandNull();
    // The division comes first and drops its remainder: 30 with a second argument of 12 gives 30 *
    // 2 = 60.
    return CommandInt(Narrow(int64_t{CommandArgInt(args, 0)} * (perFive / 5)));
}

const HValue* HCalendarCommand::SetUserMemoForward(HArgs&)
{
    SetMemoForward(RequestInt("MemoForward"), RequestText("MemoForwardType").c_str(),
                   RequestText("MemoForwardAddress").c_str());
    return CommandNull();
}

const HValue* HCalendarCommand::SetPrivateTelMemoUser(HArgs&)
{
    SetPrivateMemoUsers(GetRequestArgs());
    return CommandNull();
}

const HValue* HCalendarCommand::SetupDate(HArgs& args)
{
    HDate date{};
    // The page receives a date value in every case; IsValidDate tells whether it can be used.
    date.Set(CommandArgInt(args, 0), CommandArgInt(args, 1), CommandArgInt(args, 2));
    return CommandDate(date);
}

const HValue* HCalendarCommand::IsValidDate(HArgs& args)
{
    // Only a value that is itself a date counts; text that reads like one gives a null pointer
    // here. The negative answer is null, not false.
    const HDate* date = CommandArgDate(args, 0);
    return CommandTruth(date && date->IsValid());
}

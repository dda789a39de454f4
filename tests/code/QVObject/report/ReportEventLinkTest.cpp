// Reports written for schedule events and the event date a report finds
// again after its event moved, on the real shared event map: the checks
// made before a series is split, the link both ways, events moved up to
// 400 days either way from the end of a month, and broken links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QVObject/report/ReportDrafts.h"
#include "QVObject/report/ReportNotify.h"
#include "QVObject/report/ReportSchedule.h"
#include "QVObject/report/ReportWriting.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "ReportEventSupport.h"
#include "ReportTestSupport.h"
#include "ScopedTimeZone.h"
#include "objects/calendar/CalendarClasses.h"

namespace {

// Each test enters events in the shared map, writes reports through the one current draft or links
// them by hand, then reads both ends of the link: SID on the report holds the event's number, and
// ReportID on the event holds the report's. Lookups by date start from the report's SetDate and
// are bounded by the request's date, so a test sets both the draft and the request time before the
// calls that depend on them. A link found broken leaves NoEvent set on the report or the saved
// draft.
class ReportEventLinkTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        // The classes are registered before an event is made, because AddReportTestEvent creates
        // its objects by class name.
        RegisterCalendarClasses();
        RegisterScheduleClasses();
        MainChild("Calendar");
        map = GetSharedCalendarMap();
    }
    HCalendarEvent* NewEvent(const HDate& date, std::initializer_list<uint32_t> users,
                             std::initializer_list<std::pair<const char*, uint32_t>> numbers = {})
    {
        return AddReportTestEvent(main, map, SpanArgs(At(date, 9), At(date, 10)), users, numbers);
    }
    // The rule has no end date and takes its weekday from the first day, so the first day is
    // itself an occurrence: from Monday 6 May 2024 the series falls on 13 May, 20 May and so on, 9
    // to 10 o'clock.
    HCalendarEvent* NewWeekly(const HDate& first, std::initializer_list<uint32_t> users,
                              std::initializer_list<std::pair<const char*, uint32_t>> numbers = {})
    {
        return AddReportTestEvent(main, map, RuleArgs(first, HDate::None(), Clock(9), Clock(10), "week", first.GetDayOfWeek()),
                                  users, numbers);
    }
    // Starts a fresh current draft, which the next EntryWithEvent turns into a report. Call it
    // before each entry, so that nothing is left over from the draft before.
    void DraftFor(const char* subject, const HDate& date)
    {
        InitNewDraft(0);
        GetDraft()->SetProperty("Subject", subject);
        GetDraft()->SetProperty("SetDate", date);
    }
    // The request's date set to the day (noon in Tokyo).
    void Today(const HDate& date)
    {
        HDateTime noon = At(date, 12);
        system.requestTime = noon.GetTimeT();
    }
    static HValue Key(const HDate& date) { return HValue().SetDate(date); }

    // Built with the fixture, before SetUp runs, so the hours given to At and Clock are Tokyo
    // hours throughout a test.
    ScopedTimeZone zone{"Asia/Tokyo"};
    HSharedCalendarMap* map = nullptr;
    // The last day of a 31-day month followed by a 30-day one, so the same day number does not
    // exist a month later.
    const HDate day{2024, 5, 31};
};

TEST_F(ReportEventLinkTest, AReportForAnEventLinksBothWaysAndIsRefusedBeforeTheSeriesIsSplit)
{
    HCalendarEvent* event = NewEvent(day, {writer->GetID()});
    // This series has no ReportID, so only its privacy can refuse it. The next one belongs to the
    // writer, so only its report number can.
    HCalendarEvent* hidden = NewWeekly(HDate{2024, 5, 6}, {second->GetID()}, {{"Private", 1}, {"UID", second->GetID()}});
    HCalendarEvent* reported = NewWeekly(HDate{2024, 5, 6}, {writer->GetID()}, {{"ReportID", 4242}});
    const HDate monday{2024, 5, 20};
    struct Case {
        const char* what;
        uint32_t event;
        HDate date;
        int code;
    };
    const Case refused[] = {
        {"not on the date", event->GetID(), HDate{2024, 6, 1}, 16720},
        {"no such event", 999999, day, 16720},
        {"a private series of another user", hidden->GetID(), monday, 16721},
        {"a series that has a report", reported->GetID(), monday, 16722},
    };
    // Each refusal has its own code: 16720 when the event is not found on the date, 16721 when it
    // is private to another user, 16722 when it already has a report.
    for (const Case& c : refused) {
        DraftFor(c.what, c.date);
        EXPECT_EQ(Code([&] { EntryWithEvent(c.event, c.date, false); }), c.code) << c.what;
    }
    // The series stay whole: their occurrences are still their own.
    for (HCalendarEvent* series : {hidden, reported})
        EXPECT_NE(FindCalendarItem(map, Key(monday), series->GetID()), nullptr);

    // A report for one date of a series goes to that date's own event.
    HCalendarEvent* weekly = NewWeekly(HDate{2024, 5, 6}, {writer->GetID()});
    DraftFor("Weekly", monday);
    const uint32_t single = EntryWithEvent(weekly->GetID(), monday, false);
    // SID names a new event split off for 20 May, not the series. The map then finds the new
    // number on that date and no longer the series' own.
    const uint32_t detached = FindReport(single)->GetProperty("SID")->GetDWord();
    EXPECT_NE(detached, weekly->GetID());
    EXPECT_EQ(FindCalendarItem(map, Key(monday), weekly->GetID()), nullptr);
    EXPECT_NE(FindCalendarItem(map, Key(monday), detached), nullptr);
    // The series takes no report number itself. With one, its other dates would be refused with
    // 16722, as the reported series was above.
    EXPECT_TRUE(weekly->GetProperty("ReportID")->IsEmpty());

    DraftFor("Visit", day);
    const uint32_t id = EntryWithEvent(event->GetID(), day, false);
    // A one-time event has nothing to split, so the report links to the event itself.
    EXPECT_EQ(FindReport(id)->GetProperty("SID")->GetDWord(), event->GetID());
    EXPECT_EQ(event->GetProperty("ReportID")->GetDWord(), id);
    DraftFor("Again", day);
    EXPECT_EQ(Code([&] { EntryWithEvent(event->GetID(), day, false); }), 16722);
    EXPECT_EQ(event->GetProperty("ReportID")->GetDWord(), id) << "the existing link stays";

    // Deleting the report frees the event for another one.
    Delete(id);
    EXPECT_TRUE(event->GetProperty("ReportID")->IsEmpty());
}

TEST_F(ReportEventLinkTest, EntryWritesForTheDraftsEventUnlessTheEventIsKnownGone)
{
    HCalendarEvent* event = NewEvent(day, {writer->GetID()});
    InitDraftFromEvent(event->GetID(), day);
    GetDraft()->SetProperty("Subject", "From the event");
    const uint32_t linked = Entry(false);
    EXPECT_EQ(FindReport(linked)->GetProperty("SID")->GetDWord(), event->GetID());

    InitDraftFromEvent(event->GetID(), day);
    GetDraft()->SetProperty("Subject", "Event gone");
    // With NoEvent set, Entry writes the report without a SID, although the draft was made from
    // the event. The event keeps the number of the first report.
    GetDraft()->SetProperty("NoEvent", 1);
    const uint32_t plain = Entry(false);
    EXPECT_TRUE(FindReport(plain)->GetProperty("SID")->IsEmpty());
    EXPECT_EQ(event->GetProperty("ReportID")->GetDWord(), linked);
}

TEST_F(ReportEventLinkTest, AnEventMovedUpTo400DaysFromAMonthsEndIsFoundAgain)
{
    const HDate reportDays[] = {{2024, 1, 29}, {2024, 1, 30}, {2024, 1, 31}, {2024, 3, 29}, {2024, 3, 30},
                                {2024, 3, 31}, {2023, 12, 31}, {2024, 5, 31}, {2024, 2, 29}};
    const int moves[] = {-400, -366, -62, -61, -32, -31, -30, -29, -28, -2, -1,
                         1,    2,    28,  29,  30,  31,  32,  61,  62,  366, 400};
    // Nine report days, 22 moves and two request dates give 396 lookups. The days include 29
    // February and the year's end, and the moves lie around one month, two months and a year,
    // where month lengths matter.
    for (const HDate& reportDay : reportDays) {
        for (int move : moves) {
            const HDate eventDay = Later(reportDay, move);
            HCalendarEvent* event = NewEvent(eventDay, {writer->GetID()});
            for (int todayAfter : {2000, 10}) {
                // A request ten days after the report's date cuts the
                // month after it there, and nothing later is found.
                const HDate today = Later(reportDay, todayAfter);
                Today(today);
                // An event on the request's own date still counts. From 31 January 2024 with a
                // request on 10 February, a move of 2 days (2 February) is found, and one of 28
                // days (28 February) is not.
                const bool expected = eventDay.Compare(today) <= 0;
                HDate found = HDate::None();
                const std::string what = std::to_string(reportDay.month) + "/" + std::to_string(reportDay.day) +
                                         " moved " + std::to_string(move) + ", today +" + std::to_string(todayAfter);
                ASSERT_EQ(FindEventDate(reportDay, event->GetID(), found), expected ? 1 : 0) << what;
                if (expected) {
                    EXPECT_EQ(found, eventDay) << what;
                }
            }
        }
    }
    HDate found = HDate::None();
    // The result is 1 for a date found, 0 for an event that exists but lies outside the searched
    // days, and -1 when no event has the number.
    EXPECT_EQ(FindEventDate(day, 999999, found), -1);
}

TEST_F(ReportEventLinkTest, TheEventOnTheDateAnswersItsStartAndASeriesItsFirstDay)
{
    // The event runs from 22:00 on 31 May to 2:00 on 1 June, so a lookup from its second day must
    // answer the day it starts.
    HCalendarEvent* span = AddReportTestEvent(main, map, SpanArgs(At(day, 22), At(HDate{2024, 6, 1}, 2)), {writer->GetID()});
    HDate found = HDate::None();
    EXPECT_EQ(FindEventDate(HDate{2024, 6, 1}, span->GetID(), found), 1);
    EXPECT_EQ(found, day);
    HCalendarEvent* weekly = NewWeekly(HDate{2024, 5, 6}, {writer->GetID()});
    Today(HDate{2025, 1, 1});
    EXPECT_EQ(FindEventDate(HDate{2024, 5, 20}, weekly->GetID(), found), 1);
    EXPECT_EQ(found, (HDate{2024, 5, 20}));
    // 21 May is a Tuesday and no occurrence of the Monday series, so the answer falls back to the
    // series' first day, 6 May.
    EXPECT_EQ(FindEventDate(HDate{2024, 5, 21}, weekly->GetID(), found), 1);
    EXPECT_EQ(found, (HDate{2024, 5, 6}));
}

TEST_F(ReportEventLinkTest, TheScheduleDateOfAReportFollowsItsEventAndRecordsABrokenLink)
{
    Today(HDate{2024, 7, 1});
    const HDate moved{2024, 5, 10};
    HCalendarEvent* event = NewEvent(moved, {writer->GetID()});
    HReport* made = NewReport(writer);
    made->SetProperty("SetDate", day);
    // Both ends are set by hand, with the event three weeks before the report's date. The search
    // answers the event's date, 10 May, and not the report's SetDate.
    made->SetProperty("SID", event->GetID());
    event->SetProperty("ReportID", made->GetID());
    EXPECT_EQ(*SearchScheduleDateOf(made->GetID(), false).GetDate(), moved);
    EXPECT_TRUE(made->GetProperty("NoEvent")->IsEmpty());

    // Its event now names another report.
    event->SetProperty("ReportID", 4242);
    // SID still leads to an existing event, but that event's ReportID no longer leads back. One
    // direction alone is not a link, so the answer is empty and NoEvent is recorded.
    EXPECT_TRUE(SearchScheduleDateOf(made->GetID(), false).IsEmpty());
    EXPECT_FALSE(made->GetProperty("NoEvent")->IsEmpty());

    // Its event is gone.
    HReport* orphan = NewReport(writer);
    orphan->SetProperty("SetDate", day);
    orphan->SetProperty("SID", 999999);
    EXPECT_TRUE(SearchScheduleDateOf(orphan->GetID(), false).IsEmpty());
    EXPECT_FALSE(orphan->GetProperty("NoEvent")->IsEmpty());

    // A private report of another user tells nothing.
    HReport* closed = NewReport(second, true);
    closed->SetProperty("SetDate", day);
    // The same missing event number as the orphan's, so the only reason for NoEvent to stay empty
    // here is that the report is closed to this user.
    closed->SetProperty("SID", 999999);
    EXPECT_TRUE(SearchScheduleDateOf(closed->GetID(), false).IsEmpty());
    EXPECT_TRUE(closed->GetProperty("NoEvent")->IsEmpty());
}

TEST_F(ReportEventLinkTest, ASavedDraftWhoseEventGotAReportLosesItsLink)
{
    Today(HDate{2024, 7, 1});
    HCalendarEvent* event = NewEvent(day, {writer->GetID()});
    InitDraftFromEvent(event->GetID(), day);
    GetDraft()->SetProperty("Subject", "Draft");
    const uint32_t saved = EntryDraftReport();
    // True makes the search take the number as a saved draft's; the tests above pass false for
    // written reports.
    EXPECT_EQ(*SearchScheduleDateOf(saved, true).GetDate(), day);
    event->SetProperty("ReportID", 4242);
    EXPECT_TRUE(SearchScheduleDateOf(saved, true).IsEmpty());
    HObject* draft = FindSavedDraft(saved);
    EXPECT_FALSE(draft->GetProperty("NoEvent")->IsEmpty());
    // For a draft the broken link is also cut: besides NoEvent being set, its "Report" relation is
    // gone.
    EXPECT_EQ(InterfaceOf<HTarget>(draft)->GetRelation("Report"), nullptr);
}

}  // namespace

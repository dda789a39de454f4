// The "Calendar" command's free-time search and the events made from its
// results, through a real root object: the draft's conditions, the year the
// search dates get when a page offers month and day only, the one-month cap
// of the span, the refusals, and that a registered free time is no longer
// free. Expected dates are worked out here from the calendar, not by the
// code under test.
#include <gtest/gtest.h>

#include "CalendarRequestFixture.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/TimeCardLogic.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

HDate Moved(HDate date, int days)
{
    for (; days > 0; --days)
        date.NextDay();
    for (; days < 0; ++days)
        date.PrevDay();
    return date;
}

std::string Text(const HDate& date)
{
    return std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day);
}

class CalendarFreeTime : public CalendarRequestFixture {
protected:
    void SetUp() override
    {
        CalendarRequestFixture::SetUp();
        today = *ParsedValue(Read([](HCalendarCommand&, TestRootSystem&) {
                                 return std::string(HValue().SetDate(GetRequestDateTime().date).GetString());
                             }).c_str())
                     .GetDate();
        ASSERT_TRUE(today.IsValid());
    }
    // The owner's search draft holds these users.
    void Members(const std::vector<uint32_t>& users)
    {
        ASSERT_EQ(Run(Actor::kOwner, {},
                      [&](HCalendarCommand&, TestRootSystem&) {
                          HObject* draft = GetChildObject(GetDraftCalendarObject(), "Temp", IFACE_TARGET, "Object");
                          auto* list = InterfaceOf<HVector>(GetChildObject(draft, "Users", IFACE_VECTOR, "Items"));
                          list->RemoveAll();
                          for (uint32_t id : users)
                              list->Add(IdValue(id));
                      }),
                  0);
    }
    // A search of one hour from 9:00 on any day.
    RequestList Search(const HDate& start, const HDate& end, const char* setTime = "9", const char* endTime = "10")
    {
        return {{"SetDate.Year", std::to_string(start.year)},
                {"SetDate.Month", std::to_string(start.month)},
                {"SetDate.Day", std::to_string(start.day)},
                {"EndDate.Year", std::to_string(end.year)},
                {"EndDate.Month", std::to_string(end.month)},
                {"EndDate.Day", std::to_string(end.day)},
                {"Type", "1"},
                {"SetTime", setTime},
                {"EndTime", endTime},
                {"Unit", "60"},
                {"Term", "60"},
                {"MaxCount", "100"},
                {"SearchMethod", "and"}};
    }
    // The found rows as "first date .. last date (count)".
    std::string Found()
    {
        return Read([](HCalendarCommand&, TestRootSystem&) {
            auto* rows = InterfaceOf<HVector>(GetDraftCalendarObject()->GetObject("FreeTimes"));
            if (!rows || rows->GetCount() == 0)
                return std::string("none");
            const int32_t count = rows->GetCount() / 4;
            return Text(*rows->GetAt(1)->GetDate()) + " .. " + Text(*rows->GetAt((count - 1) * 4 + 1)->GetDate()) +
                   " (" + std::to_string(count) + ")";
        });
    }

    HDate today = HDate::None();
};

TEST_F(CalendarFreeTime, SearchDatesTakeTheirYearFromToday)
{
    Members({Id(Actor::kOwner)});
    // From tomorrow for ten days: this year's dates, as given.
    const HDate tomorrow = Moved(today, 1);
    ASSERT_EQ(Call(Actor::kOwner, "LookupFreeTime", {}, Search(tomorrow, Moved(tomorrow, 9))), 0);
    EXPECT_EQ(Found(), Text(tomorrow) + " .. " + Text(Moved(tomorrow, 9)) + " (10)");

    // A page offering month and day sends this year's: a start before
    // today means next year's date, and so does the end; a span from
    // December into another month ends in the year after.
    for (const int length : {6, 13}) {
        HDate past = Moved(today, -3);
        HDate pastEnd = Moved(past, length);
        past.year = today.year;
        pastEnd.year = today.year;
        HDate start = past, end = pastEnd;
        if (start.Compare(today) < 0) {
            ++start.year;
            ++end.year;
            if (start.month == 12 && end.month != 12)
                ++end.year;
        }
        ASSERT_EQ(Call(Actor::kOwner, "LookupFreeTime", {}, Search(past, pastEnd)), 0);
        EXPECT_EQ(Found(), Text(start) + " .. " + Text(end) + " (" +
                               std::to_string(end.GetDayNumber() - start.GetDayNumber() + 1) + ")")
            << length;
    }
}

TEST_F(CalendarFreeTime, TheSpanIsAtMostOneMonth)
{
    Members({Id(Actor::kOwner)});
    const HDate start = Moved(today, 1);
    // The day before the same day a month later (the month's end when the
    // next month has no such day).
    HDate last = start;
    last.month = start.month == 12 ? 1 : start.month + 1;
    if (start.month == 12)
        ++last.year;
    HDate monthEnd = last;
    monthEnd.day = 1;
    const int days = monthEnd.GetDaysInMonth();
    if (start.day > days)
        last.day = static_cast<uint8_t>(days);
    else
        last = Moved(last, -1);
    ASSERT_EQ(Call(Actor::kOwner, "LookupFreeTime", {}, Search(start, Moved(start, 45))), 0);
    EXPECT_EQ(Found(), Text(start) + " .. " + Text(last) + " (" +
                           std::to_string(last.GetDayNumber() - start.GetDayNumber() + 1) + ")");
}

TEST_F(CalendarFreeTime, Refusals)
{
    const HDate start = Moved(today, 1);
    EXPECT_EQ(Call(Actor::kOwner, "LookupFreeTime", {}, Search(start, Moved(start, 3))), 14309);
    EXPECT_EQ(Call(Actor::kOwner, "EntryFreeTime", {}, {{"ChooseDates", "0"}}), 14309);
    Members({Id(Actor::kOwner)});
    EXPECT_EQ(Call(Actor::kOwner, "LookupFreeTime", {}, Search(start, Moved(start, 3), "12", "9")), 10405);
    RequestList bad = Search(start, Moved(start, 3));
    bad[1].second = "2";
    bad[2].second = "30";
    EXPECT_EQ(Call(Actor::kOwner, "LookupFreeTime", {}, bad), 10401);
    EXPECT_EQ(Call(Actor::kGuest, "LookupFreeTime", {}, Search(start, Moved(start, 3))), 10102);
    EXPECT_EQ(Found(), "none");
}

TEST_F(CalendarFreeTime, ConditionsAreKeptAndAChosenTimeIsNoLongerFree)
{
    const RequestList conditions{{"SetDate.Year", "2027"}, {"SetDate.Month", "1"}, {"SetDate.Day", "5"},
                                 {"EndDate.Year", "2027"}, {"EndDate.Month", "1"}, {"EndDate.Day", "9"},
                                 {"Type", "0"},            {"SetTime", "9"},       {"EndTime", "18"},
                                 {"Term", "30"},           {"MoveTime", "1"},      {"MoveMinute", "15"},
                                 {"LunchTime", "1"},       {"LunchSetHour", "12"}, {"LunchEndHour", "13"},
                                 {"SearchMethod", "sor"}};
    ASSERT_EQ(Call(Actor::kOwner, "AdjustDraftContidtion", {}, conditions), 0);
    EXPECT_EQ(Read([](HCalendarCommand&, TestRootSystem&) {
                  HObject* draft = GetDraftCalendarObject()->GetObject("Temp");
                  std::string text;
                  for (const char* name : {"SetDate", "EndDate", "Type", "SetTime", "EndTime", "Term", "MoveTime",
                                           "MoveMinute", "LunchTime", "LunchSetHour", "LunchEndHour",
                                           "SearchMethod"})
                      text += std::string(draft->GetProperty(name)->GetString()) + " ";
                  return text;
              }),
              "da.2027.1.5 da.2027.1.9 0 9 18 30 1 15 1 12 13 sor ");

    Members({Id(Actor::kOwner), Id(Actor::kSecondUser)});
    const HDate start = Moved(today, 1);
    ASSERT_EQ(Call(Actor::kOwner, "LookupFreeTime", {}, Search(start, Moved(start, 2))), 0);
    ASSERT_EQ(Found(), Text(start) + " .. " + Text(Moved(start, 2)) + " (3)");
    ASSERT_EQ(Call(Actor::kOwner, "EntryFreeTime", {}, {{"ChooseDates", "0"}, {"Detail", "定例"}}), 0);
    EXPECT_GT(std::stoi(LastNote()), 0);
    // Both members are busy in the first hour now.
    ASSERT_EQ(Call(Actor::kOwner, "LookupFreeTime", {}, Search(start, Moved(start, 2))), 0);
    EXPECT_EQ(Found(), Text(Moved(start, 1)) + " .. " + Text(Moved(start, 2)) + " (2)");
    Members({Id(Actor::kSecondUser)});
    ASSERT_EQ(Call(Actor::kOwner, "LookupFreeTime", {}, Search(start, Moved(start, 2))), 0);
    EXPECT_EQ(Found(), Text(Moved(start, 1)) + " .. " + Text(Moved(start, 2)) + " (2)");
}

} // namespace

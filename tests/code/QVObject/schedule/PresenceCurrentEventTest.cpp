// The schedule entry a user is in at a moment, read through the real event
// map: where a timed entry begins and ends (also one without an end time),
// which private entries another user's board passes over, and the all-day
// and banner fall-backs.
#include <gtest/gtest.h>

#include "QVObject/schedule/PresenceLogic.h"
#include "ScheduleTestSupport.h"
#include "objects/calendar/HCalendarItem.h"
#include "objects/calendar/HCalendarWrapper.h"

namespace {

constexpr uint32_t kAlice = 11;
constexpr uint32_t kBob = 12;

class CurrentEvent : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        store.GetRoot()->SetProperty("Unit", 30);
    }
    HCalendarEvent* Event(std::initializer_list<uint32_t> users, bool isPrivate = false)
    {
        HCalendarEvent* event = NewEvent(users, {});
        event->SetProperty("UID", kAlice);
        if (isPrivate)
            event->SetProperty("Private", 1);
        return event;
    }
    uint32_t AllDay(HCalendarEvent* event) { return Add(event, SpanArgs(Untimed(day), Untimed(day))); }
    static HDateTime Untimed(const HDate& date) { return HDateTime{date, HTime::None()}; }
    // The id of the event found, 0 for none.
    uint32_t Found(uint32_t user, int hour, int minute, const HCurrentEventQuery& query = {})
    {
        HObject* view = FindCurrentEvent(user, At(day, hour, minute), query);
        HCalendarItem* item = view ? static_cast<HCalendarWrapper*>(view)->GetItem() : nullptr;
        return item ? item->GetID() : 0;
    }

    HDate day = Day(2024, 5, 13);
};

TEST_F(CurrentEvent, ATimedEntryRunsFromItsStartUpToItsEnd)
{
    LogIn(kAlice);
    const uint32_t meeting = Add(Event({kAlice}), SpanArgs(At(day, 10), At(day, 11)));
    const uint32_t open = Add(Event({kAlice}), SpanArgs(At(day, 13, 30), Untimed(day)));
    const uint32_t weekly = Add(Event({kAlice}), RuleArgs(Day(2024, 5, 6), HDate::None(), Clock(15), Clock(16), "week", 1));
    const struct {
        int hour;
        int minute;
        uint32_t expected;
    } cases[] = {
        {9, 59, 0},   {10, 0, meeting}, {10, 59, meeting}, {11, 0, 0},
        {13, 29, 0},  {13, 30, open},   {13, 59, open},    {14, 0, 0},
        {15, 0, weekly}, {15, 59, weekly}, {16, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Found(kAlice, c.hour, c.minute), c.expected) << c.hour << ":" << c.minute;
    EXPECT_EQ(FindCurrentEvent(kAlice, HDateTime{day, HTime::None()}, {}), nullptr);
}

TEST_F(CurrentEvent, AllDayEntriesAndBannersOnlyWhenAskedFor)
{
    LogIn(kBob);
    const uint32_t secret = AllDay(Event({kAlice, kBob}, true));
    const uint32_t holiday = AllDay(Event({kAlice}));
    HCalendarEvent* banner = Event({kAlice});
    banner->SetProperty("Banner", 1);
    const uint32_t trip = Add(banner, SpanArgs(Untimed(day), Untimed(Day(2024, 5, 15))));
    HCurrentEventQuery allDay;
    allDay.allDay = true;
    HCurrentEventQuery banners;
    banners.banner = true;
    EXPECT_EQ(Found(kAlice, 12, 0), 0U);
    // Bob may read the private entry but sees it on Alice's board passed over.
    EXPECT_EQ(Found(kAlice, 12, 0, allDay), holiday);
    EXPECT_EQ(Found(kAlice, 12, 0, banners), trip);
    LogIn(kAlice);
    EXPECT_EQ(Found(kAlice, 12, 0, allDay), secret);
}

TEST_F(CurrentEvent, HidingPrivateEntriesListsThemOnlyForWhoMayReadThem)
{
    LogIn(kBob);
    const uint32_t secret = Add(Event({kAlice}, true), SpanArgs(At(day, 10), At(day, 11)));
    HCurrentEventQuery hide;
    hide.hidePrivate = true;
    EXPECT_EQ(Found(kAlice, 10, 30), secret);
    EXPECT_EQ(Found(kAlice, 10, 30, hide), 0U);
    // A miss leaves the map listing private timed entries again.
    EXPECT_EQ(map->GetProperty("NoPrivate")->GetInt(), 0);
    LogIn(kAlice);
    EXPECT_EQ(Found(kAlice, 10, 30, hide), secret);
}

} // namespace

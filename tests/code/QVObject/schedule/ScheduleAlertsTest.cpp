// Schedule alerts: who is told about which change under which kind, and
// which date an alert shows, recorded through the notification queue's
// hooks.
#include "QVObject/schedule/ScheduleAlerts.h"

#include <gtest/gtest.h>

#include "EventCommentFixture.h"
#include "TXTools/values/Clock.h"
#include "ThrownCode.h"
#include "common/AlertQueueRecorder.h"

namespace {

// Calls the alert functions for events in the shared calendar map and compares what reaches the
// notification queue with the expected kinds and recipients. The fixture pins the clock to noon of
// the event day, because the shown dates depend on today. Tests log a user in, set preferences,
// store an event and call the alert function; the recorder collects the outcome in g_queue, which
// is emptied between the phases of a test.
const int32_t kNoon = EventDayNoon();

using Kinds = AlertQueueRecord::Kinds;
using K = std::tuple<int, int, std::vector<uint32_t>>;

class ScheduleAlertsTest : public EventCommentTest {
protected:
    ScheduleAlertsTest()
    {
        // Set in the constructor, which runs before SetUp, so the fixture's set-up already sees
        // the pinned time.
        SetNow(kNoon);
    }
    // Keeps the pinned noon from carrying over into later tests.
    ~ScheduleAlertsTest() override { SetNow(0); }

    // Stores one flag per kind of change, 1 for wanted and 0 for not. A user for whom this was not
    // called is told of changes, as Carol is in the preference test.
    void Prefer(uint32_t user, int entry, int modify, int remove)
    {
        HObject* notify = GetChildObject(GetCalendarUserData(user), "Notify", IFACE_TARGET, "Object");
        notify->SetProperty("Entry", HValue().SetInt(entry));
        notify->SetProperty("Modify", HValue().SetInt(modify));
        notify->SetProperty("Delete", HValue().SetInt(remove));
    }
    // Reads the alert's first line; at() throws if the alert has no lines.
    static std::string Shown(const QueuedAlert& queued) { return queued.alert.Lines.at(0); }

    AlertQueueRecorder recorder;
};

TEST_F(ScheduleAlertsTest, MovingAnEventToAnotherMemberTellsEachSideItsOwnChange)
{
    LogIn("Alice");
    const uint32_t id = MapEvent({carol}, alice);
    auto dates = SpanArgs(At(Day(2024, 5, 13), 9), At(Day(2024, 5, 13), 10));
    // The stored event already has the new members, and the list passed here is the former ones.
    // Comparing {alice, bob} with {carol} gives Bob a removal (7) and Carol an entry (4), while
    // Alice, who made the change, gets kind 8 for her own.
    AlertEventModify(GetSharedCalendarMap(), id, dates, {alice, bob}, false);
    EXPECT_EQ(g_queue.AlertKinds(), (Kinds{K{8, 0, {alice}}, K{7, 0, {bob}}, K{4, 0, {carol}}}));
    EXPECT_EQ(g_queue.alerts[1].alert.Modifier, "Alice");
    ASSERT_EQ(g_queue.listEntries.size(), 2U) << "hiding one's own entry makes no list entry";
    // The list entries follow the order of the alerts: Bob's removal ends in "-d", then Carol's
    // entry in "-a".
    EXPECT_EQ(g_queue.listEntries[0].alert.itemId, "s-" + std::to_string(id) + "-d");
    EXPECT_EQ(g_queue.listEntries[1].alert.itemId, "s-" + std::to_string(id) + "-a");
}

TEST_F(ScheduleAlertsTest, PreferencesDecideWhichChangesAMemberHearsOf)
{
    LogIn("Alice");
    // Bob wants entries and removals but not modifications.
    Prefer(bob, 1, 0, 1);
    const uint32_t id = MapEvent({alice, bob, carol}, alice);
    auto dates = SpanArgs(At(Day(2024, 5, 13), 9), At(Day(2024, 5, 13), 10));
    // Former and stored members are the same, so this counts as a modification (5) for everyone
    // but Alice.
    AlertEventModify(GetSharedCalendarMap(), id, dates, {alice, bob, carol}, false);
    EXPECT_EQ(g_queue.AlertKinds(), (Kinds{K{8, 0, {alice}}, K{5, 0, {carol}}})) << "Bob does not want changes";

    g_queue = {};
    // Bob is missing from the stored event but is in the former list below, so his removal flag
    // decides, not his modification flag.
    const uint32_t without = MapEvent({alice, carol}, alice);
    AlertEventModify(GetSharedCalendarMap(), without, dates, {alice, bob, carol}, false);
    EXPECT_EQ(g_queue.AlertKinds(), (Kinds{K{8, 0, {alice}}, K{7, 0, {bob}}, K{5, 0, {carol}}}))
        << "but does want to hear that he was taken out";

    g_queue = {};
    // With her entry flag off Carol drops out, and Alice as the acting user gets nothing for a new
    // entry, not even kind 8.
    Prefer(carol, 0, 1, 1);
    AlertEventEntry(GetSharedCalendarMap(), MapEvent({alice, bob, carol}, alice), dates, false, false);
    EXPECT_EQ(g_queue.AlertKinds(), (Kinds{K{4, 0, {bob}}}));
}

TEST_F(ScheduleAlertsTest, AlertDateOfRepeatingAndSpanningEvents)
{
    LogIn("Alice");
    HSharedCalendarMap* map = GetSharedCalendarMap();
    const HDate none = HDate::None();
    const HTime noTime = HTime::None();
    // Today is Monday, 13 May 2024. The weekly Thursday rule gives the 16th. The Wednesday rule
    // ending on 14 May has its next date on the 15th, past the limit, so the search goes back to
    // the start and finds 1 May. The rule that ended in March starts on Tuesday the 5th and shows
    // Wednesday the 6th.
    const struct {
        const char* name;
        Values dates;
        HDate shown;
    } cases[] = {
        {"weekly from a month ago, occurs today", RuleValues(Day(2024, 4, 15), Day(2024, 6, 10), Clock(9), Clock(10), "week", 1),
         Day(2024, 5, 13)},
        {"weekly on Thursdays: the next one", RuleValues(Day(2024, 4, 18), Day(2024, 6, 13), Clock(9), Clock(10), "week", 4),
         Day(2024, 5, 16)},
        {"limit in the past: from the first date", RuleValues(Day(2024, 3, 5), Day(2024, 3, 31), Clock(9), Clock(10), "week", 3),
         Day(2024, 3, 6)},
        {"ended before its next date: the dates before today", RuleValues(Day(2024, 5, 1), Day(2024, 5, 14), noTime, noTime, "week", 3),
         Day(2024, 5, 1)},
        {"spanning today", SpanValues(At(Day(2024, 5, 10), 9), At(Day(2024, 5, 20), 18)), Day(2024, 5, 13)},
        {"later", SpanValues(At(Day(2024, 6, 1), 9), At(Day(2024, 6, 1), 10)), Day(2024, 6, 1)},
    };
    for (const auto& c : cases) {
        const uint32_t id = MapEventWith({alice, bob}, alice, ScheduleArgs(c.dates));
        HDate date = HDate::None();
        bool repeating = false;
        HDate first = HDate::None();
        ScheduleArgs dates(c.dates);
        HObject* found = FindAlertOccurrence(map, id, dates, date, repeating, &first);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->GetID(), id) << c.name;
        EXPECT_EQ(date, c.shown) << c.name;
        // A plain span has exactly two values, start and end; the repeating rules have more.
        EXPECT_EQ(repeating, c.dates.size() != 2) << c.name;
    }
    // A rule with neither start nor end date is refused with 10404.
    auto broken = RuleArgs(none, none, Clock(9), Clock(10), "week", 1);
    HDate date = HDate::None();
    bool repeating = false;
    EXPECT_EQ(ThrownCode<HServerException>([&] { FindAlertOccurrence(map, 1, broken, date, repeating); }), 10404);
}

TEST_F(ScheduleAlertsTest, DeletingWithTheEmptyDateShowsToday)
{
    LogIn("Alice");
    // Carol's removal flag is off, so only Bob hears of the deletion next to Alice's own kind 8.
    Prefer(carol, 1, 1, 0);
    const uint32_t id = MapEventWith({alice, bob, carol}, alice,
                                     RuleArgs(Day(2024, 5, 1), HDate::None(), Clock(9), Clock(10), "day", 0));
    AlertEventDelete(GetSharedCalendarMap(), id, HDate::None());
    EXPECT_EQ(g_queue.AlertKinds(), (Kinds{K{8, 0, {alice}}, K{7, 0, {bob}}}));
    for (const QueuedAlert& queued : g_queue.alerts)
        EXPECT_EQ(Shown(queued), "da.2024.5.13");
    g_queue = {};
    // An unknown event is passed over silently, whereas HideEventAlertForMe throws 501 for one.
    AlertEventDelete(GetSharedCalendarMap(), 999999, Day(2024, 5, 13));
    EXPECT_TRUE(g_queue.alerts.empty());
}

TEST_F(ScheduleAlertsTest, FixTellsTheOtherMembersWhoWantEntries)
{
    LogIn("Bob");
    Prefer(carol, 0, 1, 1);
    const uint32_t id = MapEvent({alice, bob, carol}, alice);
    auto dates = SpanArgs(At(Day(2024, 5, 13), 9), At(Day(2024, 5, 13), 10));
    // The entry flag also governs kind 6: Carol has it off and is left out, and Bob, who is logged
    // in, gets no alert.
    AlertEventFix(GetSharedCalendarMap(), id, dates, {id});
    EXPECT_EQ(g_queue.AlertKinds(), (Kinds{K{6, 0, {alice}}}));
    EXPECT_EQ(g_queue.alerts[0].alert.Event, "event_fix");
}

TEST_F(ScheduleAlertsTest, HidingOnesOwnEntryNeedsTheRightToReadTheEvent)
{
    LogIn("Alice");
    const uint32_t id = MapEvent({alice}, alice);
    // The event is made private in a closed schedule, so neither a guest nor Carol may read it.
    CloseSchedule(alice);
    EventById(id)->SetProperty("Private", HValue().SetInt(1));
    LogIn(nullptr);
    EXPECT_EQ(HideEventAlertForMe(EventDay(), id), 0);
    LogIn("Carol");
    EXPECT_EQ(HideEventAlertForMe(EventDay(), id), 0);
    // Checked before Alice's call, so an alert queued by a refused call would show up here.
    EXPECT_TRUE(g_queue.alerts.empty());
    LogIn("Alice");
    EXPECT_EQ(HideEventAlertForMe(EventDay(), id), 1);
    EXPECT_EQ(g_queue.AlertKinds(), (Kinds{K{8, 0, {alice}}}));
    EXPECT_EQ(ThrownCode<HServerException>([&] { HideEventAlertForMe(EventDay(), 999999); }), 501);
}

} // namespace

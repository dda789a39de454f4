// The schedule follow list: alert records built by the schedule's own
// alert builder are applied as the recipient's request would, and the
// recipient's entries are read back.
#include "QVObject/schedule/ScheduleFollowList.h"

#include <gtest/gtest.h>

#include "EventCommentFixture.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/schedule/EventComments.h"
#include "QVObject/schedule/ScheduleAlerts.h"
#include "QVObject/schedule/ScheduleReadTimes.h"
#include "TXTools/values/Clock.h"
#include "objects/model/HRecord.h"

namespace {

// The stamps in these tests are offsets from this moment, so which of two alerts is older can be
// read from the sign and size of the offset.
const int32_t kNoon = EventDayNoon();

// What the alert queue's hook hands out as the notification list of the user. It stays null unless
// a test sets it, which means no notification items.
HObject* g_notificationMap = nullptr;

class ScheduleFollowListTest : public EventCommentTest {
protected:
    // The hook reads the global at the time of the call, so a test can supply the list halfway
    // through and the next alert sees it.
    ScheduleFollowListTest()
    {
        SetNow(kNoon);
        GetAlertQueueHooks().getNotificationMap = [](const char*) { return g_notificationMap; };
    }
    // Hooks, list and clock are shared by the whole process and are put back here, so that nothing
    // of one test reaches the next.
    ~ScheduleFollowListTest() override
    {
        GetAlertQueueHooks() = {};
        g_notificationMap = nullptr;
        SetNow(0);
    }

    // The record the schedule queues about the event's occurrence on the day,
    // as the recipient loads it: the sixteen field lines, then the extra ones.
    HInternalAlertData Alert(int kind, int subtype, uint32_t eventId, int day, int32_t stamp,
                             HObject* comment = nullptr)
    {
        // The event must occur on the given day, or no view is found. The record is built under
        // the current login, so tests call this as the acting user before they log in as the
        // recipient.
        HObject* view = FindCalendarItem(GetSharedCalendarMap(), EventDay(day), eventId);
        EXPECT_NE(view, nullptr);
        HInternalAlertData alert =
            BuildScheduleAlert(kind, subtype, view, EventDay(day), HValue().SetTimeStamp(stamp), comment);
        alert.Lines.insert(alert.Lines.begin(), HInternalAlertData::kFieldLines, std::string());
        return alert;
    }
    // Returns a reference so that a test can overwrite a line, for instance to give an alert
    // another date than the one it was built for.
    static std::string& Extra(HInternalAlertData& alert, size_t index)
    {
        return alert.Lines[HInternalAlertData::kFieldLines + index];
    }
    // The listed entries of the logged-in user that are not hidden, as
    // "<event>:<type>@<date>".
    std::vector<std::string> Shown()
    {
        std::vector<std::string> shown;
        HCollection* entries = InterfaceOf<HCollection>(FindFollowNotifyEvents());
        // A user without a follow list yet gives a null collection, which ends the loop at once
        // and yields an empty result.
        for (HIterator* it = entries ? entries->GetIterator() : nullptr; it && it->HasNext();) {
            HObject* entry = it->GetNext();
            if (entry->GetProperty("SkipNotify")->GetInt() == 0)
                shown.push_back(std::to_string(entry->GetProperty("EID")->GetDWord()) + ":" +
                                entry->GetProperty("Type")->GetString() + "@" +
                                entry->GetProperty("Date")->GetString());
        }
        return shown;
    }
    std::string Shows(uint32_t eventId, const char* type, int day)
    {
        return std::to_string(eventId) + ":" + type + "@da.2024.5." + std::to_string(day);
    }
    // Passes no date and turns the date check off, so it finds the entry wherever it is listed.
    // Hidden entries are found as well, which Shown leaves out.
    HObject* Entry(uint32_t eventId) { return FindFollowNotifyEntry(eventId, HValue(), false); }
    // Takes the first comment the iterator gives, or null when the event has none.
    HObject* Newest(uint32_t eventId)
    {
        HIterator* it = InterfaceOf<HCollection>(GetEventFollows(EventById(eventId)))->GetIterator();
        return it->HasNext() ? it->GetNext() : nullptr;
    }

};

TEST_F(ScheduleFollowListTest, EveryScheduleKindHasItsHandler)
{
    RegisterScheduleAlertHandlers();
    for (int kind = 4; kind <= 8; ++kind)
        EXPECT_NE(FindAlertHandler("Calendar", kind), nullptr) << kind;
    // A kind that the schedule does not register must stay without a handler.
    EXPECT_EQ(FindAlertHandler("Calendar", 12), nullptr);
}

TEST_F(ScheduleFollowListTest, EntryAlertListsTheEventWithItsValues)
{
    LogIn("Alice");
    const uint32_t id = MapEvent({alice, bob}, alice);
    // The creation time is set 40 seconds apart from the alert's stamp, so the checks below can
    // tell that TimeStamp comes from the alert and MTime from the event.
    EventById(id)->SetProperty("CTime", HValue().SetTimeStamp(kNoon - 50));
    EventById(id)->SetProperty("Creator", "Alice");
    const HInternalAlertData alert = Alert(4, 0, id, 13, kNoon - 10);
    LogIn("Bob");
    EXPECT_EQ(ApplyEntryAlert(alert), 1);
    EXPECT_EQ(Shown(), std::vector<std::string>{Shows(id, "event_entry", 13)});
    HObject* entry = Entry(id);
    EXPECT_STREQ(entry->GetProperty("Title")->GetString(), "会議");
    EXPECT_STREQ(entry->GetProperty("User")->GetString(), "Alice");
    EXPECT_EQ(entry->GetProperty("TimeStamp")->GetTimeStamp(), kNoon - 10);
    EXPECT_EQ(entry->GetProperty("MTime")->GetTimeStamp(), kNoon - 50);
    EXPECT_STREQ(entry->GetProperty("SetTime")->GetString(), "dt.2024.5.13.9.0.0");
    Next();
    EXPECT_EQ(Shown(), std::vector<std::string>{Shows(id, "event_entry", 13)}) << "stored for the next request";
}

TEST_F(ScheduleFollowListTest, OlderAlertAppliedLaterIsIgnored)
{
    LogIn("Alice");
    const uint32_t id = MapEvent({alice, bob}, alice);
    const HInternalAlertData older = Alert(4, 0, id, 13, kNoon - 100);
    const HInternalAlertData newer = Alert(5, 0, id, 13, kNoon - 10);
    LogIn("Bob");
    // The newer alert goes first on purpose. The entry alert that follows is 90 seconds older, so
    // neither the type nor the time stamp of the entry may change.
    ApplyModifyKindAlert(newer);
    ApplyEntryAlert(older);
    EXPECT_EQ(Shown(), std::vector<std::string>{Shows(id, "event_modify", 13)});
    EXPECT_EQ(Entry(id)->GetProperty("TimeStamp")->GetTimeStamp(), kNoon - 10);
}

TEST_F(ScheduleFollowListTest, RepeatingEventIsShownOnItsNextDateWithinSixtyOneDays)
{
    LogIn("Alice");
    const uint32_t weekly = MapEvent({alice, bob}, alice, true);
    // The series falls on Mondays. From Tuesday 14 May the next date is Monday 20 May, which is
    // where the entry is expected.
    HInternalAlertData onTuesday = Alert(4, 0, weekly, 13, kNoon);
    Extra(onTuesday, 0) = "da.2024.5.14";
    HInternalAlertData beforeTheSeries = onTuesday;
    // 61 days after 1 February is 2 April, still before the series begins, so no date is found and
    // nothing is listed.
    Extra(beforeTheSeries, 0) = "da.2024.2.1";
    LogIn("Bob");
    ApplyEntryAlert(beforeTheSeries);
    EXPECT_TRUE(Shown().empty()) << "the series begins more than 61 days after the alert date";
    ApplyEntryAlert(onTuesday);
    EXPECT_EQ(Shown(), std::vector<std::string>{Shows(weekly, "event_entry", 20)});
}

TEST_F(ScheduleFollowListTest, ReadingAfterAChangeHidesAnOlderModifyAlert)
{
    LogIn("Alice");
    const uint32_t id = MapEvent({alice, bob}, alice);
    const HInternalAlertData entry = Alert(4, 0, id, 13, kNoon - 300);
    const HInternalAlertData change = Alert(5, 0, id, 13, kNoon - 100);
    LogIn("Bob");
    ApplyEntryAlert(entry);
    // Reading happens at noon, after the change stamped 100 seconds earlier, so the user has
    // already seen what the alert reports.
    SetEventReadTime(EventDay(), id);
    ApplyModifyAlert(change);
    EXPECT_TRUE(Shown().empty());
    // The entry is kept and marked, not removed, which is why Entry still finds it while Shown is
    // empty.
    EXPECT_EQ(Entry(id)->GetProperty("SkipNotify")->GetInt(), 1);
}

TEST_F(ScheduleFollowListTest, TerminateHidesTheActingUsersOwnEntry)
{
    LogIn("Alice");
    const uint32_t id = MapEvent({alice, bob}, alice);
    const HInternalAlertData entry = Alert(4, 0, id, 13, kNoon - 300);
    // Stamped before the entry alert, at 400 against 300 seconds before noon, so it must not hide
    // an entry that is newer than itself.
    const HInternalAlertData stale = Alert(8, 0, id, 13, kNoon - 400);
    const HInternalAlertData terminate = Alert(8, 0, id, 13, kNoon - 100);
    ApplyEntryAlert(entry);
    ApplyTerminateAlert(stale);
    EXPECT_EQ(Shown().size(), 1U) << "an older terminate changes nothing";
    ApplyTerminateAlert(terminate);
    EXPECT_TRUE(Shown().empty());
    // Hiding is not final: an alert stamped 50 seconds before noon is newer than the terminate at
    // 100 and clears the mark again.
    ApplyModifyAlert(Alert(5, 0, id, 13, kNoon - 50));
    EXPECT_EQ(Shown(), std::vector<std::string>{Shows(id, "event_modify", 13)}) << "shown again by the next alert";
}

TEST_F(ScheduleFollowListTest, CommentAlertShowsTheCommentAndADeletedLastCommentHidesIt)
{
    LogIn("Alice");
    const uint32_t id = MapEvent({alice, bob}, alice);
    AddEventFollow(id, EventDay(), "ご確認\nください", false, {}, {});
    HObject* comment = Newest(id);
    // Subtype 1 together with a comment makes this a comment alert. The same kind with subtype 0
    // is listed as "event_modify" in the other tests, so the subtype picks the type here.
    HInternalAlertData follow = Alert(5, 1, id, 13, kNoon, comment);
    LogIn("Bob");
    ApplyModifyKindAlert(follow);
    EXPECT_EQ(Shown(), std::vector<std::string>{Shows(id, "event_follow", 13)});
    // The line break of the comment becomes a space, so that the text fits on one line of the
    // list.
    EXPECT_STREQ(Entry(id)->GetProperty("Data")->GetString(), "ご確認 ください");
    EXPECT_EQ(Entry(id)->GetProperty("MTime")->Compare(*Newest(id)->GetProperty("CTime")), 0);

    HInternalAlertData removed = follow;
    removed.MTime = 0;
    Extra(removed, 6) = "ts." + std::to_string(kNoon + 5);
    ApplyFollowAlert(removed);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ScheduleFollowListTest, DeleteAlertKeepsTheAlertDateAndDropsTheReadTime)
{
    LogIn("Alice");
    const uint32_t id = MapEvent({alice, bob}, alice);
    const HInternalAlertData removal = Alert(7, 0, id, 13, kNoon - 20);
    LogIn("Bob");
    SetEventReadTime(EventDay(), id);
    // Makes sure that there is a read time to lose, or the check at the end would pass without the
    // alert having done anything.
    ASSERT_FALSE(GetEventReadTime(id)->IsEmpty());
    ApplyDeleteAlert(removal);
    EXPECT_EQ(Shown(), std::vector<std::string>{Shows(id, "event_delete", 13)});
    // The time shown is that of the deletion, taken from the alert's stamp.
    EXPECT_EQ(Entry(id)->GetProperty("MTime")->GetTimeStamp(), kNoon - 20);
    EXPECT_STREQ(Entry(id)->GetProperty("User")->GetString(), "Alice") << "the user who deleted it";
    EXPECT_TRUE(GetEventReadTime(id)->IsEmpty());
}

TEST_F(ScheduleFollowListTest, ReadEntryOfTheDayBeforeYesterdayIsRecycledForTheNextNewEntry)
{
    LogIn("Alice");
    const uint32_t old = MapEvent({alice, bob}, alice);
    // Built by hand because the alert carries the 11th as its date while the view is found on the
    // event's own day, and Alert uses one day for both.
    HObject* view = FindCalendarItem(GetSharedCalendarMap(), EventDay(), old);
    HInternalAlertData earlier =
        BuildScheduleAlert(7, 0, view, EventDay(11), HValue().SetTimeStamp(kNoon - 500), nullptr);
    earlier.Lines.insert(earlier.Lines.begin(), HInternalAlertData::kFieldLines, std::string());
    const uint32_t next = MapEvent({alice, bob}, alice);
    const HInternalAlertData fresh = Alert(4, 0, next, 13, kNoon - 10);
    LogIn("Bob");
    ApplyDeleteAlert(earlier);
    ASSERT_EQ(Shown(), std::vector<std::string>{Shows(old, "event_delete", 11)});
    // The id is taken down before the second alert, since afterwards the same object belongs to
    // another event and can no longer be found under the old one.
    const uint32_t recycledId = Entry(old)->GetID();
    // An entry must have been read before it may be reused. The read time of noon is later than
    // the alert's stamp, which makes it so.
    SetEventReadTime(EventDay(), old);

    ApplyEntryAlert(fresh);
    EXPECT_EQ(Shown(), std::vector<std::string>{Shows(next, "event_entry", 13)});
    // The same id shows that the old object was filled anew and no second one created. The old
    // event is therefore no longer in the list at all.
    EXPECT_EQ(Entry(next)->GetID(), recycledId);
    EXPECT_EQ(Entry(old), nullptr);
}

TEST_F(ScheduleFollowListTest, MentionedReaderSeesTheCommentOfTheirNotificationItem)
{
    LogIn("Alice");
    const uint32_t id = MapEvent({alice, bob}, alice);
    AddEventFollow(id, EventDay(), "Carolさんへ", false, {}, {});
    HObject* comment = Newest(id);
    const HInternalAlertData change = Alert(5, 0, id, 13, kNoon + 10);
    // Carol is not a member of the event, so a plain change is of no concern to her and lists
    // nothing.
    LogIn("Carol");
    ApplyModifyAlert(change);
    EXPECT_TRUE(Shown().empty()) << "no notification item names a comment";

    // The item ties the event to the comment through EID and FID. Without it the alert cannot tell
    // which comment is meant for Carol.
    HObject* items = GetChildObject(calendar.GetRoot(), "CarolNotifications", IFACE_COLLECTION, "List");
    HPersist* item = CreateObjectByClassName("Object", items);
    ASSERT_EQ(InterfaceOf<HCollection>(items)->AddTail(item), 1);
    item->SetProperty("EID", HValue().SetInt(static_cast<int32_t>(id)));
    item->SetProperty("FID", HValue().SetInt(static_cast<int32_t>(comment->GetID())));
    item->SetProperty("TimeStamp", HValue().SetTimeStamp(kNoon + 7));
    g_notificationMap = items;
    // Sent as a plain change, but listed as a comment, because the notification item now names
    // one. The text and the user shown are those of the comment.
    ApplyModifyAlert(Alert(5, 0, id, 13, kNoon + 20));
    EXPECT_EQ(Shown(), std::vector<std::string>{Shows(id, "event_follow", 13)});
    EXPECT_STREQ(Entry(id)->GetProperty("Data")->GetString(), "Carolさんへ");
    EXPECT_STREQ(Entry(id)->GetProperty("User")->GetString(), "Alice");
}

TEST_F(ScheduleFollowListTest, FollowListLookupsFindCommentEntriesOnAnyDate)
{
    LogIn("Alice");
    const uint32_t changed = MapEvent({alice, bob}, alice, true);
    const uint32_t commented = MapEvent({alice, bob}, alice, true);
    AddEventFollow(commented, EventDay(), "memo", false, {}, {});
    // Both alerts are dated the 20th, so the cases below differ in the type of the entry and not
    // in its date.
    const HInternalAlertData change = Alert(5, 0, changed, 20, kNoon);
    const HInternalAlertData comment = Alert(5, 1, commented, 20, kNoon, Newest(commented));
    LogIn("Bob");
    EXPECT_EQ(FindFollowNotifyID(EventDay(20), changed), 0U) << "nothing listed yet";
    ApplyModifyKindAlert(change);
    ApplyModifyKindAlert(comment);
    // An entry about a change answers for its own date alone, and one about a comment for any
    // valid date. An invalid date or event id 0 finds nothing, even where the event has an entry.
    const struct {
        const char* name;
        HValue date;
        uint32_t event;
        bool found;
    } cases[] = {
        {"change on its date", EventDay(20), changed, true},
        {"change on another date", EventDay(27), changed, false},
        {"comment on any date", EventDay(27), commented, true},
        {"invalid date", HValue(), commented, false},
        {"event id 0", EventDay(20), 0, false},
    };
    for (const auto& c : cases) {
        const uint32_t expected = c.found ? Entry(c.event)->GetID() : 0;
        EXPECT_EQ(FindFollowNotifyID(c.date, c.event), expected) << c.name;
    }
    // With the last argument true the date has to match, unlike in Entry, which passes false and
    // would find this entry on the 27th too.
    EXPECT_EQ(FindFollowNotifyEntry(changed, EventDay(27), true), nullptr);
    EXPECT_EQ(FindFollowNotifyEntry(changed, EventDay(20), true), Entry(changed));
}

TEST_F(ScheduleFollowListTest, NotificationItemLookupsAnswerFromTheUsersOwnList)
{
    LogIn("Bob");
    const uint32_t id = MapEvent({alice, bob}, alice);
    // Asked before the user has any list, so both calls must cope with its absence and answer 0.
    EXPECT_EQ(FindNotifyEventID(EventDay(), id), 0U);
    EXPECT_EQ(MarkNotifyEventRead(id), 0U);
    HObject* entry = GetCalendarUserData(bob);
    HCollection* items = InterfaceOf<HCollection>(
        GetRelationObject(entry, "NotifyEvents", RELATION_LIST, "Profile", "CalendarNotifyList"));
    HPersist* item = CreateObjectByClassName("Object", calendar.GetRoot());
    // The relation merely refers to the item, so a list under the root is given ownership of it
    // before it is added there.
    ASSERT_EQ(InterfaceOf<HCollection>(GetChildObject(calendar.GetRoot(), "Items", IFACE_COLLECTION, "List"))
                  ->AddTail(item),
              1);
    item->SetProperty("EID", HValue().SetInt(static_cast<int32_t>(id)));
    item->SetProperty("Date", EventDay());
    ASSERT_EQ(items->Add(item), 1);
    const struct {
        HValue date;
        uint32_t event;
        uint32_t found;
    } cases[] = {
        {EventDay(), id, item->GetID()},
        {EventDay(14), id, 0},
        {HValue(), id, 0},
        {EventDay(), 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindNotifyEventID(c.date, c.event), c.found);
    // The id returned is that of the item and not of the event, and it is also the key under which
    // the read time is stored.
    EXPECT_EQ(MarkNotifyEventRead(id), item->GetID());
    HRecord* read = InterfaceOf<HRecord>(GetPersonalCalendarObject()->GetObject("Read"));
    ASSERT_NE(read, nullptr);
    EXPECT_NEAR(read->GetValue(item->GetID())->GetTimeStamp(), kNoon, 5) << "now, give or take the running clock";
}

} // namespace

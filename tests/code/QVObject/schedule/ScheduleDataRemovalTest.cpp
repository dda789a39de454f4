// Removing schedule events in bulk against a real "Calendar" store that each
// batch commits and reloads: which events the cutoff and the clearing of a
// user take and keep, that the walks resume without skipping entries (runs
// of equal start times and series whose first and last dates run opposite
// ways across batch boundaries among them), and that repeating events leave
// nothing behind. Stored objects are addressed by id
// only, since every batch reloads the store.
#include "QVObject/schedule/ScheduleDataRemoval.h"

#include <filesystem>

#include "EventChangeFixture.h"
#include "QVObject/schedule/HCalendarNotifyList.h"
#include "StoreServicesDouble.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/store/DatabasePath.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Extends the event fixture with a data folder on disk and store services, and remembers the
// stored users and the group by id for use after a reload.
class DataRemoval : public EventChange {
protected:
    // The ids are read after the base has created the objects and before the pointers are cleared,
    // and the login comes last because it needs aliceId.
    void SetUp() override
    {
        EventChange::SetUp();
        SetUserDirectory(scratch.Path().c_str());
        SetDataFolderName("data");
        std::filesystem::create_directories(scratch / "data/personal");
        SetStoreServices(&services);
        aliceId = Id(alice);
        bobId = Id(bob);
        carolId = Id(carol);
        groupId = Id(group);
        // A test that reaches for one of these pointers by habit now hits null instead of an
        // object that belonged to the store before a reload.
        alice = bob = carol = group = room = nullptr;
        AsAdministrator(aliceId);
    }
    // The time budget goes back to 180 because a test here sets it to 0, and the setting would
    // otherwise carry over into the tests that follow. The base is torn down last, after the
    // services and the user directory are unhooked.
    void TearDown() override
    {
        SetUserEventsTimeBudget(180);
        SetStoreServices(nullptr);
        SetUserDirectory(nullptr);
        EventChange::TearDown();
    }
    // The logged-in user by id alone: the stored users go with each reload.
    void AsAdministrator(uint32_t id, bool admin = true)
    {
        system.loginUser = nullptr;
        system.user.id = id;
        system.admin = admin;
    }
    // An indexed event of the members over the span, without the checks of
    // event creation (a store full of old events is the point).
    uint32_t Span(std::initializer_list<uint32_t> users, const HDateTime& start, const HDateTime& end)
    {
        HCalendarEvent* event = NewEvent(users, {});
        ScheduleArgs dates = SpanArgs(start, end);
        EXPECT_EQ(Map()->AddNewEvent(dates, event), 1);
        return event->GetID();
    }
    // A weekly event from 9 to 10 on the weekday of its first date. 1 January 2024 is a Monday, so
    // a series from then to 26 February falls on the Mondays in between, both dates included.
    // HDate::None() as the last date gives a series without an end.
    uint32_t Series(std::initializer_list<uint32_t> users, const HDate& first, const HDate& last)
    {
        HCalendarEvent* event = NewEvent(users, {});
        ScheduleArgs rule = RuleArgs(first, last, Clock(9), Clock(10), "week", first.GetDayOfWeek());
        EXPECT_EQ(Map()->AddNewEvent(rule, event), 1);
        return event->GetID();
    }
    HObject* Load(uint32_t id) { return store.LoadObject(id, nullptr, nullptr); }
    // The assertion inside ends this helper alone, not the calling test, so a failure shows up
    // again later as a missing file action.
    void Attach(uint32_t eventId)
    {
        auto* files = dynamic_cast<HContainerList*>(store.CreateObject("List"));
        ASSERT_EQ(Load(eventId)->SetObject("AttachFiles", files), 1);
        files->AddTail(store.CreateObject("Object"));
    }
    // Runs an action that must throw and returns its error code. The commit beforehand empties the
    // list of modified objects, so a count of 0 afterwards shows that the refused action changed
    // nothing before it threw.
    int Refusal(const std::function<void()>& action)
    {
        EXPECT_TRUE(store.Commit(0));
        const int code = ThrownCode<HServerException>(action);
        EXPECT_EQ(store.GetModifiedList().GetCount(), 0);
        return code;
    }

    StoreServicesDouble services;
    uint32_t aliceId = 0;
    uint32_t bobId = 0;
    uint32_t carolId = 0;
    uint32_t groupId = 0;
};

TEST_F(DataRemoval, OldEventsGoAndWhatStillMattersStays)
{
    const HDate cutoff = Day(2024, 3, 1);
    const uint32_t ended = Span({aliceId}, At(Day(2024, 2, 5), 9), At(Day(2024, 2, 5), 10));
    // Starts before the cutoff but ends on 2 March, after it, so the end of an event decides and
    // not its start.
    const uint32_t overlapping = Span({aliceId}, At(Day(2024, 2, 28), 9), At(Day(2024, 3, 2), 10));
    const uint32_t temporary = Span({aliceId}, At(Day(2024, 2, 6), 9), At(Day(2024, 2, 6), 10));
    const uint32_t later = Span({aliceId}, At(Day(2024, 3, 5), 9), At(Day(2024, 3, 5), 10));
    const uint32_t endedSeries = Series({aliceId}, Day(2024, 1, 1), Day(2024, 2, 26));
    const uint32_t endless = Series({aliceId}, Day(2023, 1, 2), HDate::None());
    // Begins in January like the ended series, but its last date of 26 March lies past the cutoff,
    // which keeps the whole series.
    const uint32_t runningSeries = Series({aliceId}, Day(2024, 1, 2), Day(2024, 3, 26));
    // This event ended on 6 February and would be taken by its dates, so the property alone is
    // what keeps it.
    Load(temporary)->SetProperty("Temporary", 1);
    Load(ended)->SetProperty("ReportID", 31);
    Load(ended)->SetProperty("FollowDBID", 4);
    // Both removed events carry the same message store, which is why 4 is expected twice below:
    // the removals are reported per event and not merged. The report id is set on one of them and
    // is expected once.
    Load(endedSeries)->SetProperty("FollowDBID", 4);
    Attach(ended);
    Attach(endedSeries);

    EXPECT_EQ(DeleteEventsBefore(cutoff), 2);
    for (uint32_t id : {ended, endedSeries})
        EXPECT_EQ(Load(id), nullptr) << id;
    for (uint32_t id : {overlapping, temporary, later, endless, runningSeries})
        EXPECT_NE(Load(id), nullptr) << id;
    // The vector comparison fixes the order too: the single event is reported before the series.
    EXPECT_EQ(g_changes.threads, (std::vector<uint32_t>{ended, endedSeries}));
    EXPECT_EQ(g_changes.reports, (std::vector<uint32_t>{31}));
    EXPECT_EQ(g_changes.messageStores, (std::vector<uint32_t>{4, 4}));
    // Attachments of the repeating event go too.
    EXPECT_EQ(system.actions.actions.size(), 2U);
    // Seven events were added and two removed, so the map's own count must have followed the
    // removals down to 5.
    EXPECT_EQ(Map()->GetProperty("Count")->GetInt(), 5);
}

TEST_F(DataRemoval, OldEventsAreRemovedAcrossBatchesOfEqualStartTimes)
{
    std::vector<uint32_t> ids;
    // 700 share one start, so a batch boundary falls inside the run.
    for (int i = 0; i < 700; ++i)
        ids.push_back(Span({aliceId}, At(Day(2024, 2, 5), 9), At(Day(2024, 2, 5), 10 + i % 3)));
    // Starts spread over 1 to 28 January and the hours 0 to 19, all ending on 1 February, so the
    // walk also meets a stretch of differing start times.
    for (int i = 0; i < 400; ++i)
        ids.push_back(Span({aliceId}, At(Day(2024, 1, 1 + i % 28), i % 20), At(Day(2024, 2, 1), 23)));
    // It starts before the cutoff, so the walk has to pass over it and go on, but it ends after
    // the cutoff and must stay.
    const uint32_t kept = Span({aliceId}, At(Day(2024, 2, 20), 9), At(Day(2024, 3, 2), 10));
    ASSERT_TRUE(store.Commit(0));
    // 700 events of the equal run and 400 spread ones make 1100. An entry skipped at a batch
    // boundary would lower this number and raise the count below.
    EXPECT_EQ(DeleteEventsBefore(Day(2024, 3, 1)), 1100);
    EXPECT_EQ(Map()->GetProperty("Count")->GetInt(), 1);
    EXPECT_NE(Load(kept), nullptr);
    EXPECT_EQ(Load(ids.front()), nullptr);
    EXPECT_EQ(Load(ids.back()), nullptr);
}

TEST_F(DataRemoval, EndedSeriesAreRemovedAcrossBatches)
{
    // First and last dates run opposite ways, so that neither the first
    // dates nor the tree's own placement give the order of a resumed walk.
    HDate first = Day(2021, 12, 31);
    HDate last = Day(2022, 1, 1);
    for (int i = 0; i < 600; ++i) {
        Series({aliceId}, first, last);
        first.PrevDay();
        last.NextDay();
    }
    // Its first date lies among those of the ended series, so the walk meets a survivor in their
    // midst and has to step past it.
    const uint32_t running = Series({aliceId}, Day(2020, 6, 1), Day(2025, 1, 1));
    ASSERT_TRUE(store.Commit(0));
    EXPECT_EQ(DeleteEventsBefore(Day(2024, 1, 1)), 600);
    EXPECT_EQ(Map()->GetProperty("Count")->GetInt(), 1);
    EXPECT_NE(Load(running), nullptr);
}

TEST_F(DataRemoval, BulkRemovalIsTheAdministrators)
{
    const uint32_t ended = Span({aliceId}, At(Day(2024, 2, 5), 9), At(Day(2024, 2, 5), 10));
    // User id 0 stands for nobody logged in and is answered with 10102. A logged-in user without
    // administrator rights gets 10104 further down.
    AsAdministrator(0, false);
    EXPECT_EQ(Refusal([] { DeleteEventsBefore(Day(2024, 3, 1)); }), 10102);
    EXPECT_EQ(Refusal([&] {
                  HUserEventsPosition position;
                  DeleteUserEvents(bobId, position);
              }),
              10102);
    AsAdministrator(carolId, false);
    EXPECT_EQ(Refusal([] { DeleteEventsBefore(Day(2024, 3, 1)); }), 10104);
    // Carol asks to clear her own events and is still refused, so being the user concerned gives
    // no right to it.
    EXPECT_EQ(Refusal([&] {
                  HUserEventsPosition position;
                  DeleteUserEvents(carolId, position);
              }),
              10104);
    AsAdministrator(aliceId);
    // With the rights in place the arguments are judged: a cutoff that is no date gives 10401, and
    // a user id with no stored user gives 14307.
    EXPECT_EQ(Refusal([] { DeleteEventsBefore(HDate::None()); }), 10401);
    EXPECT_EQ(Refusal([] {
                  HUserEventsPosition position;
                  DeleteUserEvents(99999, position);
              }),
              14307);
    // Any of the refused calls with the March cutoff would have taken this event had it run.
    EXPECT_NE(Load(ended), nullptr);
}

TEST_F(DataRemoval, AUsersEventsGoWhenNobodyElseKeepsThem)
{
    const HDateTime start = At(Day(2024, 2, 5), 9);
    const HDateTime end = At(Day(2024, 2, 5), 10);
    const uint32_t withAlice = Span({bobId, aliceId}, start, end);
    const uint32_t withGroup = Span({bobId, groupId}, start, end);
    // No stored user has the id 99999, so this member does not count as somebody who keeps the
    // event, and it goes with Bob.
    const uint32_t withDeleted = Span({bobId, 99999}, start, end);
    const uint32_t alone = Span({bobId}, start, end);
    const uint32_t notBobs = Span({carolId}, start, end);
    // A group keeps a single event but not a series: withGroup stays while this one goes. Another
    // user, as in seriesWithAlice, keeps both kinds.
    const uint32_t seriesWithGroup = Series({groupId, bobId}, Day(2024, 2, 6), HDate::None());
    const uint32_t seriesWithAlice = Series({bobId, aliceId}, Day(2024, 2, 7), HDate::None());
    Load(alone)->SetProperty("ReportID", 8);

    HUserEventsPosition position;
    // A result of 0 means that the clearing is finished and needs no further request.
    EXPECT_EQ(DeleteUserEvents(bobId, position), 0U);
    EXPECT_EQ(position.phase, 1);
    for (uint32_t id : {withAlice, withGroup, notBobs, seriesWithAlice})
        EXPECT_NE(Load(id), nullptr) << id;
    for (uint32_t id : {withDeleted, alone, seriesWithGroup})
        EXPECT_EQ(Load(id), nullptr) << id;
    EXPECT_EQ(g_changes.reports, (std::vector<uint32_t>{8}));
    EXPECT_EQ(g_changes.threads.size(), 3U);
}

TEST_F(DataRemoval, AClearingResumesWhereTheLastRequestStopped)
{
    std::vector<uint32_t> gone;
    // Starts run through the days and hours of February up to the common end. For i = 167 the
    // start is 23:00 on the 28th, the same moment as the end, so an event of no length is among
    // them.
    for (int i = 0; i < 1300; ++i)
        gone.push_back(Span({bobId}, At(Day(2024, 2, 1 + i % 28), i % 24), At(Day(2024, 2, 28), 23)));
    // Lies in the middle of the removed start times and is shared with Alice, so a resumed walk
    // has to get past an entry that stays.
    const uint32_t kept = Span({bobId, aliceId}, At(Day(2024, 2, 10), 8), At(Day(2024, 2, 10), 9));
    const uint32_t series = Series({bobId}, Day(2024, 2, 6), HDate::None());
    // More series than one batch takes, first dates against last dates.
    HDate first = Day(2023, 12, 31);
    HDate last = Day(2024, 1, 1);
    for (int i = 0; i < 600; ++i) {
        gone.push_back(Series({bobId}, first, last));
        first.PrevDay();
        last.NextDay();
    }
    // With no time to spend, a request stops early and hands the rest to the next one, which makes
    // the loop below resume many times over the same position.
    SetUserEventsTimeBudget(0);
    HUserEventsPosition position;
    int requests = 0;
    uint32_t result = 0;
    // The position is carried unchanged from one request to the next, and a result other than 0
    // repeats its lastId. The limit of 20 ends the loop should the position ever stop advancing.
    do {
        result = DeleteUserEvents(bobId, position);
        ++requests;
        if (result != 0) {
            EXPECT_EQ(result, position.lastId);
        }
    } while (result != 0 && requests < 20);
    EXPECT_EQ(result, 0U);
    EXPECT_GE(requests, 4);
    EXPECT_NE(Load(kept), nullptr);
    EXPECT_EQ(Load(series), nullptr);
    // An assertion rather than an expectation, so that the first of the 1900 ids still present
    // ends the test instead of filling the log.
    for (uint32_t id : gone)
        ASSERT_EQ(Load(id), nullptr) << id;
    EXPECT_EQ(Map()->GetProperty("Count")->GetInt(), 1);
}

TEST_F(DataRemoval, NotificationsOfARemovedEventAreReadAndRecycled)
{
    auto* root = static_cast<HTarget*>(store.GetRoot());
    auto* personal = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    ASSERT_EQ(root->SetObject("Personal", personal), 1);
    auto* calendar = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    ASSERT_EQ(personal->SetObject("Calendar", calendar), 1);
    auto* entry = dynamic_cast<HTarget*>(GetCalendarUserData(bobId));
    ASSERT_NE(GetRelationObject(entry, "NotifyEvents", RELATION_LIST, "NotifyOwner", HCalendarNotifyList::kClassName),
              nullptr);
    ASSERT_NE(GetRelationObject(calendar, "FollowNotifyEvents", RELATION_LIST, "FollowOwner", "Relation"), nullptr);
    // Entries are owned by a list, as the follow list's are, and listed.
    auto* owned = dynamic_cast<HContainerList*>(GetChildObject(calendar, "FollowNotifyItems", IFACE_COLLECTION, "List"));
    // Makes an entry about an event, puts it into the owning list and then lists it in the
    // relation. Ownership and listing are separate, so an entry can leave the relation and still
    // exist.
    const auto item = [&](const char* relation, HTarget* owner, uint32_t eventId) {
        HPersist* object = store.CreateObject("Object");
        object->SetProperty("EID", eventId);
        object->SetProperty("Title", "x");
        EXPECT_EQ(owned->AddTail(object), 1);
        EXPECT_EQ(InterfaceOf<HCollection>(owner->GetRelation(relation))->Add(object), 1);
        return object;
    };
    // Events 50 and 51 get one entry of each sort, so the checks can tell that the removal touches
    // the entries of event 50 and leaves its neighbours alone.
    HPersist* note = item("NotifyEvents", entry, 50);
    HPersist* otherNote = item("NotifyEvents", entry, 51);
    HPersist* follow = item("FollowNotifyEvents", calendar, 50);
    HPersist* otherFollow = item("FollowNotifyEvents", calendar, 51);

    AsAdministrator(carolId, false);
    EXPECT_EQ(Refusal([&] { DropUserEventNotifications(bobId, 50, personal); }), 10104);
    AsAdministrator(aliceId);
    // An event id or a user id of 0 is no error: the call returns 0 and does nothing.
    EXPECT_EQ(DropUserEventNotifications(bobId, 0, personal), 0);
    EXPECT_EQ(DropUserEventNotifications(0, 50, personal), 0);
    EXPECT_EQ(DropUserEventNotifications(bobId, 50, personal), 1);
    auto* read = dynamic_cast<HRecord*>(calendar->GetObject("Read"));
    ASSERT_NE(read, nullptr);
    // Reading is recorded under the id of the entry, not of the event, with the time of the
    // request as its value.
    EXPECT_EQ(read->GetValue(note->GetID())->GetTimeStamp(), system.requestTime);
    EXPECT_FALSE(read->HasValue(otherNote->GetID()));
    HCollection* listed = InterfaceOf<HCollection>(calendar->GetRelation("FollowNotifyEvents"));
    HCollection* recycled = InterfaceOf<HCollection>(calendar->GetRelation("FollowNotifyRecycles"));
    ASSERT_NE(recycled, nullptr);
    // The follow entry moves from the listed relation to the recycled one and is emptied, ready
    // for reuse. It is not deleted, so the pointer can still be read here.
    EXPECT_FALSE(listed->ContainsID(follow->GetID()));
    EXPECT_TRUE(listed->ContainsID(otherFollow->GetID()));
    EXPECT_TRUE(recycled->ContainsID(follow->GetID()));
    EXPECT_TRUE(follow->GetProperty("Title")->IsEmpty());
    EXPECT_NE(calendar->GetObject("FollowNotifyItems"), nullptr);
}

} // namespace

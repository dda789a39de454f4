// The shared map keeps the day lists it gathered within a request; every
// change of the map or of its events (entries added, moved, removed, ended,
// exception dates, members, deleted events) must show in the next lookup.
// Each case lists a date (for a member, a facility and unfiltered), makes
// one change, lists again, and compares with what a fresh map reads from
// the committed store, besides the member's expected events.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "ScheduleTestSupport.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

namespace {

constexpr uint32_t kAlice = 11;
constexpr uint32_t kBob = 12;
constexpr uint32_t kRoom = 501;

class DayListChanges : public ScheduleTest {
public:
    using ScheduleTest::Add;
    using ScheduleTest::Ids;
    using ScheduleTest::map;
    using ScheduleTest::NewEvent;
    using ScheduleTest::store;

    void SetUp() override
    {
        ScheduleTest::SetUp();
        LogIn(kAlice);
        meeting = Add(NewEvent({kAlice}, {}), SpanArgs(At(day, 9), At(day, 10)));
        weekly = Add(NewEvent({kAlice}, {}), RuleArgs(Day(2024, 5, 1), HDate::None(), Clock(11), Clock(12), "week", 3));
        booking = Add(NewEvent({kBob}, {kRoom}), SpanArgs(At(day, 13), At(day, 14)));
    }

    // The ids listed for the date: for the selected id, or every event (0).
    std::vector<uint32_t> Listed(uint32_t selected, const HDate& date)
    {
        map->SetProperty("SID", selected != 0 ? HValue().SetInt(int32_t(selected)) : HValue());
        std::vector<uint32_t> ids;
        HCollection* list = InterfaceOf<HCollection>(map->Lookup(DateArg(date)));
        for (HIterator* walk = list ? list->GetIterator() : nullptr; walk && walk->HasNext();)
            ids.push_back(walk->GetNext()->GetID());
        return ids;
    }

    struct Views {
        std::vector<uint32_t> alice, room, all, aliceNextWeek;
        bool operator==(const Views&) const = default;
    };
    Views ListAll()
    {
        return Views{Listed(kAlice, day), Listed(kRoom, day), Listed(0, day), Listed(kAlice, nextWeek)};
    }
    // The views of a map read afresh from the committed store.
    Views ListFresh()
    {
        EXPECT_TRUE(store.CommitAndReload(0));
        map = dynamic_cast<HSharedCalendarMap*>(store.GetObject("SharedCalendar"));
        EXPECT_NE(map, nullptr);
        return ListAll();
    }
    HPersist* Event(uint32_t id) { return store.LoadObject(id, nullptr, nullptr); }
    HVector* Users(uint32_t id) { return InterfaceOf<HVector>(Event(id)->GetObject("Users")); }

    const HDate day = Day(2024, 6, 12);  // a Wednesday
    const HDate nextWeek = Day(2024, 6, 19);
    uint32_t meeting = 0;
    uint32_t weekly = 0;
    uint32_t booking = 0;
    uint32_t added = 0;
};

using IdList = std::vector<uint32_t>;

struct Change {
    const char* name;
    void (*make)(DayListChanges&);
    // Alice's events on the day after the change.
    IdList (*alice)(DayListChanges&);
};

const Change kChanges[] = {
    {"NewEventOfTheMember",
     [](DayListChanges& t) { t.added = t.Add(t.NewEvent({kAlice}, {}), SpanArgs(At(t.day, 15), At(t.day, 16))); },
     [](DayListChanges& t) { return IdList{t.meeting, t.weekly, t.added}; }},
    {"EntryRemoved", [](DayListChanges& t) { EXPECT_EQ(t.map->Remove(DateArg(t.day), t.meeting), 1); },
     [](DayListChanges& t) { return IdList{t.weekly}; }},
    {"ExceptionDateThroughTheMap",
     [](DayListChanges& t) { EXPECT_EQ(t.map->AddException(DateArg(t.day), t.weekly, DateArg(t.day)), 1); },
     [](DayListChanges& t) { return IdList{t.meeting}; }},
    {"ExceptionDateWrittenIntoTheEvent",
     [](DayListChanges& t) {
         HObject* dates = t.Ids({});
         InterfaceOf<HVector>(dates)->Add(DateArg(t.day));
         EXPECT_EQ(t.Event(t.weekly)->SetObject("Exception", dates), 1);
     },
     [](DayListChanges& t) { return IdList{t.meeting}; }},
    {"RepetitionEndedBeforeTheDay",
     [](DayListChanges& t) {
         EXPECT_EQ(t.map->EndRepeat(DateArg(Day(2024, 6, 5)), t.weekly, DateArg(Day(2024, 6, 10))), 1);
     },
     [](DayListChanges& t) { return IdList{t.meeting}; }},
    {"EntryMovedToAnotherDay",
     [](DayListChanges& t) {
         ScheduleArgs span = SpanArgs(At(t.nextWeek, 9), At(t.nextWeek, 10));
         EXPECT_EQ(t.map->ChangeEvent(DateArg(t.day), t.meeting, span), 1);
     },
     [](DayListChanges& t) { return IdList{t.weekly}; }},
    {"MemberAddedToAnEventsMemberList", [](DayListChanges& t) { t.Users(t.booking)->Add(HValue().SetInt(kAlice)); },
     [](DayListChanges& t) { return IdList{t.meeting, t.weekly, t.booking}; }},
    {"EventsMemberListReplaced",
     [](DayListChanges& t) { EXPECT_EQ(t.Event(t.meeting)->SetObject("Users", t.Ids({kBob})), 1); },
     [](DayListChanges& t) { return IdList{t.weekly}; }},
    {"FacilityTakenOffTheBooking",
     [](DayListChanges& t) { EXPECT_EQ(t.Event(t.booking)->SetObject("Facilities", t.Ids({})), 1); },
     [](DayListChanges& t) { return IdList{t.meeting, t.weekly}; }},
    {"EventObjectDeletedUnderItsEntry", [](DayListChanges& t) { EXPECT_TRUE(t.store.DeleteID(t.meeting)); },
     [](DayListChanges& t) { return IdList{t.weekly}; }},
    {"EveryEntryRemoved", [](DayListChanges& t) { t.map->RemoveAll(); }, [](DayListChanges&) { return IdList{}; }},
};

void PrintTo(const Change& change, std::ostream* out)
{
    *out << change.name;
}

class EachChange : public DayListChanges, public ::testing::WithParamInterface<Change> {};

TEST_P(EachChange, ShowsInTheNextLookup)
{
    const Views before = ListAll();
    ASSERT_EQ(before.alice, (IdList{meeting, weekly}));
    ASSERT_EQ(before.room, (IdList{booking}));
    GetParam().make(*this);
    const Views after = ListAll();
    EXPECT_EQ(after.alice, GetParam().alice(*this));
    EXPECT_EQ(after, ListFresh());
}

INSTANTIATE_TEST_SUITE_P(DayListChanges, EachChange, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) { return info.param.name; });

// Listing the same dates again without a change answers the same lists, in
// both orders of members and dates.
TEST_F(DayListChanges, RepeatedListingsAnswerTheSame)
{
    const Views first = ListAll();
    EXPECT_EQ(ListAll(), first);
    EXPECT_EQ(Listed(kAlice, nextWeek), first.aliceNextWeek);
    EXPECT_EQ(Listed(kAlice, day), first.alice);
    EXPECT_EQ(Listed(0, day), (IdList{meeting, weekly, booking}));
    EXPECT_EQ(first, ListFresh());
}

} // namespace

// Changing schedule events and splitting series against a real "Calendar"
// store: what a change stores and refuses, and that a split keeps every
// date of the series, checked day by day against the repetition model of
// the object model tests (written with <chrono>, not our date code).
#include "QVObject/schedule/CalendarEventModify.h"

#include <algorithm>
#include <random>
#include <set>

#include "../../objects/RegularModel.h"
#include "EventChangeFixture.h"
#include "PythonReference.h"
#include "QVObject/schedule/CalendarEventRemove.h"
#include "objects/calendar/RegularKinds.h"

namespace {

// The whole text has to match: "thisx" is not taken for "this". Null, an empty text and unknown
// words all mean the whole series, so a misspelt mode reaches further than one date.
TEST(SplitMode, TextsAreComparedWithoutCase)
{
    const struct {
        const char* text;
        HSplitMode mode;
    } cases[] = {
        {"this", SPLIT_THIS_DATE}, {"THIS", SPLIT_THIS_DATE}, {"After", SPLIT_FROM_DATE}, {"all", SPLIT_WHOLE_SERIES},
        {"", SPLIT_WHOLE_SERIES},  {nullptr, SPLIT_WHOLE_SERIES}, {"thisx", SPLIT_WHOLE_SERIES},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseSplitMode(c.text), c.mode) << (c.text ? c.text : "null");
}

TEST(SeriesStart, TwoWeeklyPartKeepsTheWeeksOfItsSeries)
{
    // January 1 is a Monday, and the series has the weeks of January 1 and 15. January 8 and 9 lie
    // in the week between, so both give January 15, the start of the next week of the series and
    // not seven days after January 9. A weekly series has no such gap and keeps January 9.
    const HDate first = Day(2024, 1, 1);
    EXPECT_EQ(SeriesStartFrom(Day(2024, 1, 15), REGULAR_TWOWEEK, first), Day(2024, 1, 15));
    EXPECT_EQ(SeriesStartFrom(Day(2024, 1, 8), REGULAR_TWOWEEK, first), Day(2024, 1, 15));
    EXPECT_EQ(SeriesStartFrom(Day(2024, 1, 9), REGULAR_TWOWEEK, first), Day(2024, 1, 15));
    EXPECT_EQ(SeriesStartFrom(Day(2024, 1, 9), REGULAR_WEEK, first), Day(2024, 1, 9));
}

// The class adds nothing to the shared fixture; it gives these tests a suite name of their own.
class EventModify : public EventChange {};

TEST_F(EventModify, NormalEventTakesNewDatesTextsAndMembers)
{
    HNewEvent entry = Entry({Id(alice)});
    // The event starts with a company so that the change to 0 below has something to clear. A 0 is
    // expected to leave the property empty and not to store the number.
    entry.companyId = 7;
    const uint32_t id = AddEvent(At(Day(2024, 2, 5), 9), At(Day(2024, 2, 5), 10), entry, true);
    ASSERT_TRUE(store.Commit(0));

    HNewEvent change = Entry({Id(alice), Id(bob)});
    // The menu form is split on storing: "Review" goes in front of the detail "Budget" as the
    // title "Review:Budget", and "#00ff00" goes to the colour property.
    change.menu = "s#00ff00,Review";
    change.memo = "Room 2";
    // Two lines with different endings and a trailing newline must give two partners, with no
    // empty third one.
    change.partners = "Acme\r\nGlobex\n";
    change.companyId = 0;
    // The clock of a request is set by hand, so the modification time can be compared exactly.
    // "Version" must carry the same value as "MTime".
    system.requestTime = NoonOf(Day(2024, 2, 1));
    // The key names the day on which the event is found now, February 5, and the times that follow
    // say where it goes, February 7. Afterwards the old day must no longer show it.
    EXPECT_EQ(ModifyEvent(Key(Day(2024, 2, 5)), id, At(Day(2024, 2, 7), 13), At(Day(2024, 2, 7), 14), change,
                          HFileChanges{}),
              1);
    HObject* event = Stored(id);
    EXPECT_STREQ(event->GetProperty("Title")->GetString(), "Review:Budget");
    EXPECT_STREQ(event->GetProperty("BgColor")->GetString(), "#00ff00");
    EXPECT_EQ(GetEventUserIds(event), (HIdList{Id(alice), Id(bob)}));
    EXPECT_TRUE(event->GetProperty("CompanyID")->IsEmpty());
    EXPECT_EQ(event->GetProperty("MTime")->GetTimeStamp(), system.requestTime);
    EXPECT_EQ(*event->GetProperty("Version"), *event->GetProperty("MTime"));
    EXPECT_FALSE(Occurs(id, Day(2024, 2, 5)));
    EXPECT_TRUE(Occurs(id, Day(2024, 2, 7)));
    EXPECT_EQ(g_changes.modified, (std::vector<uint32_t>{id}));
    // Whoever is told of the change gets the members from before it, which is Alice alone,
    // although Bob is already in the stored event.
    EXPECT_EQ(g_changes.previousMembers, (std::vector<HIdList>{{Id(alice)}}));
    HVector* partners = InterfaceOf<HVector>(event->GetObject("Partners"));
    ASSERT_NE(partners, nullptr);
    EXPECT_EQ(partners->GetCount(), 2);
}

TEST_F(EventModify, RemovedAttachmentsAreQueuedAndUnlisted)
{
    const uint32_t id = OneHour(Day(2024, 2, 5), {Id(alice)});
    HObject* event = Stored(id);
    auto* files = dynamic_cast<HContainerList*>(store.CreateObject("List"));
    ASSERT_EQ(event->SetObject("AttachFiles", files), 1);
    HPersist* kept = store.CreateObject("Object");
    HPersist* dropped = store.CreateObject("Object");
    files->AddTail(kept);
    files->AddTail(dropped);
    // The list owns its entries: the dropped one is gone afterwards.
    const uint32_t keptId = kept->GetID();
    const uint32_t droppedId = dropped->GetID();
    // The second list of the file changes names the entries to drop; the first is empty, so
    // nothing is added. The event keeps its time and members, which leaves the attachments as the
    // one thing that changes.
    ModifyEvent(Key(Day(2024, 2, 5)), id, At(Day(2024, 2, 5), 9), At(Day(2024, 2, 5), 10), Entry({Id(alice)}),
                HFileChanges{{}, {droppedId}});
    // The file is not removed during the change. A remove action is queued with a path made of the
    // calendar's folder and the id of the dropped entry.
    EXPECT_EQ(system.actions.actions,
              (std::vector<std::string>{"remove /nonexistent/Calendar/" + std::to_string(droppedId)}));
    EXPECT_TRUE(files->ContainsID(keptId));
    EXPECT_FALSE(files->ContainsID(droppedId));
}

TEST_F(EventModify, RefusalsLeaveTheEventAsItWas)
{
    const uint32_t id = OneHour(Day(2024, 2, 5), {Id(alice)});
    const uint32_t temporary = OneHour(Day(2024, 2, 6), {Id(alice)});
    Stored(temporary)->SetProperty("Temporary", 1);
    // The inner function copies what it uses, because it runs after the outer one has returned.
    // Captured by reference, the event id would by then refer to a parameter that no longer
    // exists.
    auto modify = [&](uint32_t event, const HDate& day, const HNewEvent& entry) {
        return [=, this] {
            ModifyEvent(Key(day), event, At(Day(2024, 2, 8), 9), At(Day(2024, 2, 8), 10), entry, HFileChanges{});
        };
    };
    EXPECT_EQ(Code(nullptr, modify(id, Day(2024, 2, 5), Entry({Id(alice)}))), 10102);
    EXPECT_EQ(Code(carol, modify(id, Day(2024, 2, 5), Entry({Id(alice)}))), 14303);
    EXPECT_EQ(Code(bob, modify(id, Day(2024, 2, 5), Entry({Id(alice)}))), 14303);
    // Alice may change her own event, but not with Carol added as a member. This is a refusal of
    // its own, 14305, apart from the 14303 for people who may not change the event at all.
    EXPECT_EQ(Code(alice, modify(id, Day(2024, 2, 5), Entry({Id(alice), Id(carol)}))), 14305);
    EXPECT_EQ(Code(alice, modify(temporary, Day(2024, 2, 6), Entry({Id(alice)}))), 14315);
    // The event exists but is not on February 4. A key with the wrong day is refused like an
    // unknown event and is not searched for on other days.
    EXPECT_EQ(Code(alice, modify(id, Day(2024, 2, 4), Entry({Id(alice)}))), 501);
    // The setting stays off for the rest of the test. The last call is not affected, because its
    // entry is not private; it fails with 10406 for having a start time but no end time.
    Setting("Private", 0);
    HNewEvent secret = Entry({Id(alice)});
    secret.isPrivate = true;
    EXPECT_EQ(Code(alice, modify(id, Day(2024, 2, 5), secret)), 14326);
    EXPECT_EQ(Code(alice,
                   [&] {
                       ModifyEvent(Key(Day(2024, 2, 5)), id, At(Day(2024, 2, 5), 9), HDateTime{Day(2024, 2, 6), HTime::None()},
                                   Entry({Id(alice)}), HFileChanges{});
                   }),
              10406);
    EXPECT_TRUE(Occurs(id, Day(2024, 2, 5)));
    EXPECT_TRUE(g_changes.modified.empty());
}

TEST_F(EventModify, BannerEventIsNeverPrivate)
{
    const uint32_t id = AddBannerEvent(Day(2024, 2, 5), Day(2024, 2, 6), Entry({Id(alice)}));
    HNewEvent change = Entry({Id(alice)});
    // Unlike the private entry in the refusal test, a private banner is not turned down. The
    // change succeeds, the wish is dropped and the property stays empty. The last day, February
    // 12, belongs to the banner.
    change.isPrivate = true;
    EXPECT_EQ(ModifyBannerEvent(Key(Day(2024, 2, 5)), id, Day(2024, 2, 9), Day(2024, 2, 12), change, HFileChanges{}),
              1);
    EXPECT_TRUE(Stored(id)->GetProperty("Private")->IsEmpty());
    EXPECT_TRUE(Occurs(id, Day(2024, 2, 12)));
    EXPECT_FALSE(Occurs(id, Day(2024, 2, 5)));
}

// Builds a weekly rule from nine to ten whose weekday is taken from its first date, so that the
// first date is itself an occurrence. An invalid last date means the series has no end.
HSeriesRule WeeklyRule(const HDate& first, const HDate& last)
{
    HSeriesRule rule;
    rule.first = first;
    rule.last = last;
    rule.type = "week";
    rule.day = first.GetDayOfWeek();
    rule.startTime = Clock(9);
    rule.endTime = Clock(10);
    return rule;
}

TEST_F(EventModify, WholeSeriesChangeKeepsTheId)
{
    const uint32_t id = Weekly(Day(2024, 2, 5), Day(2024, 3, 25), {Id(alice)});
    // The rule moves the series from Mondays to Tuesdays: February 12 is no longer a date of it
    // and February 13 is. No new date is passed, since that argument belongs to a change of one
    // occurrence.
    const uint32_t result = ModifyRepeatingEvent(Key(Day(2024, 2, 12)), id, "all", HDate::None(),
                                                 WeeklyRule(Day(2024, 2, 6), Day(2024, 3, 26)), Entry({Id(alice)}));
    EXPECT_EQ(result, id);
    EXPECT_TRUE(Occurs(id, Day(2024, 2, 13)));
    EXPECT_FALSE(Occurs(id, Day(2024, 2, 12)));
}

TEST_F(EventModify, ThisMovesOneOccurrenceToItsNewDate)
{
    const uint32_t id = Weekly(Day(2024, 2, 5), HDate::None(), {Id(alice)});
    // The occurrence of February 12 becomes an event of its own on February 14. In the series
    // February 12 turns into an exception date, while February 19 stays, and the two events are
    // linked in both directions, as "SplitParent" and as a split child.
    const uint32_t moved = ModifyRepeatingEvent(Key(Day(2024, 2, 12)), id, "THIS", Day(2024, 2, 14),
                                                WeeklyRule(Day(2024, 2, 5), HDate::None()), Entry({Id(alice)}));
    ASSERT_NE(moved, id);
    EXPECT_FALSE(Occurs(id, Day(2024, 2, 12)));
    EXPECT_TRUE(Occurs(id, Day(2024, 2, 19)));
    EXPECT_TRUE(Occurs(moved, Day(2024, 2, 14)));
    EXPECT_FALSE(Occurs(moved, Day(2024, 2, 12)));
    EXPECT_EQ(SplitChildren(Stored(id)), (HIdList{moved}));
    EXPECT_EQ(dynamic_cast<HTarget*>(Stored(moved))->GetRelation("SplitParent"), Stored(id));
    EXPECT_EQ(Dates(Stored(id)->GetObject("Exception")), (std::vector<std::string>{"2024-02-12"}));
}

TEST_F(EventModify, AfterHandsLaterExceptionDatesToTheNewSeries)
{
    const uint32_t id = Weekly(Day(2024, 2, 5), Day(2024, 4, 29), {Id(alice)}, {Id(room)});
    // All three exceptions are Mondays of the series. With the split on March 4, February 12 stays
    // with the old part, and March 18 and April 8 go over to the new one. If they were left
    // behind, the new series would show the two dates again.
    Exclude(id, Day(2024, 2, 12));
    Exclude(id, Day(2024, 3, 18));
    Exclude(id, Day(2024, 4, 8));
    const uint32_t later = ModifyRepeatingEvent(Key(Day(2024, 3, 4)), id, "after", HDate::None(),
                                                WeeklyRule(Day(2024, 2, 5), Day(2024, 4, 29)),
                                                Entry({Id(alice)}, {Id(room)}));
    ASSERT_NE(later, id);
    EXPECT_EQ(Dates(Stored(id)->GetObject("Exception")), (std::vector<std::string>{"2024-02-12"}));
    EXPECT_EQ(Dates(Stored(later)->GetObject("Exception")), (std::vector<std::string>{"2024-03-18", "2024-04-08"}));
    EXPECT_TRUE(Occurs(id, Day(2024, 2, 26)));
    EXPECT_FALSE(Occurs(id, Day(2024, 3, 4)));
    EXPECT_TRUE(Occurs(later, Day(2024, 3, 4)));
    EXPECT_FALSE(Occurs(later, Day(2024, 3, 18)));
    EXPECT_TRUE(Occurs(later, Day(2024, 4, 29)));
    EXPECT_EQ(SplitChildren(Stored(id)), (HIdList{later}));
}

TEST_F(EventModify, AfterOnTheFirstDateReplacesTheSeries)
{
    const uint32_t id = Weekly(Day(2024, 2, 5), HDate::None(), {Id(alice)});
    Exclude(id, Day(2024, 2, 19));
    ASSERT_TRUE(store.Commit(0));
    // Splitting at the first date leaves nothing for the old series to keep, so it is deleted and
    // not cut short. Its exception of February 19 must still reach the replacement, or the
    // excluded date would come back.
    const uint32_t replacement = ModifyRepeatingEvent(Key(Day(2024, 2, 5)), id, "after", HDate::None(),
                                                      WeeklyRule(Day(2024, 2, 5), HDate::None()), Entry({Id(alice)}));
    EXPECT_EQ(FindCalendarEvent(Map(), id), nullptr);
    EXPECT_EQ(Stored(id), nullptr);
    EXPECT_EQ(Dates(Stored(replacement)->GetObject("Exception")), (std::vector<std::string>{"2024-02-19"}));
    EXPECT_TRUE(Occurs(replacement, Day(2024, 2, 5)));
    EXPECT_FALSE(Occurs(replacement, Day(2024, 2, 19)));
    // The deleted series' comment thread went with it.
    EXPECT_EQ(g_changes.threads, (std::vector<uint32_t>{id}));
}

TEST_F(EventModify, SplitRefusalsChangeNothing)
{
    const uint32_t id = Weekly(Day(2024, 2, 5), HDate::None(), {Id(alice)});
    // As in the refusals above, mode and entry are copied into the function that runs later under
    // the login chosen by Code.
    const auto split = [&](const char* mode, const HNewEvent& entry) {
        return [=, this] {
            ModifyRepeatingEvent(Key(Day(2024, 2, 12)), id, mode, Day(2024, 2, 12),
                                 WeeklyRule(Day(2024, 2, 5), HDate::None()), entry);
        };
    };
    EXPECT_EQ(Code(nullptr, split("this", Entry({Id(alice)}))), 10102);
    EXPECT_EQ(Code(carol, split("after", Entry({Id(alice)}))), 14303);
    EXPECT_EQ(Code(alice, split("after", Entry({Id(alice), Id(carol)}))), 14305);
    // With repeated bookings switched off, the split is refused because the entry names the room.
    // The setting is changed after the other checks, so it cannot be the cause of their codes.
    Setting("Regular", 0);
    EXPECT_EQ(Code(alice, split("after", Entry({Id(alice)}, {Id(room)}))), 14325);
    // A one-off event is no series to split.
    const uint32_t one = OneHour(Day(2024, 2, 12), {Id(alice)}, 14);
    EXPECT_EQ(Code(alice, [&] {
                  ModifyRepeatingEvent(Key(Day(2024, 2, 12)), one, "this", Day(2024, 2, 13),
                                       WeeklyRule(Day(2024, 2, 12), HDate::None()), Entry({Id(alice)}));
              }),
              501);
    // The one-off event and the series both keep their date, and the count is still two: no
    // half-made split part is left in the store by any of the refused calls.
    EXPECT_TRUE(Occurs(one, Day(2024, 2, 12)));
    EXPECT_TRUE(Occurs(id, Day(2024, 2, 12)));
    EXPECT_EQ(Count(), 2);
}

TEST_F(EventModify, DetachMakesTheOccurrenceANormalEvent)
{
    const uint32_t id = Weekly(Day(2024, 2, 5), HDate::None(), {Id(alice), Id(bob)});
    HObject* series = Stored(id);
    // Memo, partners and company are set so that the copy made by detaching can be checked field
    // by field.
    series->SetProperty("Memo", "Bring slides");
    SetEventPartners(series, std::string("Acme\nGlobex"));
    series->SetProperty("CompanyID", 4);
    const uint32_t one = OneHour(Day(2024, 2, 6), {Id(alice)});

    // A wrong date and a one-off event give 0 and no exception, so a caller must look at the
    // result before using it as an id.
    EXPECT_EQ(DetachRepeatingOccurrence(Day(2024, 2, 6), id), 0U);  // not a date of the series
    EXPECT_EQ(DetachRepeatingOccurrence(Day(2024, 2, 6), one), 0U);  // not a series
    const uint32_t detached = DetachRepeatingOccurrence(Day(2024, 2, 12), id);
    ASSERT_NE(detached, 0U);
    HObject* event = Stored(detached);
    EXPECT_STREQ(event->GetProperty("Title")->GetString(), "Meeting:Budget");
    EXPECT_STREQ(event->GetProperty("Memo")->GetString(), "Bring slides");
    EXPECT_EQ(GetEventUserIds(event), (HIdList{Id(alice), Id(bob)}));
    EXPECT_EQ(InterfaceOf<HVector>(event->GetObject("Partners"))->GetCount(), 2);
    EXPECT_EQ(event->GetProperty("CompanyID")->GetInt(), 4);
    EXPECT_TRUE(Occurs(detached, Day(2024, 2, 12)));
    EXPECT_FALSE(Occurs(id, Day(2024, 2, 12)));
    EXPECT_EQ(SplitChildren(Stored(id)), (HIdList{detached}));
    // Alice's own series is closed to Carol.
    const uint32_t own = Weekly(Day(2024, 2, 7), HDate::None(), {Id(alice)});
    EXPECT_EQ(Code(carol, [&] { DetachRepeatingOccurrence(Day(2024, 2, 14), own); }), 14303);
    EXPECT_TRUE(Occurs(own, Day(2024, 2, 14)));
}

TEST_F(EventModify, RemovingASplitEventHandsItsChildrenToItsParent)
{
    // The tree is built as grand with the children parent and middle, and middle with the child of
    // its own. Removing middle must hang child directly below grand.
    const uint32_t grand = Weekly(Day(2024, 2, 5), HDate::None(), {Id(alice)});
    const uint32_t parent = DetachRepeatingOccurrence(Day(2024, 2, 12), grand);
    const uint32_t middle = Weekly(Day(2024, 2, 6), HDate::None(), {Id(alice)});
    ASSERT_EQ(LinkSplitEvent(grand, middle), 1);
    const uint32_t child = DetachRepeatingOccurrence(Day(2024, 2, 13), middle);
    // An earlier deleted parent is written in by hand. Removing middle must then leave both ids,
    // 77 and middle's own, in that order on the child, so the history grows and is not
    // overwritten.
    Stored(middle)->SetObject("DeletedSplitParents", Ids({77}));
    EXPECT_EQ(LinkSplitEvent(grand, 99999), 0);

    EXPECT_EQ(RemoveEvent(Key(Day(2024, 2, 20)), middle, true), 1);
    HIdList children = SplitChildren(Stored(grand));
    // Sorting takes the order of the stored children out of the comparison. The expected list
    // names the parent first because it was created earlier and has the lower id.
    std::sort(children.begin(), children.end());
    EXPECT_EQ(children, (HIdList{parent, child}));
    EXPECT_EQ(GetVectorIds(Stored(child)->GetObject("DeletedSplitParents")), (HIdList{77, middle}));
    EXPECT_EQ(UnlinkSplitEvents(middle), 0);
}

// Splitting every kind of series at a random date keeps exactly its dates:
// the dates of the old and the new part together are those the model gives
// for the original rule, its period and its exception dates, and those that
// dateutil's rrule gives for it (fixtures/regular_dates.py of the object
// model tests).
TEST_F(EventModify, SplitSeriesKeepEveryDateOfTheOriginal)
{
    // A fixed seed makes a failure repeatable on the same library. The generator itself is fixed
    // by the standard, but the distribution on top of it is not, so another standard library may
    // draw other series.
    std::mt19937 random(20240205);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Series without an end need a last day for the comparison, so every walk over the days stops
    // at the end of 2026.
    const HDate windowStart = Day(2024, 1, 1);
    const HDate windowEnd = Day(2026, 12, 31);
    const auto plus = [](HDate date, int days) {
        while (days-- > 0)
            date.NextDay();
        return date;
    };
    const auto compact = [](const HDate& d) {
        char text[16];
        std::snprintf(text, sizeof text, "%04d%02d%02d", d.year, d.month, d.day);
        return std::string(text);
    };
    std::string input;
    std::vector<std::string> unions;
    for (int round = 0; round < 120; ++round) {
        // The 120 rounds go through the ten kinds twelve times. round / 10 is the number of the
        // pass: even passes split with "after", odd ones with "this". Round 37, for example, is
        // kind 7 in pass 3 and splits off one date.
        const int32_t kind = round % 10;
        const bool after = (round / 10) % 2 == 0;
        // Every third monthly series is on the last day of the month.
        const int32_t day = kind == REGULAR_MONTH ? ((round / 10) % 3 == 0 ? 0 : pick(1, 31)) : pick(0, 6);
        // Often the 29th to the 31st, which short months lack.
        HDate first = plus(windowStart, pick(0, 400));
        if ((round / 10) % 4 == 1) {
            const int month = pick(1, 12);
            // The start is limited to the length of its month: in February 2024 a draw of 31
            // becomes the 29th instead of a date that does not exist.
            first = Day(2024, month, std::min(29 + pick(0, 2), Day(2024, month, 1).GetDaysInMonth()));
        }
        // About one series in three has no end. The others end at most 600 days after a start that
        // is at most 400 days into the window, which is before the end of 2026, so their real end
        // is always part of the comparison.
        const HDate last = pick(0, 2) == 0 ? HDate::None() : plus(first, pick(60, 600));
        const uint32_t id = AddRepeatingEvent(first, last, RegularTypeName(kind), day, Clock(9), Clock(10),
                                              Entry({Id(alice)}));
        std::set<int> excluded;
        std::vector<HDate> dates;
        for (HDate d = first; d.Compare(windowEnd) <= 0 && (!last.IsValid() || d.Compare(last) <= 0); d.NextDay()) {
            if (ModelKindGives(kind, day, d, first))
                dates.push_back(d);
        }
        // A skipped round adds neither an input line nor a union, here and below, so the two lists
        // stay in step for the final comparison.
        if (dates.size() < 3)
            continue;
        for (int i = 0; i < 3; ++i) {
            const HDate& d = dates[pick(0, static_cast<int>(dates.size()) - 1)];
            // The same date can be drawn twice. It is excluded in the store only when the set did
            // not have it yet, so a series ends up with one to three exceptions.
            if (excluded.insert(d.GetDayNumber()).second)
                Exclude(id, d);
        }
        std::vector<HDate> model;
        for (const HDate& d : dates) {
            if (!excluded.count(d.GetDayNumber()))
                model.push_back(d);
        }
        // A series of just three dates can lose all of them to exceptions. There is then no
        // occurrence left to split at.
        if (model.empty())
            continue;
        // The series as stored gives the model's dates before the split.
        size_t before = 0;
        int differing = 0;
        for (HDate d = first; d.Compare(windowEnd) <= 0; d.NextDay()) {
            const bool expected = before < model.size() && model[before] == d;
            before += expected ? 1 : 0;
            differing += Occurs(id, d) != expected ? 1 : 0;
        }
        EXPECT_EQ(differing, 0) << "kind " << kind << " day " << day;
        // The split date is drawn from the dates left after the exceptions, so it is always a real
        // occurrence.
        const HDate at = model[pick(0, static_cast<int>(model.size()) - 1)];
        // The rule is the original one, and the new date is the split date itself. The change thus
        // moves nothing, and old and new part together must give exactly the dates from before.
        HSeriesRule rule{first, last, RegularTypeName(kind), day, Clock(9), Clock(10)};
        const uint32_t split = ModifyRepeatingEvent(Key(at), id, after ? "after" : "this", at, rule, Entry({Id(alice)}));
        std::vector<std::string> missing;
        std::vector<std::string> extra;
        std::string both;
        size_t next = 0;
        for (HDate d = first; d.Compare(windowEnd) <= 0; d.NextDay()) {
            const bool expected = next < model.size() && model[next] == d;
            if (expected)
                ++next;
            const bool old = Occurs(id, d);
            const bool fresh = Occurs(split, d);
            if (old || fresh)
                both += (both.empty() ? "" : " ") + compact(d);
            char text[16];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
            // A date must be in exactly one of the two parts. Equal flags cover both failures:
            // false and false means the date was lost, true and true that it is shown twice.
            if (expected && old == fresh)
                missing.push_back(text);
            if (!expected && (old || fresh))
                extra.push_back(text);
        }
        EXPECT_TRUE(missing.empty() && extra.empty())
            << "kind " << kind << " day " << day << (after ? " after " : " this ") << at.year << "-" << int(at.month)
            << "-" << int(at.day) << ": missing or doubled " << missing.size() << " (first "
            << (missing.empty() ? "" : missing[0]) << "), extra " << extra.size() << " (first "
            << (extra.empty() ? "" : extra[0]) << ")";
        // One line of input per series holds its kind, day, first date and last date, followed by
        // the exceptions. An open series gets the end of the window as its last date.
        input += std::to_string(kind) + " " + std::to_string(day) + " " + compact(first) + " " +
                 compact(last.IsValid() && last.Compare(windowEnd) < 0 ? last : windowEnd);
        // The set holds day numbers, so each one is looked up among the dates again to be written
        // out as a calendar date.
        for (int dayNumber : excluded) {
            for (const HDate& d : dates) {
                if (d.GetDayNumber() == dayNumber)
                    input += " " + compact(d);
            }
        }
        input += "\n";
        unions.push_back(both);
    }
    // The script runs once for all series, after the loop, and does not have to be started for
    // every round.
    const std::string reference = RunPythonScript(QV_TEST_SOURCE_DIR "/../objects/fixtures/regular_dates.py", input);
    std::vector<std::string> lines;
    for (size_t start = 0; start < reference.size();) {
        const size_t end = reference.find('\n', start);
        // If the last line has no newline, end is npos: substr then runs to the end of the text,
        // and the next line sets start so that the loop stops.
        lines.push_back(reference.substr(start, end - start));
        start = end == std::string::npos ? reference.size() : end + 1;
    }
    // The script gives two lines per series, and the second of each pair is compared. The count is
    // asserted first because the loop below indexes up to 2 * i + 1 without a check of its own.
    ASSERT_EQ(lines.size(), 2 * unions.size());
    for (size_t i = 0; i < unions.size(); ++i)
        EXPECT_EQ(unions[i], lines[2 * i + 1]) << "series " << i;
}

} // namespace

// Removing events, joining events and the candidate sets of temporary
// events against a real "Calendar" store: what goes with a removed event,
// which dates a split participation takes, and that every refusal leaves
// the store as it was.
#include "QVObject/schedule/CalendarEventRemove.h"

#include "EventChangeFixture.h"
#include "QVObject/schedule/CalendarParticipation.h"
#include "QVObject/schedule/CalendarTemporaryEvents.h"
#include "objects/model/HRecord.h"

namespace {

// Candidate sets, attachments and split links are written straight into the stored objects here,
// so the removal functions meet them without the creation code for temporary events having a part
// in the result.
class EventRemoval : public EventChange {
protected:
    // Candidates of one temporary event on the days, each listing all.
    std::vector<uint32_t> CandidateSet(const std::vector<HDate>& days, const char* searchType = nullptr)
    {
        // The events are made in a first loop because each candidate lists the whole set, its own
        // id included, and so needs all ids to exist already.
        std::vector<uint32_t> ids;
        for (const HDate& day : days)
            ids.push_back(OneHour(day, {Id(alice)}));
        for (size_t i = 0; i < ids.size(); ++i) {
            HObject* event = Stored(ids[i]);
            // OneHour makes an ordinary event. This flag, the date and the id list below turn it
            // into a candidate.
            event->SetProperty("Temporary", 1);
            event->SetProperty("Date", days[i]);
            HObject* set = store.CreateObject("Items");
            for (uint32_t id : ids)
                InterfaceOf<HVector>(set)->Add(HValue().SetInt(static_cast<int32_t>(id)));
            event->SetObject("TempEvents", set);
            if (searchType)
                event->SetProperty("SearchType", searchType);
        }
        return ids;
    }
    void Attach(uint32_t eventId, uint32_t fileCount)
    {
        auto* files = dynamic_cast<HContainerList*>(store.CreateObject("List"));
        // A failed ASSERT leaves this helper but not the test that called it; the test is marked
        // as failed and goes on without the files.
        ASSERT_EQ(Stored(eventId)->SetObject("AttachFiles", files), 1);
        for (uint32_t i = 0; i < fileCount; ++i)
            files->AddTail(store.CreateObject("Object"));
    }
    HIdList TempEvents(uint32_t id) { return GetVectorIds(Stored(id)->GetObject("TempEvents")); }
};

TEST_F(EventRemoval, FixingACandidateDeletesTheOthersWithWhatHangsOnThem)
{
    const HDate days[] = {Day(2024, 2, 5), Day(2024, 2, 6), Day(2024, 2, 7)};
    const std::vector<uint32_t> ids = CandidateSet({days[0], days[1], days[2]});
    // One of the losing candidates has a single file, so exactly one queued action is expected
    // below. More would mean that files were removed twice or from the chosen event.
    Attach(ids[0], 1);
    system.requestTime = NoonOf(Day(2024, 2, 2));
    EXPECT_EQ(DetermineTemporaryEvent(days[1], ids[1], true), 1);

    EXPECT_EQ(Stored(ids[0]), nullptr);
    EXPECT_EQ(Stored(ids[2]), nullptr);
    EXPECT_FALSE(Occurs(ids[0], days[0]));
    HObject* chosen = Stored(ids[1]);
    // The chosen event becomes a normal one: the flag and the list of candidates are gone, while
    // its date and its place in the calendar stay.
    EXPECT_TRUE(chosen->GetProperty("Temporary")->IsEmpty());
    EXPECT_EQ(chosen->GetObject("TempEvents"), nullptr);
    EXPECT_EQ(*chosen->GetProperty("Date")->GetDate(), days[1]);
    EXPECT_EQ(chosen->GetProperty("MTime")->GetTimeStamp(), system.requestTime);
    EXPECT_TRUE(Occurs(ids[1], days[1]));
    EXPECT_EQ(g_changes.threads, (std::vector<uint32_t>{ids[0], ids[2]}));
    EXPECT_EQ(system.actions.actions.size(), 1U);
    EXPECT_EQ(g_changes.fixed, (std::vector<uint32_t>{ids[1]}));
    // The notice of the fixing names the full set as it was, including the chosen event and the
    // two that no longer exist.
    EXPECT_EQ(g_changes.fixCandidates, (std::vector<HIdList>{HIdList(ids.begin(), ids.end())}));
}

TEST_F(EventRemoval, FixingRefusesWhatIsNoCandidateOrNotTheUsers)
{
    const std::vector<uint32_t> ids = CandidateSet({Day(2024, 2, 5), Day(2024, 2, 6)});
    const uint32_t plain = OneHour(Day(2024, 2, 8), {Id(alice)});
    // An ordinary event is told apart from an unknown id: 14317 says that the event is no
    // candidate, 501 that there is no such event.
    EXPECT_EQ(Code(alice, [&] { DetermineTemporaryEvent(Day(2024, 2, 8), plain, true); }), 14317);
    EXPECT_EQ(Code(alice, [&] { DetermineTemporaryEvent(Day(2024, 2, 8), 99999, true); }), 501);
    EXPECT_EQ(Code(carol, [&] { DetermineTemporaryEvent(Day(2024, 2, 5), ids[0], true); }), 14303);
    EXPECT_EQ(Code(nullptr, [&] { DetermineTemporaryEvent(Day(2024, 2, 5), ids[0], true); }), 10102);
    EXPECT_NE(Stored(ids[1]), nullptr);
    EXPECT_TRUE(g_changes.fixed.empty());
}

TEST_F(EventRemoval, ChangingACandidateSetChangesEveryCandidate)
{
    const std::vector<uint32_t> ids = CandidateSet({Day(2024, 2, 5), Day(2024, 2, 6), Day(2024, 2, 7)}, "sor");
    system.requestTime = NoonOf(Day(2024, 2, 6));
    // The change names no members, yet Alice is still the member of each candidate afterwards. A
    // change to a set does not touch who takes part.
    HNewEvent change = Entry({});
    change.menu = "dd,Workshop";
    // With an empty detail the title is the menu name alone, "Workshop", without the colon that
    // normally joins the two.
    change.detail = "";
    change.partners = "Acme";
    change.companyId = 3;
    EXPECT_EQ(ModifyTemporaryEvent(Key(Day(2024, 2, 5)), ids[0], change), ids[0]);
    for (uint32_t id : ids) {
        HObject* event = Stored(id);
        EXPECT_STREQ(event->GetProperty("Title")->GetString(), "Workshop");
        EXPECT_EQ(event->GetProperty("CompanyID")->GetInt(), 3);
        EXPECT_EQ(GetEventUserIds(event), (HIdList{Id(alice)}));
        EXPECT_EQ(event->GetProperty("Version")->GetTimeStamp(), system.requestTime);
    }
    // Only the first candidate from the request date on is announced.
    EXPECT_EQ(g_changes.modified, (std::vector<uint32_t>{ids[1]}));
    EXPECT_EQ(g_changes.modifyMails, (std::vector<bool>{false}));
    EXPECT_EQ(g_changes.mailed, (std::vector<uint32_t>{ids[1]}));
    EXPECT_EQ(g_changes.mailLast, (std::vector<bool>{true}));
    EXPECT_EQ(g_changes.firstDates, (std::vector<std::string>{"2024-02-05"}));
}

TEST_F(EventRemoval, ChangingACandidateSetIsRefusedBeforeAnyCandidateChanges)
{
    const std::vector<uint32_t> ids = CandidateSet({Day(2024, 2, 5), Day(2024, 2, 6)});
    const uint32_t plain = OneHour(Day(2024, 2, 8), {Id(alice)});
    HNewEvent change = Entry({});
    change.menu = "dd,Other";
    EXPECT_EQ(Code(carol, [&] { ModifyTemporaryEvent(Key(Day(2024, 2, 5)), ids[0], change); }), 14303);
    EXPECT_EQ(Code(alice, [&] { ModifyTemporaryEvent(Key(Day(2024, 2, 8)), plain, change); }), 14317);
    // The no-private-events setting holds here too.
    Setting("Private", 0);
    change.isPrivate = true;
    EXPECT_EQ(Code(alice, [&] { ModifyTemporaryEvent(Key(Day(2024, 2, 5)), ids[0], change); }), 14326);
    // The check looks at the second candidate and not the one addressed, since a loop that refused
    // too late could have changed it already.
    EXPECT_STREQ(Stored(ids[1])->GetProperty("Title")->GetString(), "Meeting:Budget");
}

TEST_F(EventRemoval, WithdrawingOneCandidateLeavesTheOthersListingIt)
{
    const std::vector<uint32_t> ids = CandidateSet({Day(2024, 2, 5), Day(2024, 2, 6), Day(2024, 2, 7)});
    const std::string named = std::to_string(ids[1]);
    system.requestTime = NoonOf(Day(2024, 2, 3));
    // The call is addressed to the first candidate and names the second in its text. The addressed
    // event gives the set; the text says which of its members go.
    EXPECT_EQ(RemoveTemporaryEventCandidates(Key(Day(2024, 2, 5)), ids[0], named.c_str()), 1);
    EXPECT_EQ(Stored(ids[1]), nullptr);
    // The addressed candidate drops the withdrawn id from its list, but the third one still lists
    // it and merely gets a new version. Code that walks such a list must therefore expect ids
    // without an event.
    EXPECT_EQ(TempEvents(ids[0]), (HIdList{ids[0], ids[2]}));
    EXPECT_EQ(TempEvents(ids[2]), (HIdList{ids[0], ids[1], ids[2]}));
    EXPECT_EQ(Stored(ids[2])->GetProperty("Version")->GetTimeStamp(), system.requestTime);
    EXPECT_EQ(g_changes.deleted, (std::vector<uint32_t>{ids[1]}));
    // The dangling id is passed over later.
    EXPECT_EQ(DetermineTemporaryEvent(Day(2024, 2, 7), ids[2], false), 1);
    EXPECT_EQ(Stored(ids[0]), nullptr);
}

TEST_F(EventRemoval, WithdrawingNeverReachesAnEventOutsideTheSet)
{
    const std::vector<uint32_t> ids = CandidateSet({Day(2024, 2, 5), Day(2024, 2, 6)});
    const uint32_t other = OneHour(Day(2024, 2, 9), {Id(alice)});
    const std::string named = std::to_string(other);
    // The named event is not in the list of the addressed candidate, so it is passed over. The
    // result is still 1, which means a caller cannot read from it that something was withdrawn.
    EXPECT_EQ(RemoveTemporaryEventCandidates(Key(Day(2024, 2, 5)), ids[0], named.c_str()), 1);
    EXPECT_NE(Stored(other), nullptr);
    EXPECT_TRUE(g_changes.deleted.empty());
    // Without the right nothing is stamped either.
    EXPECT_EQ(Code(carol, [&] { RemoveTemporaryEventCandidates(Key(Day(2024, 2, 5)), ids[0], named.c_str()); }),
              14304);
}

TEST_F(EventRemoval, AllInAnyCaseWithdrawsEveryCandidate)
{
    for (const char* all : {"all", "ALL", "aLl"}) {
        const std::vector<uint32_t> ids = CandidateSet({Day(2024, 2, 5), Day(2024, 2, 6)});
        // The call is addressed to the second candidate, and "all" takes that one too, so nothing
        // of the set is left. Each spelling works on a new set.
        EXPECT_EQ(RemoveTemporaryEventCandidates(Key(Day(2024, 2, 6)), ids[1], all), 1);
        EXPECT_EQ(Stored(ids[0]), nullptr) << all;
        EXPECT_EQ(Stored(ids[1]), nullptr) << all;
    }
    const std::vector<uint32_t> ids = CandidateSet({Day(2024, 2, 5), Day(2024, 2, 6)});
    EXPECT_EQ(Code(carol, [&] { RemoveTemporaryEventCandidates(Key(Day(2024, 2, 6)), ids[1], "all"); }), 14304);
    EXPECT_NE(Stored(ids[0]), nullptr);
}

TEST_F(EventRemoval, JoiningTwiceChangesNothingTheSecondTime)
{
    // The event belongs to the group and Carol is not a member by her own id, so joining adds her
    // id behind that of the group.
    const uint32_t id = OneHour(Day(2024, 2, 5), {Id(group)});
    As(carol);
    EXPECT_EQ(ParticipateEvent(Key(Day(2024, 2, 5)), id), id);
    EXPECT_EQ(GetEventUserIds(Stored(id)), (HIdList{Id(group), Id(carol)}));
    EXPECT_EQ(ParticipateEvent(Key(Day(2024, 2, 5)), id), id);
    EXPECT_EQ(GetEventUserIds(Stored(id)), (HIdList{Id(group), Id(carol)}));
    // After two calls there is a single notice of a change, with the members from before the
    // first. The second call returns the id as usual but stores and reports nothing.
    EXPECT_EQ(g_changes.modified, (std::vector<uint32_t>{id}));
    EXPECT_EQ(g_changes.previousMembers, (std::vector<HIdList>{{Id(group)}}));
    EXPECT_EQ(CanParticipate(Day(2024, 2, 5), id), 1);
}

TEST_F(EventRemoval, JoiningIsRefusedWithoutTheRightToChange)
{
    const uint32_t id = OneHour(Day(2024, 2, 5), {Id(alice)});
    EXPECT_EQ(Code(carol, [&] { ParticipateEvent(Key(Day(2024, 2, 5)), id); }), 14303);
    EXPECT_EQ(Code(nullptr, [&] { ParticipateEvent(Key(Day(2024, 2, 5)), id); }), 10102);
    As(alice);
    const uint32_t series = Weekly(Day(2024, 2, 5), HDate::None(), {Id(alice)});
    // The mode is "this", which would split the series. The refusal has to come before that, so
    // February 12 is still a date of the series at the end.
    EXPECT_EQ(Code(carol, [&] { ParticipateRepeatingEvent(Key(Day(2024, 2, 12)), series, "this"); }), 14303);
    EXPECT_EQ(GetEventUserIds(Stored(id)), (HIdList{Id(alice)}));
    EXPECT_TRUE(Occurs(series, Day(2024, 2, 12)));
}

TEST_F(EventRemoval, JoiningOneDateOfASeriesSplitsItOff)
{
    HNewEvent entry = Entry({Id(group)});
    // Partners are given so that the split-off event can be checked for taking over more than the
    // members.
    entry.partners = "Acme\nGlobex";
    const uint32_t series = AddRepeatingEvent(Day(2024, 2, 5), HDate::None(), "week", 1, Clock(9), Clock(10), entry);
    As(carol);
    const uint32_t joined = ParticipateRepeatingEvent(Key(Day(2024, 2, 12)), series, "this");
    ASSERT_NE(joined, series);
    HObject* event = Stored(joined);
    // Carol is a member of the split-off event alone. The series keeps the group as its member and
    // loses February 12, but not February 19.
    EXPECT_EQ(GetEventUserIds(event), (HIdList{Id(group), Id(carol)}));
    EXPECT_EQ(InterfaceOf<HVector>(event->GetObject("Partners"))->GetCount(), 2);
    EXPECT_TRUE(Occurs(joined, Day(2024, 2, 12)));
    EXPECT_FALSE(Occurs(series, Day(2024, 2, 12)));
    EXPECT_TRUE(Occurs(series, Day(2024, 2, 19)));
    EXPECT_EQ(GetEventUserIds(Stored(series)), (HIdList{Id(group)}));
    EXPECT_EQ(SplitChildren(Stored(series)), (HIdList{joined}));
}

TEST_F(EventRemoval, JoiningOneDateOfAOneOffEventJoinsTheEvent)
{
    const uint32_t id = OneHour(Day(2024, 2, 5), {Id(group)});
    As(carol);
    // A one-off event has nothing to split, so the call falls back to a plain join: it returns the
    // same id, and the count stays at one.
    EXPECT_EQ(ParticipateRepeatingEvent(Key(Day(2024, 2, 5)), id, "this"), id);
    EXPECT_EQ(GetEventUserIds(Stored(id)), (HIdList{Id(group), Id(carol)}));
    EXPECT_EQ(Count(), 1);
}

TEST_F(EventRemoval, JoiningFromADateOnTakesTheRestOfTheSeries)
{
    const uint32_t series = Weekly(Day(2024, 2, 5), Day(2024, 3, 25), {Id(group)});
    // The exception lies after the date from which Carol joins, so it must go over to the new
    // part. Otherwise March 11 would appear again in the series she joined.
    Exclude(series, Day(2024, 3, 11));
    As(carol);
    const uint32_t joined = ParticipateRepeatingEvent(Key(Day(2024, 2, 19)), series, "after");
    ASSERT_NE(joined, series);
    EXPECT_TRUE(Occurs(series, Day(2024, 2, 12)));
    EXPECT_FALSE(Occurs(series, Day(2024, 2, 19)));
    EXPECT_TRUE(Occurs(joined, Day(2024, 2, 19)));
    EXPECT_FALSE(Occurs(joined, Day(2024, 3, 11)));
    // The new part keeps the end of the original series: March 25 is its last date, and April 1 is
    // already outside.
    EXPECT_TRUE(Occurs(joined, Day(2024, 3, 25)));
    EXPECT_FALSE(Occurs(joined, Day(2024, 4, 1)));
    EXPECT_EQ(GetEventUserIds(Stored(joined)), (HIdList{Id(group), Id(carol)}));
    // A member already: nothing is split.
    EXPECT_EQ(ParticipateRepeatingEvent(Key(Day(2024, 2, 26)), joined, "after"), joined);
}

TEST_F(EventRemoval, RemovingAnEventTakesItsFilesThreadAndReportLink)
{
    const uint32_t id = OneHour(Day(2024, 2, 5), {Id(alice)});
    // Two files must give two queued removals. Together with the report id this covers what has to
    // be cleared beside the event itself.
    Attach(id, 2);
    Stored(id)->SetProperty("ReportID", 42);
    EXPECT_EQ(RemoveEvent(Key(Day(2024, 2, 5)), id, true), 1);
    EXPECT_EQ(Stored(id), nullptr);
    EXPECT_FALSE(Occurs(id, Day(2024, 2, 5)));
    EXPECT_FALSE(FindEventList()->ContainsID(id));
    EXPECT_EQ(system.actions.actions.size(), 2U);
    EXPECT_EQ(g_changes.deleted, (std::vector<uint32_t>{id}));
    EXPECT_EQ(g_changes.threads, (std::vector<uint32_t>{id}));
    EXPECT_EQ(g_changes.reports, (std::vector<uint32_t>{42}));
}

TEST_F(EventRemoval, ThePurgeOfOldEventsTakesWhatHangsOnThem)
{
    // The read times are kept below the personal object, which this fixture does not make on its
    // own.
    ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("Personal", store.CreateObject("Object")), 1);
    // Each new event purges before it is made: the old ones come last.
    const uint32_t child = OneHour(Day(2024, 2, 5), {Id(alice)});
    const uint32_t old = OneHour(Day(2022, 12, 1), {Id(alice)});
    const uint32_t series = Weekly(Day(2022, 10, 3), Day(2022, 12, 26), {Id(alice)});
    // The child is recent and outlives the series it is linked to. The purge must leave the id of
    // the series on the child, as a removal by hand does.
    ASSERT_EQ(LinkSplitEvent(series, child), 1);
    Attach(old, 2);
    Attach(series, 1);
    Stored(old)->SetProperty("ReportID", 42);
    auto* times = dynamic_cast<HRecord*>(store.CreateObject("Record"));
    ASSERT_EQ(GetPersonalCalendarObject()->SetObject("EventReadTimes", times), 1);
    for (uint32_t id : {old, series, child})
        times->SetValue(id, HValue().SetTimeStamp(1700000000));
    // Building the data has already left its own entries in these records, so they are emptied
    // just before the call whose effects are counted.
    system.actions.actions.clear();
    g_changes = {};

    // Adding an event purges what ended more than "SaveMonths" (12) ago.
    const uint32_t added = OneHour(Day(2024, 2, 6), {Id(alice)});
    for (uint32_t id : {old, series})
        EXPECT_EQ(Stored(id), nullptr) << id;
    EXPECT_FALSE(FindEventList()->ContainsID(old));
    // Two files of the old event and one of the series make three removals. Only the old event has
    // a report id, so a single report is told.
    EXPECT_EQ(system.actions.actions.size(), 3U);
    EXPECT_EQ(g_changes.threads, (std::vector<uint32_t>{old, series}));
    EXPECT_EQ(g_changes.reports, (std::vector<uint32_t>{42}));
    EXPECT_FALSE(times->HasValue(old));
    EXPECT_FALSE(times->HasValue(series));
    EXPECT_TRUE(times->HasValue(child));
    EXPECT_EQ(GetVectorIds(Stored(child)->GetObject("DeletedSplitParents")), (HIdList{series}));
    EXPECT_NE(Stored(added), nullptr);
}

TEST_F(EventRemoval, RemovingAMissingEventDropsItsDanglingEntry)
{
    const uint32_t id = OneHour(Day(2024, 2, 5), {Id(alice)});
    // Deleting the object directly leaves its entry in the calendar map, and the next line makes
    // sure of that before the test relies on it.
    Stored(id)->Delete();
    ASSERT_NE(Map()->GetSpotMap().FindByDate(Day(2024, 2, 5), id, nullptr), nullptr);
    // The result is 0 because there was no event to remove, although the dangling entry is
    // dropped. An id that was never known also gives 0, without an exception or a notice.
    EXPECT_EQ(RemoveEvent(Key(Day(2024, 2, 5)), id, true), 0);
    EXPECT_EQ(Map()->GetSpotMap().FindByDate(Day(2024, 2, 5), id, nullptr), nullptr);
    EXPECT_EQ(RemoveEvent(Key(Day(2024, 2, 5)), 99999, true), 0);
    EXPECT_TRUE(g_changes.deleted.empty());
}

TEST_F(EventRemoval, RemovalRefusalsLeaveTheEvent)
{
    const uint32_t id = OneHour(Day(2024, 2, 5), {Id(alice)});
    const uint32_t series = Weekly(Day(2024, 2, 5), HDate::None(), {Id(alice)});
    EXPECT_EQ(Code(carol, [&] { RemoveEvent(Key(Day(2024, 2, 5)), id, true); }), 14304);
    EXPECT_EQ(Code(nullptr, [&] { RemoveEvent(Key(Day(2024, 2, 5)), id, true); }), 10102);
    for (const char* mode : {"this", "after", "all"}) {
        EXPECT_EQ(Code(carol, [&] { RemoveRepeatingEventDates(Key(Day(2024, 2, 12)), series, mode, true); }), 14304)
            << mode;
    }
    // February 13 is a Tuesday and the series runs on Mondays. A date the series does not have is
    // refused, even for the person who may remove the series.
    EXPECT_EQ(Code(alice, [&] { RemoveRepeatingEventDates(Key(Day(2024, 2, 13)), series, "this", true); }), 501);
    EXPECT_NE(Stored(id), nullptr);
    EXPECT_TRUE(Occurs(series, Day(2024, 2, 12)));
    EXPECT_TRUE(g_changes.deleted.empty());
}

TEST_F(EventRemoval, RemovingDatesOfASeries)
{
    const uint32_t series = Weekly(Day(2024, 2, 5), HDate::None(), {Id(alice)});
    Stored(series)->SetProperty("ReportID", 9);
    EXPECT_EQ(RemoveRepeatingEventDates(Key(Day(2024, 2, 12)), series, "This", true), 1);
    EXPECT_FALSE(Occurs(series, Day(2024, 2, 12)));
    EXPECT_TRUE(Occurs(series, Day(2024, 2, 19)));
    // Removing from March 4 on ends the series with February 26 and keeps the event itself. The
    // call before used true as its last argument and this one false, and a single deletion is
    // noted for the two.
    EXPECT_EQ(RemoveRepeatingEventDates(Key(Day(2024, 3, 4)), series, "after", false), 1);
    EXPECT_TRUE(Occurs(series, Day(2024, 2, 26)));
    EXPECT_FALSE(Occurs(series, Day(2024, 3, 4)));
    // The report learns of it although earlier dates remain.
    EXPECT_EQ(g_changes.reports, (std::vector<uint32_t>{9, 9}));
    EXPECT_EQ(g_changes.deleted, (std::vector<uint32_t>{series}));
    // An empty mode means the whole series, as it does when a series is changed, so here the event
    // itself is deleted.
    EXPECT_EQ(RemoveRepeatingEventDates(Key(Day(2024, 2, 5)), series, "", false), 1);
    EXPECT_EQ(Stored(series), nullptr);
    // "this" on a one-off event removes it rather than nothing.
    const uint32_t one = OneHour(Day(2024, 2, 6), {Id(alice)});
    EXPECT_EQ(RemoveRepeatingEventDates(Key(Day(2024, 2, 6)), one, "this", true), 1);
    EXPECT_EQ(Stored(one), nullptr);
}

TEST_F(EventRemoval, CleaningADateDropsOnlyDanglingEntries)
{
    const uint32_t live = OneHour(Day(2024, 2, 5), {Id(alice)});
    const uint32_t gone = OneHour(Day(2024, 2, 5), {Id(alice)}, 11);
    const uint32_t series = Weekly(Day(2024, 2, 5), HDate::None(), {Id(alice)});
    // Both objects are deleted behind the map's back. The one-off event leaves its entry among the
    // entries by date, the series among the repeating ones, so both maps have something to clean.
    Stored(gone)->Delete();
    Stored(series)->Delete();
    // Without a valid date nothing is cleaned and the result is false. The dangling entries must
    // still be there for the next call to find.
    EXPECT_FALSE(CleanEventEntries(HDate::None(), 0));
    EXPECT_TRUE(CleanEventEntries(Day(2024, 2, 5), 0));
    EXPECT_NE(Map()->GetSpotMap().FindByDate(Day(2024, 2, 5), live, nullptr), nullptr);
    EXPECT_EQ(Map()->GetSpotMap().FindByDate(Day(2024, 2, 5), gone, nullptr), nullptr);
    // Cleaning one date also drops the entry of the deleted series, although a series is not
    // stored under that single date.
    EXPECT_EQ(Map()->GetRegularMap().FindByDate(HDate::None(), series, nullptr), nullptr);
    // Naming the id of a living event is no way to remove it: the call succeeds, and the event
    // stays on its day.
    EXPECT_TRUE(CleanEventEntries(Day(2024, 2, 5), live));
    EXPECT_TRUE(Occurs(live, Day(2024, 2, 5)));
}

TEST_F(EventRemoval, ReadTimesOfTheEventAndItsFellowCandidatesGo)
{
    ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("Personal", store.CreateObject("Object")), 1);
    const std::vector<uint32_t> ids = CandidateSet({Day(2024, 2, 5), Day(2024, 2, 6)});
    const uint32_t other = OneHour(Day(2024, 2, 9), {Id(alice)});
    auto* times = dynamic_cast<HRecord*>(store.CreateObject("Record"));
    ASSERT_EQ(GetPersonalCalendarObject()->SetObject("EventReadTimes", times), 1);
    for (uint32_t id : {ids[0], ids[1], other})
        times->SetValue(id, HValue().SetTimeStamp(1700000000));
    // The call names the first candidate. The read time of the second goes as well because the two
    // list each other, while that of the unrelated event stays.
    EXPECT_EQ(RemoveEventReadTimes(Key(Day(2024, 2, 5)), ids[0]), 1);
    EXPECT_FALSE(times->HasValue(ids[0]));
    EXPECT_FALSE(times->HasValue(ids[1]));
    EXPECT_TRUE(times->HasValue(other));
    As(nullptr);
    // A guest gets 0 and no exception, unlike the calls that change events, which refuse a guest
    // with 10102.
    EXPECT_EQ(RemoveEventReadTimes(Key(Day(2024, 2, 9)), other), 0);
}

} // namespace

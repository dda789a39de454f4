// The banner calendar: spans that never share a day, lookups by day, the
// wrapper's dates and window span, moves (checked before the entry goes),
// purging, and the node records of 12 bytes an entry.
#include "objects/calendar/HBannerMap.h"

#include <gtest/gtest.h>

#include <vector>

#include "CalendarFixture.h"
#include "ThrownCode.h"
#include "objects/calendar/HBannerNode.h"

namespace {

// Keeps one banner map under the root for each test, with helpers that add, move and refuse
// banners. The map pointer is replaced by ReloadMap, so wrappers and nodes obtained earlier should
// be fetched again after it.
class HBannerMapTest : public StoreTest {
protected:
    void SetUp() override
    {
        // The calendar classes are registered before the store is set up, ahead of any object that
        // is made or loaded by its class name.
        RegisterCalendarClasses();
        StoreTest::SetUp();
        map = New<HBannerMap>();
        // The map has to be stored before it is used, since a banner map without an id refuses to
        // add anything.
        ASSERT_EQ(Root()->SetObject("Holidays", map), 1);
    }
    // A new banner over the days; its id.
    uint32_t AddBanner(const HDate& start, const HDate& end, const char* name = "")
    {
        HTarget* banner = New();
        banner->SetProperty("Name", name);
        Args args{DateValue(start), DateValue(end)};
        EXPECT_EQ(map->AddNewEvent(args, banner), 1);
        // AddNewEvent stores the banner, so its id is valid only after that call.
        return banner->GetID();
    }
    // The day given as on may be any day the banner covers, not just its first. A day it does not
    // cover gives 0, while a new span that is not allowed throws.
    int Move(const HDate& on, uint32_t id, const HDate& start, const HDate& end)
    {
        Args args{DateValue(start), DateValue(end)};
        return map->ChangeEvent(DateValue(on), id, args);
    }
    int SpanCode(const HDate& start, const HDate& end)
    {
        // Takes a new banner for each attempt, so an id other than 0 afterwards could only come
        // from this refused call.
        HTarget* banner = New();
        Args args{DateValue(start), DateValue(end)};
        const int code = ThrownCode<HServerException>([&] { map->AddNewEvent(args, banner); });
        EXPECT_EQ(banner->GetID(), 0u) << "a refused banner was stored";
        return code;
    }
    void ReloadMap()
    {
        Reload();
        // The map is looked up again by name, so what the tests see next has been through the
        // stored records.
        map = dynamic_cast<HBannerMap*>(Root()->GetObject("Holidays"));
        ASSERT_NE(map, nullptr);
    }
    bool IsStored(uint32_t id)
    {
        // The commit brings the store up to date with pending additions and deletions before it is
        // asked for the id.
        store.Commit(0);
        return store.Contains(id);
    }
    int32_t Count() { return map->GetProperty("Count")->GetInt(); }

    HBannerMap* map = nullptr;
};

} // namespace

TEST_F(HBannerMapTest, LookupFindsTheBannerCoveringTheDay)
{
    AddBanner(MakeDate(2024, 5, 1), MakeDate(2024, 5, 3), "first");
    const uint32_t second = AddBanner(MakeDate(2024, 5, 5), MakeDate(2024, 5, 9), "second");
    ReloadMap();
    EXPECT_EQ(map->Lookup(DateValue(2024, 5, 4)), nullptr);
    HObject* wrapper = map->Lookup(DateValue(2024, 5, 7));
    // Lookup hands out the map's single wrapper, set to the banner it found, instead of the banner
    // itself. A later lookup sets the same wrapper to another banner, so its values have to be
    // read first.
    ASSERT_EQ(wrapper, &map->GetWrapper());
    EXPECT_EQ(wrapper->GetID(), second);
    // The property was set as "Name" and is read as "name": case does not matter in property
    // names.
    EXPECT_STREQ(wrapper->GetProperty("name")->GetString(), "second");
    EXPECT_EQ(*wrapper->GetProperty("SetDate")->GetDate(), MakeDate(2024, 5, 5));
    EXPECT_EQ(*wrapper->GetProperty("EndDate")->GetDate(), MakeDate(2024, 5, 9));
    EXPECT_EQ(map->Contains(DateValue(2024, 5, 2)), 1);
    EXPECT_EQ(map->Contains(DateValue(2024, 5, 4)), 0);
    EXPECT_EQ(map->Exists(DateValue(2024, 5, 9), second), 1);
    // 2 May is covered, but by the other banner. Exists needs the day and the id to belong
    // together.
    EXPECT_EQ(map->Exists(DateValue(2024, 5, 2), second), 0);
    EXPECT_EQ(map->GetEntryObject(DateValue(2024, 5, 6), second), wrapper);
    EXPECT_EQ(map->Lookup(DateValue(HDate::None())), nullptr);
}

TEST_F(HBannerMapTest, SpansAreCheckedBeforeAnythingIsStored)
{
    AddBanner(MakeDate(2024, 5, 1), MakeDate(2024, 5, 3));
    AddBanner(MakeDate(2024, 5, 5), MakeDate(2024, 5, 9));
    // Code 10412 stands for a day already taken, 10411 for an end before the start, and 10401 for
    // an impossible or none date. The checks run in a fixed order: 9 May to 1 May touches taken
    // days but gives 10411, and 31 April to 1 May gives 10401 although 1 May is taken.
    const struct {
        HDate start;
        HDate end;
        int code;
    } cases[] = {
        {MakeDate(2024, 5, 3), MakeDate(2024, 5, 6), 10412},
        {MakeDate(2024, 4, 1), MakeDate(2024, 6, 1), 10412},  // around both
        {MakeDate(2024, 5, 9), MakeDate(2024, 5, 9), 10412},
        {MakeDate(2024, 5, 9), MakeDate(2024, 5, 1), 10411},
        {HDate{2024, 4, 31}, MakeDate(2024, 5, 1), 10401},
        {MakeDate(2024, 5, 4), HDate::None(), 10401},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpanCode(c.start, c.end), c.code) << DateText(c.start) << "-" << DateText(c.end);
    EXPECT_EQ(Count(), 2);
    // 4 May is the only free day between the two banners, and a banner of exactly that day fits.
    // Neighbours may touch as long as they share no day.
    AddBanner(MakeDate(2024, 5, 4), MakeDate(2024, 5, 4));
    EXPECT_EQ(Count(), 3);
}

TEST_F(HBannerMapTest, CheckingAHugeSpanIsOneSearch)
{
    AddBanner(MakeDate(2024, 5, 1), MakeDate(2024, 5, 3));
    // Day by day this would take some twenty million searches.
    EXPECT_EQ(SpanCode(MakeDate(-30000, 1, 1), MakeDate(30000, 12, 31)), 10412);
    // Ends on the day before the first banner starts, so this span of more than 32000 years is
    // accepted.
    AddBanner(MakeDate(-30000, 1, 1), MakeDate(2024, 4, 30));
    EXPECT_EQ(Count(), 2);
}

TEST_F(HBannerMapTest, AddMakesOneDayBannersFromDateKeysOnly)
{
    HTarget* banner = New();
    // The single date serves as both start and end, which is why the following day finds nothing.
    EXPECT_EQ(map->Add(DateValue(2024, 5, 1), banner), 1);
    EXPECT_NE(map->Lookup(DateValue(2024, 5, 1)), nullptr);
    EXPECT_EQ(map->Lookup(DateValue(2024, 5, 2)), nullptr);
    HValue stamp;
    stamp.SetTimeStamp(1714000000);
    EXPECT_EQ(map->Add(stamp, New()), 0);
    // Add takes only objects that are not stored yet, so a child of the root is refused even
    // though the day is free.
    EXPECT_EQ(map->Add(DateValue(2024, 5, 2), NewChild(Root(), "Stored")), 0);
    auto* unstored = New<HBannerMap>();
    EXPECT_EQ(unstored->Add(DateValue(2024, 5, 2), New()), 0);
    EXPECT_EQ(Count(), 1);
}

TEST_F(HBannerMapTest, WindowSpanOnTheFirstShownDayOfEachBanner)
{
    AddBanner(MakeDate(2024, 5, 5), MakeDate(2024, 5, 9));
    AddBanner(MakeDate(2024, 5, 10), MakeDate(2024, 5, 20));
    map->SetProperty("SetDate", DateValue(2024, 5, 6));
    map->SetProperty("Days", IntValue(7));
    map->SetProperty("SetDate", IntValue(3));  // not a date: the window stays
    // The window runs from 6 to 12 May. The banner of 5 to 9 May is first seen on the 6th and has
    // 4 days in it, and the one from the 10th has 3. On the later days of a banner Span is empty,
    // so that each banner is drawn once.
    EXPECT_EQ(map->Lookup(DateValue(2024, 5, 6))->GetProperty("Span")->GetInt(), 4);
    EXPECT_TRUE(map->Lookup(DateValue(2024, 5, 7))->GetProperty("Span")->IsEmpty());
    EXPECT_EQ(map->Lookup(DateValue(2024, 5, 10))->GetProperty("Span")->GetInt(), 3);
    EXPECT_TRUE(map->Lookup(DateValue(2024, 5, 11))->GetProperty("Span")->IsEmpty());
    map->SetProperty("Days", IntValue(2000000000));  // an absurd window ends with the banner
    // The window no longer cuts the banner off, so the count is that of its own days, 10 to 20
    // May, which is 11.
    EXPECT_EQ(map->Lookup(DateValue(2024, 5, 10))->GetProperty("Span")->GetInt(), 11);
}

TEST_F(HBannerMapTest, IterationGivesTheWrapperInAscendingOrder)
{
    AddBanner(MakeDate(2024, 5, 10), MakeDate(2024, 5, 10), "b");
    AddBanner(MakeDate(2024, 5, 1), MakeDate(2024, 5, 2), "a");
    AddBanner(MakeDate(2024, 6, 1), MakeDate(2024, 6, 3), "c");
    ReloadMap();
    map->SetProperty("SetDate", DateValue(2024, 5, 1));
    // Set before the walk is asked for, so that Iterate has an iterator to give.
    map->SetProperty("CanIterate", IntValue(1));
    std::string names;
    for (HIterator* walk = map->Iterate(); walk->HasNext();) {
        HObject* wrapper = walk->GetNext();
        EXPECT_EQ(wrapper, &map->GetWrapper());
        // Span stays empty in a walk, even for banner "a", which begins on the very day the window
        // is set to.
        EXPECT_TRUE(wrapper->GetProperty("Span")->IsEmpty());
        // Each step gives the same wrapper again, so the name has to be copied before the next
        // GetNext.
        names += wrapper->GetProperty("Name")->GetString();
    }
    EXPECT_EQ(names, "abc");
}

TEST_F(HBannerMapTest, MovesMayOverlapTheirOwnDaysOnly)
{
    AddBanner(MakeDate(2024, 5, 1), MakeDate(2024, 5, 3));
    const uint32_t id = AddBanner(MakeDate(2024, 5, 5), MakeDate(2024, 5, 9));
    EXPECT_EQ(Move(MakeDate(2024, 5, 6), id, MakeDate(2024, 5, 5), MakeDate(2024, 5, 9)), 1);
    // The new days 8 to 12 May overlap the old 5 to 9 May, which is allowed because the banner's
    // own entry does not count as a conflict.
    EXPECT_EQ(Move(MakeDate(2024, 5, 6), id, MakeDate(2024, 5, 8), MakeDate(2024, 5, 12)), 1);
    EXPECT_EQ(map->Lookup(DateValue(2024, 5, 5)), nullptr);
    EXPECT_EQ(map->Lookup(DateValue(2024, 5, 12))->GetID(), id);
    // A refused move leaves the banner where it was, stored and counted.
    EXPECT_EQ(ThrownCode<HServerException>([&] { Move(MakeDate(2024, 5, 8), id, MakeDate(2024, 5, 2), MakeDate(2024, 5, 9)); }),
              10412);
    EXPECT_EQ(ThrownCode<HServerException>([&] { Move(MakeDate(2024, 5, 8), id, MakeDate(2024, 5, 9), MakeDate(2024, 5, 8)); }),
              10411);
    ReloadMap();
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(map->Lookup(DateValue(2024, 5, 10))->GetID(), id);
    EXPECT_TRUE(IsStored(id));
    // After the move the banner covers 8 to 12 May, so it is not found on the 7th. That is
    // answered with 0 and not with an exception.
    EXPECT_EQ(Move(MakeDate(2024, 5, 7), id, MakeDate(2024, 5, 20), MakeDate(2024, 5, 21)), 0);
    EXPECT_EQ(map->ChangeKey(DateValue(2024, 5, 9), id, DateValue(2024, 5, 30)), 1);
    EXPECT_EQ(map->Lookup(DateValue(2024, 5, 30))->GetID(), id);
    // The text names the right day but is not a date value, and so it is not accepted as a key.
    EXPECT_EQ(map->ChangeKey(TextValue("2024-05-30"), id, DateValue(2024, 5, 31)), 0);
}

TEST_F(HBannerMapTest, RemovalsDeleteTheBanner)
{
    const uint32_t first = AddBanner(MakeDate(2024, 5, 1), MakeDate(2024, 5, 3));
    const uint32_t second = AddBanner(MakeDate(2024, 5, 5), MakeDate(2024, 5, 9));
    EXPECT_EQ(map->RemoveKey(DateValue(2024, 5, 4)), 0);
    // Any covered day will do as the key; 2 May is in the middle of the banner.
    EXPECT_EQ(map->RemoveKey(DateValue(2024, 5, 2)), 1);
    EXPECT_FALSE(IsStored(first));
    // The id is right but the banner does not cover 4 May, so nothing is removed.
    EXPECT_EQ(map->Remove(DateValue(2024, 5, 4), second), 0);
    EXPECT_EQ(map->Remove(DateValue(2024, 5, 9), second), 1);
    EXPECT_FALSE(IsStored(second));
    EXPECT_EQ(Count(), 0);
}

TEST_F(HBannerMapTest, PurgeRemovesTheBannersThatEndedBefore)
{
    const uint32_t ended = AddBanner(MakeDate(2024, 5, 1), MakeDate(2024, 5, 3));
    const uint32_t running = AddBanner(MakeDate(2024, 5, 5), MakeDate(2024, 5, 9));
    const uint32_t ancient = AddBanner(MakeDate(-30000, 5, 5), MakeDate(-30000, 5, 9));
    // What counts is the last day: the banner of 5 to 9 May started before the 8th but has not
    // ended, so it stays. The result is 1 although two banners go, so it is not the number of
    // removals.
    EXPECT_EQ(map->PurgeBefore(DateValue(2024, 5, 8)), 1);
    EXPECT_FALSE(IsStored(ended));
    EXPECT_FALSE(IsStored(ancient));
    EXPECT_TRUE(IsStored(running));
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(map->PurgeBefore(HValue()), 0);
}

TEST_F(HBannerMapTest, ManyBannersSplitTheTreeAndStayFindable)
{
    HDate start = MakeDate(2024, 1, 1);
    std::vector<uint32_t> ids;
    // Each banner takes two days and is followed by a free one, so the starts are three days
    // apart: 1, 4 and 7 January and so on.
    for (int i = 0; i < 450; ++i) {
        HDate end = start;
        end.NextDay();
        ids.push_back(AddBanner(start, end));
        start = end;
        start.NextDay();
        start.NextDay();  // one free day between banners
    }
    ReloadMap();
    auto* root = dynamic_cast<HBannerNode*>(map->GetCalendarRoot());
    ASSERT_NE(root, nullptr);
    // A level above 0 means that the root has nodes below it, so the lookups that follow go down
    // through more than one node.
    EXPECT_GT(root->GetLevel(), 0);
    HDate day = MakeDate(2024, 1, 1);
    // Repeats the three-day pattern used for adding. Both days of a banner must give its id and
    // the third day nothing, which would expose an entry lost or misplaced by a split.
    for (size_t i = 0; i < ids.size(); ++i) {
        HObject* first = map->Lookup(DateValue(day));
        ASSERT_NE(first, nullptr) << i;
        EXPECT_EQ(first->GetID(), ids[i]);
        day.NextDay();
        EXPECT_EQ(map->Lookup(DateValue(day))->GetID(), ids[i]);
        day.NextDay();
        EXPECT_EQ(map->Lookup(DateValue(day)), nullptr);
        day.NextDay();
    }
    EXPECT_EQ(SpanCode(MakeDate(2024, 5, 1), MakeDate(2024, 5, 31)), 10412);
}

TEST_F(HBannerMapTest, NodeRecordHolds12BytesAnEntry)
{
    AddBanner(MakeDate(2024, 5, 1), MakeDate(2024, 5, 3));
    AddBanner(MakeDate(2024, 5, 5), MakeDate(2024, 5, 9));
    store.Commit(0);
    auto* root = map->GetCalendarRoot();
    const std::string& record = store.GetRecords().at(root->GetID());
    HDatabaseBuffer stream;
    root->Write(stream);
    // Two entries of 12 bytes between 4 bytes before and 4 bytes after make 32.
    EXPECT_EQ(stream.GetPosition(), 4 + 2 * 12 + 4);
    // The stored record has an envelope in front, so only its tail is compared with what Write
    // gives. The expected text is built with an explicit length because the data may contain zero
    // bytes.
    EXPECT_EQ(record.substr(record.size() - static_cast<size_t>(stream.GetPosition())),
              std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetPosition())));
    EXPECT_STREQ(root->ClassName(), "BannerNode");
    // The cast matters: a base class part can lie at another address than the whole object, and
    // the interface pointer is compared with that part.
    EXPECT_EQ(map->GetInterface(IFACE_CALENDAR), static_cast<HCalendar*>(map));
    EXPECT_EQ(map->GetObject("RowSet"), nullptr);
}

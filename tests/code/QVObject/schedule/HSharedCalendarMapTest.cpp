// The stored schedule event's computed properties, and the listing of a
// date by the shared event map: the member filter, private events for the
// request's user (never for a viewer that a page names), the multi-search,
// and the item view that reads an event only for users who may see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <iterator>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "PythonReference.h"
#include "QVObject/common/AddressCompanyHooks.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/HAnniversaryMap.h"
#include "ScheduleTestSupport.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

namespace {

// Members and facilities are told apart only by their ids here; the map's SID filter below takes
// either kind.
constexpr uint32_t kAlice = 11;
constexpr uint32_t kBob = 12;
constexpr uint32_t kRoom = 501;

// The title joins the two stored texts with a colon only when both are there, takes the one that
// is filled otherwise, and falls back to two hyphens when both are empty.
TEST(CalendarEventProperties, ComputedNamesReadTheStoredOnes)
{
    ScratchDirectory scratch;
    HSQLiteDatabase store;
    // CreateObject finds a class by its name, so the schedule classes are registered before the
    // store makes the first event.
    RegisterScheduleClasses();
    ASSERT_TRUE(store.Create((scratch / "c.odbx").c_str(), 3, nullptr));
    const struct {
        const char* menu;
        const char* detail;
        const char* title;
    } titles[] = {{"会議", "", "会議"}, {"", "打合せ", "打合せ"}, {"", "", "--"}, {"会議", "予算", "会議:予算"}};
    for (const auto& c : titles) {
        auto* event = dynamic_cast<HCalendarEvent*>(store.CreateObject("CalendarEvent"));
        ASSERT_NE(event, nullptr);
        event->SetProperty("Event", c.menu);
        event->SetProperty("Detail", c.detail);
        EXPECT_STREQ(event->GetProperty("title")->GetString(), c.title);
    }
    auto* event = dynamic_cast<HCalendarEvent*>(store.CreateObject("CalendarEvent"));
    // Each line break becomes one blank, whichever of the three forms it has. The pair of CR and
    // LF counts as one break, so "one" and "two" are a single blank apart.
    event->SetProperty("Memo", "one\r\ntwo\rthree\nfour");
    EXPECT_STREQ(event->GetProperty("LineMemo")->GetString(), "one two three four");
    // Without "Users" there are no member counts at all.
    EXPECT_TRUE(event->GetProperty("MembersCount")->IsEmpty());
    EXPECT_TRUE(event->GetProperty("Shared")->IsEmpty());
    // Empty as long as Temporary was never set; the mark is worked out when it is read, not stored
    // with the event.
    EXPECT_TRUE(event->GetProperty("TempMark")->IsEmpty());
    event->SetProperty("Temporary", 1);
    EXPECT_STREQ(event->GetProperty("TempMark")->GetString(), "【仮】");
}

class MemberCounts : public ScheduleTest {};

// The count adds members and facilities, so one member in one room already makes 2 and earns the
// plus sign. An event whose member list exists but is empty gives the number 0 and an empty text,
// unlike an event without the list, which has no counts.
TEST_F(MemberCounts, SharedWhenMoreThanOneMemberOrFacility)
{
    const struct {
        std::vector<uint32_t> users, facilities;
        int count;
        const char* shared;
    } cases[] = {{{kAlice}, {}, 1, ""}, {{kAlice}, {kRoom}, 2, "+"}, {{kAlice, kBob}, {}, 2, "+"}, {{}, {}, 0, ""}};
    for (const auto& c : cases) {
        HCalendarEvent* event = NewEvent({}, {});
        for (uint32_t id : c.users)
            InterfaceOf<HVector>(event->GetObject("Users"))->Add(HValue().SetInt(id));
        // A row names at most one facility, so only the first is passed on. The list is set whole
        // here, while the members are added to the vector that NewEvent made.
        if (!c.facilities.empty())
            event->SetObject("Facilities", Ids({c.facilities[0]}));
        EXPECT_EQ(event->GetProperty("MembersCount")->GetInt(), c.count);
        EXPECT_STREQ(event->GetProperty("Shared")->GetString(), c.shared);
    }
}

class DateListing : public ScheduleTest {
protected:
    void SetUp() override
    {
        // The base sets up first, since the helpers below work on its map and store; the day is
        // set only afterwards.
        ScheduleTest::SetUp();
        day = Day(2024, 5, 13);
    }

    // The ids the map lists for the day, in list order.
    std::vector<uint32_t> Listed()
    {
        std::vector<uint32_t> ids;
        // A lookup without any entry may give no list at all. That is returned as no ids, so the
        // tests compare an empty vector in both cases.
        HCollection* list = InterfaceOf<HCollection>(map->Lookup(DateArg(day)));
        if (!list)
            return ids;
        for (HIterator* walk = list->GetIterator(); walk->HasNext();)
            ids.push_back(walk->GetNext()->GetID());
        return ids;
    }
    // The owner is the only member and also the UID of the event. The timed form lies at
    // 9:00-10:00; the other has neither start nor end time, and the listing treats the two
    // differently for other users.
    uint32_t AddPrivate(uint32_t owner, bool timed)
    {
        HCalendarEvent* event = NewEvent({owner}, {});
        event->SetProperty("Private", 1);
        event->SetProperty("UID", owner);
        event->SetProperty("Detail", "secret");
        if (timed)
            return Add(event, SpanArgs(At(day, 9), At(day, 10)));
        return Add(event, ScheduleArgs{DateArg(day), TimeArg(HTime::None()), TimeArg(HTime::None())});
    }

    // SetUp replaces this before a test runs, and a test may move it to another date before it
    // calls Listed.
    HDate day = HDate::None();
};

// The owner sees all three events whatever NoPrivate says. For others the all-day private event is
// left out in any case, and the timed one stays in unless NoPrivate is 1. Viewer 0 has the same
// rights as another member.
TEST_F(DateListing, PrivateEventsAreListedOnlyForThoseWhoMaySeeThem)
{
    const uint32_t allDay = AddPrivate(kAlice, false);
    const uint32_t timed = AddPrivate(kAlice, true);
    const uint32_t open = Add(NewEvent({kAlice}, {}), SpanArgs(At(day, 11), At(day, 12)));
    map->SetProperty("SID", HValue().SetInt(kAlice));
    const struct {
        uint32_t viewer;
        int noPrivate;
        std::vector<uint32_t> listed;
    } cases[] = {
        {kAlice, 0, {allDay, timed, open}},
        {kAlice, 1, {allDay, timed, open}},
        {kBob, 0, {timed, open}},  // a timed private event shows as busy
        {kBob, 1, {open}},
        {0, 0, {timed, open}},
        {0, 1, {open}},
    };
    for (const auto& c : cases) {
        LogIn(c.viewer);
        map->SetProperty("NoPrivate", HValue().SetInt(c.noPrivate));
        // A page that names the member as viewer gains nothing.
        map->SetProperty("LID", HValue().SetInt(kAlice));
        std::vector<uint32_t> listed = Listed();
        // Both sides are sorted because this test is about which events are listed, not about
        // their order.
        std::sort(listed.begin(), listed.end());
        std::vector<uint32_t> expected = c.listed;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected) << "viewer " << c.viewer << " NoPrivate " << c.noPrivate;
    }
}

// A timed private event is still found for others, but its view gives away nothing: the text is
// empty, the inner object is null and a write is answered with 0. The last line also shows that
// the refused writes left the stored text as it was.
TEST_F(DateListing, TheItemViewReadsAPrivateEventOnlyForItsPeople)
{
    const uint32_t timed = AddPrivate(kAlice, true);
    for (uint32_t viewer : {kBob, uint32_t{0}}) {
        LogIn(viewer);
        HObject* view = FindCalendarItem(map, DateArg(day), timed);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->GetProperty("Detail")->IsEmpty()) << viewer;
        EXPECT_EQ(view->GetObject("Inner"), nullptr);
        EXPECT_EQ(view->SetProperty("Detail", TextArg("changed")), 0);
    }
    LogIn(kAlice);
    // Fetched again after the change of user, so the view is set up for the owner's request.
    HObject* view = FindCalendarItem(map, DateArg(day), timed);
    EXPECT_STREQ(view->GetProperty("Detail")->GetString(), "secret");
}

// SID matches a member or a facility: the room's event is listed for kBob, who takes part, and for
// kRoom. With MultiSearch on, SID still holds kRoom but no longer decides; the two id lists do,
// and an event in either of them is listed.
TEST_F(DateListing, TheMemberFilterAndTheMultiSearch)
{
    LogIn(kAlice);
    const uint32_t alices = Add(NewEvent({kAlice}, {}), SpanArgs(At(day, 9), At(day, 10)));
    const uint32_t bobs = Add(NewEvent({kBob}, {}), SpanArgs(At(day, 10), At(day, 11)));
    const uint32_t room = Add(NewEvent({kBob}, {kRoom}), SpanArgs(At(day, 11), At(day, 12)));
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{alices, bobs, room}));
    map->SetProperty("SID", HValue().SetInt(kBob));
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{bobs, room}));
    map->SetProperty("SID", HValue().SetInt(kRoom));
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{room}));
    map->SetProperty("MultiSearch", HValue().SetInt(1));
    EXPECT_EQ(map->SetObject("UIDs", Ids({kAlice})), 1);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{alices}));
    EXPECT_EQ(map->SetObject("FIDs", Ids({kRoom})), 1);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{alices, room}));
    // A null list clears the search by members and answers 0, the same as a name the map does not
    // know. The facility list stays in force, so the room's event alone remains.
    EXPECT_EQ(map->SetObject("UIDs", nullptr), 0);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{room}));
    EXPECT_EQ(map->SetObject("Anything", Ids({})), 0);
}

// A repeating event's members and facilities are read once for the dates
// a request lists; a change of them shows at the next lookup, on a date
// listed before and on one listed for the first time.
TEST_F(DateListing, AChangeOfARepeatingEventsMembersShowsAtTheNextLookup)
{
    LogIn(kAlice);
    HCalendarEvent* event = NewEvent({kAlice}, {});
    const uint32_t weekly = Add(event, RuleArgs(day, HDate::None(), Clock(9), Clock(10), "week", day.GetDayOfWeek()));
    const HDate first = day;
    HDate later = day;
    // Seven days on is the same weekday, so the weekly event falls on this date too.
    for (int i = 0; i < 7; ++i)
        later.NextDay();
    // Changes the fixture's day and the SID filter together, as both decide what Listed returns.
    // Both stay changed for the calls that follow.
    const auto listedAs = [&](uint32_t member, const HDate& date) {
        map->SetProperty("SID", HValue().SetInt(member));
        day = date;
        return Listed();
    };
    const std::vector<uint32_t> none;
    const std::vector<uint32_t> series{weekly};
    EXPECT_EQ(listedAs(kAlice, first), series);
    // Asked before the change, so the members of the event have already been read once. A list
    // kept past the change would fail the next check on this same date.
    EXPECT_EQ(listedAs(kBob, first), none);
    // The vector is changed in place and nothing is set on the event or the map, so the change has
    // to be noticed without any call to either.
    InterfaceOf<HVector>(event->GetObject("Users"))->Add(HValue().SetInt(kBob));
    EXPECT_EQ(listedAs(kBob, first), series);
    EXPECT_EQ(listedAs(kBob, later), series);
    // Index 0 is kAlice, the member the event began with; kBob was added behind her.
    InterfaceOf<HVector>(event->GetObject("Users"))->RemoveAt(0);
    EXPECT_EQ(listedAs(kAlice, later), none);
    EXPECT_EQ(listedAs(kAlice, first), none);
    EXPECT_EQ(listedAs(kRoom, later), none);
    // Here the list is replaced as a whole instead of changed in place. The room was asked for
    // just before and not found, so a remembered answer would show.
    EXPECT_EQ(event->SetObject("Facilities", Ids({kRoom})), 1);
    EXPECT_EQ(listedAs(kRoom, later), series);
    EXPECT_EQ(listedAs(kRoom, first), series);
}

// The event runs from 13 to 15 May. By id alone it is found without a date; as an item of a date
// it is found on 14 May, between its ends, and not on 16 May.
TEST_F(DateListing, LookupsFindEventsByIdAlone)
{
    const uint32_t id = Add(NewEvent({kAlice}, {}), SpanArgs(At(day, 9), At(Day(2024, 5, 15), 10)));
    EXPECT_EQ(GetSharedCalendarMap(), map);
    ASSERT_NE(FindCalendarEvent(map, id), nullptr);
    EXPECT_EQ(FindCalendarEvent(map, id)->GetID(), id);
    EXPECT_EQ(FindCalendarEvent(map, id + 100), nullptr);
    // FindCalendarEvent answers an unknown id with null, and GetCalendarEvent throws instead. The
    // 501 is the code of the exception and has nothing to do with kRoom.
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetCalendarEvent(map, id + 100); }), 501);
    EXPECT_NE(FindCalendarItem(map, DateArg(Day(2024, 5, 14)), id), nullptr);
    EXPECT_EQ(FindCalendarItem(map, DateArg(Day(2024, 5, 16)), id), nullptr);
    // The users map makes an entry once and finds it again.
    HObject* entry = GetCalendarUserData(kBob);
    EXPECT_EQ(entry->GetProperty("UID")->GetDWord(), kBob);
    EXPECT_EQ(GetCalendarUserData(kBob), entry);
    // The Find call only looks. It gives the entry for kBob because GetCalendarUserData made it
    // above, and null for kAlice, for whom no entry was asked.
    EXPECT_EQ(FindCalendarUserEntry(kBob), entry);
    EXPECT_EQ(FindCalendarUserEntry(kAlice), nullptr);
}

} // namespace

namespace {

// Checks the HTML that an item view writes for the calendar page.
class EventLinks : public DateListing {
protected:
    // The method View writes its text to the output and returns an empty value, so the output is
    // captured before the call and read after it. The view is looked up anew each time, for the
    // user then logged in.
    std::string View(uint32_t id, const Values& args)
    {
        HObject* view = FindCalendarItem(map, DateArg(day), id);
        EXPECT_NE(view, nullptr);
        CapturedOutput output;
        ScheduleArgs list(args);
        EXPECT_TRUE(view->Call("View", list)->IsEmpty());
        return output.Text();
    }
    // Expected texts take the time from the view itself, so these tests do not depend on how a
    // time is written.
    std::string TimeText(uint32_t id) { return FindCalendarItem(map, DateArg(day), id)->GetProperty("Time")->GetString(); }

    // In this order the four texts end up in the link as id, gid, date and bdate. The event's own
    // id is put in by the view as eid.
    const Values linkArgs{TextArg("11"), TextArg("3"), TextArg("2024/5/13"), TextArg("2024/5/1")};
};

// Four arguments are the least that makes a link; with three, not even the title is written.
TEST_F(EventLinks, FewerThanFourArgumentsWriteNothing)
{
    LogIn(kAlice);
    const uint32_t id = Add(NewEvent({kAlice}, {}), SpanArgs(At(day, 9), At(day, 10)));
    EXPECT_EQ(View(id, Values{TextArg("11"), TextArg("3"), TextArg("2024/5/13")}), "");
}

// The link begins with the conflict mark and ends with the star and the plus, which the single
// events of one member in the later tests lack. The text is escaped for HTML and the values in the
// address are encoded for a URL, so 2024/5/13 becomes 2024%2F5%2F13.
TEST_F(EventLinks, ARepeatingSharedEventWithAConflict)
{
    LogIn(kBob);
    HCalendarEvent* event = NewEvent({kAlice, kBob}, {});
    event->SetProperty("Event", "会議");
    event->SetProperty("Detail", "a<b&c");
    const uint32_t id = Add(event, RuleArgs(Day(2024, 5, 1), HDate::None(), Clock(9), Clock(10), "week", 1));
    // The flag is set by hand: there is only one event on this day, so nothing overlaps it.
    map->GetRegularMap().FindByDate(day, id, nullptr)->SetConflict(1);
    const std::string expected = "<font color=\"red\">×</font><a href=\"qv.exe?page=CalendarView&id=11&gid=3&date=2024%2F5%2F13&eid=" +
                                 std::to_string(id) + "&bdate=2024%2F5%2F1\" class=event>" + TimeText(id) +
                                 "会議:a&lt;b&amp;c*+</a>";
    EXPECT_EQ(View(id, linkArgs), expected);
    Values more = linkArgs;
    // The fifth argument goes into tp and the seventh into sp, both ahead of bdate, and the ninth
    // into a font tag around the title. With these further arguments the time is left out and a
    // line break follows the link.
    more.insert(more.end(), {TextArg("t"), HValue(), TextArg("s p"), IntArg(1), TextArg("color=blue"), IntArg(1)});
    EXPECT_EQ(View(id, more), "<font color=\"red\">×</font><a href=\"qv.exe?page=CalendarView&id=11&gid=3&date=2024%2F5%2F13&eid=" +
                                  std::to_string(id) + "&tp=t&sp=s+p&bdate=2024%2F5%2F1\" class=event>" +
                                  "<font color=blue>会議:a&lt;b&amp;c*+</font></a><br>");
}

// Walking a day marks its overlapping events: each one a column right of
// the highest earlier one it overlaps; events without a time take no part.
TEST_F(EventLinks, OverlappingEventsOfADayGetLevelsAndTheMark)
{
    // The events run 10:00-11:00, 10:30-11:30, 10:45-12:00 and 13:00-14:00. The second overlaps
    // the first and moves to position 1. The series overlaps both and goes one past the higher, to
    // 2. The last meets none and returns to 0.
    LogIn(kAlice);
    const uint32_t first = Add(NewEvent({kAlice}, {}), SpanArgs(At(day, 10), At(day, 11)));
    const uint32_t second = Add(NewEvent({kAlice}, {}), SpanArgs(At(day, 10, 30), At(day, 11, 30)));
    const uint32_t series =
        Add(NewEvent({kAlice}, {}), RuleArgs(Day(2024, 5, 1), HDate::None(), Clock(10, 45), Clock(12), "week", 1));
    const uint32_t apart = Add(NewEvent({kAlice}, {}), SpanArgs(At(day, 13), At(day, 14)));
    const uint32_t allDay =
        Add(NewEvent({kAlice}, {}), ScheduleArgs{DateArg(day), TimeArg(HTime::None()), TimeArg(HTime::None())});
    // Replaces the default mark that an overlapping event carries before its link.
    map->SetProperty("ConflictString", TextArg("!!"));
    const struct {
        uint32_t id;
        int conflict, position;
    } expected[] = {{allDay, 0, 0}, {first, 1, 0}, {second, 1, 1}, {series, 1, 2}, {apart, 0, 0}};
    // The same day is walked once without a member filter and once for kAlice, who is in all the
    // events. Both ways of listing must give the same levels.
    for (const int member : {0, 1}) {
        map->SetProperty("SID", member ? HValue().SetInt(kAlice) : HValue());
        HCollection* list = InterfaceOf<HCollection>(map->Lookup(DateArg(day)));
        ASSERT_NE(list, nullptr);
        size_t i = 0;
        // The first event is already marked when it is handed out, although the one it overlaps
        // comes after it. The marks are therefore worked out ahead and not from the entries walked
        // so far.
        for (HIterator* walk = list->GetIterator(); walk->HasNext(); ++i) {
            HObject* view = walk->GetNext();
            // Stops the test before a surplus entry would index past the end of the expected rows.
            ASSERT_LT(i, std::size(expected));
            const auto& e = expected[i];
            SCOPED_TRACE(testing::Message() << "entry " << i << (member ? " of the member" : ""));
            EXPECT_EQ(view->GetID(), e.id);
            EXPECT_EQ(view->GetProperty("Conflict")->GetInt(), e.conflict);
            EXPECT_EQ(view->GetProperty("ConflictPos")->GetInt(), e.position);
            CapturedOutput output;
            ScheduleArgs args(linkArgs);
            view->Call("View", args);
            // rfind with position 0 finds the text only at the very start, so the mark must come
            // first or, for an event without conflict, not lead the output.
            EXPECT_EQ(output.Text().rfind("<font color=\"red\">!!</font>", 0) == 0, e.conflict == 1) << output.Text();
        }
        // Without this check a list that ends too early would pass, since the loop only judges the
        // entries it meets.
        EXPECT_EQ(i, std::size(expected));
    }
}

// Two encodings apply. In the title, markup characters become entities, and an ampersand is
// escaped even where it already begins one, so &amp; becomes &amp;amp;. In the address, quotes,
// blanks and ampersands are percent-encoded or turned into a plus, so "&page=Admin" stays part of
// gid and adds no parameter.
TEST_F(EventLinks, HostileTitlesAndArgumentsStayTextAndParameterValues)
{
    LogIn(kAlice);
    HCalendarEvent* event = NewEvent({kAlice}, {});
    event->SetProperty("Event", "\"><script>x</script>");
    event->SetProperty("Detail", "'&amp;<b>");
    const uint32_t id = Add(event, SpanArgs(At(day, 9), At(day, 10)));
    const Values args{TextArg("1\"><img src=x onerror=y>"), TextArg("&page=Admin"), TextArg("2024/5/13"),
                      TextArg("' onclick='z"), TextArg("<tp>")};
    // Only the first four arguments are passed here, so there is no tp; the next check passes all
    // five.
    EXPECT_EQ(View(id, Values(args.begin(), args.begin() + 4)),
              "<a href=\"qv.exe?page=CalendarView&id=1%22%3E%3Cimg+src%3Dx+onerror%3Dy%3E&gid=%26page%3DAdmin"
              "&date=2024%2F5%2F13&eid=" +
                  std::to_string(id) + "&bdate=%27+onclick%3D%27z\" class=event>" + TimeText(id) +
                  "&quot;&gt;&lt;script&gt;x&lt;/script&gt;:'&amp;amp;&lt;b&gt;</a>");
    EXPECT_NE(View(id, args).find("&tp=%3Ctp%3E&bdate="), std::string::npos);
}

// For others the all-day private event writes nothing at all. The timed one writes its time and
// the note that it is private, with neither title nor link. The owner gets the title, the note and
// the link.
TEST_F(EventLinks, PrivateEventsOfOthersShowNoTitleAndNoLink)
{
    const uint32_t allDay = AddPrivate(kAlice, false);
    const uint32_t timed = AddPrivate(kAlice, true);
    // Naming a group as the first argument grants nothing.
    Values args = linkArgs;
    args[0] = IntArg(3);
    for (uint32_t viewer : {kBob, uint32_t{0}}) {
        LogIn(viewer);
        EXPECT_EQ(View(allDay, args), "");
        EXPECT_EQ(View(timed, args), TimeText(timed) + "<font size=\"-1\">（非公開）</font>");
    }
    LogIn(kAlice);
    EXPECT_NE(View(timed, args).find("secret<font size=\"-1\">（非公開）</font></a>"), std::string::npos);
    // For the owner, an event without a time is written as a list item; the timed one above is not
    // tested for this.
    EXPECT_EQ(View(allDay, args).rfind("<li><a href=", 0), 0u);
}

} // namespace

namespace {

class BannersAndSearch : public DateListing {
protected:
    // Gives the ids in the order of the list, with repeats, so it shows both sorting and an event
    // listed on several days.
    std::vector<uint32_t> Walk(HObject* list)
    {
        std::vector<uint32_t> ids;
        HCollection* collection = InterfaceOf<HCollection>(list);
        EXPECT_NE(collection, nullptr);
        for (HIterator* walk = collection->GetIterator(); walk->HasNext();)
            ids.push_back(walk->GetNext()->GetID());
        return ids;
    }
    // The events belong to kAlice and are not private, so other users find them too. The text goes
    // into Detail, which is the item the searches look through.
    uint32_t AddTitled(const char* detail, const HDateTime& start, const HDateTime& end, bool banner = false)
    {
        HCalendarEvent* event = NewEvent({kAlice}, {});
        event->SetProperty("Detail", detail);
        if (banner)
            event->SetProperty("Banner", 1);
        return Add(event, SpanArgs(start, end));
    }
};

// The first day of the range is included and the last is not. "late" is on 16 May: it is missing
// when the range ends on the 16th and there when it ends on the 17th. "fair" covers several days
// of the range but is listed once, although it began before it. A range from the 13th to the 13th
// holds no day, so even "fair" is gone.
TEST_F(BannersAndSearch, BannersOfTheRangeOncePerEventEndDateLeftOut)
{
    LogIn(kAlice);
    const uint32_t fair = AddTitled("fair", HDateTime{Day(2024, 5, 12), HTime::None()},
                                    HDateTime{Day(2024, 5, 14), HTime::None()}, true);
    // Lies inside the range without the Banner flag, so it must not show up in any of the three
    // lists.
    AddTitled("meeting", At(day, 9), At(day, 10));
    const uint32_t late = AddTitled("late", HDateTime{Day(2024, 5, 16), HTime::None()},
                                    HDateTime{Day(2024, 5, 16), HTime::None()}, true);
    map->SetProperty("GetBanners", IntArg(1));
    map->SetProperty("BannerSetDate", DateArg(Day(2024, 5, 13)));
    map->SetProperty("BannerEndDate", DateArg(Day(2024, 5, 16)));
    EXPECT_EQ(Walk(map->Lookup(DateArg(day))), (std::vector<uint32_t>{fair}));
    map->SetProperty("BannerEndDate", DateArg(Day(2024, 5, 17)));
    EXPECT_EQ(Walk(map->Lookup(DateArg(day))), (std::vector<uint32_t>{fair, late}));
    map->SetProperty("BannerEndDate", DateArg(Day(2024, 5, 13)));
    EXPECT_TRUE(Walk(map->Lookup(DateArg(day))).empty());
}

// There are 15 entries in all: twelve single days and one event that counts once for each of its
// three days. A page of 10 shows the first ten. From position 10 there remain two single days and
// three entries of the camp, and with IDCheck the camp counts once, which leaves three.
TEST_F(BannersAndSearch, SearchPagesStopsAndSkipsWhatTheUserMayNotSee)
{
    LogIn(kBob);
    std::vector<uint32_t> hits;
    for (int i = 0; i < 12; ++i) {
        HDate date = Day(2024, 5, 1 + i);
        hits.push_back(AddTitled("budget review", At(date, 9), At(date, 10)));
    }
    const uint32_t threeDays = AddTitled("budget camp", At(Day(2024, 5, 20), 9), At(Day(2024, 5, 22), 17));
    const uint32_t secret = AddPrivate(kAlice, true);  // "secret" on 13 May, Alice's own
    map->SetProperty("SearchText", TextArg("budget"));
    // A search text alone is refused with this code; the items to look through and the range are
    // set only afterwards.
    EXPECT_EQ(ThrownCode<HServerException>([&] { map->Lookup(DateArg(day)); }), 10404);
    map->SetProperty("AddSearchItem", TextArg("Detail"));
    map->SetProperty("SearchSetDate", DateArg(Day(2024, 5, 1)));
    map->SetProperty("SearchEndDate", DateArg(Day(2024, 5, 31)));
    map->SetProperty("Rows", IntArg(10));
    HObject* result = map->Lookup(DateArg(day));
    EXPECT_EQ(Walk(result), std::vector<uint32_t>(hits.begin(), hits.begin() + 10));
    EXPECT_EQ(result->GetProperty("More")->GetInt(), 1);
    map->SetProperty("Position", IntArg(10));
    std::vector<uint32_t> rest(hits.begin() + 10, hits.end());
    rest.insert(rest.end(), {threeDays, threeDays, threeDays});
    EXPECT_EQ(Walk(map->Lookup(DateArg(day))), rest);
    map->SetProperty("IDCheck", IntArg(1));
    // Keeps the last two single days and the first of the three camp entries.
    rest.resize(3);
    EXPECT_EQ(Walk(map->Lookup(DateArg(day))), rest);
    // When nothing follows the page, More is empty and not 0.
    EXPECT_TRUE(map->Lookup(DateArg(day))->GetProperty("More")->IsEmpty());
    map->SetProperty("SearchText", TextArg("secret"));
    // Position still stands at 10 from the paging above, beyond the single entry that this search
    // can find.
    map->SetProperty("Position", IntArg(0));
    EXPECT_TRUE(Walk(map->Lookup(DateArg(day))).empty());
    // The same search under the owner finds the event, so the empty result before came from the
    // rights of the user and not from the text or the range.
    LogIn(kAlice);
    EXPECT_EQ(Walk(map->Lookup(DateArg(day))), (std::vector<uint32_t>{secret}));
}

TEST_F(BannersAndSearch, PackedBannersShareLinesThatTheWalkMarks)
{
    LogIn(kAlice);
    const uint32_t fair = AddTitled("fair", HDateTime{Day(2024, 5, 12), HTime::None()},
                                    HDateTime{Day(2024, 5, 14), HTime::None()}, true);
    const uint32_t visit = AddTitled("visit", HDateTime{Day(2024, 5, 13), HTime::None()},
                                     HDateTime{Day(2024, 5, 13), HTime::None()}, true);
    const uint32_t late = AddTitled("late", HDateTime{Day(2024, 5, 16), HTime::None()},
                                    HDateTime{Day(2024, 5, 16), HTime::None()}, true);
    map->SetProperty("GetBanners", IntArg(1));
    map->SetProperty("BannerSetDate", DateArg(Day(2024, 5, 12)));
    map->SetProperty("BannerEndDate", DateArg(Day(2024, 5, 17)));
    // Each row gives the order of the walk, the number of lines and the places where a new line
    // begins.
    const struct {
        int32_t viewSor;
        std::vector<uint32_t> order;
        int32_t lines;
        std::vector<int32_t> paragraphs;  // IsParagraph before the walk, then after each banner
    } cases[] = {
        {0, {fair, visit, late}, 3, {1, 1, 1, 1}},
        // "late" starts after "fair" ends and joins its line; "visit" does not.
        {1, {fair, late, visit}, 2, {1, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        map->SetProperty("BannersSort", IntArg(c.viewSor));
        HObject* banners = map->Lookup(DateArg(day));
        EXPECT_EQ(banners->GetProperty("Count")->GetInt(), 3);
        EXPECT_EQ(banners->GetProperty("LineCount")->GetInt(), c.lines);
        std::vector<uint32_t> order;
        std::vector<int32_t> paragraphs;
        // The walk has to be begun before IsParagraph is read the first time, as its value depends
        // on where the walk stands.
        HIterator* walk = InterfaceOf<HCollection>(banners)->GetIterator();
        paragraphs.push_back(banners->GetProperty("IsParagraph")->GetInt());
        while (walk->HasNext()) {
            order.push_back(walk->GetNext()->GetID());
            // Tells whether the next banner opens a new line. In the packed case it is 0 after
            // "fair", because "late" goes on in the same line, and 1 again before "visit", which
            // overlaps "fair" on 13 May.
            paragraphs.push_back(banners->GetProperty("IsParagraph")->GetInt());
        }
        EXPECT_EQ(order, c.order) << c.viewSor;
        EXPECT_EQ(paragraphs, c.paragraphs) << c.viewSor;
    }
}

// A repeating banner ends on the day it is listed: a banner that starts
// that day needs a line of its own, one that starts the day after may share.
TEST_F(BannersAndSearch, ARepeatingBannerKeepsItsLineForItsDay)
{
    LogIn(kAlice);
    // The rule began on 1 May and has no last date, so how far the banner reaches must come from
    // the day it is listed on and not from the rule.
    HCalendarEvent* weekly = NewEvent({kAlice}, {});
    weekly->SetProperty("Banner", 1);
    const uint32_t repeat = Add(weekly, RuleArgs(Day(2024, 5, 1), HDate::None(), Clock(9), Clock(10), "week", 1));
    const uint32_t sameDay = AddTitled("same day", At(day, 11), At(day, 12), true);
    const uint32_t nextDay = AddTitled("next day", At(Day(2024, 5, 14), 11), At(Day(2024, 5, 14), 12), true);
    map->SetProperty("GetBanners", IntArg(1));
    map->SetProperty("BannerSetDate", DateArg(day));  // a Monday
    map->SetProperty("BannerEndDate", DateArg(Day(2024, 5, 15)));
    map->SetProperty("BannersSort", IntArg(1));
    HObject* banners = map->Lookup(DateArg(day));
    // The packed order follows the lines: the repeating banner takes 13 May and the one of 14 May
    // continues its line, so the banner that is also on 13 May comes last, on the second line.
    EXPECT_EQ(Walk(banners), (std::vector<uint32_t>{repeat, nextDay, sameDay}));
    EXPECT_EQ(banners->GetProperty("LineCount")->GetInt(), 2);
}

// With Position 5 and Rows 5 the search stops after ten entries, so ItemCount is 10 although
// twelve events match, and IsNext says that there are more. From position 10 the limit would be
// 15; all twelve are counted and nothing follows.
TEST_F(BannersAndSearch, TheSearchCountsItsEntriesAndRefusesAStartBeyondThem)
{
    LogIn(kBob);
    std::vector<uint32_t> hits;
    for (int i = 0; i < 12; ++i)
        hits.push_back(AddTitled("budget", At(Day(2024, 5, 1 + i), 9), At(Day(2024, 5, 1 + i), 10)));
    map->SetProperty("SearchText", TextArg("budget"));
    map->SetProperty("AddSearchItem", TextArg("Detail"));
    map->SetProperty("SearchSetDate", DateArg(Day(2024, 5, 1)));
    map->SetProperty("SearchEndDate", DateArg(Day(2024, 5, 31)));
    map->SetProperty("Rows", IntArg(5));
    map->SetProperty("Position", IntArg(5));
    HObject* result = map->Lookup(DateArg(day));
    // The listing stops at Position + Rows entries.
    EXPECT_EQ(result->GetProperty("ItemCount")->GetInt(), 10);
    EXPECT_EQ(result->GetProperty("IsNext")->GetInt(), 1);
    EXPECT_EQ(Walk(result), std::vector<uint32_t>(hits.begin() + 5, hits.begin() + 10));
    map->SetProperty("Position", IntArg(10));
    result = map->Lookup(DateArg(day));
    EXPECT_EQ(result->GetProperty("ItemCount")->GetInt(), 12);
    EXPECT_EQ(result->GetProperty("IsNext")->GetInt(), 0);
    EXPECT_EQ(Walk(result), std::vector<uint32_t>(hits.begin() + 10, hits.end()));
    // The lookup itself still gives a result. The refusal comes when the walk is begun at an entry
    // that does not exist.
    map->SetProperty("Position", IntArg(20));
    result = map->Lookup(DateArg(day));
    EXPECT_THROW(InterfaceOf<HCollection>(result)->GetIterator(), HInvalidArgumentException);
}

namespace {

// Companies 1 ("Acme", readable) and 2 ("Hidden Corp", in a book the user
// may not read).
HObject* FakeCompany(uint32_t companyID, uint32_t& bookID, int& readable)
{
    // The cards are static because the function returns their addresses and the caller reads the
    // name after it has returned. The flag makes sure that the names are set only once.
    static bool named = false;
    struct Named : HObject {
        // Answers each property with the name, so the double does not depend on which name the
        // search asks for.
        const HValue* GetProperty(const char*) override { return &name; }
        HValue name;
    };
    static Named acmeCard, hiddenCard;
    if (!named) {
        acmeCard.name.SetString("Acme");
        hiddenCard.name.SetString("Hidden Corp");
        named = true;
    }
    bookID = companyID;
    if (companyID == 2)
        readable = 0;
    return companyID == 1 ? &acmeCard : companyID == 2 ? &hiddenCard : nullptr;
}

} // namespace

TEST_F(BannersAndSearch, AnEventIsFoundByItsCompanyAndHiddenWithACompanyTheUserMayNotRead)
{
    HAddressCompanyHooks hooks;
    // From here on the search asks FakeCompany for a company; the hooks stay in force until they
    // are set again at the end of the test.
    hooks.getCompanyAndBook = &FakeCompany;
    SetAddressCompanyHooks(hooks);
    LogIn(kBob);
    const uint32_t acme = AddTitled("review", At(day, 9), At(day, 10));
    const uint32_t hidden = AddTitled("review", At(day, 11), At(day, 12));
    const uint32_t plain = AddTitled("Acme visit review", At(day, 13), At(day, 14));
    // GetEntryObject hands out the map's own wrapper and not an object per event, so each result
    // is used at once and not kept over the next call.
    map->GetEntryObject(DateArg(day), acme)->SetProperty("CompanyID", IntArg(1));
    map->GetEntryObject(DateArg(day), hidden)->SetProperty("CompanyID", IntArg(2));
    map->SetProperty("SearchSetDate", DateArg(day));
    map->SetProperty("SearchEndDate", DateArg(day));
    // With 0 rows the result is not cut into pages: all three events come back below.
    map->SetProperty("Rows", IntArg(0));
    map->SetProperty("Position", IntArg(0));
    map->SetProperty("AddSearchItem", TextArg("Detail"));
    const struct {
        const char* text;
        std::vector<uint32_t> found;
    } withoutCompany[] = {{"review", {acme, hidden, plain}}, {"acme", {plain}}};
    for (const auto& c : withoutCompany) {
        map->SetProperty("SearchText", TextArg(c.text));
        EXPECT_EQ(Walk(map->Lookup(DateArg(day))), c.found) << c.text;
    }
    // Adds to the items already searched and does not replace Detail: the last event is still
    // found by its own text and has no company.
    map->SetProperty("AddSearchItem", TextArg("CompanyID"));
    const struct {
        const char* text;
        std::vector<uint32_t> found;
    } withCompany[] = {{"review", {acme, plain}}, {"acme", {acme, plain}}, {"hidden", {}}};
    for (const auto& c : withCompany) {
        map->SetProperty("SearchText", TextArg(c.text));
        EXPECT_EQ(Walk(map->Lookup(DateArg(day))), c.found) << c.text;
    }
    // Empty hooks again, so that later tests in this process do not reach FakeCompany.
    SetAddressCompanyHooks(HAddressCompanyHooks{});
}

} // namespace

namespace {

class Anniversaries : public ScheduleTest {};

// The key carries year 0 and the lookup goes by month and day, so the entry of 3 March answers for
// 2025 without being added for that year. 29 February is accepted as a key and found in a leap
// year.
TEST_F(Anniversaries, OneEntryServesEveryYear)
{
    auto* anniversaries = dynamic_cast<HAnniversaryMap*>(store.CreateObject("AnniversaryMap"));
    ASSERT_NE(anniversaries, nullptr);
    // The map is hung into the store under the root before anything is added to it.
    ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("Anniversaries", anniversaries), 1);
    HPersist* leapDay = store.CreateObject("Object");
    HPersist* march = store.CreateObject("Object");
    HDate key = HDate::None();
    key.Set(0, 2, 29);
    ASSERT_EQ(anniversaries->Add(DateArg(key), leapDay), 1);
    key.Set(0, 3, 3);
    ASSERT_EQ(anniversaries->Add(DateArg(key), march), 1);
    ASSERT_NE(anniversaries->Lookup(DateArg(Day(2024, 2, 29))), nullptr);
    EXPECT_EQ(anniversaries->Lookup(DateArg(Day(2024, 2, 29)))->GetID(), leapDay->GetID());
    EXPECT_EQ(anniversaries->Lookup(DateArg(Day(2025, 3, 3)))->GetID(), march->GetID());
    EXPECT_EQ(anniversaries->Lookup(DateArg(Day(2025, 3, 4))), nullptr);
}

} // namespace

namespace {

// Alice's private event repeats each Monday, and 13 May is taken out of the series. The map still
// gives that exception under kBob, who may not read the event, because whoever lists a date needs
// to know where the series has a gap.
TEST_F(DateListing, TheMapKeepsTheExceptionDatesOfEventsTheUserMayNotRead)
{
    HCalendarEvent* event = NewEvent({kAlice}, {});
    event->SetProperty("Private", 1);
    event->SetProperty("UID", kAlice);
    const uint32_t id = Add(event, RuleArgs(Day(2024, 5, 1), HDate::None(), Clock(9), Clock(10), "week", 1));
    ASSERT_EQ(map->AddException(DateArg(day), id, DateArg(day)), 1);
    LogIn(kBob);
    HDate from = Day(2024, 5, 1);
    HDate to = HDate::None();
    HObject* out = Ids({});
    // The first date lies in the series but is not the exception. The dates found are put into the
    // vector passed last, and the end of the range is left open.
    EXPECT_EQ(map->GetExceptions(DateArg(Day(2024, 5, 6)), id, from, to, out), 1);
    EXPECT_EQ(InterfaceOf<HVector>(out)->GetCount(), 1);
}

} // namespace

namespace {

// Zeros fill up month and day, so a date reads 2024-05-06, the form also written into the lines
// for the Python script. The text takes ten characters and the closing zero, which fits the
// buffer.
std::string IsoDate(const HDate& date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// Looks at the tag before it reads the date, so a view that shows nothing gives a readable marker
// and not an access through a value that is no date.
std::string DateText(const HValue* value)
{
    return value->GetTag() == HValue::kDate ? IsoDate(*value->GetDate()) : std::string("(no date)");
}

} // namespace

// A repeating event is handed out once per listed day, dated that day; the
// map's own view of the event (its series start) is untouched by the walk.
TEST_F(BannersAndSearch, EachListedDayDatesTheEventAndTheEventKeepsItsOwnDate)
{
    LogIn(kAlice);
    HCalendarEvent* daily = NewEvent({kAlice}, {});
    daily->SetProperty("Detail", "standup");
    const uint32_t id = Add(daily, RuleArgs(Day(2024, 5, 10), HDate::None(), Clock(9), Clock(10, 30), "day", 0));
    // Taken before the searches and looked at again after them, to show that walking a result does
    // not move it to a listed day.
    HObject* ownView = map->GetEntryObject(DateArg(Day(2024, 5, 14)), id);
    ASSERT_NE(ownView, nullptr);
    map->SetProperty("SearchText", TextArg("standup"));
    map->SetProperty("AddSearchItem", TextArg("Detail"));
    map->SetProperty("SearchSetDate", DateArg(Day(2024, 5, 13)));
    map->SetProperty("SearchEndDate", DateArg(Day(2024, 5, 15)));
    map->SetProperty("Rows", IntArg(20));
    const struct {
        int idCheck;
        int endShown;
        std::string walk;
    } cases[] = {
        {0, 1, "2024-05-13 9:00-10:30|2024-05-14 9:00-10:30|2024-05-15 9:00-10:30|"},
        {0, 0, "2024-05-13 9:00|2024-05-14 9:00|2024-05-15 9:00|"},
        {1, 0, "2024-05-13 9:00|"},
    };
    for (const auto& c : cases) {
        map->SetProperty("IDCheck", IntArg(c.idCheck));
        // Set on the map's collection before the lookup; it decides whether the time text also
        // gives the end, 9:00-10:30 or only 9:00.
        map->GetCollection().SetProperty("EndTime", IntArg(c.endShown));
        HObject* result = map->Lookup(DateArg(day));
        std::string walk;
        for (HIterator* it = InterfaceOf<HCollection>(result)->GetIterator(); it->HasNext();) {
            HObject* event = it->GetNext();
            EXPECT_EQ(event->GetID(), id);
            walk += DateText(event->GetProperty("SetDate")) + " " + event->GetProperty("Time")->GetString() + "|";
        }
        EXPECT_EQ(walk, c.walk) << c.idCheck << c.endShown;
        // Begun anew, the view shows nothing until the walk hands it out.
        HObject* view = InterfaceOf<HCollection>(result)->GetByID(id);
        // Called only for its effect: it sets the walk back to before the first entry, while view
        // is still held.
        InterfaceOf<HCollection>(result)->GetIterator();
        EXPECT_EQ(DateText(view->GetProperty("SetDate")), "(no date)");
    }
    EXPECT_EQ(ownView, &map->GetWrapper());
    EXPECT_EQ(ownView->GetID(), id);
    EXPECT_EQ(DateText(ownView->GetProperty("SetDate")), "2024-05-10") << "the series keeps its own start";
}

// An event over several days reads, on each listed day, as the day list
// would show it on that day.
TEST_F(BannersAndSearch, TheTimeTextOfAListedEventFollowsItsListedDay)
{
    LogIn(kAlice);
    const uint32_t camp = AddTitled("camp", At(Day(2024, 5, 13), 9), At(Day(2024, 5, 15), 17, 5));
    map->SetProperty("SearchText", TextArg("camp"));
    map->SetProperty("AddSearchItem", TextArg("Detail"));
    // The range is a day wider on each side than the event, so three texts also mean that it is
    // not listed on 12 or 16 May.
    map->SetProperty("SearchSetDate", DateArg(Day(2024, 5, 12)));
    map->SetProperty("SearchEndDate", DateArg(Day(2024, 5, 16)));
    const struct {
        int endShown;
        std::vector<std::string> texts;  // listed on 13, 14 and 15 May
    } cases[] = {
        {1, {"9:00-5/15", "5/13-5/15", "5/13-17:05"}},
        {0, {"9:00", "5/13-", "5/13-"}},
    };
    for (const auto& c : cases) {
        map->GetCollection().SetProperty("EndTime", IntArg(c.endShown));
        std::vector<std::string> texts;
        HObject* result = map->Lookup(DateArg(day));
        for (HIterator* it = InterfaceOf<HCollection>(result)->GetIterator(); it->HasNext();) {
            HObject* event = it->GetNext();
            EXPECT_EQ(event->GetID(), camp);
            texts.push_back(event->GetProperty("Time")->GetString());
        }
        EXPECT_EQ(texts, c.texts) << c.endShown;
    }
}

// A banner's width counts the days of the displayed range (from the banner
// range's first day, the map's "Days" long) that it covers, whichever day
// it was found on; checked against Python's datetime.
TEST_F(BannersAndSearch, ABannersWidthCountsTheDisplayedDaysItCovers)
{
    LogIn(kAlice);
    const HDate first = Day(2024, 5, 15);
    const struct {
        HDate start, end;
    } banners[] = {
        {Day(2024, 5, 13), Day(2024, 5, 16)},  // began before the range
        {Day(2024, 5, 17), Day(2024, 5, 25)},  // runs past the window
        {Day(2024, 5, 18), Day(2024, 5, 18)},
        {Day(2024, 4, 28), Day(2024, 6, 2)},  // over the month ends
    };
    // Ids grow in the order of adding, which is the order of the reference lines.
    std::map<uint32_t, std::string> spans;
    std::map<uint32_t, std::string> listedOn;
    std::string reference;
    for (const auto& b : banners) {
        const uint32_t id =
            AddTitled("fair", HDateTime{b.start, HTime::None()}, HDateTime{b.end, HTime::None()}, true);
        spans[id] = IsoDate(b.start) + " " + IsoDate(b.end);
        // A banner is listed on the first day of the range that it covers: its own start or, if it
        // began earlier, the first day of the range.
        listedOn[id] = IsoDate(b.start.Compare(first) > 0 ? b.start : first);
        // One line per banner: the first day, the length of the range in days, then the start and
        // end of the banner. The script's answers are read back in the same order.
        reference += IsoDate(first) + " 7 " + spans[id] + "\n";
    }
    std::istringstream counts(
        RunPythonScript(QV_TEST_SOURCE_DIR "/schedule/fixtures/days_in_window.py", reference));
    std::string expected;
    for (const auto& [id, span] : spans) {
        std::string count;
        // If the script gives too few numbers, count stays empty and the comparison at the end
        // fails, so a missing answer cannot pass.
        counts >> count;
        expected += span + " on " + listedOn[id] + "=" + count + ";";
    }
    map->SetProperty("GetBanners", IntArg(1));
    map->SetProperty("BannerSetDate", DateArg(first));
    // This date is left out of the range, which makes it the same seven days as in the lines for
    // the script.
    map->SetProperty("BannerEndDate", DateArg(Day(2024, 5, 22)));
    std::map<uint32_t, std::string> widths;
    HObject* list = map->Lookup(DateArg(day));
    for (HIterator* it = InterfaceOf<HCollection>(list)->GetIterator(); it->HasNext();) {
        HObject* banner = it->GetNext();
        // Collected by id, so the comparison does not depend on the order in which the banners are
        // listed. A banner that is not listed is missing from the joined text.
        widths[banner->GetID()] = spans[banner->GetID()] + " on " + DateText(banner->GetProperty("SetDate")) + "=" +
                                  std::to_string(banner->GetProperty("DateSpan")->GetInt());
    }
    std::string got;
    for (const auto& [id, width] : widths)
        got += width + ";";
    EXPECT_EQ(got, expected);
}

// A timed banner's "Time" gives its dates, not its hours.
TEST_F(BannersAndSearch, ABannersTimeTextGivesItsDates)
{
    LogIn(kAlice);
    map->GetCollection().SetProperty("EndTime", IntArg(1));
    const uint32_t trip = AddTitled("trip", At(Day(2024, 5, 16), 9), At(Day(2024, 5, 17), 18), true);
    const uint32_t talk = AddTitled("talk", At(Day(2024, 5, 20), 9), At(Day(2024, 5, 20), 10, 30), true);
    map->SetProperty("GetBanners", IntArg(1));
    map->SetProperty("BannerSetDate", DateArg(Day(2024, 5, 13)));
    map->SetProperty("BannerEndDate", DateArg(Day(2024, 5, 31)));
    std::map<uint32_t, std::string> texts;
    for (HIterator* it = InterfaceOf<HCollection>(map->Lookup(DateArg(day)))->GetIterator(); it->HasNext();) {
        HObject* banner = it->GetNext();
        texts[banner->GetID()] = banner->GetProperty("Time")->GetString();
    }
    EXPECT_EQ(texts, (std::map<uint32_t, std::string>{{trip, "5/16-5/17"}, {talk, "5/20-5/20"}}));
}

// Making schedule events against a real "Calendar" store with stored users,
// a group and a facility: what a new event holds, which ids it keeps, the
// schedule-wide limits, the event list, the hooks of the higher layers, and
// that every refusal (also one raised while the event is indexed) leaves the
// store without a pending change.
#include "QVObject/schedule/CalendarEventCreate.h"

#include <functional>
#include <iterator>

#include "ScheduleAccessFixture.h"
#include "objects/model/HVector.h"

namespace {

// Request times of local (Asia/Tokyo) noon on a date.
int32_t NoonOf(const HDate& date)
{
    HDateTime noon{date, Clock(12)};
    return noon.GetTimeT();
}

// Records what the hooks installed in SetUp receive, one element per call in call order. Comparing
// a vector with a one-element list therefore checks both the id and that the hook ran exactly
// once.
struct HookCalls {
    std::vector<uint32_t> alerted;
    std::vector<bool> changedFlags;
    std::vector<uint32_t> marked;
    std::vector<uint32_t> optioned;
};
// Lives at namespace scope so that the captureless hook lambdas can write to it. It outlasts each
// test, which is why SetUp empties it before installing the hooks.
HookCalls g_calls;

class EventCreation : public ScheduleAccess {
protected:
    void SetUp() override
    {
        ScheduleAccess::SetUp();
        g_calls = {};
        HEventCreationHooks hooks;
        // Keeps the event id and the changed flag; the map, the arguments and the last flag are
        // ignored, so no test can check those through g_calls.
        hooks.alert = [](HSharedCalendarMap*, uint32_t id, HArgs&, bool changed, bool) {
            g_calls.alerted.push_back(id);
            g_calls.changedFlags.push_back(changed);
        };
        hooks.markRead = [](HObject*, uint32_t id) { g_calls.marked.push_back(id); };
        hooks.applyRequestOptions = [](HObject* event, bool) { g_calls.optioned.push_back(event->GetID()); };
        SetEventCreationHooks(hooks);
        alice->SetProperty("Name", "Alice");
        As(alice);
        // The date tests below count from this moment: 31 January 2024 decides how far ahead a
        // facility can be booked and which old events are purged. Moving it shifts the expected
        // dates in those tests.
        system.requestTime = NoonOf(Day(2024, 1, 31));
    }
    void TearDown() override
    {
        // The hooks are set through a free function and not held by the fixture, so an empty set
        // is put back here; otherwise they would stay installed for whatever runs next.
        SetEventCreationHooks({});
        ScheduleAccess::TearDown();
    }

    // Schedule-wide settings are plain integer properties of the store's root, and a change takes
    // effect on the next call that reads it. One test can thus go through several values in turn.
    void Setting(const char* name, int32_t value) { store.GetRoot()->SetProperty(name, value); }
    // The menu form "dd,Meeting" yields no type and no colour, only the name "Meeting". Tests that
    // need a type or colour replace entry.menu.
    HNewEvent Entry(const HIdList& users, const HIdList& rooms = {})
    {
        HNewEvent entry;
        entry.menu = "dd,Meeting";
        entry.detail = "Budget";
        entry.users = users;
        entry.facilities = rooms;
        return entry;
    }
    // Puts every event on 5 February 2024, five days after the request time. Tests that add
    // several pass other hours to give each its own slot.
    uint32_t AddOneDay(const HNewEvent& entry, int startHour = 9, int endHour = 10)
    {
        return AddEvent(At(Day(2024, 2, 5), startHour), At(Day(2024, 2, 5), endHour), entry, true);
    }
    HObject* Stored(uint32_t id) { return FindCalendarEvent(map, id); }
    static std::vector<std::string> Texts(HObject* vector)
    {
        std::vector<std::string> texts;
        HVector* items = InterfaceOf<HVector>(vector);
        // Without an HVector the count is 0 and the result is empty, so an empty result does not
        // prove that the object exists. Tests that care about this check the object itself for
        // null.
        for (int32_t i = 0, count = items ? items->GetCount() : 0; i < count; ++i)
            texts.push_back(items->GetAt(i)->GetString());
        return texts;
    }
    bool InEventList(uint32_t id)
    {
        HCollection* list = FindEventList();
        // A missing list counts as "not in the list", so a false result does not show that a list
        // was ever made.
        return list && list->ContainsID(id);
    }
};

TEST_F(EventCreation, NormalEventHoldsItsTextsMembersAndCreator)
{
    HNewEvent entry = Entry({Id(alice), Id(group)});
    entry.menu = "s#ff0000,Meeting";
    entry.memo = "Room 3";
    entry.companyId = 7;
    const uint32_t id = AddOneDay(entry);
    ASSERT_TRUE(store.Commit(0));

    HObject* event = Stored(id);
    ASSERT_NE(event, nullptr);
    EXPECT_STREQ(event->GetProperty("EventMenuType")->GetString(), "s");
    EXPECT_STREQ(event->GetProperty("BgColor")->GetString(), "#ff0000");
    // The title joins the menu name and the detail with a colon: "Meeting" and "Budget" give
    // "Meeting:Budget".
    EXPECT_STREQ(event->GetProperty("Title")->GetString(), "Meeting:Budget");
    EXPECT_STREQ(event->GetProperty("Memo")->GetString(), "Room 3");
    // An event that is not private leaves the property empty instead of holding 0.
    EXPECT_TRUE(event->GetProperty("Private")->IsEmpty());
    EXPECT_EQ(GetEventUserIds(event), (HIdList{Id(alice), Id(group)}));
    // The facility list exists even when no room was given, whereas without partner text there is
    // no Partners object at all.
    ASSERT_NE(event->GetObject("Facilities"), nullptr);
    EXPECT_TRUE(GetEventFacilityIds(event).empty());
    EXPECT_EQ(event->GetObject("Partners"), nullptr);
    EXPECT_EQ(event->GetProperty("CTime")->GetTimeStamp(), system.requestTime);
    // A new event starts with its version equal to its creation time, compared here as whole
    // property values.
    EXPECT_EQ(*event->GetProperty("Version"), *event->GetProperty("CTime"));
    EXPECT_EQ(event->GetProperty("UID")->GetDWord(), Id(alice));
    EXPECT_STREQ(event->GetProperty("Creator")->GetString(), "Alice");
    EXPECT_EQ(event->GetProperty("CompanyID")->GetInt(), 7);
    EXPECT_TRUE(InEventList(id));
    EXPECT_EQ(g_calls.alerted, (std::vector<uint32_t>{id}));
    EXPECT_EQ(g_calls.changedFlags, (std::vector<bool>{false}));
    EXPECT_EQ(g_calls.marked, (std::vector<uint32_t>{id}));
    EXPECT_EQ(g_calls.optioned, (std::vector<uint32_t>{id}));
}

TEST_F(EventCreation, MenuFormsSplitIntoTypeColourAndName)
{
    // One leading "d" is dropped, then type and colour are read up to the first comma, and the
    // rest is the name. For "ds#00f,Out" that leaves "s#00f,Out": type "s", colour "#00f", name
    // "Out". Later commas stay in the name, as in "p,a,b", which gives "a,b". Text without a
    // comma, such as "Visit", is all name, but "s#abc" is still read as type and colour.
    struct Case {
        const char* form;
        const char* type;
        const char* colour;
        const char* name;
    } cases[] = {
        {"s#ff0000,Meeting", "s", "#ff0000", "Meeting"},
        {"dd,Meeting", "", "", "Meeting"},
        {"p,Visit", "p", "", "Visit"},
        {"dp,Visit", "p", "", "Visit"},
        {"dVisit", "", "", "Visit"},
        {"Visit", "", "", "Visit"},
        {"s#00ff00,a,b", "s", "#00ff00", "a,b"},
        {"p,a,b", "p", "", "a,b"},
        {"ds#00f,Out", "s", "#00f", "Out"},
        {"s#abc", "s", "#abc", ""},
        {"d", "", "", ""},
        {"dd", "", "", ""},
        {"", "", "", ""},
        {"dd,会議", "", "", "会議"},
    };
    for (const Case& c : cases) {
        // The event is made directly in the store and never added to the calendar, so only the
        // text splitting is exercised, without limits, permissions or hooks.
        HObject* event = store.CreateObject(HCalendarEvent::kClassName);
        SetEventTexts(event, c.form, "", "", false);
        EXPECT_STREQ(event->GetProperty("EventMenuType")->GetString(), c.type) << c.form;
        EXPECT_STREQ(event->GetProperty("BgColor")->GetString(), c.colour) << c.form;
        EXPECT_STREQ(event->GetProperty("Event")->GetString(), c.name) << c.form;
    }
}

TEST_F(EventCreation, BlankTitleDropsMenuNameAndDetail)
{
    HObject* event = store.CreateObject(HCalendarEvent::kClassName);
    // The name consists of a space, a tab and a UTF-8 ideographic space (U+3000), so blank covers
    // more than ASCII white space. Memo and the private flag are still stored when the title is
    // blank.
    SetEventTexts(event, "dd, \t\xE3\x80\x80", "", "memo", true);
    EXPECT_EQ(event->GetProperty("Event")->IsEmpty(), true);
    EXPECT_EQ(event->GetProperty("Detail")->IsEmpty(), true);
    EXPECT_STREQ(event->GetProperty("Memo")->GetString(), "memo");
    EXPECT_EQ(event->GetProperty("Private")->GetInt(), 1);
    // The second call on the same event shows that a detail alone is enough for a title, and that
    // passing false clears the 1 stored in Private by the first call.
    SetEventTexts(event, "dd,", "Plan", "", false);
    EXPECT_STREQ(event->GetProperty("Detail")->GetString(), "Plan");
    EXPECT_TRUE(event->GetProperty("Private")->IsEmpty());
}

TEST_F(EventCreation, UnknownIdsAreDroppedAndAnEventNeedsSomebody)
{
    // Only an id that names nobody: refused, nothing stored.
    EXPECT_EQ(Code(alice, [&] { AddOneDay(Entry({99999})); }), 14309);
    EXPECT_EQ(Count(), 0);
    // With one real facility the event is made with an empty member list.
    const uint32_t roomOnly = AddOneDay(Entry({99999}, {Id(room), 88888}));
    HObject* event = Stored(roomOnly);
    // The list object must be present even though every user id was dropped; the empty id list
    // checked next would not show that by itself.
    ASSERT_NE(event->GetObject("Users"), nullptr);
    EXPECT_TRUE(GetEventUserIds(event).empty());
    EXPECT_EQ(GetEventFacilityIds(event), (HIdList{Id(room)}));
    // A deleted user is dropped silently; the order of the rest is kept.
    const uint32_t mixed = AddOneDay(Entry({Id(group), 99999, Id(alice)}), 11, 12);
    EXPECT_EQ(GetEventUserIds(Stored(mixed)), (HIdList{Id(group), Id(alice)}));
}

TEST_F(EventCreation, RefusalsLeaveTheStoreUnchanged)
{
    // No user at all gives 10102. Bob entering events for somebody else gives 14302, and the same
    // code must come from all three ways of adding: normal, banner and repeating.
    EXPECT_EQ(Code(nullptr, [&] { AddOneDay(Entry({Id(alice)})); }), 10102);
    EXPECT_EQ(Code(bob, [&] { AddOneDay(Entry({Id(alice)})); }), 14302);
    EXPECT_EQ(Code(bob, [&] { AddBannerEvent(Day(2024, 2, 1), Day(2024, 2, 3), Entry({Id(carol)})); }), 14302);
    EXPECT_EQ(Code(bob, [&] {
                  AddRepeatingEvent(Day(2024, 2, 1), HDate::None(), "week", 1, Clock(9), Clock(10), Entry({Id(carol)}));
              }),
              14302);
    EXPECT_EQ(Count(), 0);
    // A refused event must not reach the alert hook, or people would be told of an event that does
    // not exist.
    EXPECT_TRUE(g_calls.alerted.empty());
}

TEST_F(EventCreation, AFacilityHeldAtTheTimeRefusesTheWholeEvent)
{
    AddOneDay(Entry({Id(alice)}, {Id(room)}));
    // Committed first, so that the count taken next describes a stored event and not one still
    // pending.
    ASSERT_TRUE(store.Commit(0));
    const int32_t before = Count();
    // 9:30 to 11:00 overlaps the booking of 9:00 to 10:00 by half an hour. Having made that
    // booking herself gives alice no exception, and her own place in the event is not kept without
    // the room.
    EXPECT_EQ(Code(alice, [&] { AddEvent(At(Day(2024, 2, 5), 9, 30), At(Day(2024, 2, 5), 11),
                                         Entry({Id(alice)}, {Id(room)}), true); }),
              14312);
    EXPECT_EQ(Count(), before);
    // The map's filters do not keep pointing into the discarded event.
    const uint32_t later = AddOneDay(Entry({Id(alice)}), 10, 11);
    EXPECT_NE(Stored(later), nullptr);
}

TEST_F(EventCreation, MultiDayRangeWithStartTimeNeedsAnEndTime)
{
    const HDateTime start = At(Day(2024, 2, 5), 9);
    // HTime::None() makes a date without a time of day. Together with a 9:00 start this is refused
    // when the end lies on a later day, but accepted below when it is the same day.
    const HDateTime nextDay{Day(2024, 2, 6), HTime::None()};
    EXPECT_EQ(Code(alice, [&] { AddEvent(start, nextDay, Entry({Id(alice)}), true); }), 10406);
    const HDateTime sameDay{Day(2024, 2, 5), HTime::None()};
    EXPECT_NE(Stored(AddEvent(start, sameDay, Entry({Id(alice)}), true)), nullptr);
}

TEST_F(EventCreation, FacilityReservationsStayWithinTheAdvanceHorizon)
{
    // Each limit is tested on its last allowed day and the day after; -1 means nothing was thrown.
    // From 31 January 2024, 3 reaches the end of April and 1 reaches 29 February, the leap day.
    // The setting is not always a plain month count: 12 ends on 31 July. 0 means no limit, and
    // while a limit is set a missing date is refused.
    struct Case {
        int32_t advance;
        HDate date;
        int code;
    } cases[] = {
        {3, Day(2024, 4, 30), -1},  {3, Day(2024, 5, 1), 14313},  {12, Day(2024, 7, 31), -1},
        {12, Day(2024, 8, 1), 14313}, {1, Day(2024, 2, 29), -1},  {1, Day(2024, 3, 1), 14313},
        {0, Day(2030, 1, 1), -1},    {3, HDate::None(), 14313},
    };
    for (const Case& c : cases) {
        Setting("Advance", c.advance);
        EXPECT_EQ(ThrownCode<HServerException>([&] { CheckAdvanceLimit(c.date); }), c.code)
            << c.advance << " " << int(c.date.month) << "/" << int(c.date.day);
    }
    // Set again so that the checks below do not depend on which case came last in the table.
    Setting("Advance", 3);
    const auto reserve = [&](const HDate& day) {
        AddEvent(At(day, 9), At(day, 10), Entry({Id(alice)}, {Id(room)}), true);
    };
    EXPECT_EQ(Code(alice, [&] { reserve(Day(2024, 5, 1)); }), 14313);
    EXPECT_EQ(Code(alice, [&] { reserve(Day(2024, 4, 30)); }), -1);
    // Without a facility the horizon does not apply.
    EXPECT_NE(Stored(AddEvent(At(Day(2025, 5, 1), 9), At(Day(2025, 5, 1), 10), Entry({Id(alice)}), true)), nullptr);
}

TEST_F(EventCreation, RepeatingFacilityReservations)
{
    const auto repeat = [&](const HDate& last) {
        return AddRepeatingEvent(Day(2024, 2, 1), last, "week", 1, Clock(9), Clock(10),
                                 Entry({Id(alice)}, {Id(room)}));
    };
    Setting("Advance", 3);
    // This call breaks two rules, as repeating facility bookings are not enabled and an endless
    // series passes any horizon. Getting 14325 shows that the Regular setting is checked before
    // the horizon.
    EXPECT_EQ(Code(alice, [&] { repeat(HDate::None()); }), 14325);
    Setting("Regular", 1);
    EXPECT_EQ(Code(alice, [&] { repeat(HDate::None()); }), 14313);
    // The last day of the series counts, not its first: 1 February is within reach, but 1 June is
    // past 30 April.
    EXPECT_EQ(Code(alice, [&] { repeat(Day(2024, 6, 1)); }), 14313);
    Setting("Advance", 0);
    const uint32_t endless = repeat(HDate::None());
    EXPECT_NE(Stored(endless), nullptr);
    EXPECT_FALSE(InEventList(endless));
    // Only the accepted series is recorded, so the three refused ones above never got as far as
    // the alert hook.
    EXPECT_EQ(g_calls.alerted, (std::vector<uint32_t>{endless}));
}

TEST_F(EventCreation, BannersAreNeverPrivateNorInTheEventList)
{
    // Allows private events. Without it the normal event at the end would be refused with 14326.
    Setting("Private", 1);
    HNewEvent entry = Entry({Id(alice)});
    entry.isPrivate = true;
    const uint32_t banner = AddBannerEvent(Day(2024, 2, 1), Day(2024, 2, 3), entry);
    HObject* event = Stored(banner);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetProperty("Banner")->GetInt(), 1);
    EXPECT_TRUE(event->GetProperty("Private")->IsEmpty());
    EXPECT_FALSE(InEventList(banner));
    // The same entry added as a normal event does become private and listed, which shows that the
    // banner's missing flag comes from its kind and not from the entry or the setting.
    const uint32_t normal = AddOneDay(entry);
    EXPECT_EQ(Stored(normal)->GetProperty("Private")->GetInt(), 1);
    EXPECT_TRUE(InEventList(normal));
}

TEST_F(EventCreation, PrivateEventsAndTheEventLimitAreSettings)
{
    HNewEvent entry = Entry({Id(alice)});
    entry.isPrivate = true;
    EXPECT_EQ(Code(alice, [&] { AddOneDay(entry); }), 14326);
    AddOneDay(Entry({Id(alice)}));
    HEventCreationHooks hooks;
    // One event is already stored, so with a limit of 1 the next is refused with 14337. The hours
    // 11 to 12 differ from the first event's, so the refusal is not about a clash.
    hooks.eventLimit = [] { return 1; };
    SetEventCreationHooks(hooks);
    EXPECT_EQ(Code(alice, [&] { AddOneDay(Entry({Id(alice)}), 11, 12); }), 14337);
}

TEST_F(EventCreation, PartnerLinesSkipEmptyOnes)
{
    HNewEvent entry = Entry({Id(alice)});
    // Splits into "A", an empty line, "B" and an empty rest, of which only "A" and "B" are kept.
    // Both CRLF and a lone LF end a line.
    entry.partners = "A\r\n\r\nB\n";
    EXPECT_EQ(Texts(Stored(AddOneDay(entry))->GetObject("Partners")), (std::vector<std::string>{"A", "B"}));
    HObject* event = store.CreateObject(HCalendarEvent::kClassName);
    SetEventPartners(event, std::string("\n\r\n"));
    EXPECT_TRUE(Texts(event->GetObject("Partners")).empty());
}

TEST_F(EventCreation, RemovingAnEventsFilesQueuesEachAttachment)
{
    // RemoveEventFiles is given the object under "Inner", not the calendar event that the lookup
    // returns; the attachment list is set on that same object below.
    auto* event = dynamic_cast<HTarget*>(Stored(AddOneDay(Entry({Id(alice)})))->GetObject("Inner"));
    ASSERT_NE(event, nullptr);
    // An event without an AttachFiles list is valid input and queues nothing.
    RemoveEventFiles(event);
    EXPECT_TRUE(system.actions.actions.empty());
    auto* files = dynamic_cast<HContainerList*>(store.CreateObject("List"));
    ASSERT_EQ(event->SetObject("AttachFiles", files), 1);
    HObject* first = store.CreateObject("Object");
    HObject* second = store.CreateObject("Object");
    ASSERT_EQ(files->AddTail(first), 1);
    ASSERT_EQ(files->AddTail(second), 1);
    RemoveEventFiles(event);
    // One removal is queued per attachment, in list order, each path ending in the attachment
    // object's own id.
    EXPECT_EQ(system.actions.actions,
              (std::vector<std::string>{"remove /nonexistent/Calendar/" + std::to_string(first->GetID()),
                                        "remove /nonexistent/Calendar/" + std::to_string(second->GetID())}));
}

TEST_F(EventCreation, OldEventsArePurgedWhenAnEventIsAdded)
{
    const uint32_t old = AddEvent(At(Day(2022, 12, 1), 9), At(Day(2022, 12, 1), 10), Entry({Id(alice)}), false);
    const uint32_t recent = AddEvent(At(Day(2023, 2, 1), 9), At(Day(2023, 2, 1), 10), Entry({Id(alice)}), false);
    // This add triggers the purge. With the SaveMonths value the fixture starts with, December
    // 2022 is too old on 31 January 2024, while February 2023 is kept.
    AddOneDay(Entry({Id(alice)}));
    EXPECT_EQ(Stored(old), nullptr);
    EXPECT_NE(Stored(recent), nullptr);
    // 0 turns purging off, so even the event of January 2020 survives the next add.
    Setting("SaveMonths", 0);
    const uint32_t ancient = AddEvent(At(Day(2020, 1, 1), 9), At(Day(2020, 1, 1), 10), Entry({Id(alice)}), false);
    AddOneDay(Entry({Id(alice)}), 11, 12);
    EXPECT_NE(Stored(ancient), nullptr);
    // So many months back that no date is left: nothing goes (a year cut to
    // 16 bits would have named January 2030 and emptied the schedule).
    Setting("SaveMonths", 786360);
    AddOneDay(Entry({Id(alice)}), 13, 14);
    EXPECT_NE(Stored(ancient), nullptr);
    EXPECT_NE(Stored(recent), nullptr);
}

} // namespace

namespace {

// Each request loads the map anew from the store: the fixture's objects
// are loaded again after every commit.
class EventLookupAcrossRequests : public EventCreation {
protected:
    void NextRequest()
    {
        // The ids are read before the store is closed, because the object pointers are of no use
        // afterwards and the ids are what the objects are loaded by again.
        const uint32_t ids[] = {Id(alice), Id(bob), Id(carol), Id(group), Id(room)};
        ASSERT_TRUE(store.Commit(0)) << store.GetErrorText();
        // Copied into a string of its own, since the path is needed after Close to open the same
        // store again.
        const std::string path = store.GetFileName().GetText();
        ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();
        ASSERT_TRUE(store.Open(path.c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
        // Must keep the same order as ids, because the loop pairs the two arrays by index.
        HTarget** objects[] = {&alice, &bob, &carol, &group, &room};
        for (size_t i = 0; i < std::size(ids); ++i)
            *objects[i] = dynamic_cast<HTarget*>(store.LoadObject(ids[i], nullptr, nullptr));
        // Stored() searches through this map, so it has to be the newly loaded one; a lookup in
        // the old map would not test what was saved.
        map = dynamic_cast<HSharedCalendarMap*>(store.GetRoot()->GetObject("SharedCalendar"));
        ASSERT_NE(map, nullptr);
        // The acting user is set again because alice now points to a newly loaded object.
        As(alice);
    }
};

// Series and one-off events, with and without times of day, each added in
// a request of its own: every one is found by its id alone afterwards,
// whatever came after it.
TEST_F(EventLookupAcrossRequests, EveryEventIsFoundByIdAfterLaterOnes)
{
    const HDateTime allDay{Day(2024, 2, 5), HTime::None()};
    const HDateTime allDayEnd{Day(2024, 2, 7), HTime::None()};
    // Kept as functions so that each event is created only when the loop reaches it, in a request
    // of its own. The same all-day event is added twice, so date and text cannot tell the two
    // apart, only the id can.
    const std::function<uint32_t()> adds[] = {
        [&] { return AddRepeatingEvent(Day(2024, 2, 1), HDate::None(), "week", 1, Clock(9), Clock(10),
                                       Entry({Id(alice)})); },
        [&] { return AddEvent(allDay, allDay, Entry({Id(alice)}), true); },
        [&] { return AddRepeatingEvent(Day(2024, 2, 2), Day(2024, 3, 1), "day", 0, Clock(11), Clock(12),
                                       Entry({Id(alice)})); },
        [&] { return AddEvent(allDay, allDayEnd, Entry({Id(alice)}), true); },
        [&] { return AddOneDay(Entry({Id(alice)})); },
        [&] { return AddEvent(allDay, allDay, Entry({Id(alice)}), true); },
    };
    std::vector<uint32_t> ids;
    for (const auto& add : adds) {
        ids.push_back(add());
        NextRequest();
        // Looks up every event so far after each reload, not just the newest: 1 + 2 + ... + 6 = 21
        // lookups for the six adds. A later event that hides an earlier one is reported at the add
        // that caused it.
        for (uint32_t id : ids)
            EXPECT_NE(Stored(id), nullptr) << "event " << id << " after " << ids.back();
    }
}

} // namespace

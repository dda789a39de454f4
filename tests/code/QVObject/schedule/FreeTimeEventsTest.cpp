// Events made from the rows of a real free-time search: independent events,
// a temporary set whose candidates all list each other (and which the
// members can then fix), which events are alerted and mailed, and the
// refusals that leave the schedule without a new event.
#include "QVObject/schedule/FreeTimeEvents.h"

#include "EventChangeFixture.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarTemporaryEvents.h"
#include "QVObject/schedule/FreeTimeSearch.h"

namespace {

// What the hooks were called with, in call order. The lists go in pairs: alerted[i] belongs to
// mails[i], and mailed[i] to mailedEachFacility[i].
struct CreationCalls {
    std::vector<uint32_t> alerted;
    std::vector<bool> mails;
    std::vector<uint32_t> mailed;
    std::vector<bool> mailedEachFacility;
};
// Shared by all tests of the fixture, so SetUp has to empty it before each one.
CreationCalls g_created;

// Replaces alerting and mailing with recorders and offers a small search with known rows, so a
// test can pick rows by number and foresee each event.
class FreeTimeEvents : public EventChange {
protected:
    void SetUp() override
    {
        EventChange::SetUp();
        g_created = {};
        HEventCreationHooks hooks;
        hooks.alert = [](HSharedCalendarMap*, uint32_t id, HArgs&, bool, bool mail) {
            g_created.alerted.push_back(id);
            g_created.mails.push_back(mail);
        };
        // Called for a temporary set, whereas ordinary events carry their mail flag in the alert
        // call.
        hooks.mailTemporaryEntry = [](const HIdList&, HObject* event, bool eachFacility) {
            g_created.mailed.push_back(event->GetID());
            g_created.mailedEachFacility.push_back(eachFacility);
        };
        SetEventCreationHooks(hooks);
        ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("Personal", store.CreateObject("Object")), 1);
    }
    void TearDown() override
    {
        // Empty hooks go back in before the base tears down, so that events made by later tests
        // are not recorded here.
        SetEventCreationHooks({});
        EventChange::TearDown();
    }
    // Rows 9-10, 10-11, 11-12 on 5 and 6 February, tied to the room when
    // the search goes facility by facility.
    void Search(bool eachFacility)
    {
        // Three one-hour rows a day make six in all, numbered from 0: row r lies on day r / 3 at
        // hour 9 + r % 3. Row 4, for example, is 6 February, 10-11.
        FreeTimeSearchParams params;
        params.startDate = Day(2024, 2, 5);
        params.endDate = Day(2024, 2, 6);
        params.setHour = 9;
        params.endHour = 12;
        params.unit = 60;
        params.term = 60;
        params.members = {Id(alice)};
        if (eachFacility)
            params.facilities = {Id(room)};
        params.eachFacility = eachFacility;
        // Above the six possible rows, so the limit cuts nothing off.
        params.maxCount = 10;
        SearchFreeTimes(params);
    }
    HFreeTimeChoice Choice(std::vector<int32_t> rows, bool temporary, bool eachFacility = false)
    {
        HFreeTimeChoice choice;
        choice.rows = std::move(rows);
        choice.temporary = temporary;
        choice.eachFacility = eachFacility;
        return choice;
    }
    // Takes the day from the stored event and the times from its item in the shared map, so a
    // right answer needs both to agree. An event missing from the map gives an empty string.
    // Example: "2/6 10-11".
    std::string Span(uint32_t id)
    {
        HObject* item = FindCalendarItem(Map(), Key(*Stored(id)->GetProperty("Date")->GetDate()), id);
        if (!item)
            return "";
        const HDateTime& start = *item->GetProperty("SetTime")->GetDateTime();
        const HDateTime& end = *item->GetProperty("EndTime")->GetDateTime();
        char text[48];
        std::snprintf(text, sizeof text, "%d/%d %d-%d", start.date.month, start.date.day, start.time.hour,
                      end.time.hour);
        return text;
    }
};

TEST_F(FreeTimeEvents, ChosenRowsBecomeIndependentEvents)
{
    Search(false);
    // The later row is chosen first on purpose: the id returned belongs to the first row chosen,
    // not to the earliest date.
    const uint32_t first = AddEventsFromFreeTimes(Choice({4, 1}, false), Entry({Id(alice)}, {Id(room)}));
    HCollection* events = FindEventList();
    ASSERT_NE(events, nullptr);
    std::vector<uint32_t> ids;
    for (HIterator* it = events->GetIterator(); it->HasNext();)
        ids.push_back(it->GetNext()->GetID());
    ASSERT_EQ(ids.size(), 2U);
    // The order of the event list is left open, so the second event is simply the one that was not
    // returned.
    const uint32_t second = ids[0] == first ? ids[1] : ids[0];
    EXPECT_EQ(Span(first), "2/6 10-11");
    EXPECT_EQ(Span(second), "2/5 10-11");
    for (uint32_t id : {first, second}) {
        EXPECT_TRUE(Stored(id)->GetProperty("Temporary")->IsEmpty());
        EXPECT_EQ(Stored(id)->GetObject("TempEvents"), nullptr);
        // The room comes from the entry, as this search did not ask for any facility.
        EXPECT_EQ(GetVectorIds(Stored(id)->GetObject("Facilities")), (HIdList{Id(room)}));
    }
    EXPECT_EQ(g_created.alerted, (std::vector<uint32_t>{first, second}));
    EXPECT_EQ(g_created.mails, (std::vector<bool>{true, true}));
    EXPECT_TRUE(g_created.mailed.empty());
    // Two events lead to one recorded change, dated by the first chosen row although the other
    // event is a day earlier.
    EXPECT_EQ(g_changes.firstDates, (std::vector<std::string>{"2024-02-06"}));
}

TEST_F(FreeTimeEvents, ATemporarySetListsEveryCandidateAndAlertsOnlyTheFirst)
{
    Search(true);
    const uint32_t first =
        AddEventsFromFreeTimes(Choice({0, 3, 5}, true, true), Entry({Id(alice)}, {Id(room)}));
    // The set is read from its first candidate; the loop then requires the same list, in the same
    // order, from each of the others.
    const HIdList ids = GetVectorIds(Stored(first)->GetObject("TempEvents"));
    ASSERT_EQ(ids.size(), 3U);
    EXPECT_EQ(ids[0], first);
    // Rows 0, 3 and 5 of the search, in the order chosen.
    const char* const spans[] = {"2/5 9-10", "2/6 9-10", "2/6 11-12"};
    for (size_t i = 0; i < ids.size(); ++i) {
        HObject* event = Stored(ids[i]);
        EXPECT_EQ(event->GetProperty("Temporary")->GetInt(), 1);
        EXPECT_EQ(GetVectorIds(event->GetObject("TempEvents")), ids);
        EXPECT_STREQ(event->GetProperty("SearchType")->GetString(), "sor");
        EXPECT_EQ(GetVectorIds(event->GetObject("Facilities")), (HIdList{Id(room)}));
        EXPECT_EQ(Span(ids[i]), spans[i]);
    }
    EXPECT_EQ(g_created.alerted, (std::vector<uint32_t>{first}));
    // The alert is told not to mail, because the set is mailed once through the other hook; with
    // true here the members would be written to twice.
    EXPECT_EQ(g_created.mails, (std::vector<bool>{false}));
    EXPECT_EQ(g_created.mailed, (std::vector<uint32_t>{first}));
    EXPECT_EQ(g_created.mailedEachFacility, (std::vector<bool>{true}));

    // The members fix one candidate: the others go.
    DetermineTemporaryEvent(Day(2024, 2, 6), ids[1], false);
    // Fixing a candidate removes the others from the store, and the one that stays loses its
    // temporary mark.
    EXPECT_EQ(Stored(ids[0]), nullptr);
    EXPECT_EQ(Stored(ids[2]), nullptr);
    EXPECT_TRUE(Stored(ids[1])->GetProperty("Temporary")->IsEmpty());
}

// Where several rows are chosen, a valid one comes first, so an event made before the bad row was
// noticed would show in the final count.
TEST_F(FreeTimeEvents, RefusalsMakeNoEvent)
{
    Search(false);
    struct {
        const char* name;
        HTarget* user;
        std::vector<int32_t> rows;
        // Expected error code. The list holds rows 0 to 5, so 6 is the first number past its end.
        int code;
    } cases[] = {
        {"a guest", nullptr, {1}, 10102},
        {"no row chosen", alice, {}, 14314},
        {"a row the list does not hold", alice, {1, 6}, 501},
        {"a negative row number", alice, {-1}, 501},
        {"no right to add to the member's schedule", carol, {1}, 14302},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Code(c.user, [&] { AddEventsFromFreeTimes(Choice(c.rows, true), Entry({Id(alice)})); }), c.code)
            << c.name;
    }
    // A row whose values are not a date and times.
    InterfaceOf<HVector>(GetDraftCalendarObject()->GetObject("FreeTimes"))->SetAt(2 * 4 + 1, HValue().SetString("x"));
    // The list is flat, with four values a row: facility, date, start, end. Index 2 * 4 + 1 = 9 is
    // thus the date of row 2, while row 1 is still good.
    EXPECT_EQ(Code(alice, [&] { AddEventsFromFreeTimes(Choice({1, 2}, false), Entry({Id(alice)})); }), 501);
    // Checked once for all the refusals above, since none of them may leave an event in the map.
    EXPECT_EQ(Map()->GetProperty("Count")->GetInt(), 0);
    EXPECT_TRUE(g_created.alerted.empty());
}

} // namespace

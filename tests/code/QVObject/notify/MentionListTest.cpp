// The notification list's queue handlers and lookups in a real SQLite
// store: refreshing one entry per key, one entry per comment, withdrawals,
// marking an item read, the workflow's removals, what each item id gives
// an entry, the schedule lines, and that an item id no application takes
// leaves no blank entry behind.
#include "MentionTestSupport.h"

#include <cstdlib>

#include "ArgumentsHost.h"
#include "QVObject/notify/MentionEvents.h"
#include "QVObject/notify/HNoticeHistoryList.h"
#include "QVObject/notify/HistoryLogic.h"
#include "QVObject/notify/MentionList.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowClasses.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/values/HDate.h"

namespace {

using namespace HAlertLogic;

// What a test varies in an event. The tests fill it by position, so the order of the fields
// matters, and trailing ones may be left to their defaults.
struct EventSpec {
    std::string itemId;
    uint32_t objectId = 0;
    std::string modifier = "owner";
    int32_t time = 1000;
    std::string subject = "subject";
    std::string data = "data";
    std::vector<std::string> extra{};
};

// Fills the event by hand instead of through StampMentionData, which would put the signed-in user
// and the request time over the chosen modifier and time. Creator and CTime get the same values as
// Modifier and MTime, so a refresh that wrongly replaced the creator would be noticed.
HInternalAlertData Written(const EventSpec& spec)
{
    HInternalAlertData event;
    event.AppName = "Mention";
    event.DBKey.SetString(spec.itemId.c_str());
    event.OID = std::to_string(spec.objectId);
    event.CreateorID = 1;
    event.Creator = spec.modifier;
    event.CTime = spec.time;
    event.ModifierID = 1;
    event.Modifier = spec.modifier;
    event.MTime = spec.time;
    event.Subject = spec.subject;
    event.Data = spec.data;
    event.URL = "url";
    event.Lines = spec.extra;
    return event;
}

// Runs events through the real add and delete handlers and looks at the signed-in user's list, the
// pool of old entries and the relations of each application. Ids are kept rather than pointers,
// since a commit reloads the objects; Entry and ByKey fetch the object again when it is needed.
class MentionListTest : public MentionTest {
protected:
    // The handler reports 1 even when it makes no entry, so the result is looked up by key: item
    // id, a dash and the object id, such as "b-7-1-30". A return of 0 means no entry has that key.
    uint32_t Add(const EventSpec& spec)
    {
        EXPECT_EQ(OnMentionAdded(Loaded(Written(spec), kMentionAddKind)), 1);
        HTarget* entry = ByKey((spec.itemId + "-" + std::to_string(spec.objectId)).c_str());
        return entry ? entry->GetID() : 0;
    }
    // A property without text reads as an empty string, so a comparison fails cleanly instead of
    // building a string from null.
    static std::string Text(HTarget* entry, const char* name)
    {
        const char* text = entry->GetProperty(name)->GetString();
        return text ? text : "";
    }
    static std::vector<uint32_t> Found(const char* name, uint32_t id1, uint32_t id2)
    {
        std::vector<uint32_t> found;
        FindItemNotifications(name, id1, id2, false, found);
        return found;
    }
};

// The key "b-7-1-30" comes twice, so the second event updates the first entry and Add returns the
// same id. Modifier, time, subject and text are replaced; Creator "second" and CTime 1000 stay,
// although the later event carries "third" and 2000.
TEST_F(MentionListTest, ALaterEventOfTheSameKeyRefreshesTheOneEntry)
{
    const uint32_t first = Add({"b-7-1", 30, "second", 1000, "old", "first text"});
    const uint32_t other = Add({"r-3-1", 31});
    Commit();
    EXPECT_EQ(Add({"b-7-1", 30, "third", 2000, "new", "second text"}), first);
    Commit();

    // The refreshed entry has moved behind the one added after it.
    EXPECT_EQ(Ids(GetNotifications()), (std::vector<uint32_t>{other, first}));
    HTarget* entry = Entry(first);
    EXPECT_EQ(Text(entry, "Modifier"), "third");
    EXPECT_EQ(entry->GetProperty("MTime")->GetTimeStamp(), 2000);
    EXPECT_EQ(Text(entry, "Subject"), "new");
    EXPECT_EQ(Text(entry, "Data"), "second text");
    EXPECT_EQ(Text(entry, "Creator"), "second");
    EXPECT_EQ(entry->GetProperty("CTime")->GetTimeStamp(), 1000);
    // The refresh must not enter the id a second time in the application's relation.
    EXPECT_EQ(Found("Forum", 7, 0), std::vector<uint32_t>{first});
}

// An item may hold several entries, one for each comment. Lookups by item see them together: the
// single id returned is that of the newer entry (time 2000), and reading the item takes both away.
// Application names match in any case, as "Report", "report" and "REPORT" show.
TEST_F(MentionListTest, TwoCommentsOfOneItemAreTwoEntriesUntilTheItemIsRead)
{
    const uint32_t one = Add({"r-3-1", 41, "a", 1000});
    const uint32_t two = Add({"r-3-2", 42, "b", 2000});
    const uint32_t elsewhere = Add({"r-4-1", 43, "c", 3000});
    Commit();
    EXPECT_NE(one, two);
    EXPECT_TRUE(IsMention("Report", 3, 0));
    EXPECT_TRUE(IsMention("report", 3, 0));
    EXPECT_EQ(GetMentionNotificationID("Report", 3, 0), two);

    RemoveItemNotifications("REPORT", 3, 0);
    Commit();
    EXPECT_FALSE(IsMention("Report", 3, 0));
    EXPECT_EQ(GetMentionNotificationID("Report", 3, 0), 0U);
    EXPECT_EQ(Ids(GetNotifications()), std::vector<uint32_t>{elsewhere});
    // Entries read are moved to the pool, not destroyed, and their old keys no longer find them.
    EXPECT_EQ(GetOldNotifications()->GetCount(), 2);
    EXPECT_EQ(ByKey("r-3-1-41"), nullptr);
}

// Both entries share object id 5 and differ only in the last part of the item id, so matching on
// the object id alone would take the wrong one as well.
TEST_F(MentionListTest, AWithdrawalTakesOnlyTheEntryOfItsKey)
{
    const uint32_t kept = Add({"s-5-f-1", 5});
    const uint32_t gone = Add({"s-5-f-2", 5});
    Commit();
    // Withdrawing a key that is not in the list still returns 1 and changes nothing. A withdrawal
    // can thus arrive after its entry was read or cut.
    HInternalAlertData missing;
    StampMentionData(missing, "s-5-f-9", 5);
    EXPECT_EQ(OnMentionRemoved(Loaded(missing, kMentionDeleteKind)), 1);
    EXPECT_EQ(Ids(GetNotifications()), (std::vector<uint32_t>{kept, gone}));
    EXPECT_EQ(GetOldNotifications()->GetCount(), 0);

    HInternalAlertData withdrawal;
    StampMentionData(withdrawal, "s-5-f-2", 5);
    EXPECT_EQ(OnMentionRemoved(Loaded(withdrawal, kMentionDeleteKind)), 1);
    Commit();
    EXPECT_EQ(Ids(GetNotifications()), std::vector<uint32_t>{kept});
    EXPECT_EQ(Ids(GetOldNotifications()), std::vector<uint32_t>{gone});
    // The entry has to leave the application's relation too, or a lookup by item would still find
    // an entry that now lies in the pool.
    EXPECT_EQ(Ids(GetNotificationMap("Schedule")), std::vector<uint32_t>{kept});
}

// For a workflow the second id names a step, and 0 stands for every step. The request has to exist
// in the store for a read to be recorded in the mention history, which is why one is created here
// and its id built into the item ids, while request 8 is left without one.
TEST_F(MentionListTest, ReadingAWorkflowRequestWithoutAStepTakesEveryStep)
{
    RegisterWorkFlowClasses();
    AddRootChild(store, "WorkFlow");
    ArgumentsHost host;  // the request's parameters say how it was handled
    HPersist* work = store.CreateObject(HWorkFlowWork::kClassName);
    ASSERT_EQ(InterfaceOf<HCollection>(GetCollection())->Add(work), 1);
    const uint32_t wid = work->GetID();
    const std::string request = "w-" + std::to_string(wid);
    // The extra line becomes CurrentType, here 2, and the last part of the item id is the step,
    // 100.
    const uint32_t step1 = Add({request + "-100", 0, "a", 1000, "", "", {"2"}});
    const uint32_t step2 = Add({request + "-200", 0, "a", 1001, "", "", {"3"}});
    const uint32_t other = Add({"w-8-100", 0});
    Commit();
    EXPECT_EQ(Entry(step1)->GetProperty("CurrentType")->GetInt(), 2);
    EXPECT_EQ(Found("Workflow", wid, 200), std::vector<uint32_t>{step2});
    RemoveItemNotifications("Workflow", wid, 200);
    EXPECT_EQ(Ids(GetNotifications()), (std::vector<uint32_t>{step1, other}));

    // Step 200 was just read, so it is added again; reading with step 0 then takes it together
    // with step 100. With the earlier read that makes three history entries: 200, 100 and 200
    // again.
    Add({request + "-200", 0});
    RemoveItemNotifications("workflow", wid, 0);
    Commit();
    EXPECT_EQ(Ids(GetNotifications()), std::vector<uint32_t>{other});
    // Each entry read became an entry of the mention history.
    EXPECT_EQ(Ids(HHistoryLogic::GetMentionHistoryList()).size(), 3u);

    // Request 8 now has two entries, steps 100 and 300. RemoveWorkflowNotifications clears both,
    // but unlike reading it leaves the history at three.
    Add({"w-8-300", 0});
    RemoveWorkflowNotifications(8);
    EXPECT_EQ(GetNotifications()->GetCount(), 0);
    EXPECT_EQ(Ids(HHistoryLogic::GetMentionHistoryList()).size(), 3u) << "handling records no read";

    // Request 8 does not exist: reading its entry takes it away and records
    // nothing.
    Add({"w-8-300", 0});
    RemoveItemNotifications("Workflow", 8, 0);
    EXPECT_EQ(GetNotifications()->GetCount(), 0);
    EXPECT_EQ(Ids(HHistoryLogic::GetMentionHistoryList()).size(), 3u);
}

// Newest means the latest time, not the last one added: the third entry, at 3000, wins over the
// fourth, at 2000. An item without entries and an unknown application name both give 0.
TEST_F(MentionListTest, TheNewestEntryOfABulletinMessageIsItsNotification)
{
    Add({"b-7-1", 11, "a", 1000});
    Add({"b-7-2", 12, "a", 1500});
    const uint32_t newest = Add({"b-7-3", 13, "a", 3000});
    Add({"b-7-4", 14, "a", 2000});
    Commit();
    EXPECT_EQ(GetMentionNotificationID("Forum", 7, 0), newest);
    EXPECT_EQ(Found("Forum", 7, 0).size(), 4U);
    EXPECT_EQ(GetMentionNotificationID("Forum", 8, 0), 0U);
    EXPECT_EQ(GetMentionNotificationID("Unknown", 7, 0), 0U);
}

// The letter before the first dash picks the application, and the parts after it fill that
// application's numbers by position: "m-3-8-4" gives DBID 3, EID 8 and FNUM 4. The extra lines add
// further values, such as a CondType of 12 from the second line of "c-5-12-0-r".
TEST_F(MentionListTest, EachItemIdGivesItsApplicationAndNumbers)
{
    // Malformed ids are in the table too. A part that is not a number reads as 0, as in "r-x4-2",
    // and an id with too few parts still makes an entry, with its numbers left at 0.
    const struct {
        std::string itemId;
        std::vector<std::string> extra;
        const char* application;
        std::string type;
        std::vector<std::pair<const char*, int32_t>> numbers;
    } cases[] = {
        {"b-7-2-a", {}, "Forum", "b", {{"BID", 7}, {"FNUM", 2}}},
        {"m-3-8-0-m", {}, "Message", "m", {{"DBID", 3}, {"EID", 8}, {"FNUM", 0}}},
        {"m-3-8-4", {}, "Message", "m", {{"DBID", 3}, {"EID", 8}, {"FNUM", 4}}},
        {"c-5-12-0-r", {"ts.1", "12"}, "Customapp", "remind", {{"DID", 5}, {"RID", 12}, {"FNUM", 0}, {"CondType", 12}}},
        {"c-5-12-3", {"ts.1", "10"}, "Customapp", "c", {{"DID", 5}, {"RID", 12}, {"FNUM", 3}, {"CondType", 10}}},
        {"p-2-6-1", {"ts.1", "10", "Spec"}, "Project", "p", {{"PID", 2}, {"DID", 6}, {"FNUM", 1}}},
        {"r-4-2", {}, "Report", "r", {{"RID", 4}, {"FNUM", 2}}},
        {"t-15-a", {}, "PhoneMemo", "t", {{"MID", 15}}},
        {"w-9-100", {"-1"}, "WorkFlow", "w", {{"WID", 9}, {"CurrentTitleID", 100}, {"CurrentType", -1}}},
        {"r-x4-2", {}, "Report", "r", {{"RID", 0}, {"FNUM", 2}}},
        // Too few fields: only "Type".
        {"r-4", {}, "Report", "r", {{"RID", 0}}},
        {"m-3-8", {}, "Message", "m", {{"DBID", 0}, {"EID", 0}}},
        {"s-6-a-2", {}, "Schedule", "event_entry", {{"EID", 6}, {"FNUM", 2}}},
    };
    for (const auto& c : cases) {
        // Every case uses object id 1, so the item ids must differ from one another; a repeated
        // one would refresh the earlier entry instead of making its own.
        const uint32_t id = Add({c.itemId, 1, "a", 1000, "s", "d", c.extra});
        ASSERT_NE(id, 0U) << c.itemId;
        HTarget* entry = Entry(id);
        EXPECT_EQ(Text(entry, "Type"), c.type) << c.itemId;
        EXPECT_EQ(Text(entry, "Key"), c.itemId);
        EXPECT_EQ(Text(entry, "FID"), "1");
        for (const auto& [name, number] : c.numbers)
            EXPECT_EQ(entry->GetProperty(name)->GetInt(), number) << c.itemId << " " << name;
        // Some applications keep their entries in a map and others in a plain list, so the ids are
        // read in the way that fits the relation at hand.
        HObject* relation = GetNotificationMap(c.application);
        const std::vector<uint32_t> members = InterfaceOf<HMap>(relation) ? MapIds(relation) : Ids(relation);
        EXPECT_NE(std::find(members.begin(), members.end(), id), members.end()) << c.itemId;
    }
    // The third extra line of a project event is the document's title. The key is the item id
    // "p-2-6-1" with the object id 1 added.
    EXPECT_EQ(Text(ByKey("p-2-6-1-1"), "DocTitle"), "Spec");
    // Database entries also join their database's relation.
    EXPECT_EQ(Found("Library", 5, 12).size(), 2U);
    // Two entries were found for record 12 of database 5, from "c-5-12-0-r" and "c-5-12-3";
    // another record of the same database gives none.
    EXPECT_EQ(Found("library", 5, 13).size(), 0U);
}

// Covers an unknown letter, an empty id and an id that starts with its dash. The handler accepts
// each event but leaves nothing in the list.
TEST_F(MentionListTest, AnItemIdNoApplicationTakesLeavesNoBlankEntry)
{
    for (const char* itemId : {"x-1-2", "", "-1"})
        EXPECT_EQ(Add({itemId, 3}), 0U) << itemId;
    // Three refused events leave a single entry in the pool, since each one takes up the blank
    // entry that the one before it gave back.
    Commit();
    EXPECT_EQ(GetNotifications()->GetCount(), 0);
    // The entry taken for them went back to the pool, blank, and serves the
    // next event.
    ASSERT_EQ(GetOldNotifications()->GetCount(), 1);
    const uint32_t pooled = Ids(GetOldNotifications()).front();
    // The same id shows that the pooled object was used again rather than a new one created.
    EXPECT_EQ(Add({"r-1-1", 3}), pooled);
}

// A schedule event brings seven extra lines, read by position. The numbers 1, 0 and 2 differ so
// that a shift by one line would show: the fourth line gives Regular 1, the sixth Temporary 2 and
// the last the time stamp. The subject also becomes the Title.
TEST_F(MentionListTest, TheScheduleLinesGiveTheEntrysEventValues)
{
    const std::vector<std::string> lines{"da.2024.5.13", "dt.2024.5.13.9.0.0", "dt.2024.5.13.10.0.0", "1", "0", "2",
                                         "ts.1715558400"};
    const uint32_t follow = Add({"s-12-f-3", 12, "a", 1000, "Meeting", "", lines});
    HTarget* entry = Entry(follow);
    EXPECT_EQ(Text(entry, "Type"), "event_follow");
    EXPECT_EQ(entry->GetProperty("EID")->GetInt(), 12);
    EXPECT_EQ(entry->GetProperty("FNUM")->GetInt(), 3);
    EXPECT_EQ(Text(entry, "Title"), "Meeting");
    const HDate* date = entry->GetProperty("Date")->GetDate();
    EXPECT_EQ(date->year, 2024);
    EXPECT_EQ(date->month, 5);
    EXPECT_EQ(date->day, 13);
    EXPECT_EQ(entry->GetProperty("SetTime")->GetTag(), HValue::kDateTime);
    EXPECT_EQ(entry->GetProperty("Regular")->GetInt(), 1);
    EXPECT_EQ(entry->GetProperty("Temporary")->GetInt(), 2);
    EXPECT_EQ(entry->GetProperty("TimeStamp")->GetTimeStamp(), 1715558400);

    // The letter after the event's id sets the type; one that is not known, such as q, leaves the
    // plain "s".
    const struct {
        const char* itemId;
        const char* type;
    } letters[] = {{"s-13-a", "event_entry"}, {"s-13-m", "event_modify"}, {"s-13-d", "event_delete"},
                   {"s-13-q", "s"}};
    for (const auto& c : letters) {
        // All seven lines are present but empty. Each value then falls back to its empty form: no
        // date, a time stamp of 0 and an empty SetTime. These ids carry no follow-up number, so
        // FNUM is 0.
        HTarget* made = Entry(Add({c.itemId, 13, "a", 1000, "", "", {"", "", "", "", "", "", ""}}));
        EXPECT_EQ(Text(made, "Type"), c.type) << c.itemId;
        EXPECT_EQ(made->GetProperty("FNUM")->GetInt(), 0);
        EXPECT_EQ(*made->GetProperty("Date")->GetDate(), HDate::None()) << c.itemId;
        EXPECT_EQ(made->GetProperty("TimeStamp")->GetTimeStamp(), 0);
        EXPECT_TRUE(made->GetProperty("SetTime")->IsEmpty());
    }
}

// The date line of a schedule entry in each of its text forms; a time
// stamp gives its date in the local zone, which the table holds for the
// zones the date tests run in.
TEST_F(MentionListTest, ScheduleDateLineGivesTheLocalDate)
{
    // The expected dates depend on the zone of the process. When TZ is unset or names a zone
    // without a column, the test is skipped rather than run against the wrong dates.
    const char* zone = getenv("TZ");
    const std::string tz = zone ? zone : "";
    const int column = tz == "Asia/Tokyo" ? 0 : tz == "UTC" ? 1 : tz == "America/New_York" ? 2 : -1;
    if (column < 0)
        GTEST_SKIP() << "no expected dates for TZ=" << tz;
    const HDate none = HDate::None();
    // The stamps lie close to a change of day, where a wrong offset shows. For example, 1715558400
    // is 09:00 on May 13 in Tokyo but 20:00 on May 12 in New York, and 1704085199 is one second
    // before New York's new year. Lines with a date of their own give it unchanged in every zone,
    // and lines without a usable date give none.
    const struct {
        const char* line;
        HDate dates[3];  // Asia/Tokyo, UTC, America/New_York
    } cases[] = {
        {"ts.1715558400", {{2024, 5, 13}, {2024, 5, 13}, {2024, 5, 12}}},  // 2024-05-13 00:00 UTC
        {"ts.1715526000", {{2024, 5, 13}, {2024, 5, 12}, {2024, 5, 12}}},  // midnight in Tokyo
        {"ts.1715525999", {{2024, 5, 12}, {2024, 5, 12}, {2024, 5, 12}}},  // a second before it
        {"ts.1704085199", {{2024, 1, 1}, {2024, 1, 1}, {2023, 12, 31}}},   // New York, standard time
        {"ts.1710054000", {{2024, 3, 10}, {2024, 3, 10}, {2024, 3, 10}}},  // New York's first summer hour
        {"ts.1730608200", {{2024, 11, 3}, {2024, 11, 3}, {2024, 11, 3}}},  // New York's repeated hour
        {"da.2024.5.13", {{2024, 5, 13}, {2024, 5, 13}, {2024, 5, 13}}},
        {"dt.2024.5.13.23.30.0", {{2024, 5, 13}, {2024, 5, 13}, {2024, 5, 13}}},
        {"", {none, none, none}},
        {"tm.9.0.0", {none, none, none}},
        {"20240513", {none, none, none}},
        {"Monday", {none, none, none}},
    };
    // Raised for each case, so that every line gets a new key and therefore an entry of its own,
    // not a refresh of the one before.
    uint32_t objectId = 100;
    for (const auto& c : cases) {
        const std::vector<std::string> lines{c.line, "", "", "0", "0", "0", ""};
        HTarget* entry = Entry(Add({"s-14-a", ++objectId, "a", 1000, "", "", lines}));
        ASSERT_NE(entry, nullptr) << c.line;
        // The property holds a date value even when the line gives none, so GetDate can be read in
        // every case.
        EXPECT_EQ(entry->GetProperty("Date")->GetTag(), HValue::kDate) << c.line;
        const HDate date = *entry->GetProperty("Date")->GetDate();
        const HDate& expected = c.dates[column];
        EXPECT_EQ(date, expected) << c.line << " got " << date.year << "-" << int(date.month) << "-" << int(date.day);
    }
}

// Both users hold an entry under the same key "r-3-1-41", and neither sees the other's. Reading
// the report as second, who has no entry yet, must leave owner's list at one entry and owner's
// pool empty.
TEST_F(MentionListTest, OnlyTheSignedInUsersListIsChanged)
{
    Add({"r-3-1", 41});
    Commit();
    ActAs(second);
    EXPECT_FALSE(IsMention("Report", 3, 0));
    RemoveItemNotifications("Report", 3, 0);
    const uint32_t own = Add({"r-3-1", 41});
    EXPECT_EQ(Ids(GetNotifications()), std::vector<uint32_t>{own});
    Commit();
    ActAs(owner);
    EXPECT_EQ(GetNotifications()->GetCount(), 1);
    EXPECT_EQ(GetOldNotifications()->GetCount(), 0);
}

} // namespace

// The notice-history builders over a real calendar store and the real
// message-store users (Alice, Bob, Carol): what each kind takes from its
// source, the conditions that record nothing, and that a user's entry comes
// only from what that user may see.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../schedule/EventCommentFixture.h"
#include "QVObject/notify/ExternalNotify.h"
#include "QVObject/notify/HNoticeHistory.h"
#include "QVObject/notify/HNoticeHistoryList.h"
#include "QVObject/notify/HistoryLogic.h"
#include "QVObject/schedule/ScheduleReadTimes.h"
#include "ThrownCode.h"
#include "objects/model/HRecord.h"

namespace {

using HHistoryLogic::AddNoticeHistory;

// The helpers write sources as plain properties into the stores the builders read, and the tests
// then call Add for the notice history or AddReadHistory for the mention history. Both histories,
// and the notice helpers that take no user id, depend on who is signed in, so LogIn has to come
// before them and a second LogIn switches to another user's lists. Expected times are offsets from
// system->requestTime, which the constructor fixes.
class NoticeHistoryBuildersTest : public EventCommentTest {
protected:
    NoticeHistoryBuildersTest()
    {
        RegisterNoticeHistoryClasses();
        // Pins the clock to the day the tests treat as today, 13 May 2024. Subjects depend on it:
        // a start on this day is shown as a time, one on another day as a date.
        system->requestTime = EventDayNoon();
    }

    // The signed-in user's notice history. The cast gives null if the list is absent or of another
    // class, and callers use the result unchecked.
    static HNoticeHistoryList* Notices()
    {
        return dynamic_cast<HNoticeHistoryList*>(HHistoryLogic::GetHistoryList("Notice"));
    }
    static std::vector<uint32_t> Stored()
    {
        std::vector<uint32_t> ids;
        HNoticeHistoryList* list = Notices();
        // Reverse is a property of the list itself and stays set after the call, so it is set
        // before each walk to get the ids oldest first.
        list->SetProperty("Reverse", 0);
        // The iterator itself is tested as well as HasNext, so a list that hands out no iterator
        // yields an empty vector.
        for (HIterator* it = list->GetIterator(); it && it->HasNext();)
            ids.push_back(InterfaceOf<HPersist>(it->GetNext())->GetID());
        return ids;
    }
    // A notification-list entry as the list keeps it: plain properties.
    HObject* Notification(std::initializer_list<std::pair<const char*, HValue>> values)
    {
        HObject* owned = GetChildObject(calendar.GetRoot(), "Notifications", IFACE_COLLECTION, "List");
        HPersist* entry = CreateObjectByClassName("Object", owned);
        // The helper returns a value, so gtest's ASSERT macros, which return void, cannot be used
        // here. A failed insertion is reported and the helper goes on.
        EXPECT_EQ(InterfaceOf<HCollection>(owned)->AddTail(entry), 1);
        for (const auto& [name, value] : values)
            entry->SetProperty(name, value);
        return dynamic_cast<HObject*>(entry);
    }
    // The same walk as Stored, but over the mention history, which AddReadHistory fills.
    static std::vector<uint32_t> Mentions()
    {
        std::vector<uint32_t> ids;
        HNoticeHistoryList* list = HHistoryLogic::GetMentionHistoryList();
        list->SetProperty("Reverse", 0);
        for (HIterator* it = list->GetIterator(); it && it->HasNext();)
            ids.push_back(InterfaceOf<HPersist>(it->GetNext())->GetID());
        return ids;
    }
    // Commits and starts the next request in a new process: the calendar
    // store, which holds the personal objects, is opened afresh.
    void NextProcess()
    {
        // Next has to run while the store is still open, because it commits to it. Only then is
        // the file closed, opened again and a request started on it. Object pointers from before
        // the call belong to the closed store, so tests carry ids across it.
        Next();
        ASSERT_TRUE(calendar.Close(nullptr));
        ASSERT_TRUE(calendar.Open((scratch / "calendar.odbx").c_str(), 3, nullptr, 0, nullptr));
        StartRequest();
    }
    static std::string Text(HObject* object, const char* name) { return object->GetProperty(name)->GetString(); }
    static int32_t Int(HObject* object, const char* name) { return object->GetProperty(name)->GetInt(); }
    // What the ids mean depends on the kind. For "Calendar", id1 is the event, id2 ends up in
    // HistoryAID1 and id3 is the notice; for "CalendarMemo" and "Notify", id1 alone names the
    // source.
    HObject* Add(const char* kind, uint32_t id1, uint32_t id2 = 0, uint32_t id3 = 0, const HValue& value = HValue())
    {
        return AddNoticeHistory(kind, id1, id2, id3, value);
    }

    // A phone memo for the user, written by the writer.
    uint32_t AddMemo(uint32_t user, uint32_t writer)
    {
        // The memo goes to the store of the user passed in, whoever is signed in. That lets a test
        // place a memo for Alice and then try to record it as Bob.
        HObject* memos = GetChildObject(GetCalendarUserData(user), "Memos", IFACE_COLLECTION, "List");
        HPersist* memo = CreateObjectByClassName("Object", memos);
        memo->SetProperty("Whom", "佐藤様");
        memo->SetProperty("Request", "折り返し");
        memo->SetProperty("Writer", "受付");
        // UID becomes the entry's HistoryUID and Writer its HistoryCreator. The two are
        // deliberately unrelated here, Bob's id beside a reception desk's name, so a mix-up of the
        // fields would show.
        memo->SetProperty("UID", writer);
        memo->SetProperty("CTime", HValue().SetTimeStamp(1715500000));
        EXPECT_EQ(InterfaceOf<HCollection>(memos)->AddTail(memo), 1);
        return memo->GetID();
    }
    // An event notice of the signed-in user's calendar entry.
    HObject* AddEventNotice(const HDate& date, const HValue& start, const char* type, int32_t stamp)
    {
        // Uses the signed-in user's store, so a user must be signed in before this is called.
        HObject* entry = GetCalendarUserData(system->user->GetID());
        HObject* relation = GetRelationObject(entry, "NotifyEvents", RELATION_LIST, "Profile", "CalendarNotifyList");
        // Notices are owned by a list and listed by the relation.
        HObject* owned = GetChildObject(entry, "NotifyItems", IFACE_COLLECTION, "List");
        HPersist* notice = CreateObjectByClassName("Object", owned);
        EXPECT_EQ(InterfaceOf<HCollection>(owned)->AddTail(notice), 1);
        EXPECT_EQ(InterfaceOf<HCollection>(relation)->Add(notice), 1);
        notice->SetProperty("Date", DateArg(date));
        notice->SetProperty("SetTime", start);
        notice->SetProperty("Title", "定例会");
        notice->SetProperty("Type", type);
        // The builder compares this stamp with the time in the user's "Read" record and copies it
        // to HistoryEventTime.
        notice->SetProperty("TimeStamp", HValue().SetTimeStamp(stamp));
        notice->SetProperty("User", "Bob");
        notice->SetProperty("MID", bob);
        return dynamic_cast<HObject*>(notice);
    }
    // A follow notice of the signed-in user's follow list.
    HObject* AddFollowNotice(uint32_t eventID, const char* type)
    {
        // Like AddEventNotice this writes to the signed-in user's data, in an owning list plus a
        // relation, but below the personal calendar object and under other names.
        HObject* personal = GetPersonalCalendarObject();
        HObject* items = GetChildObject(personal, "FollowNotifyItems", IFACE_COLLECTION, "List");
        HObject* relation = GetRelationObject(personal, "FollowNotifyEvents", RELATION_LIST, "FollowNotify", "Relation");
        HPersist* notice = CreateObjectByClassName("Object", items);
        EXPECT_EQ(InterfaceOf<HCollection>(items)->AddTail(notice), 1);
        EXPECT_EQ(InterfaceOf<HCollection>(relation)->Add(notice), 1);
        notice->SetProperty("EID", eventID);
        notice->SetProperty("Type", type);
        // Date, time and title differ on purpose from those of the live event, so the subject
        // tells which source was used: "3/7 旧件名" comes from the notice, "9:00 新件名" from the event.
        notice->SetProperty("Date", DateArg(Day(2024, 3, 7)));
        notice->SetProperty("SetTime", HValue().SetDateTime(At(Day(2024, 3, 7), 14, 30)));
        notice->SetProperty("Title", "旧件名");
        notice->SetProperty("Data", "コメント本文");
        notice->SetProperty("TimeStamp", HValue().SetTimeStamp(system->requestTime - 60));
        notice->SetProperty("User", "Bob");
        // EndTime and Regular, like Type, exist to be copied. The test expects EndTime and Type in
        // the entry of a change and blank in that of a follow-up. No MID is set, which is why
        // HistoryMID comes out as 0.
        notice->SetProperty("EndTime", "tm.15.0.0.0");
        notice->SetProperty("Regular", 1);
        return dynamic_cast<HObject*>(notice);
    }
};

// The memo is looked up in the signed-in user's own store, so the same id gives an entry for
// Alice, null for Bob and an exception when nobody is signed in.
TEST_F(NoticeHistoryBuildersTest, APhoneMemoIsRecordedForItsRecipientOnly)
{
    const uint32_t memo = AddMemo(alice, bob);
    LogIn("Bob");
    EXPECT_EQ(Add("CalendarMemo", memo), nullptr) << "a memo for Alice is not Bob's to record";
    LogIn(nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { Add("CalendarMemo", memo); }), 10102);

    LogIn("Alice");
    HObject* entry = Add("calendarmemo", memo);
    ASSERT_NE(entry, nullptr) << "the kind name in any case";
    EXPECT_EQ(Int(entry, "HistoryDataType"), NOTICE_MEMO);
    EXPECT_EQ(entry->GetProperty("HistoryOID")->GetDWord(), memo);
    EXPECT_EQ(Text(entry, "HistorySubject"), "佐藤様");
    EXPECT_EQ(Text(entry, "HistoryData"), "折り返し");
    // A memo has no event time, so the field stays empty and the memo's CTime goes to HistoryCTime
    // instead.
    EXPECT_TRUE(entry->GetProperty("HistoryEventTime")->IsEmpty());
    EXPECT_EQ(entry->GetProperty("HistoryCTime")->GetTimeStamp(), 1715500000);
    EXPECT_EQ(entry->GetProperty("HistoryUID")->GetDWord(), bob);
    EXPECT_EQ(Text(entry, "HistoryCreator"), "受付");
    // HistoryMID and HistoryModifier name the user who opened the memo, whereas HistoryUID and
    // HistoryCreator above name its writer.
    EXPECT_EQ(entry->GetProperty("HistoryMID")->GetDWord(), alice);
    EXPECT_EQ(Text(entry, "HistoryModifier"), "Alice");
    EXPECT_EQ(Int(entry, "HistoryOperation"), 1);
    EXPECT_EQ(entry->GetProperty("HistoryTimeStamp")->GetTimeStamp(), system->requestTime);
    // An id that matches no memo records nothing and gives null rather than an exception.
    EXPECT_EQ(Add("CalendarMemo", memo + 1000), nullptr);
}

TEST_F(NoticeHistoryBuildersTest, AnEventNoticeGetsItsDateOrTimeAndItsOperation)
{
    LogIn("Alice");
    const uint32_t event = MapEvent({alice, bob}, bob);
    const HDate today = Day(2024, 5, 13);
    // The subject is built from date, start and repetition. Today with a time gives "9:05 " before
    // the title, today with a bare date gives no prefix, and another day gives "3/7 " and drops
    // the time. A repeating event adds "*" at the end. The type word is matched in any case: entry
    // 0, modify 1, delete 2, fix 3, and an unknown word falls back to 0.
    struct Case {
        const char* what;
        HDate date;
        HValue start;
        const char* type;
        int32_t regular;
        const char* subject;
        int32_t operation;
    } cases[] = {
        {"today with a start", today, HValue().SetDateTime(At(today, 9, 5)), "Entry", 0, "9:05 定例会", 0},
        {"today at 24:00", today, HValue().SetDateTime(HDateTime{today, HTime{24, 0, 0, 0}}), "modify", 0,
         "24:00 定例会", 1},
        {"today without a time", today, HValue().SetDate(today), "DELETE", 0, "定例会", 2},
        {"another day", Day(2024, 3, 7), HValue().SetDateTime(At(Day(2024, 3, 7), 9, 5)), "Fix", 0, "3/7 定例会", 3},
        {"repeating", today, HValue(), "other", 1, "定例会*", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HObject* notice = AddEventNotice(c.date, c.start, c.type, system->requestTime - 100);
        notice->SetProperty("Regular", c.regular);
        // All five cases name the same event with a fresh notice each time, so each later call has
        // to re-use the entry of the first. 42 is an arbitrary id2 that must come back as
        // HistoryAID1.
        HObject* entry = Add("Calendar", event, 42, InterfaceOf<HPersist>(notice)->GetID());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(Text(entry, "HistorySubject"), c.subject);
        EXPECT_EQ(Int(entry, "HistoryOperation"), c.operation);
        EXPECT_EQ(Int(entry, "HistoryDataType"), NOTICE_CALENDAR);
        EXPECT_EQ(entry->GetProperty("HistoryAID1")->GetDWord(), 42u);
        EXPECT_EQ(entry->GetProperty("HistoryEventTime")->GetTimeStamp(), system->requestTime - 100);
        EXPECT_EQ(Text(entry, "HistoryModifier"), "Bob");
        EXPECT_EQ(entry->GetProperty("HistoryMID")->GetDWord(), bob);
    }
    EXPECT_EQ(Stored().size(), 1u) << "one entry per event";
}

TEST_F(NoticeHistoryBuildersTest, AnEventNoticeReadSinceRecordsNothing)
{
    LogIn("Alice");
    const uint32_t event = MapEvent({alice, bob}, bob);
    HObject* notice = AddEventNotice(Day(2024, 5, 13), HValue(), "Entry", system->requestTime - 100);
    const uint32_t noticeID = InterfaceOf<HPersist>(notice)->GetID();
    // The record maps a notice id to the time the user read it.
    auto* read = InterfaceOf<HRecord>(GetChildObject(GetPersonalCalendarObject(), "Read", IFACE_RECORD, "Record"));
    // The boundary counts as read: with a read time equal to the notice's stamp nothing is
    // recorded, and one second earlier (-101 against -100) the notice is still unread.
    read->SetValue(noticeID, HValue().SetTimeStamp(system->requestTime - 100));
    EXPECT_EQ(Add("Calendar", event, 0, noticeID), nullptr) << "read at the notice's time";
    read->SetValue(noticeID, HValue().SetTimeStamp(system->requestTime - 101));
    EXPECT_NE(Add("Calendar", event, 0, noticeID), nullptr) << "read before it";

    LogIn("Carol");
    // The notice id is searched for among Carol's own notices, so knowing a valid id of Alice's is
    // not enough.
    EXPECT_EQ(Add("Calendar", event, 0, noticeID), nullptr) << "Alice's notice is not Carol's";
}

// Both notices are recorded. For the private event just the creator's name and id are withheld, so
// the entry exists with an empty HistoryCreator and a HistoryUID of 0.
TEST_F(NoticeHistoryBuildersTest, AnEventNoticeNamesTheCreatorOnlyOfAnEventTheUserMayRead)
{
    const uint32_t open = MapEvent({bob}, bob);
    const uint32_t closed = MapEvent({bob}, bob);
    HObject* closedEvent = GetEventList()->GetByID(closed);
    closedEvent->SetProperty("Private", 1);
    closedEvent->SetProperty("Creator", "Bob");
    GetEventList()->GetByID(open)->SetProperty("Creator", "Bob");
    LogIn("Alice");
    // std::pair deduces const char* from both literals, so the two pairs share one type although
    // the strings differ in length, and the braced list can be iterated.
    for (auto [event, creator] : {std::pair{open, "Bob"}, std::pair{closed, ""}}) {
        HObject* notice = AddEventNotice(Day(2024, 5, 13), HValue(), "Entry", system->requestTime - 100);
        HObject* entry = Add("Calendar", event, 0, InterfaceOf<HPersist>(notice)->GetID());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(Text(entry, "HistoryCreator"), creator);
        // *creator is the first character, which is zero for the empty string, so the expected id
        // is Bob's for the open event and 0 for the closed one.
        EXPECT_EQ(entry->GetProperty("HistoryUID")->GetDWord(), *creator ? bob : 0u);
    }
}

TEST_F(NoticeHistoryBuildersTest, AFollowNoticeTakesTheLiveEventOrItsOwnTitle)
{
    LogIn("Alice");
    const uint32_t event = MapEvent({alice, bob}, bob);
    GetEventList()->GetByID(event)->SetProperty("Detail", "新件名");
    // Only a follow-up consults the live event. Its date and title then replace the notice's, and
    // as the event starts at 9:00 today the prefix is a time. If the event is gone, or the notice
    // is about a change or a fix, the notice's own date and title are used. "copied" marks the
    // types whose notice fields are carried into the entry.
    struct Case {
        const char* what;
        uint32_t event;
        const char* type;
        const char* subject;
        int32_t operation;
        bool copied;
    } cases[] = {
        {"a follow-up of a live event today", event, "event_follow", "9:00 新件名", 4, false},
        {"a follow-up of a deleted event", event + 1000, "event_follow", "3/7 旧件名", 4, false},
        {"a change", event, "EVENT_MODIFY", "3/7 旧件名", 1, true},
        {"a fix", event, "event_fix", "3/7 旧件名", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HObject* notice = AddFollowNotice(c.event, c.type);
        HObject* entry = Add("CalendarFollow", c.event, 7, InterfaceOf<HPersist>(notice)->GetID());
        ASSERT_NE(entry, nullptr);
        // The notice has Regular set to 1, which would add "*" to the subject of a "Calendar"
        // notice; a follow notice must leave it out.
        EXPECT_EQ(Text(entry, "HistorySubject"), c.subject) << "never a trailing *";
        EXPECT_EQ(Int(entry, "HistoryOperation"), c.operation);
        EXPECT_EQ(Text(entry, "HistoryData"), "コメント本文");
        // Creator and modifier both come from the notice's single User property.
        EXPECT_EQ(Text(entry, "HistoryCreator"), "Bob");
        EXPECT_EQ(Text(entry, "HistoryModifier"), "Bob");
        EXPECT_EQ(entry->GetProperty("HistoryMID")->GetDWord(), 0u);
        EXPECT_EQ(entry->GetProperty("HistoryCTime")->GetTimeStamp(), system->requestTime - 60);
        EXPECT_EQ(Text(entry, "EndTime"), c.copied ? "tm.15.0.0.0" : "");
        // The type is copied as written, so "EVENT_MODIFY" stays in upper case although it is
        // matched in any case.
        EXPECT_EQ(Text(entry, "Type"), c.copied ? c.type : "");
    }
    // The event exists here but the notice id does not, and the missing notice alone is enough to
    // record nothing.
    EXPECT_EQ(Add("CalendarFollow", event, 0, 999999), nullptr);
}

TEST_F(NoticeHistoryBuildersTest, AnExternalNotificationIsTheUsersOwn)
{
    LogIn("Alice");
    HNotifyLogic::HExternalNotification posted;
    posted.appName = "Sales";
    posted.uniqueID = "77";
    posted.url = "https://sales.example.com/77";
    posted.name = "営業システム";
    posted.subject = "受注";
    posted.abstract = "新しい受注";
    posted.notifyTime = system->requestTime - 30;
    const uint32_t id = HNotifyLogic::PostExternalNotification(posted);
    HObject* entry = Add("Notify", id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Int(entry, "HistoryDataType"), NOTICE_NOTIFY);
    EXPECT_EQ(Text(entry, "HistorySubject"), "受注");
    EXPECT_EQ(Text(entry, "HistoryData"), "新しい受注");
    EXPECT_EQ(Text(entry, "HistoryCreator"), "営業システム");
    EXPECT_EQ(Text(entry, "HistoryModifier"), "営業システム");
    EXPECT_EQ(Int(entry, "HistoryOperation"), 5);
    // Key joins appName and uniqueID with a hyphen: "Sales" and "77" give "Sales-77".
    EXPECT_EQ(Text(entry, "Key"), "Sales-77");
    EXPECT_EQ(Text(entry, "URL"), "https://sales.example.com/77");
    EXPECT_EQ(entry->GetProperty("NID")->GetDWord(), id);
    // Compares pointers: the second call must hand back the very object of the first, not an equal
    // copy.
    EXPECT_EQ(Add("Notify", id), entry) << "the same notification keeps one entry";

    LogIn("Bob");
    EXPECT_EQ(Add("Notify", id), nullptr) << "Alice's notification is not in Bob's store";
}

TEST_F(NoticeHistoryBuildersTest, AnUnknownKindAppendsABlankEntryWithoutTrimming)
{
    LogIn("Alice");
    HObject* owner = GetGeneralSystem()->GetObject("Personal");
    // Called for its side effect: the history has to exist before its "Limit" can be set through
    // the owner on the next line.
    Notices();
    owner->GetObject("Notice")->SetProperty("Limit", 1);
    HObject* first = Add("Agent", 0);
    ASSERT_NE(first, nullptr);
    // With a stamp of 0 the first entry is as old as can be, so a limit of 1 would drop it if the
    // second Add trimmed the list. Two entries left show that it did not.
    first->SetProperty("HistoryTimeStamp", HValue().SetTimeStamp(0));
    HObject* second = Add("Agent", 0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(Stored().size(), 2u) << "the limit is not applied to a blank entry";
    EXPECT_EQ(second->GetProperty("HistoryDataType")->GetTag(), HValue::kEmpty);
}

// Type decides both the operation and the source. A follow-up of a live event takes title and day
// from the event (day 13); every other case keeps the notification's own title and day 7. Unlike
// in the notice history, the subject has no date or time prefix, and an unknown type counts as
// operation 1, not 0.
TEST_F(NoticeHistoryBuildersTest, AReadScheduleNotificationTakesTheLiveEventOnlyForAFollowUp)
{
    LogIn("Alice");
    const uint32_t event = MapEvent({alice, bob}, bob);
    GetEventList()->GetByID(event)->SetProperty("Detail", "新件名");
    struct Case {
        const char* what;
        uint32_t event;
        const char* type;
        int32_t operation;
        const char* subject;
        int32_t day;
    } cases[] = {
        {"a follow-up of a live event", event, "EVENT_FOLLOW", 4, "新件名", 13},
        {"a follow-up of a deleted event", event + 1000, "event_follow", 4, "旧件名", 7},
        {"a new event", event, "event_entry", 0, "旧件名", 7},
        {"a deletion", event, "event_delete", 2, "旧件名", 7},
        {"anything else", event, "s", 1, "旧件名", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ids are unsigned but the property argument is a signed int, hence the casts here and in
        // the other notifications.
        HObject* read = Notification({{"EID", IntArg(static_cast<int32_t>(c.event))},
                                      {"Type", TextArg(c.type)},
                                      {"Title", TextArg("旧件名")},
                                      {"Date", EventDay(7)},
                                      {"FID", IntArg(6)},
                                      {"FNUM", IntArg(2)},
                                      {"Data", TextArg("本文")},
                                      {"Modifier", TextArg("Bob")},
                                      {"ModifierID", IntArg(static_cast<int32_t>(bob))},
                                      {"MTime", HValue().SetTimeStamp(system->requestTime - 5)}});
        HObject* entry = HHistoryLogic::AddReadHistory('s', read);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(Int(entry, "HistoryDataType"), NOTICE_CALENDAR);
        EXPECT_EQ(Int(entry, "HistoryOperation"), c.operation);
        EXPECT_EQ(Text(entry, "HistorySubject"), c.subject) << "no date or time before it";
        EXPECT_EQ(entry->GetProperty("Date")->GetDate()->day, c.day);
        // FID, the 6 given above, is carried into HistoryAID2.
        EXPECT_EQ(entry->GetProperty("HistoryAID2")->GetDWord(), 6u);
        EXPECT_EQ(entry->GetProperty("FNUM")->GetInt(), 2);
        EXPECT_EQ(Text(entry, "HistoryData"), "本文");
        EXPECT_EQ(Text(entry, "HistoryModifier"), "Bob");
        EXPECT_EQ(entry->GetProperty("HistoryEventTime")->GetTimeStamp(), system->requestTime - 5);
        EXPECT_EQ(entry->GetProperty("HistoryTimeStamp")->GetTimeStamp(), system->requestTime);
    }
    // Four of the five reads name the same event, yet none replaces an earlier entry, as the
    // notice history would do.
    EXPECT_EQ(Mentions().size(), 5u) << "every read is an entry of its own";
}

TEST_F(NoticeHistoryBuildersTest, AReadPhoneMemoIsTheUsersOwn)
{
    const uint32_t memo = AddMemo(alice, bob);
    LogIn("Alice");
    // For 't' the MID property holds the memo's id, not a user's. Data is filled in only to prove
    // that the memo's own request wins over it.
    HObject* read = Notification({{"MID", IntArg(static_cast<int32_t>(memo))}, {"Data", TextArg("ignored")}});
    HObject* entry = HHistoryLogic::AddReadHistory('t', read);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Int(entry, "HistoryDataType"), NOTICE_MEMO);
    EXPECT_EQ(Text(entry, "HistorySubject"), "佐藤様");
    EXPECT_EQ(Text(entry, "HistoryData"), "折り返し") << "the memo's request, not the entry's data";
    EXPECT_EQ(Text(entry, "HistoryModifier"), "Alice");
    EXPECT_EQ(entry->GetProperty("HistoryUID")->GetDWord(), bob);
    LogIn("Carol");
    // The same notification object is passed again. The memo is looked up for the user signed in
    // now, so Carol gets null.
    EXPECT_EQ(HHistoryLogic::AddReadHistory('t', read), nullptr) << "Alice's memo is not Carol's";
}

// All expected values come from the notification itself. PID becomes HistoryOID, DID both
// HistoryAID1 and DID, and FID becomes HistoryAID2. The document title goes to HistoryData, which
// leaves the comment text in Data to go to CommentData.
TEST_F(NoticeHistoryBuildersTest, AReadProjectNotificationNeedsNoLookup)
{
    LogIn("Alice");
    HObject* read = Notification({{"PID", IntArg(12)},
                                  {"DID", IntArg(34)},
                                  {"FID", IntArg(2)},
                                  {"Subject", TextArg("新製品")},
                                  {"DocTitle", TextArg("仕様書")},
                                  {"Data", TextArg("確認しました")},
                                  {"Creator", TextArg("Bob")},
                                  {"CreatorID", IntArg(static_cast<int32_t>(bob))}});
    HObject* entry = HHistoryLogic::AddReadHistory('p', read);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetProperty("HistoryOID")->GetDWord(), 12u);
    EXPECT_EQ(Text(entry, "HistoryData"), "仕様書");
    EXPECT_EQ(Text(entry, "CommentData"), "確認しました");
    EXPECT_EQ(entry->GetProperty("HistoryAID1")->GetDWord(), 34u);
    EXPECT_EQ(entry->GetProperty("HistoryAID2")->GetDWord(), 2u);
    EXPECT_EQ(entry->GetProperty("DID")->GetDWord(), 34u);
    EXPECT_EQ(Text(entry, "HistoryCreator"), "Bob");
    EXPECT_NE(HHistoryLogic::AddReadHistory('p', read), entry) << "a second read is a second entry";
    EXPECT_EQ(Mentions().size(), 2u);
    // The count after this call confirms that nothing was appended, which the null result alone
    // would not show.
    EXPECT_EQ(HHistoryLogic::AddReadHistory('x', read), nullptr) << "another letter records nothing";
    EXPECT_EQ(Mentions().size(), 2u);
    LogIn(nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { HHistoryLogic::AddReadHistory('p', read); }), 10102);
}

// What a user's two histories hold: per entry its id, kind (-1 for a blank
// entry), source id and time stamp (0: none), oldest first.
struct HistoryRow {
    uint32_t id;
    int32_t kind;
    uint32_t oid;
    int32_t stamp;
    // Lets gtest compare whole vectors of rows, so a difference in id, kind, source, stamp or
    // order fails the test.
    bool operator==(const HistoryRow&) const = default;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// HistoryRow. It makes a failed vector comparison readable.
void PrintTo(const HistoryRow& row, std::ostream* out)
{
    *out << "{" << row.id << " kind " << row.kind << " oid " << row.oid << " at " << row.stamp << "}";
}

std::vector<HistoryRow> RowsOf(HNoticeHistoryList* list)
{
    std::vector<HistoryRow> rows;
    list->SetProperty("Reverse", 0);
    // An empty Sort gives the stored order, which the model mirrors; a sort left on the list would
    // hide a wrong position.
    list->SetProperty("Sort", "");
    for (HIterator* it = list->GetIterator(); it && it->HasNext();) {
        HObject* entry = it->GetNext();
        const HValue* kind = entry->GetProperty("HistoryDataType");
        const HValue* stamp = entry->GetProperty("HistoryTimeStamp");
        // An empty kind becomes -1, because 0 is a real kind and a blank entry must not look like
        // one. The stamp is read only if the value is tagged as a time stamp.
        rows.push_back({InterfaceOf<HPersist>(entry)->GetID(), kind->IsEmpty() ? -1 : kind->GetInt(),
                        entry->GetProperty("HistoryOID")->GetDWord(),
                        stamp->GetTag() == HValue::kTimeStamp ? stamp->GetTimeStamp() : 0});
    }
    return rows;
}

// One history as a list of rows: an entry of a source already listed moves
// to the end (unless entries may repeat); otherwise a full list first drops
// its oldest entries while they are a day old or have no time stamp, and a
// blank entry is appended as it is.
struct HistoryListModel {
    bool canOverlap = false;
    std::vector<HistoryRow> rows{};
    int trims = 0;

    // The id the new row must take (0: a new or re-used entry).
    uint32_t Add(int32_t kind, uint32_t oid, int32_t now, int32_t limit)
    {
        // Blank entries (kind below 0) and sources with id 0 are never matched, so they always
        // become new rows.
        if (kind >= 0 && !canOverlap && oid != 0) {
            for (auto row = rows.rbegin(); row != rows.rend(); ++row)
                if (row->kind == kind && row->oid == oid) {
                    const uint32_t id = row->id;
                    // A reverse iterator's base() points one past its element, so the base() of
                    // the next one is the element itself. The id is saved first because the erase
                    // invalidates the iterator. The move leaves the size as it was, so no trimming
                    // is done on this path.
                    rows.erase(std::next(row).base());
                    rows.push_back({id, kind, oid, now});
                    return id;
                }
        }
        if (kind >= 0)
            while (static_cast<int32_t>(rows.size()) >= limit && !rows.empty() &&
                   (rows.front().stamp == 0 || now - rows.front().stamp >= kDay)) {
                rows.erase(rows.begin());
                ++trims;
            }
        // Id 0 is a placeholder that the test replaces with the real entry's id once it has
        // checked it. A blank row gets stamp 0, which makes it droppable at any age when it
        // reaches the front.
        rows.push_back({0, kind, oid, kind >= 0 ? now : 0});
        return 0;
    }
    // Time stamps as the sort by "HistoryTimeStamp" gives them: earliest
    // first, entries without one last.
    std::vector<int32_t> SortedStamps() const
    {
        std::vector<int32_t> stamps;
        for (const HistoryRow& row : rows)
            stamps.push_back(row.stamp);
        // Treats 0 as later than every real stamp: 0, 50, 20 sorts to 20, 50, 0. Two zeros compare
        // as equal, which keeps this a valid ordering for std::sort.
        std::sort(stamps.begin(), stamps.end(), [](int32_t a, int32_t b) {
            return a != 0 && (b == 0 || a < b);
        });
        return stamps;
    }

    static constexpr int32_t kDay = 86400;
};

// Returns stamps alone, without ids, so entries with the same stamp may come in either order
// without failing the comparison.
std::vector<int32_t> SortedStampsOf(HNoticeHistoryList* list)
{
    list->SetProperty("Reverse", 0);
    list->SetProperty("Sort", "HistoryTimeStamp");
    std::vector<int32_t> stamps;
    for (HIterator* it = list->GetIterator(); it && it->HasNext();) {
        const HValue* stamp = it->GetNext()->GetProperty("HistoryTimeStamp");
        stamps.push_back(stamp->GetTag() == HValue::kTimeStamp ? stamp->GetTimeStamp() : 0);
    }
    // Restores the unsorted order so that a later walk over this list does not inherit the sort.
    list->SetProperty("Sort", "");
    return stamps;
}

// Three users open their phone memos (their own and others'), schedule
// follow notices (several for one event) and unknown kinds, and read memo
// and project notifications, in random order over a few days: after every
// step (a request of its own) the acting user's notice and mention
// histories equal the model, ids of moved entries included, and sort by
// time stamp alike.
TEST_F(NoticeHistoryBuildersTest, RandomOperationsOfSeveralUsersFollowTheModel)
{
    constexpr int32_t kLimit = 4;
    const char* const names[] = {"Alice", "Bob", "Carol"};
    struct UserState {
        std::vector<uint32_t> memos;
        HistoryListModel notices;
        // The true sets canOverlap: in the mention history each read is a row of its own, even for
        // the same source.
        HistoryListModel mentions{true};
    };
    std::map<std::string, UserState> users;
    for (const char* name : names) {
        const uint32_t id = UserID(name);
        for (int i = 0; i < 3; ++i)
            users[name].memos.push_back(AddMemo(id, bob));
        LogIn(name);
        // These two calls create the histories, so that the GetObject calls below find them and
        // can set their limits.
        Notices();
        HHistoryLogic::GetMentionHistoryList();
        HObject* personal = GetGeneralSystem()->GetObject("Personal");
        personal->GetObject("Notice")->SetProperty("Limit", kLimit);
        personal->GetObject("Mention")->SetProperty("Limit", kLimit);
    }
    // A fixed seed, with % instead of a distribution class, gives the same sequence with every
    // standard library, so a failing step number can be reproduced.
    std::mt19937 random(20261220);
    for (int step = 0; step < 400; ++step) {
        // Each step is a request of a process of its own, as the pages make
        // them: a sort sees the entries the list had when it was first sorted.
        const int32_t previous = system->requestTime;
        NextProcess();
        // Advances by 0 to 21599 seconds from the time saved before the new request. Time never
        // runs backwards, so rows are appended in the order of their stamps, and a full list meets
        // both entries that are still young and entries old enough to drop.
        system->requestTime = previous + static_cast<int32_t>(random() % (86400 / 4));
        const char* name = names[random() % 3];
        const char* other = names[random() % 3];
        LogIn(name);
        UserState& user = users[name];
        const int32_t now = system->requestTime;
        // The history this step is expected to change, or null if it must change none. Both
        // histories are compared in either case, so an unwanted entry is caught too.
        HistoryListModel* changed = &user.notices;
        int32_t kind = -1;
        uint32_t oid = 0;
        HObject* entry = nullptr;
        switch (random() % 6) {
        case 0: {
            oid = users[other].memos[random() % 3];
            // These kind numbers are compared with the entry's HistoryDataType through RowsOf, so
            // they have to match the values the builders store.
            kind = 0;
            entry = Add("CalendarMemo", oid);
            // Comparing pointers is enough, as both come from the same names array.
            if (other != name) {
                ASSERT_EQ(entry, nullptr) << "step " << step << ": another user's memo";
                changed = nullptr;
            }
            break;
        }
        case 1: {
            // Just three event ids, so the same one comes up often. Each notice is new, but the
            // source is the event, so a repeated id has to move the existing entry.
            oid = 900001 + static_cast<uint32_t>(random() % 3);
            kind = 7;
            HObject* notice = AddFollowNotice(oid, random() % 2 ? "event_modify" : "event_follow");
            entry = Add("CalendarFollow", oid, 0, InterfaceOf<HPersist>(notice)->GetID());
            break;
        }
        case 2:
            entry = Add("Agent", 0);
            break;
        case 3: {
            oid = user.memos[random() % 3];
            kind = 0;
            changed = &user.mentions;
            entry = HHistoryLogic::AddReadHistory(
                't', Notification({{"MID", IntArg(static_cast<int32_t>(oid))}}));
            break;
        }
        // Takes two of the six values, so project reads are twice as frequent as any other step
        // and fill the mention list faster.
        default: {
            oid = 1 + static_cast<uint32_t>(random() % 3);
            kind = 8;
            changed = &user.mentions;
            entry = HHistoryLogic::AddReadHistory(
                'p', Notification({{"PID", IntArg(static_cast<int32_t>(oid))}, {"DID", IntArg(5)}}));
            break;
        }
        }
        if (changed) {
            ASSERT_NE(entry, nullptr) << "step " << step;
            const uint32_t kept = changed->Add(kind, oid, now, kLimit);
            const uint32_t id = InterfaceOf<HPersist>(entry)->GetID();
            if (kept != 0) {
                ASSERT_EQ(id, kept) << "step " << step << ": the entry of the same source moves";
            } else {
                // The row just appended still has id 0 and is part of this loop, so an entry
                // without an id fails as well. Trimmed rows are already gone from the model, so
                // the id of a dropped entry may be used again.
                for (const HistoryRow& row : changed->rows)
                    ASSERT_NE(row.id, id) << "step " << step << ": a new entry is not one still listed";
                changed->rows.back().id = id;
            }
        }
        HNoticeHistoryList* notices = Notices();
        HNoticeHistoryList* mentions = HHistoryLogic::GetMentionHistoryList();
        // The stored order is compared before the sorted one, since the sort is set on the same
        // list object.
        ASSERT_EQ(RowsOf(notices), user.notices.rows) << "step " << step << " " << name;
        ASSERT_EQ(RowsOf(mentions), user.mentions.rows) << "step " << step << " " << name;
        ASSERT_EQ(SortedStampsOf(notices), user.notices.SortedStamps()) << "step " << step;
        ASSERT_EQ(SortedStampsOf(mentions), user.mentions.SortedStamps()) << "step " << step;
    }
    size_t longest = 0;
    int trims = 0;
    for (const auto& [name, user] : users) {
        // Takes the lengths at the end of the run, not the longest reached on the way.
        longest = std::max({longest, user.notices.rows.size(), user.mentions.rows.size()});
        trims += user.notices.trims + user.mentions.trims;
    }
    EXPECT_GT(longest, static_cast<size_t>(kLimit)) << "some list grew past its limit while young";
    // Guards the test itself: if a changed seed, limit or time step meant that lists were hardly
    // ever trimmed, the comparisons above would pass without having tested it.
    EXPECT_GT(trims, 50) << "the run must reach the trimming";
}

} // namespace

// Comments on schedule events: numbering, mentions, alerts to the people
// concerned (recorded through the notification queue's hooks) and the
// refusals, each of which must leave the stores as they were.
#include "QVObject/schedule/EventComments.h"

#include <gtest/gtest.h>

#include <map>

#include "EventCommentFixture.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/RequestNotes.h"
#include "QVObject/message/FollowNumbering.h"
#include "QVObject/message/MessageFollowTree.h"
#include "QVObject/schedule/EventFollowThreads.h"
#include "QVObject/schedule/ScheduleReadTimes.h"
#include "TXTools/values/Clock.h"
#include "ThrownCode.h"
#include "common/AlertQueueRecorder.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"

namespace {

// The program clock runs on from the time a test sets.
constexpr int32_t kClockSlack = 5;

// Checks adding and deleting event comments through AddEventFollow and RemoveEventFollow. A test
// logs a user in, makes an event with MapEvent, calls one of the two and then compares the stored
// comment, its thread and the event with what g_queue recorded. Alerts are compared as tuples of
// two numbers and the recipients, in the order they were queued. Refusals arrive as
// HServerException and are told apart by their code. Tests that look at only one step reset
// g_queue just before it.
class EventCommentsTest : public EventCommentTest {
protected:
    EventCommentsTest()
    {
        // Later times in the tests lie 100 or 500 above this one, far beyond kClockSlack, so a
        // stamp shows which action wrote it.
        SetNow(1715600000);
    }
    ~EventCommentsTest() override
    {
        // The hooks live outside the test object; without this the detaching lambda of one test
        // would still answer in the next.
        SetEventCommentHooks({});
        SetNow(0);
    }

    static AlertQueueRecord::Kinds Alerts() { return g_queue.AlertKinds(); }
    HObject* Comments(uint32_t eventId) { return GetEventFollows(EventById(eventId)); }
    // The comments' texts, newest first.
    std::vector<std::string> Texts(uint32_t eventId)
    {
        // Stays empty when the event has no comment collection, which lets a test compare the
        // result directly after a deletion.
        std::vector<std::string> texts;
        HCollection* comments = InterfaceOf<HCollection>(Comments(eventId));
        for (HIterator* it = comments ? comments->GetIterator() : nullptr; it && it->HasNext();)
            texts.push_back(it->GetNext()->GetProperty("Data")->GetString());
        return texts;
    }
    HObject* Newest(uint32_t eventId)
    {
        // Unlike Texts, this needs an existing comment collection; null is returned only when that
        // collection is empty. The first item of the iterator is the newest comment.
        HIterator* it = InterfaceOf<HCollection>(Comments(eventId))->GetIterator();
        return it->HasNext() ? it->GetNext() : nullptr;
    }

    // As a member it is constructed after the base fixture has set up the stores and before the
    // constructor body runs, and it is destroyed before the base fixture drops the system object.
    AlertQueueRecorder recorder;
};

TEST_F(EventCommentsTest, CommentIsNumberedStampedAndToldToTheOtherMembers)
{
    LogIn("Alice");
    const uint32_t id = MapEvent({alice, bob}, alice);
    EXPECT_EQ(AddEventFollow(id, EventDay(), "初回の\r\nコメント", false, {}, {}), id);
    // Moves the clock on between the comments, so the CTime expected below can only be that of the
    // second one.
    SetNow(1715600100);
    EXPECT_EQ(AddEventFollow(id, EventDay(), "second", false, {}, {}), id);
    // Commits and starts a new request; the checks below therefore look the event up again by its
    // ID instead of using earlier pointers.
    Next();

    HObject* event = EventById(id);
    HObject* thread = GetEventFollowThread(event);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->GetProperty("MaxFollowNum")->GetInt(), 2);
    HObject* newest = Newest(id);
    EXPECT_EQ(newest->GetProperty("No")->GetInt(), 2);
    EXPECT_STREQ(newest->GetProperty("Data")->GetString(), "second");
    EXPECT_EQ(newest->GetProperty("UID")->GetDWord(), alice);
    EXPECT_STREQ(newest->GetProperty("Creator")->GetString(), "Alice");
    EXPECT_NEAR(newest->GetProperty("CTime")->GetTimeStamp(), 1715600100, kClockSlack);
    // The number map and the comment must agree: looking up 1 has to give the object whose own
    // "No" is 1.
    EXPECT_EQ(InterfaceOf<HMap>(GetFollowNumbersRelation(thread, false))->Lookup(HValue().SetInt(1))->GetProperty("No")->GetInt(),
              1);
    // Compared without slack, as the event's version and the writer's read time must be the very
    // stamp of the newest comment. Alice's own comment is thus not newer than her last reading.
    EXPECT_EQ(event->GetProperty("Version")->Compare(*newest->GetProperty("CTime")), 0);
    EXPECT_EQ(GetEventReadTime(id)->Compare(*newest->GetProperty("CTime")), 0);

    using A = std::tuple<int, int, std::vector<uint32_t>>;
    // Each comment queues two alerts in this order: one to Bob, the other member, and one to
    // Alice, who wrote it. Two comments make four.
    EXPECT_EQ(Alerts(), (std::vector<A>{A{5, 1, {bob}}, A{8, 0, {alice}}, A{5, 1, {bob}}, A{8, 0, {alice}}}));
    HInternalAlertData first = g_queue.alerts[0].alert;
    EXPECT_EQ(first.Event, "event_follow");
    EXPECT_EQ(first.AppName, "Calendar");
    EXPECT_EQ(first.OID, std::to_string(id));
    EXPECT_EQ(first.ModifierID, alice);
    EXPECT_EQ(first.Modifier, "Alice");
    // The line break in the comment, two characters, arrives as a single space in the alert text.
    EXPECT_EQ(first.Data, "初回の コメント");
    // The last line depends on the time of writing, so the count is checked first and that line
    // then dropped. The variable is a copy, which leaves the recorded alert untouched.
    EXPECT_EQ(first.Lines.size(), 7U);
    first.Lines.pop_back();  // the time of writing
    EXPECT_EQ(first.Lines, (std::vector<std::string>{"da.2024.5.13", "dt.2024.5.13.9.0.0",
                                                          "dt.2024.5.13.10.0.0", "0", "", ""}));
    EXPECT_TRUE(g_queue.listEntries.empty()) << "comment alerts make no notification-list entry";
}

TEST_F(EventCommentsTest, RefusalsLeaveEverythingAsItWas)
{
    LogIn("Alice");
    // The two events differ in their members: Bob belongs to the first only. Closing Alice's
    // schedule afterwards leaves the second one readable to her alone.
    const uint32_t open = MapEvent({alice, bob}, alice);
    const uint32_t closed = MapEvent({alice}, alice);
    CloseSchedule(alice);
    for (const char* name : {"Alice", "Bob", "Carol"}) {
        LogIn(name);
        // Asking for "Personal" makes the user's object if it is not there yet. Doing this and
        // committing before the cases keeps such a creation out of the modified list, which must
        // stay empty below.
        system->GetObject("Personal");
    }
    Next();
    // Each row gives the user, the event, the text, the mentioned users, the files, the code to be
    // thrown and the IDs reported with it. The blank text mixes an ordinary space, a full-width
    // space and a line break. For unreadable mentions the IDs come back in the order given, Carol
    // before Bob.
    const struct {
        const char* name;
        const char* user;
        uint32_t event;
        const char* text;
        std::vector<uint32_t> mentioned;
        std::vector<uint32_t> files;
        int code;
        std::vector<uint32_t> errorIds;
    } cases[] = {
        {"guest", nullptr, open, "x", {}, {}, 10102, {}},
        {"blank text without files", "Alice", open, " 　\r\n", {}, {}, 14324, {}},
        {"unknown event", "Alice", 999999, "x", {}, {}, 501, {}},
        {"no right to the event", "Carol", closed, "x", {}, {}, 14303, {alice}},
        {"mentioned id is no user", "Alice", open, "x", {bob, 424242}, {}, 13984, {}},
        {"mentioned user may not read the event", "Alice", closed, "x", {carol, bob}, {}, 13983, {carol, bob}},
        {"file that is no draft of the user", "Alice", open, "x", {}, {777777}, 501, {}},
    };
    for (const auto& c : cases) {
        // Without the reset, error IDs left by the row before could satisfy or spoil this one.
        g_queue = {};
        LogIn(c.user);
        const int code =
            ThrownCode<HServerException>([&] { AddEventFollow(c.event, EventDay(), c.text, false, c.mentioned, c.files); });
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(g_queue.errorIds, c.errorIds) << c.name;
        EXPECT_TRUE(g_queue.alerts.empty()) << c.name;
        // Both events are examined in every row, including the one that the call did not name.
        for (uint32_t id : {open, closed}) {
            EXPECT_TRUE(EventById(id)->GetProperty("FollowDBID")->IsEmpty()) << c.name;
            EXPECT_TRUE(EventById(id)->GetProperty("Version")->IsEmpty()) << c.name;
        }
        // Catches writes anywhere else in the calendar store, beyond the two properties checked
        // above.
        EXPECT_EQ(calendar.GetModifiedList().GetCount(), 0) << c.name;
    }
}

TEST_F(EventCommentsTest, BlankTextWithAFileIsAComment)
{
    LogIn("Alice");
    // Builds the draft entry by hand under the user's "Personal" object, the place where attached
    // file IDs are looked up. No bytes are written for it, as file actions are only recorded.
    HObject* draft = GetChildObject(system->GetObject("Personal"), "Draft", IFACE_TARGET, "Object");
    HObject* files = GetChildObject(draft, "Files", IFACE_COLLECTION, "List");
    HPersist* file = CreateObjectByClassName("Object", files);
    ASSERT_EQ(InterfaceOf<HCollection>(files)->AddTail(file), 1);
    file->SetProperty("FileName", "a.txt");
    const uint32_t id = MapEvent({alice}, alice);
    // The text is again only an ordinary and a full-width space, which is refused without files;
    // the attached draft makes the difference.
    AddEventFollow(id, EventDay(), " 　", false, {}, {file->GetID()});
    HObject* attached = Newest(id)->GetObject("AttachFiles");
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(InterfaceOf<HCollection>(attached)->GetCount(), 1);
    EXPECT_EQ(system->fileActions.actions.size(), 1U);
}

TEST_F(EventCommentsTest, MentionedNonMemberAlsoGetsACommentAlertButTheWriterNothing)
{
    LogIn("Alice");
    const uint32_t id = MapEvent({alice, bob}, alice);
    // The mentions cover three cases: Bob is a member, Carol is not, and Alice is the writer
    // herself.
    AddEventFollow(id, EventDay(), "見てください", false, {bob, carol, alice}, {});
    HObject* mention = Newest(id)->GetObject("Mention");
    ASSERT_NE(mention, nullptr);
    HVector* users = InterfaceOf<HVector>(mention->GetObject("Users"));
    // The stored mention keeps all three users, the writer included.
    ASSERT_EQ(users->GetCount(), 3);
    EXPECT_STREQ(InterfaceOf<HRecord>(mention->GetObject("Names"))->GetValue(carol)->GetString(), "Carol");

    ASSERT_EQ(g_queue.listEntries.size(), 1U);
    // The item ID is built from the event's ID and ends in 1 for its first comment; the deletion
    // test expects the same form when the entry is withdrawn.
    EXPECT_EQ(g_queue.listEntries[0].alert.itemId, "s-" + std::to_string(id) + "-f-1");
    EXPECT_EQ(g_queue.listEntries[0].recipients, (std::vector<uint32_t>{bob, carol, alice}))
        << "the queue leaves the acting user out";
    EXPECT_EQ(g_queue.history, (std::vector<std::vector<uint32_t>>{{bob, carol, alice}}));
    using A = std::tuple<int, int, std::vector<uint32_t>>;
    // Carol, who is no member, gets her own alert ahead of the one to the members. Bob is both
    // member and mentioned, yet appears once, and Alice has only the alert that goes to the
    // writer.
    EXPECT_EQ(Alerts(), (std::vector<A>{A{5, 1, {carol}}, A{5, 1, {bob}}, A{8, 0, {alice}}}));
}

TEST_F(EventCommentsTest, DeletingTheOnlyCommentOfAnUnchangedEventIsAnEntryAlert)
{
    LogIn("Alice");
    const uint32_t id = MapEvent({alice, bob}, alice);
    AddEventFollow(id, EventDay(), "消す", false, {carol}, {});
    const uint32_t commentId = Newest(id)->GetID();
    // Drops what adding the comment recorded, so the lists below show the deletion alone.
    g_queue = {};

    LogIn("Bob");
    // Bob is a member and can read the comment but did not write it, which gives 14322; an ID that
    // belongs to no comment gives 14323. Neither may queue an alert or remove the text.
    EXPECT_EQ(ThrownCode<HServerException>([&] { RemoveEventFollow(id, EventDay(), commentId, true); }), 14322);
    EXPECT_EQ(ThrownCode<HServerException>([&] { RemoveEventFollow(id, EventDay(), 31337, true); }), 14323);
    EXPECT_TRUE(g_queue.alerts.empty());
    EXPECT_EQ(Texts(id), std::vector<std::string>{"消す"});

    LogIn("Alice");
    SetNow(1715600500);
    RemoveEventFollow(id, EventDay(), commentId, true);
    EXPECT_TRUE(Texts(id).empty());
    using A = std::tuple<int, int, std::vector<uint32_t>>;
    // The alerts differ by recipient: Carol, who was only mentioned, gets the first, Bob as a
    // member gets one with another leading number, and Alice gets the writer's.
    EXPECT_EQ(Alerts(), (std::vector<A>{A{5, 0, {carol}}, A{4, 0, {bob}}, A{8, 0, {alice}}}));
    EXPECT_EQ(g_queue.withdrawn, (std::vector<std::pair<std::string, std::vector<uint32_t>>>{
                                     {"s-" + std::to_string(id) + "-f-1", {carol}}}));
    // The time set just before the deletion must show up here, so deleting a comment also moves
    // the event's version on.
    EXPECT_NEAR(EventById(id)->GetProperty("Version")->GetTimeStamp(), 1715600500, kClockSlack);
}

TEST_F(EventCommentsTest, UnknownCommentOfAnEventWithoutThreadMakesNoThread)
{
    LogIn("Alice");
    const uint32_t id = MapEvent({alice}, alice);
    EXPECT_EQ(ThrownCode<HServerException>([&] { RemoveEventFollow(id, EventDay(), 5, true); }), 14323);
    // An empty "FollowDBID" shows that the failed search did not create a thread on its way.
    EXPECT_TRUE(EventById(id)->GetProperty("FollowDBID")->IsEmpty());
}

TEST_F(EventCommentsTest, UnnumberedCommentsAreNumberedBeforeTheNewOne)
{
    LogIn("Alice");
    const uint32_t id = MapEvent({alice}, alice);
    HObject* thread = GetOrCreateEventFollowThread(EventById(id), 0);
    HObject* follows = GetFollowTree(thread);
    // Adds two comments straight to the tree, bypassing the numbering, so they carry no "No". The
    // next AddEventFollow has to number them 1 and 2 first, which leaves 3 for its own comment.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(InterfaceOf<HCollection>(follows)->Add(CreateObjectByClassName("Object", follows)), 1);
    AddEventFollow(id, EventDay(), "third", false, {}, {});
    EXPECT_EQ(Newest(id)->GetProperty("No")->GetInt(), 3);
    EXPECT_EQ(thread->GetProperty("MaxFollowNum")->GetInt(), 3);
}

// Stands in for the event modification code: the date becomes a single
// event of the same members.
uint32_t g_detachedId = 0;

TEST_F(EventCommentsTest, CommentOnOneDateOfASeriesMovesTheOldCommentsToTheDetachedEvent)
{
    LogIn("Alice");
    // A weekly series on Mondays from 13 May; the first two comments are made on its date of 20
    // May, the later one on 13 May.
    const uint32_t series = MapEvent({alice, bob}, alice, true);
    AddEventFollow(series, EventDay(20), "first", false, {}, {});
    SetNow(1715600100);
    AddEventFollow(series, EventDay(20), "second", false, {}, {});
    g_detachedId = MapEvent({alice, bob}, alice);
    HEventCommentHooks hooks;
    // Returns the event made above through a global, so the lambda needs no capture. The detached
    // event must therefore exist before the hook is called.
    hooks.detachRepeatingOccurrence = [](HSharedCalendarMap*, uint32_t, const HValue&) { return g_detachedId; };
    SetEventCommentHooks(hooks);

    // The true argument asks for the single date, so the ID returned is that of the detached event
    // and not of the series.
    EXPECT_EQ(AddEventFollow(series, EventDay(13), "on the single date", true, {}, {}), g_detachedId);
    EXPECT_EQ(Texts(g_detachedId), (std::vector<std::string>{"on the single date", "second", "first"}));
    // Both threads lie in the same message file but are separate objects.
    EXPECT_EQ(EventById(g_detachedId)->GetProperty("FollowDBID")->GetInt(),
              EventById(series)->GetProperty("FollowDBID")->GetInt());
    EXPECT_NE(GetEventFollowThread(EventById(g_detachedId))->GetID(),
              GetEventFollowThread(EventById(series))->GetID());
    // The series still has its two comments, so the detached event holds copies, and its new
    // comment goes on from them with number 3.
    EXPECT_EQ(Texts(series), (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(Newest(g_detachedId)->GetProperty("No")->GetInt(), 3);
}

} // namespace

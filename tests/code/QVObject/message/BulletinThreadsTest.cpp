// Bulletin threads on real store files: creation into a box and the three
// lists a thread sits in (box what's-new, public what's-new, update index),
// modification by whom, moving between boxes, waiting threads, and the
// refusals that must leave the stores as they were.
#include "QVObject/message/BulletinThreads.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "BulletinFixture.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/MessageLookups.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/values/LocalTime.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

TestArgs Texts(const char* subject, const char* data = "body")
{
    // Follows are switched on here, which is why threads made through this helper have
    // "DisableFollow" at 0. The test of the follow settings builds its own arguments instead.
    return TestArgs{{"Subject", TextValue(subject)}, {"Data", TextValue(data)}, {"CanFollow", IntValue(1)}};
}

// The threads of a time-stamp or index list in map order.
std::vector<uint32_t> IdsOf(HObject* list)
{
    std::vector<uint32_t> ids;
    // Returning true keeps the walk going, so the whole list is collected.
    WalkBulletinMap(list, false, [&](HObject* thread) {
        ids.push_back(thread->GetID());
        return true;
    });
    return ids;
}

HObject* Relation(HObject* object, const char* name)
{
    // Gives null when the object has no such relation, which the move test uses to show that no
    // list was made.
    return InterfaceOf<HTarget>(object)->GetRelation(name);
}

HObject* Thread(uint32_t id)
{
    // Tests keep thread ids and look the object up again after NextRequest, rather than holding a
    // pointer from one request to the next.
    return FindStoreMessage(id, false);
}

int32_t Seconds(int year, int month, int day, int hour, int minute)
{
    int32_t seconds = 0;
    MakeTimeT(seconds, year, month, day, hour, minute, 0);
    return seconds;
}

// A publishing term as the term code would store it.
void ApplyStoredTerm(HObject* thread, const HProperties& args, bool)
{
    // Without "TestPublish" the thread gets no term, so one test can make waiting and ordinary
    // threads under the same hook.
    if (const HProperty* publish = args.Find("TestPublish")) {
        HDateTime moment = HDateTime::None();
        const int32_t seconds = publish->GetValue().GetInt();
        struct tm parts {};
        const time_t stamp = seconds;
        localtime_r(&stamp, &parts);
        // The tm fields count years from 1900 and months from 0: April 2030 arrives as 130 and 3
        // and is stored as 2030 and 4.
        moment.Set(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, 0);
        thread->SetProperty("EnableTerm", 1);
        thread->SetProperty("PublishDateTime", moment);
    }
}

class BulletinThreadsTest : public BulletinTest {
protected:
    // The thread hooks are shared by the whole process. They are reset before and after each test,
    // so a hook set in one cannot act in another.
    BulletinThreadsTest() { GetBulletinThreadHooks() = BulletinThreadHooks{}; }
    ~BulletinThreadsTest() override { GetBulletinThreadHooks() = BulletinThreadHooks{}; }

    // With both ids left at 0 the thread goes into the box for everybody. Someone has to be logged
    // in first, as a guest is refused.
    uint32_t Create(const char* subject, uint32_t group = 0, uint32_t category = 0)
    {
        return CreateBulletinThread(Texts(subject), group, category);
    }
    HObject* PublicWhatsNew() { return Relation(GetForumRoot(), "PublicWhatsNew"); }
};

} // namespace

TEST_F(BulletinThreadsTest, ANewThreadEntersEveryList)
{
    LogIn("Alice");
    system->requestTime = 1700000100;
    const uint32_t first = Create("first");
    // The second thread gets a later time, so newest first has one right answer in the lists
    // below.
    system->requestTime = 1700000200;
    const uint32_t second = Create("second", GroupID());
    NextRequest();

    HObject* thread = Thread(first);
    ASSERT_NE(thread, nullptr);
    EXPECT_STREQ(thread->GetProperty("Subject")->GetText(), "first");
    EXPECT_EQ(thread->GetProperty("UID")->GetDWord(), UserID("Alice"));
    EXPECT_STREQ(thread->GetProperty("Creator")->GetText(), "Alice");
    EXPECT_EQ(thread->GetProperty("CTime")->GetInt(), 1700000100);
    EXPECT_EQ(thread->GetProperty("MTime")->GetInt(), 1700000100);
    // Texts asks for follows and says nothing about reactions, so follows are on, reactions are
    // off and the label is the default one.
    EXPECT_EQ(thread->GetProperty("DisableFollow")->GetInt(), 0);
    EXPECT_EQ(thread->GetProperty("DisableSimpleReply")->GetInt(), 1);
    EXPECT_STREQ(thread->GetProperty("SimpleReplyName")->GetText(), "いいね！");
    EXPECT_NE(InterfaceOf<HTarget>(thread)->GetRelation("FollowNumbers"), nullptr);

    EXPECT_EQ(Relation(thread, "BoxMessages"), FindBulletinBox(0, 0));
    EXPECT_EQ(Relation(Thread(second), "BoxMessages"), FindBulletinBox(GroupID(), 0));
    // The second thread went into the group's box, so it must not show up here, although the
    // public list below holds both.
    EXPECT_EQ(IdsOf(Relation(FindBulletinBox(0, 0), "WhatsNew")), std::vector<uint32_t>{first});
    // Newest first.
    EXPECT_EQ(IdsOf(PublicWhatsNew()), (std::vector<uint32_t>{second, first}));
    EXPECT_EQ(IdsOf(GetBulletinUpdateList()), (std::vector<uint32_t>{second, first}));
    // The index goes up once for each creation, so two threads leave it at 2.
    EXPECT_EQ(GetForumRoot()->GetProperty("UpdateIndex")->GetInt(), 2);
    auto* sent = InterfaceOf<HCollection>(Relation(GetStoreUserObject(UserID("Alice"), false), "Sent"));
    // The relation is used right after, so its absence must stop the test.
    ASSERT_NE(sent, nullptr);
    EXPECT_TRUE(sent->ContainsID(first));
    EXPECT_TRUE(sent->ContainsID(second));
}

TEST_F(BulletinThreadsTest, RefusedCreationsMakeNothing)
{
    AsAdministrator();
    // This level on the box for everybody shuts Bob out with 10103. The cases for the term and the
    // file use the group's box, so that this refusal does not come first.
    SetBulletinBoxAccess(0, 0, TestArgs{{"All", IntValue(10)}});
    const uint32_t category = AddCategory();
    UnlistCategory(category);
    NextRequest();
    // The thread hooks are at their defaults here, and a request for a publishing term or a file
    // then ends in 101.
    TestArgs withTerm = Texts("term");
    withTerm.Add("SetPublish")->GetValue().SetInt(1);
    TestArgs withFile = Texts("file");
    withFile.Add("File")->GetValue().SetInt(12);
    // The calls are kept as functions so that they run inside the loop, after the login of their
    // case.
    struct Case {
        const char* who;
        std::function<void()> create;
        int code;
    } cases[] = {
        {nullptr, [&] { Create("guest", GroupID()); }, 10102},
        {"Bob", [&] { Create("closed box"); }, 10103},
        {"Bob", [&] { Create("unlisted", 0, category); }, 14814},
        {"Bob", [&] { CreateBulletinThread(withTerm, GroupID(), 0); }, 101},
        {"Bob", [&] { CreateBulletinThread(withFile, GroupID(), 0); }, 101},
    };
    for (const Case& c : cases) {
        LogIn(c.who);
        EXPECT_EQ(ThrownCode<HServerException>(c.create), c.code) << (c.who ? c.who : "guest");
        // The request is ended before the checks, so that anything a refused creation left behind
        // would be stored and seen.
        NextRequest();
        EXPECT_EQ(InterfaceOf<HCollection>(GetMessageTree(false))->GetCount(), 0);
        EXPECT_TRUE(IdsOf(PublicWhatsNew()).empty());
        // No creation succeeds in this test, so the index must still be unset, not merely
        // unchanged.
        EXPECT_TRUE(GetForumRoot()->GetProperty("UpdateIndex")->IsEmpty());
    }
}

TEST_F(BulletinThreadsTest, TheThreadLimitCountsStoredThreads)
{
    LogIn("Bob");
    system->bulletinLimit = 2;
    Create("one");
    Create("two");
    // The limit is reached with two threads stored. The third is refused before anything of it is
    // kept, as the count below shows.
    EXPECT_EQ(ThrownCode<HQVException>([&] { Create("three"); }), 14835);
    NextRequest();
    EXPECT_EQ(InterfaceOf<HCollection>(GetMessageTree(false))->GetCount(), 2);
}

TEST_F(BulletinThreadsTest, AThreadWaitingForItsPublishTimeIsFiledThere)
{
    GetBulletinThreadHooks().applyTerm = ApplyStoredTerm;
    LogIn("Alice");
    // The publish time is two days and a few hours after this moment, so the first thread has to
    // wait, while the second has no term at all.
    system->requestTime = Seconds(2030, 4, 1, 9, 0);
    const int32_t publish = Seconds(2030, 4, 3, 12, 30);
    TestArgs args = Texts("later");
    args.Add("TestPublish")->GetValue().SetInt(publish);
    const uint32_t waiting = CreateBulletinThread(args, 0, 0);
    const uint32_t now = Create("now");
    NextRequest();
    // What's-new and "MTime" take the publish time, not the creation time:
    // the waiting thread comes first (newest first).
    EXPECT_EQ(Thread(waiting)->GetProperty("MTime")->GetInt(), publish);
    EXPECT_EQ(Thread(waiting)->GetProperty("CTime")->GetInt(), Seconds(2030, 4, 1, 9, 0));
    EXPECT_EQ(IdsOf(PublicWhatsNew()), (std::vector<uint32_t>{waiting, now}));
    // The waiting list holds the thread with the future publish time and not the ordinary one.
    EXPECT_EQ(IdsOf(Relation(GetForumRoot(), "Waiting")), std::vector<uint32_t>{waiting});

    // Once the time has come the next creation releases it.
    system->requestTime = publish + 1;
    Create("after");
    NextRequest();
    EXPECT_TRUE(IdsOf(Relation(GetForumRoot(), "Waiting")).empty());
}

TEST_F(BulletinThreadsTest, ModifyingMovesTheThreadToTheTop)
{
    LogIn("Alice");
    system->requestTime = 1700000100;
    const uint32_t older = Create("older");
    system->requestTime = 1700000200;
    const uint32_t newer = Create("newer");
    NextRequest();
    // Later than both creations, so the changed thread has to overtake the newer one in the lists.
    system->requestTime = 1700000300;
    TestArgs args = Texts("changed", "new body");
    // The modifier's group comes from the request and ends up in "ContentsModifierGroup".
    args.Add("Group")->GetValue().SetString("Sales");
    EXPECT_EQ(ModifyBulletinThread(args, older), older);
    NextRequest();
    HObject* thread = Thread(older);
    EXPECT_STREQ(thread->GetProperty("Subject")->GetText(), "changed");
    EXPECT_STREQ(thread->GetProperty("Data")->GetText(), "new body");
    EXPECT_EQ(thread->GetProperty("MTime")->GetInt(), 1700000300);
    EXPECT_EQ(thread->GetProperty("ContentsMTime")->GetInt(), 1700000300);
    EXPECT_STREQ(thread->GetProperty("ContentsModifier")->GetText(), "Alice");
    EXPECT_EQ(thread->GetProperty("ContentsMID")->GetDWord(), UserID("Alice"));
    EXPECT_STREQ(thread->GetProperty("ContentsModifierGroup")->GetText(), "Sales");
    EXPECT_EQ(IdsOf(PublicWhatsNew()), (std::vector<uint32_t>{older, newer}));
    EXPECT_EQ(IdsOf(Relation(FindBulletinBox(0, 0), "WhatsNew")), (std::vector<uint32_t>{older, newer}));
    // The thread moves to the front and is not entered a second time, so the list still has two
    // entries.
    EXPECT_EQ(IdsOf(GetBulletinUpdateList()), (std::vector<uint32_t>{older, newer}));
    // Two creations and one modification make 3: a change raises the index just as a new thread
    // does.
    EXPECT_EQ(GetForumRoot()->GetProperty("UpdateIndex")->GetInt(), 3);
    // Modifying also notes the thread in the read record under the time of the change, 1700000300.
    EXPECT_EQ(InterfaceOf<HRecord>(GetBulletinReadRecord())->GetValue(older)->GetInt(), 1700000300);
}

TEST_F(BulletinThreadsTest, WhoMayModify)
{
    LogIn("Alice");
    const uint32_t thread = Create("mine");
    NextRequest();
    // A code of -1 means that nothing was thrown. Carol appears twice, refused as a plain user and
    // accepted with the administrator flag, so the flag alone makes the difference.
    struct Case {
        const char* who;
        bool admin;
        int code;
    } cases[] = {
        {nullptr, false, 10102}, {"Bob", false, 14823}, {"Carol", false, 14823},
        {"Carol", true, -1},     {"Alice", false, -1},
    };
    for (const Case& c : cases) {
        LogIn(c.who);
        // Set after the login and for every case, so that the flag given to Carol does not reach
        // Alice, who has to succeed as the creator.
        system->admin = c.admin;
        // The subject differs from case to case, so the stored text tells whether this very change
        // went through.
        const std::string subject = std::string("by ") + (c.who ? c.who : "guest");
        EXPECT_EQ(ThrownCode<HServerException>([&] { ModifyBulletinThread(Texts(subject.c_str()), thread); }), c.code)
            << subject;
        NextRequest();
        const bool changed = std::string(Thread(thread)->GetProperty("Subject")->GetText()) == subject;
        EXPECT_EQ(changed, c.code == -1) << subject;
    }
    LogIn("Alice");
    EXPECT_EQ(ThrownCode<HServerException>([&] { ModifyBulletinThread(Texts("x"), thread + 1000); }), 501);
    // With "CanModify" at 0 even the creator is refused, and with a different code from the one
    // strangers get.
    GetForumRoot()->SetProperty("CanModify", 0);
    EXPECT_EQ(ThrownCode<HServerException>([&] { ModifyBulletinThread(Texts("x"), thread); }), 14824);
}

TEST_F(BulletinThreadsTest, ACreatorLosesModifyingWithCreatingInTheBox)
{
    LogIn("Bob");
    const uint32_t thread = Create("in the group", GroupID());
    AsAdministrator();
    // Bob's thread was made while the group's box was still open to him. Closing the box
    // afterwards takes away his right to change it, with the same 14823 a stranger gets.
    SetBulletinBoxAccess(GroupID(), 0, TestArgs{{"All", IntValue(10)}});
    NextRequest();
    LogIn("Bob");
    EXPECT_EQ(ThrownCode<HServerException>([&] { ModifyBulletinThread(Texts("again"), thread); }), 14823);
}

TEST_F(BulletinThreadsTest, MovingRefilesUnderTheModificationTime)
{
    LogIn("Alice");
    system->requestTime = 1700000100;
    const uint32_t a = Create("a");
    system->requestTime = 1700000200;
    const uint32_t b = Create("b");
    const uint32_t category = AddCategory();
    NextRequest();
    // The older thread comes first here, while the box lists newest first. The order found after
    // the move therefore comes from the threads' times and not from this array.
    const uint32_t both[] = {a, b};
    const std::function<int()> move = [&] { return MoveBulletinThreads(0, category, both, 2); };
    // A guest and a plain user are refused with different codes. Alice created both threads, but
    // the move itself is for administrators.
    for (const char* who : {static_cast<const char*>(nullptr), "Bob"}) {
        LogIn(who);
        EXPECT_EQ(ThrownCode<HServerException>(move), who ? 10104 : 10102);
        EXPECT_EQ(Relation(Thread(a), "BoxMessages"), FindBulletinBox(0, 0));
        // The refused move must not even have made an empty "Messages" list in the category.
        EXPECT_EQ(Relation(GetBulletinCategory(category), "Messages"), nullptr);
    }
    AsAdministrator();
    // The known id stands before the unknown one, so a move that went thread by thread would
    // already have taken the first away. It must stay where it was.
    const uint32_t withUnknown[] = {a, b + 1000};
    EXPECT_EQ(ThrownCode<HServerException>([&] { MoveBulletinThreads(0, category, withUnknown, 2); }), 501);
    EXPECT_EQ(Relation(Thread(a), "BoxMessages"), FindBulletinBox(0, 0));
    // A box that cannot be had leaves the thread where it was.
    EXPECT_EQ(ThrownCode<HServerException>([&] { MoveBulletinThread(a, 0, category + 1000, true); }), 14814);
    EXPECT_EQ(Relation(Thread(a), "BoxMessages"), FindBulletinBox(0, 0));

    // The result is 1 although two threads were moved, so it is not a count of threads.
    EXPECT_EQ(move(), 1);
    NextRequest();
    HObject* box = GetBulletinCategory(category);
    EXPECT_EQ(Relation(Thread(a), "BoxMessages"), box);
    // The threads keep their own times, 1700000200 for b and 1700000100 for a, so b comes first in
    // both lists of the new box.
    EXPECT_EQ(IdsOf(Relation(box, "Messages")), (std::vector<uint32_t>{b, a}));
    EXPECT_EQ(IdsOf(Relation(box, "WhatsNew")), (std::vector<uint32_t>{b, a}));
    // A move takes the threads out of both lists of the old box; otherwise they would be shown in
    // two places.
    EXPECT_TRUE(IdsOf(Relation(FindBulletinBox(0, 0), "Messages")).empty());
    EXPECT_TRUE(IdsOf(Relation(FindBulletinBox(0, 0), "WhatsNew")).empty());
}

TEST_F(BulletinThreadsTest, AThreadThatLostItsBoxIsFiledWithoutError)
{
    LogIn("Alice");
    const uint32_t id = Create("loose");
    // The box link is cut directly, to get a thread that no ordinary call here leaves behind. The
    // move has no old box to take it from and must still file it in the new one.
    InterfaceOf<HTarget>(Thread(id))->RemoveRelation("BoxMessages");
    AsAdministrator();
    EXPECT_EQ(MoveBulletinThread(id, GroupID(), 0, true), 1);
    NextRequest();
    EXPECT_EQ(Relation(Thread(id), "BoxMessages"), FindBulletinBox(GroupID(), 0));

    // A box link without its what's-new entry is a broken thread: refused,
    // and left as it was.
    InterfaceOf<HTarget>(Thread(id))->RemoveRelation("BoxWhatsNew");
    AsAdministrator();
    EXPECT_EQ(ThrownCode<HServerException>([&] { MoveBulletinThread(id, 0, 0, true); }), 501);
    EXPECT_EQ(Relation(Thread(id), "BoxMessages"), FindBulletinBox(GroupID(), 0));
    // The thread was first created in this box, and the refused move was aimed at it again. An
    // empty list shows that neither left an entry.
    EXPECT_TRUE(IdsOf(Relation(FindBulletinBox(0, 0), "Messages")).empty());
}

TEST_F(BulletinThreadsTest, TheUpdateIndexEndsAtTheLargestInteger)
{
    LogIn("Alice");
    const uint32_t id = Create("t");
    // One below the largest value, so that the first raise still fits and the second does not.
    GetForumRoot()->SetProperty("UpdateIndex", std::numeric_limits<int32_t>::max() - 1);
    BumpUpdateIndex(Thread(id));
    EXPECT_EQ(GetForumRoot()->GetProperty("UpdateIndex")->GetInt(), std::numeric_limits<int32_t>::max());
    // The second raise is refused instead of overflowing, and the index keeps its largest value.
    EXPECT_EQ(ThrownCode<HServerException>([&] { BumpUpdateIndex(Thread(id)); }), 101);
    EXPECT_EQ(GetForumRoot()->GetProperty("UpdateIndex")->GetInt(), std::numeric_limits<int32_t>::max());
    // The refused raise must leave the list alone too, with the thread still in it once.
    EXPECT_EQ(IdsOf(GetBulletinUpdateList()), std::vector<uint32_t>{id});
    // No new thread either, and none half made.
    EXPECT_EQ(ThrownCode<HServerException>([&] { Create("one more"); }), 101);
    NextRequest();
    // The one stored thread is the one made at the start. The refused creation is checked after
    // the request has ended, so a half-made thread would count here.
    EXPECT_EQ(InterfaceOf<HCollection>(GetMessageTree(false))->GetCount(), 1);
}

TEST_F(BulletinThreadsTest, FollowAndReactionSettingsOfANewThread)
{
    LogIn("Alice");
    struct Case {
        TestArgs args;
        const char* configured;
        int disableFollow;
        int disableReply;
        const char* label;
    };
    // Follows are off unless "CanFollow" is 1, also when it is not given. Reactions need both
    // "SimpleReplyConfig" and "SimpleReplyEnable" at 1. A selected name goes before a typed one,
    // so 確認 wins over 拝見 in the fourth case. In the last case reactions are not enabled, so the
    // typed 拝見 is passed over for the configured 了解.
    Case cases[] = {
        {TestArgs{}, "", 1, 1, "いいね！"},
        {TestArgs{{"CanFollow", IntValue(0)}}, "了解", 1, 1, "了解"},
        {TestArgs{{"CanFollow", IntValue(1)},
                  {"SimpleReplyConfig", IntValue(1)},
                  {"SimpleReplyEnable", IntValue(1)},
                  {"SimpleReplyNameSelect", TextValue("")},
                  {"SimpleReplyNameDirect", TextValue("拝見")}},
         "", 0, 0, "拝見"},
        {TestArgs{{"SimpleReplyConfig", IntValue(1)},
                  {"SimpleReplyEnable", IntValue(1)},
                  {"SimpleReplyNameSelect", TextValue("確認")},
                  {"SimpleReplyNameDirect", TextValue("拝見")}},
         "", 1, 0, "確認"},
        {TestArgs{{"SimpleReplyConfig", IntValue(1)},
                  {"SimpleReplyEnable", IntValue(0)},
                  {"SimpleReplyNameDirect", TextValue("拝見")}},
         "了解", 1, 1, "了解"},
    };
    for (const Case& c : cases) {
        // The label is written into the thread when it is made, so the configuration has to be set
        // before the creation.
        system->GetObject("Config")->SetProperty("SimpleReplyName", c.configured);
        HObject* thread = Thread(CreateBulletinThread(c.args, 0, 0));
        EXPECT_EQ(thread->GetProperty("DisableFollow")->GetInt(), c.disableFollow) << c.label;
        EXPECT_EQ(thread->GetProperty("DisableSimpleReply")->GetInt(), c.disableReply) << c.label;
        EXPECT_STREQ(thread->GetProperty("SimpleReplyName")->GetString(), c.label);
    }
}

TEST_F(BulletinThreadsTest, ARefusedTermLeavesNoThread)
{
    // The hook refuses whatever term it is given, so the creation fails at the point where the
    // term is applied.
    GetBulletinThreadHooks().applyTerm = [](HObject*, const HProperties&, bool) { HTHROW(HQVException, 14828); };
    LogIn("Alice");
    TestArgs args = Texts("too early");
    // Asks for a term, so that the creation calls the hook.
    args.Add("SetPublish")->GetValue().SetInt(1);
    EXPECT_EQ(ThrownCode<HServerException>([&] { CreateBulletinThread(args, 0, 0); }), 14828);
    // The request goes on and commits, as an import does after a bad row.
    NextRequest();
    EXPECT_EQ(InterfaceOf<HCollection>(GetMessageTree(false))->GetCount(), 0);
    // The public list must not keep an entry for the thread that was given up.
    EXPECT_TRUE(IdsOf(PublicWhatsNew()).empty());
}

// Simple replies on private messages, bulletin threads and their follows in
// real stores: the marks, first reactions notifying the author once, changes
// and take-backs, the notice text of a follow with only a file, numbering of
// follows of old messages, and every refusal leaving the target unchanged.
// Also the follow tree's seek.
#include "QVObject/message/MessageSimpleReply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MessageStoreFixture.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "QVObject/message/FollowNumbering.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageFollowTree.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "objects/access/HAccess.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

std::vector<std::string> g_notices;

std::string Ids(const uint32_t* ids, int32_t count)
{
    std::string text;
    for (int32_t i = 0; i < count; ++i)
        text += (i ? "," : "") + std::to_string(ids[i]);
    return text;
}

class MessageSimpleReplyTest : public MessageStoreTest {
protected:
    MessageSimpleReplyTest()
    {
        g_notices.clear();
        MessageFollowHooks& reactions = GetMessageFollowHooks();
        reactions.queueReaction = [](const ReactionNotice& notice) {
            g_notices.push_back("add " + notice.key + " " + std::to_string(notice.followID) + " [" +
                                Ids(notice.users.data(), static_cast<int32_t>(notice.users.size())) + "] " +
                                notice.subject + " '" + notice.link + "' '" + notice.text + "' " +
                                std::to_string(notice.notified) + " " + notice.name);
        };
        reactions.withdrawReaction = [](const char* key, uint32_t follow, uint32_t author) {
            g_notices.push_back(std::string("delete ") + key + " " + std::to_string(follow) + " " +
                                std::to_string(author));
        };
        MessageHooks& hooks = GetMessageHooks();
        hooks.getCabinetFileName = [](uint32_t id) { return id == 77 ? std::string("plan.pdf") : std::string(); };
        LogIn("Alice");
        alice = UserID("Alice");
        bob = UserID("Bob");
        carol = UserID("Carol");
    }
    ~MessageSimpleReplyTest() override
    {
        GetMessageHooks() = MessageHooks();
        GetMessageFollowHooks() = MessageFollowHooks();
    }

    HObject* NewFollow(HObject* message, uint32_t author, const char* data)
    {
        HObject* tree = GetFollowTree(message);
        HPersist* follow = CreateObjectByClassName("Object", tree);
        EXPECT_EQ(InterfaceOf<HCollection>(tree)->Add(follow), 1);
        follow->SetProperty("UID", author);
        follow->SetProperty("Data", data);
        return follow;
    }

    // A thread of the "Forum" store by the login user in a box whose access
    // gives everybody reading and only Alice writing.
    HObject* NewThread()
    {
        HObject* tree = GetMessageTree(false);
        HPersist* thread = CreateObjectByClassName("Message", tree);
        EXPECT_EQ(InterfaceOf<HCollection>(tree)->Add(thread), 1);
        thread->SetProperty("UID", system->user->GetID());
        thread->SetProperty("Subject", "Notice");
        thread->SetProperty("Data", "thread text");
        HObject* box = GetChildObject(GetMessageStore(false), "TestBox", IFACE_TARGET, "Object");
        box->SetProperty("CID", 31);
        HObject* threads = GetRelationObject(box, "Messages", RELATION_MAP, "BoxMessages", "TimeStampRelation");
        EXPECT_EQ(InterfaceOf<HMap>(threads)->Add(HValue().SetTimeStamp(system->requestTime + ++added), thread), 1);
        return thread;
    }

public:
    // Publication two days after the request time.
    void MakeWaiting(HObject* thread)
    {
        HDateTime publish = HDateTime::None();
        publish.SetTimeT(system->requestTime + 86400 * 2);
        thread->SetProperty("EnableTerm", 1);
        thread->SetProperty("PublishDateTime", HValue().SetDateTime(publish));
    }

    void RestrictBoxWriting()
    {
        HObject* box = GetChildObject(GetMessageStore(false), "TestBox", IFACE_TARGET, "Object");
        HObject* access = GetChildObject(box, "Access", IFACE_RECORD, "Access");
        access->SetProperty("All", HAccess::kRead);
        InterfaceOf<HRecord>(access)->SetValue(alice, HValue().SetInt(HAccess::kFull));
    }

protected:
    static std::vector<uint32_t> Users(HObject* target)
    {
        std::vector<uint32_t> ids;
        auto* list = InterfaceOf<HVector>(target->GetObject("SimpleReplyUsers"));
        for (int32_t i = 0; list && i < list->GetCount(); ++i)
            ids.push_back(list->GetAt(i)->GetDWord());
        return ids;
    }

    static std::string Mark(HObject* target, uint32_t user)
    {
        auto* values = InterfaceOf<HRecord>(target->GetObject("SimpleReplyValues"));
        return values && values->HasValue(user) ? values->GetValue(user)->GetString() : "(none)";
    }

    int added = 0;
    uint32_t alice = 0;
    uint32_t bob = 0;
    uint32_t carol = 0;
};

} // namespace

TEST(SimpleReplyMarksTest, TheFiveMarksInAnyAsciiCase)
{
    const struct {
        const char* name;
        bool mark;
    } cases[] = {{"", true},    {nullptr, true}, {"good", true},  {"GOOD", true}, {"Ok", true},
                 {"smile", true}, {"sad", true},  {"like", false}, {"sad ", false}, {"goodness", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsSimpleReplyMark(c.name), c.mark) << (c.name ? c.name : "null");
}

TEST_F(MessageSimpleReplyTest, FirstMarksNotifyChangesReplaceAndTheLastTakeBackWithdraws)
{
    HObject* message = NewStoreMessage({bob, carol});
    message->SetProperty("Subject", "Lunch");
    message->SetProperty("Data", "at noon?");
    message->SetProperty("SimpleReplyName", "Like");
    message->SetProperty("MaxFollowNum", 0);
    const std::string id = std::to_string(message->GetID());
    const std::string author = std::to_string(alice);

    LogIn("Bob");
    EXPECT_EQ(SetSimpleReply(message->GetID(), 0, "good", true, false), 1);
    EXPECT_EQ(SetSimpleReply(message->GetID(), 0, "smile", true, false), 1);
    EXPECT_EQ(Mark(message, bob), "smile");
    LogIn("Carol");
    EXPECT_EQ(SetSimpleReply(message->GetID(), 0, "", true, false), 1) << "the empty mark";
    EXPECT_EQ(Users(message), (std::vector<uint32_t>{bob, carol}));
    EXPECT_EQ(Mark(message, carol), "");
    EXPECT_EQ(SetSimpleReply(message->GetID(), 0, "", true, true), 1);
    LogIn("Bob");
    EXPECT_EQ(SetSimpleReply(message->GetID(), 0, "", true, true), 1);
    EXPECT_EQ(Users(message), std::vector<uint32_t>{});
    EXPECT_EQ(Mark(message, bob), "(none)");
    EXPECT_EQ(g_notices, (std::vector<std::string>{
                             "add m-0-" + id + " 0 [" + std::to_string(bob) + "] Lunch '' 'at noon?' " + author + " Like",
                             "add m-0-" + id + " 0 [" + std::to_string(bob) + "," + std::to_string(carol) +
                                 "] Lunch '' 'at noon?' " + author + " Like",
                             "delete m-0-" + id + " 0 " + author,
                         }));
}

TEST_F(MessageSimpleReplyTest, FollowsOfOldMessagesAreNumberedAndAFileNamesTheNotice)
{
    HObject* message = NewStoreMessage({bob});
    NewFollow(message, alice, "first");
    HObject* second = NewFollow(message, bob, "");
    InterfaceOf<HVector>(GetIdList(second, "FileIDs"))->Add(HValue().SetInt(77));
    HObject* third = NewFollow(message, alice, "third");
    ASSERT_TRUE(message->GetProperty("MaxFollowNum")->IsEmpty());

    EXPECT_EQ(SetSimpleReply(message->GetID(), 999999, "ok", true, false), 0) << "an unknown follow";
    EXPECT_EQ(SetSimpleReply(message->GetID(), second->GetID(), "ok", true, false), 1);
    EXPECT_EQ(message->GetProperty("MaxFollowNum")->GetInt(), 3);
    EXPECT_EQ(second->GetProperty("No")->GetInt(), 2);
    EXPECT_EQ(third->GetProperty("No")->GetInt(), 3);
    EXPECT_EQ(InterfaceOf<HMap>(GetFollowNumbersRelation(message, true))->Lookup(HValue().SetInt(2)), second);
    EXPECT_EQ(Users(second), std::vector<uint32_t>{alice});
    EXPECT_EQ(Users(message), std::vector<uint32_t>{}) << "the follow, not the message";
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_NE(g_notices[0].find(" " + std::to_string(second->GetID()) + " ["), std::string::npos);
    EXPECT_NE(g_notices[0].find("'plan.pdf' " + std::to_string(bob)), std::string::npos)
        << "the file's name, for the follow's author: " << g_notices[0];

    EXPECT_EQ(SeekFollow(GetFollowTree(message), third->GetID()), third->GetID());
    EXPECT_EQ(SeekFollow(GetFollowTree(message), third->GetID() - 1), second->GetID());
    EXPECT_EQ(SeekFollow(GetFollowTree(message), 0), 0u);
    EXPECT_EQ(SeekFollow(message, third->GetID()), 0u) << "no collection";
}

TEST_F(MessageSimpleReplyTest, ThreadsNameTheirBoxInTheNoticeLink)
{
    HObject* thread = NewThread();
    LogIn("Bob");
    EXPECT_EQ(SetSimpleReply(thread->GetID(), 0, "good", false, false), 1);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0], "add b-" + std::to_string(thread->GetID()) + " 0 [" + std::to_string(bob) +
                                "] Notice '&GID=0&CID=31' 'thread text' " + std::to_string(alice) + " ");
}

// A reply to a follow the message does not have changes nothing, not even
// an empty follow tree or the follow numbers.
TEST_F(MessageSimpleReplyTest, AnUnknownFollowOfAMessageWithoutFollowsWritesNothing)
{
    HObject* message = NewStoreMessage({bob});
    EXPECT_EQ(SetSimpleReply(message->GetID(), 999999, "ok", true, false), 0);
    EXPECT_EQ(message->GetObject("Follows"), nullptr);
    EXPECT_TRUE(message->GetProperty("MaxFollowNum")->IsEmpty());
    EXPECT_TRUE(g_notices.empty());
}

TEST_F(MessageSimpleReplyTest, RefusalsLeaveTheTargetUnchanged)
{
    struct Case {
        const char* label;
        const char* who;
        bool thread;
        const char* mark;
        int code;
        void (*prepare)(HObject* message, uint32_t bob, MessageSimpleReplyTest* test);
    };
    const Case cases[] = {
        {"a guest", nullptr, false, "good", 10102, nullptr},
        {"a stranger", "Carol", false, "good", 10103, nullptr},
        {"a receiver who deleted it", "Bob", false, "good", 14802,
         [](HObject* m, uint32_t b, MessageSimpleReplyTest*) {
             InterfaceOf<HVector>(GetIdList(m, "DeleteUIDs"))->Add(HValue().SetInt(static_cast<int32_t>(b)));
         }},
        {"a receiver who left", "Bob", false, "good", 14802,
         [](HObject* m, uint32_t b, MessageSimpleReplyTest*) {
             InterfaceOf<HVector>(m->GetObject("UIDs"))->RemoveAll();
             InterfaceOf<HVector>(GetIdList(m, "OutUIDs"))->Add(HValue().SetInt(static_cast<int32_t>(b)));
         }},
        {"a mark that is none", "Bob", false, "like", 10201, nullptr},
        {"replies disabled", "Bob", false, "good", 10103,
         [](HObject* m, uint32_t, MessageSimpleReplyTest*) { m->SetProperty("DisableSimpleReply", 1); }},
        {"a thread closed to follows", "Bob", true, "good", 10103,
         [](HObject* m, uint32_t, MessageSimpleReplyTest*) { m->SetProperty("DisableFollow", 1); }},
        {"a box that denies writing", "Bob", true, "good", 10103,
         [](HObject*, uint32_t, MessageSimpleReplyTest* t) { t->RestrictBoxWriting(); }},
        {"a waiting thread, not its creator", "Bob", true, "good", 10103,
         [](HObject* m, uint32_t, MessageSimpleReplyTest* t) { t->MakeWaiting(m); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogIn("Alice");
        HObject* message = c.thread ? NewThread() : NewStoreMessage({bob});
        if (c.prepare)
            c.prepare(message, bob, this);
        LogIn(c.who);
        EXPECT_EQ(ThrownCode<HServerException>(
                      [&] { SetSimpleReply(message->GetID(), 0, c.mark, !c.thread, false); }),
                  c.code);
        EXPECT_EQ(message->GetObject("SimpleReplyUsers"), nullptr);
        EXPECT_TRUE(g_notices.empty());
        if (c.thread && c.code == 10103 && std::string(c.label).find("waiting") != std::string::npos) {
            LogIn("Alice");
            EXPECT_EQ(SetSimpleReply(message->GetID(), 0, "good", false, false), 1) << "the creator may";
            g_notices.clear();
        }
    }
    LogIn("Alice");
    EXPECT_EQ(ThrownCode<HServerException>([&] { SetSimpleReply(987654, 0, "good", true, false); }), 501);
}

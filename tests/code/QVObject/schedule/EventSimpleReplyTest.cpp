// Simple replies on schedule events and their comments against a real
// "Calendar" store: the users' order and marks, the notices handed to the
// queue hooks, the events that refuse reactions, and refusals that leave the
// store unchanged.
#include "QVObject/schedule/EventSimpleReply.h"

#include "ScheduleAccessFixture.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"

namespace {

struct Queued {
    std::string kind;
    std::string key;
    uint32_t commentId;
    std::vector<uint32_t> users;
    std::string subject;
    std::string text;
    uint32_t owner;
    std::string replyName;
};

std::vector<Queued> g_queued;
HObject* g_comment = nullptr;

HEventReactionHooks RecordingHooks()
{
    HEventReactionHooks hooks;
    hooks.findComment = [](HObject*, uint32_t id) { return g_comment && g_comment->GetID() == id ? g_comment : nullptr; };
    hooks.queueAdd = [](const std::string& key, uint32_t commentId, const std::vector<uint32_t>& users,
                        const std::string& subject, const std::string& text, uint32_t owner,
                        const std::string& replyName) {
        g_queued.push_back({"add", key, commentId, users, subject, text, owner, replyName});
    };
    hooks.queueDelete = [](const std::string& key, uint32_t commentId, uint32_t owner) {
        g_queued.push_back({"delete", key, commentId, {}, "", "", owner, ""});
    };
    return hooks;
}

class EventSimpleReply : public ScheduleAccess {
protected:
    void SetUp() override
    {
        ScheduleAccess::SetUp();
        g_queued.clear();
        g_comment = nullptr;
        SetEventReactionHooks(RecordingHooks());
        event = Event({Id(alice), Id(bob)}, Id(alice), false);
        event->SetProperty("Detail", "定例会議");
        event->SetProperty("SimpleReplyName", "いいね！");
        As(bob);
    }
    void TearDown() override
    {
        SetEventReactionHooks({});
        ScheduleAccess::TearDown();
    }

    static std::vector<uint32_t> Users(HObject* target)
    {
        std::vector<uint32_t> ids;
        auto* users = InterfaceOf<HVector>(target->GetObject("SimpleReplyUsers"));
        for (int32_t i = 0; users && i < users->GetCount(); ++i)
            ids.push_back(users->GetAt(i)->GetDWord());
        return ids;
    }
    static std::string Mark(HObject* target, uint32_t user)
    {
        auto* values = InterfaceOf<HRecord>(target->GetObject("SimpleReplyValues"));
        return values ? values->GetValue(user)->GetString() : "";
    }
    std::string EventKey() { return "s-" + std::to_string(event->GetID()); }
    // A comment of the event's thread with the number, owner and text.
    HObject* Comment(uint32_t number, HTarget* owner, const char* data)
    {
        HObject* thread = GetChildObject(event, "TestThread", IFACE_COLLECTION, "List");
        HPersist* comment = CreateObjectByClassName("Object", thread);
        comment->SetProperty("No", number);
        comment->SetProperty("UID", owner->GetID());
        comment->SetProperty("Data", data);
        EXPECT_EQ(InterfaceOf<HCollection>(thread)->AddTail(comment), 1);
        return comment;
    }

    HCalendarEvent* event = nullptr;
};

TEST_F(EventSimpleReply, ReactChangeAndWithdraw)
{
    ASSERT_EQ(SetEventSimpleReply(event->GetID(), 0, "good", false), 1);
    ASSERT_EQ(g_queued.size(), 1u);
    const Queued& added = g_queued[0];
    EXPECT_EQ(added.kind, "add");
    EXPECT_EQ(added.key, EventKey());
    EXPECT_EQ(added.commentId, 0u);
    EXPECT_EQ(added.users, std::vector<uint32_t>{Id(bob)});
    EXPECT_EQ(added.subject, "定例会議");
    EXPECT_EQ(added.text, "");
    EXPECT_EQ(added.owner, Id(alice));
    EXPECT_EQ(added.replyName, "いいね！");

    As(carol);
    SetEventSimpleReply(event->GetID(), 0, "OK", false);
    EXPECT_EQ(g_queued.back().users, (std::vector<uint32_t>{Id(bob), Id(carol)}));
    g_queued.clear();

    // A changed mark keeps the place and queues nothing.
    As(bob);
    SetEventSimpleReply(event->GetID(), 0, "sad", false);
    EXPECT_EQ(Users(event), (std::vector<uint32_t>{Id(bob), Id(carol)}));
    EXPECT_EQ(Mark(event, Id(bob)), "sad");
    EXPECT_TRUE(g_queued.empty());

    // Withdrawing one of two queues nothing; the last one queues the withdrawal.
    SetEventSimpleReply(event->GetID(), 0, "", true);
    EXPECT_EQ(Users(event), std::vector<uint32_t>{Id(carol)});
    EXPECT_EQ(Mark(event, Id(bob)), "");
    EXPECT_TRUE(g_queued.empty());
    SetEventSimpleReply(event->GetID(), 0, "", true);
    EXPECT_TRUE(g_queued.empty()) << "withdrawing a reaction one never made";
    As(carol);
    SetEventSimpleReply(event->GetID(), 0, "", true);
    ASSERT_EQ(g_queued.size(), 1u);
    EXPECT_EQ(g_queued[0].kind, "delete");
    EXPECT_EQ(g_queued[0].key, EventKey());
    EXPECT_EQ(g_queued[0].owner, Id(alice));
    EXPECT_TRUE(Users(event).empty());
    EXPECT_TRUE(store.Commit(0));
}

TEST_F(EventSimpleReply, ReactionsOnComments)
{
    g_comment = Comment(3, carol, "賛成です");
    ASSERT_EQ(SetEventSimpleReply(event->GetID(), g_comment->GetID(), "smile", false), 1);
    EXPECT_EQ(Users(g_comment), std::vector<uint32_t>{Id(bob)});
    EXPECT_TRUE(Users(event).empty());
    ASSERT_EQ(g_queued.size(), 1u);
    EXPECT_EQ(g_queued[0].key, EventKey() + "-3");
    EXPECT_EQ(g_queued[0].commentId, g_comment->GetID());
    EXPECT_EQ(g_queued[0].text, "賛成です");
    EXPECT_EQ(g_queued[0].owner, Id(carol));

    // A comment without text is quoted by its first attachment's name.
    g_comment = Comment(4, alice, "");
    HObject* files = GetChildObject(g_comment, "AttachFiles", IFACE_COLLECTION, "List");
    HPersist* file = CreateObjectByClassName("Object", files);
    file->SetProperty("FileName", "議事録.pdf");
    ASSERT_EQ(InterfaceOf<HCollection>(files)->AddTail(file), 1);
    SetEventSimpleReply(event->GetID(), g_comment->GetID(), "good", false);
    EXPECT_EQ(g_queued.back().text, "議事録.pdf");
    EXPECT_EQ(g_queued.back().key, EventKey() + "-4");
    EXPECT_TRUE(store.Commit(0));

    // An unknown comment: 0 and nothing changes.
    g_queued.clear();
    EXPECT_EQ(Code(bob, [&] { EXPECT_EQ(SetEventSimpleReply(event->GetID(), 999999, "good", false), 0); }), -1);
    EXPECT_EQ(store.GetModifiedList().GetCount(), 0);
    EXPECT_TRUE(g_queued.empty());
    SetEventReactionHooks({});
    EXPECT_EQ(SetEventSimpleReply(event->GetID(), g_comment->GetID(), "good", false), 0);
}

TEST_F(EventSimpleReply, RefusalsChangeNothing)
{
    HCalendarEvent* repeating = NewEvent({Id(alice), Id(bob)}, {});
    repeating->SetProperty("UID", Id(alice));
    Add(repeating, RuleArgs(Day(2024, 5, 1), Day(2024, 6, 30), Clock(9), Clock(10), "week", 0));
    HCalendarEvent* temporary = Event({Id(alice), Id(bob)}, Id(alice), false);
    temporary->SetProperty("Temporary", 1);
    HCalendarEvent* switchedOff = Event({Id(alice), Id(bob)}, Id(alice), false);
    switchedOff->SetProperty("DisableSimpleReply", 1);
    HCalendarEvent* closed = Event({Id(alice)}, Id(alice), false);

    const struct {
        const char* what;
        HTarget* user;
        uint32_t eventId;
        const char* mark;
        int code;
    } cases[] = {
        {"guest", nullptr, event->GetID(), "good", 10102},
        {"unknown event", bob, 999999, "good", 501},
        {"repeating event", bob, repeating->GetID(), "good", 10103},
        {"temporary event", bob, temporary->GetID(), "good", 10103},
        {"reactions off", bob, switchedOff->GetID(), "good", 10103},
        {"not a mark", bob, event->GetID(), "like", 10201},
        {"no right to answer", carol, closed->GetID(), "good", 14303},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Code(c.user, [&] { SetEventSimpleReply(c.eventId, 0, c.mark, false); }), c.code) << c.what;
    }
    EXPECT_TRUE(g_queued.empty());
    EXPECT_EQ(Code(alice, [&] { SetEventSimpleReply(closed->GetID(), 0, "good", false); }), -1);
}

} // namespace

// Follows and reactions on distributed messages: numbering (also for
// messages of older releases), files kept for the stored participants only,
// mentions, reading by answering, who may write, and the reactions and
// their notices.
#include "QVObject/message/DistributedFollows.h"

#include <gtest/gtest.h>

#include "FollowFixture.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

class DistributedFollowsTest : public FollowTest {
protected:
    DistributedFollowsTest()
    {
        GetMessageHooks().getCabinetFileName = [](uint32_t file) { return "file" + std::to_string(file) + ".pdf"; };
        MessageFollowHooks& hooks = GetMessageFollowHooks();
        hooks.addCabinetFile = [](const CabinetFileSource& source) {
            std::string access;
            for (size_t i = 0; i < source.users.size(); ++i)
                access += " " + std::to_string(source.users[i]) + ":" + std::to_string(source.levels[i]);
            calls.push_back("keep " + source.fileName + " from " + source.path + " in " + source.group + access);
            return static_cast<uint32_t>(500 + calls.size());
        };
        hooks.queueMentions = [](const char* key, HObject*, HObject*, const uint32_t* ids, int32_t count) {
            calls.push_back(std::string("mention ") + key + " x" + std::to_string(count) + " first " +
                            std::to_string(ids[0]));
        };
        hooks.queueReaction = [](const ReactionNotice& notice) {
            calls.push_back("reaction " + notice.key + " follow " + std::to_string(notice.followID) + " users " +
                            std::to_string(notice.users.size()) + " to " + std::to_string(notice.notified) + " '" +
                            notice.subject + "' '" + notice.text + "' '" + notice.name + "'");
        };
        hooks.withdrawReaction = [](const char* key, uint32_t follow, uint32_t notified) {
            calls.push_back(std::string("withdraw reaction ") + key + " follow " + std::to_string(follow) + " to " +
                            std::to_string(notified));
        };
        hooks.recordReading = [](HObject*, uint32_t user, int32_t) {
            calls.push_back("read by " + std::to_string(user));
        };
    }

    // Alice's message to Bob (dbid, id), with the current user logged in
    // afterwards.
    HObject* AliceToBob()
    {
        HObject* user = system->user;
        LogIn("Alice");
        id = Send({"Bob"}, dbid);
        system->user = user;
        calls.clear();
        return GetDistributedMessage(dbid, id);
    }

    NewFollowText Text(const char* data)
    {
        NewFollowText text;
        text.data = data;
        text.group = "Sales";
        text.time = system->requestTime;
        return text;
    }

    uint32_t Draft(const char* fileName)
    {
        HObject* personal = system->GetObject("Personal");
        HObject* draft = GetChildObject(personal, "Draft", IFACE_TARGET, "Object");
        HObject* files = GetChildObject(draft, "Files", IFACE_COLLECTION, "List");
        HPersist* entry = CreateObjectByClassName("Object", files);
        InterfaceOf<HCollection>(files)->AddTail(entry);
        entry->SetProperty("FileName", fileName);
        entry->SetProperty("Size", 12);
        return entry->GetID();
    }

    HObject* Follow(HObject* message, uint32_t followID)
    {
        return InterfaceOf<HCollection>(message->GetObject("Follows"))->GetByID(followID);
    }

    int32_t dbid = 0;
    uint32_t id = 0;

};

} // namespace

TEST_F(DistributedFollowsTest, AFollowTakesTheNextNumberAndBecomesTheLatestChange)
{
    LogIn("Bob");
    HObject* message = AliceToBob();
    // A message of an older release: two follows, no numbers.
    RawFollow(message, "Alice", 1600000000);
    RawFollow(message, "Bob", 1600000001);
    message->SetProperty("MaxFollowNum", HValue());
    system->requestTime += 60;
    const int32_t answered = system->requestTime;
    NewFollowText text = Text("answer");
    text.reply = "Re";
    text.url = "https://example.org/";
    const uint32_t followID = AddDistributedMessageFollow(dbid, id, text);
    NextRequest();
    message = GetDistributedMessage(dbid, id);
    HObject* follow = Follow(message, followID);
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->GetProperty("No")->GetInt(), 3);
    EXPECT_EQ(message->GetProperty("MaxFollowNum")->GetInt(), 3);
    EXPECT_EQ(PropertyText(follow, "Data"), "answer");
    EXPECT_EQ(PropertyText(follow, "Reply"), "Re");
    EXPECT_EQ(PropertyText(follow, "URL"), "https://example.org/");
    EXPECT_EQ(PropertyText(follow, "Creator"), "Bob");
    EXPECT_EQ(follow->GetProperty("UID")->GetDWord(), UserID("Bob"));
    EXPECT_EQ(PropertyText(message, "Modifier"), "Bob");
    EXPECT_EQ(PropertyText(message, "ModifierGroup"), "Sales");
    for (const char* name : {"MTime", "TimeStamp", "Version"})
        EXPECT_EQ(message->GetProperty(name)->GetTimeStamp(), answered) << name;
    EXPECT_EQ(InterfaceOf<HRecord>(message->GetObject("LastFollowIDs"))->GetValue(UserID("Bob"))->GetDWord(),
              followID);
    EXPECT_EQ(calls, (std::vector<std::string>{"notice 1.1 of " + std::to_string(id)}));
    EXPECT_TRUE(message->GetProperty("URL")->IsEmpty()) << "the message keeps its own fields";
}

TEST_F(DistributedFollowsTest, OnlyTheFirstUploadIsKeptAndOnlyParticipantsGetTheFile)
{
    LogIn("Bob");
    AliceToBob();
    NewFollowText text = Text("");
    text.uploads = {{"/tmp/up1", "a.txt"}, {"/tmp/up2", "b.txt"}};
    const uint32_t followID = AddDistributedMessageFollow(dbid, id, text);
    const std::string alice = std::to_string(UserID("Alice"));
    const std::string bob = std::to_string(UserID("Bob"));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "keep a.txt from /tmp/up1 in Sales " + alice + ":10 " + bob + ":100");
    HObject* follow = Follow(GetDistributedMessage(dbid, id), followID);
    EXPECT_EQ(follow->GetProperty("FileID")->GetDWord(), 501u);
    EXPECT_EQ(follow->GetObject("FileIDs"), nullptr);
}

TEST_F(DistributedFollowsTest, DraftFilesAreUsedUpButStayListed)
{
    LogIn("Alice");
    id = Send({"Bob", "Carol"}, dbid);
    calls.clear();
    const uint32_t first = Draft("plan.xlsx");
    const uint32_t second = Draft("photo.jpg");
    NewFollowText text = Text("\t \xE3\x80\x80\r\n");
    text.draftFileIDs = {first, second};
    text.uploads = {{"/tmp/ignored", "ignored.txt"}};
    const uint32_t followID = AddDistributedMessageFollow(dbid, id, text);
    const std::string alice = std::to_string(UserID("Alice"));
    const std::string access = " " + alice + ":100 " + std::to_string(UserID("Bob")) + ":10 " +
                               std::to_string(UserID("Carol")) + ":10";
    const std::string folder = "/nonexistent/files/Personal/" + alice + "/";
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "keep plan.xlsx from " + folder + std::to_string(first) + " in Sales" + access);
    EXPECT_EQ(calls[1], "keep photo.jpg from " + folder + std::to_string(second) + " in Sales" + access);
    HObject* follow = Follow(GetDistributedMessage(dbid, id), followID);
    auto* files = InterfaceOf<HVector>(follow->GetObject("FileIDs"));
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->GetCount(), 2);
    auto* drafts = InterfaceOf<HCollection>(system->GetObject("Personal")->GetObject("Draft")->GetObject("Files"));
    for (uint32_t draft : {first, second}) {
        HObject* entry = drafts->GetByID(draft);
        ASSERT_NE(entry, nullptr) << "the entry stays";
        EXPECT_TRUE(entry->GetProperty("FileName")->IsEmpty());
        EXPECT_TRUE(entry->GetProperty("Size")->IsEmpty());
    }
}

// Refusals before anything is written: the message is as it was.
TEST_F(DistributedFollowsTest, RefusedFollowsLeaveTheMessageAsItWas)
{
    struct Case {
        const char* name;
        const char* user;
        const char* data;
        bool foreignDraft;
        std::vector<const char*> mentioned;
        bool receiverDeleted;
        int code;
    };
    const Case cases[] = {
        {"guest", nullptr, "x", false, {}, false, 10102},
        {"outsider", "Carol", "x", false, {}, false, 10103},
        {"receiver who deleted it", "Bob", "x", false, {}, true, 14802},
        {"blank text, no file", "Bob", " \xE3\x80\x80 ", false, {}, false, 14804},
        {"draft that is not there", "Bob", "x", true, {}, false, 501},
        {"mentions a non-receiver", "Bob", "x", false, {"Carol"}, false, 13983},
    };
    for (const Case& c : cases) {
        LogIn(c.user);
        HObject* message = AliceToBob();
        if (c.receiverDeleted)
            InterfaceOf<HVector>(GetIdList(message, "DeleteUIDs"))->Add(HValue().SetInt(UserID("Bob")));
        NewFollowText text = Text(c.data);
        if (c.foreignDraft)
            text.draftFileIDs = {999999};
        for (const char* name : c.mentioned)
            text.mentioned.push_back(UserID(name));
        const std::string before = Snapshot(message);
        EXPECT_EQ(ThrownCode<HServerException>([&] { AddDistributedMessageFollow(dbid, id, text); }), c.code)
            << c.name;
        EXPECT_EQ(Snapshot(message), before) << c.name;
    }
}

TEST_F(DistributedFollowsTest, MentionsAreStoredAndNotified)
{
    LogIn("Bob");
    AliceToBob();
    NewFollowText text = Text("see this");
    text.mentioned = {UserID("Alice")};
    const uint32_t followID = AddDistributedMessageFollow(dbid, id, text);
    HObject* follow = Follow(GetDistributedMessage(dbid, id), followID);
    auto* users = InterfaceOf<HVector>(follow->GetObject("Mention")->GetObject("Users"));
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->GetAt(0)->GetDWord(), UserID("Alice"));
    auto* names = InterfaceOf<HRecord>(follow->GetObject("Mention")->GetObject("Names"));
    ASSERT_NE(names, nullptr) << "the names at the time of the mention";
    EXPECT_STREQ(names->GetValue(UserID("Alice"))->GetText(), "Alice");
    EXPECT_EQ(calls.front(), "mention m-" + std::to_string(dbid) + "-" + std::to_string(id) + "-1 x1 first " +
                                 std::to_string(UserID("Alice")));
}

TEST_F(DistributedFollowsTest, AnsweringAConfirmationMessageCountsAsReadingForReceiversOnly)
{
    LogIn("Alice");
    NewMessageText message;
    message.subject = "confirm";
    message.useConfirm = true;
    const uint32_t ids[] = {UserID("Bob")};
    id = CreateMessage(message, system->requestTime, ids, 1, dbid);
    calls.clear();
    AddDistributedMessageFollow(dbid, id, Text("from the creator"));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "read by " + std::to_string(UserID("Alice"))), 0);
    LogIn("Bob");
    calls.clear();
    AddDistributedMessageFollow(dbid, id, Text("from the receiver"));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "read by " + std::to_string(UserID("Bob"))), 1);
}

TEST_F(DistributedFollowsTest, ReactionsNotifyOnlyTheFirstMarkAndWithdrawWithTheLast)
{
    LogIn("Bob");
    HObject* message = AliceToBob();
    message->SetProperty("SimpleReplyName", "Like");
    const std::string key = "m-" + std::to_string(dbid) + "-" + std::to_string(id);
    const std::string alice = std::to_string(UserID("Alice"));
    EXPECT_EQ(SetDistributedSimpleReply(dbid, id, 0, "good", false), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"reaction " + key + " follow 0 users 1 to " + alice +
                                               " 'subject' 'body' 'Like'"}));
    EXPECT_EQ(SetDistributedSimpleReply(dbid, id, 0, "ok", false), 1);
    EXPECT_EQ(calls.size(), 1u) << "a changed mark is not notified again";
    auto* values = InterfaceOf<HRecord>(message->GetObject("SimpleReplyValues"));
    EXPECT_STREQ(values->GetValue(UserID("Bob"))->GetText(), "ok");
    LogIn("Alice");
    EXPECT_EQ(SetDistributedSimpleReply(dbid, id, 0, "", false), 1) << "the empty mark is a mark";
    EXPECT_EQ(SetDistributedSimpleReply(dbid, id, 0, "smile", false), 1);
    auto* users = InterfaceOf<HVector>(message->GetObject("SimpleReplyUsers"));
    EXPECT_EQ(users->GetCount(), 2) << "a user is listed once, also after the empty mark";
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(SetDistributedSimpleReply(dbid, id, 0, "", true), 1);
    EXPECT_EQ(calls.size(), 2u) << "Bob's reaction is still there";
    LogIn("Bob");
    EXPECT_EQ(SetDistributedSimpleReply(dbid, id, 0, "", true), 1);
    EXPECT_EQ(calls.back(), "withdraw reaction " + key + " follow 0 to " + alice);
    EXPECT_EQ(users->GetCount(), 0);
    EXPECT_EQ(values->GetValueCount(), 0);
}

TEST_F(DistributedFollowsTest, AReactionToAFileOnlyFollowNamesTheFile)
{
    LogIn("Bob");
    AliceToBob();
    NewFollowText text = Text("");
    text.draftFileIDs = {Draft("report.pdf")};
    const uint32_t followID = AddDistributedMessageFollow(dbid, id, text);
    LogIn("Alice");
    calls.clear();
    EXPECT_EQ(SetDistributedSimpleReply(dbid, id, followID, "sad", false), 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find("follow " + std::to_string(followID) + " users 1 to " + std::to_string(UserID("Bob")) +
                            " 'subject' 'file501.pdf'"),
              std::string::npos)
        << calls[0];
    EXPECT_EQ(SetDistributedSimpleReply(dbid, id, 999999, "sad", false), 0);
}

TEST_F(DistributedFollowsTest, RefusedReactionsChangeNothing)
{
    struct Case {
        const char* name;
        const char* user;
        const char* mark;
        bool disabled;
        int code;
    };
    const Case cases[] = {
        {"guest", nullptr, "good", false, 10102},
        {"outsider", "Carol", "good", false, 10103},
        {"disabled", "Bob", "good", true, 10103},
        {"unknown mark", "Bob", "great", false, 10201},
    };
    for (const Case& c : cases) {
        LogIn(c.user);
        HObject* message = AliceToBob();
        if (c.disabled)
            message->SetProperty("DisableSimpleReply", 1);
        EXPECT_EQ(ThrownCode<HServerException>([&] { SetDistributedSimpleReply(dbid, id, 0, c.mark, false); }), c.code)
            << c.name;
        EXPECT_EQ(message->GetObject("SimpleReplyUsers"), nullptr) << c.name;
        EXPECT_TRUE(calls.empty()) << c.name;
    }
}

TEST(FollowTextTest, BlankTextIsOnlyWhiteSpace)
{
    const std::pair<const char*, bool> cases[] = {
        {"", true},           {" \t\n\r\v\f", true}, {"\xE3\x80\x80", true}, {" \xE3\x80\x80 x", false},
        {"\xE3\x80", false},  {"a", false},          {"\xC2\xA0", false},    {nullptr, true},
    };
    for (const auto& [text, blank] : cases)
        EXPECT_EQ(IsBlankFollowText(text), blank) << (text ? text : "(null)");
}

// Follow numbers, deleting follows (who may, what goes with a follow, the
// last-change fields falling back), the mention checks and the bulletin
// categories, on real store files.
#include "QVObject/message/FollowRemoval.h"

#include <gtest/gtest.h>

#include "FollowFixture.h"
#include "QVObject/message/BulletinCategories.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/FollowMentions.h"
#include "QVObject/message/FollowNumbering.h"
#include "QVObject/message/HMessageCategoryMap.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Base time for the follows that tests write directly. Small offsets such as kOld + 1 fix the
// order of the follows, and the base keeps their times distinct from stamps taken from
// system->requestTime.
constexpr int32_t kOld = 1600000000;

int32_t Number(HObject* object)
{
    return object->GetProperty("No")->GetInt();
}

// Appends ids to an id list of the object. It is used on objects that have no such list yet, so it
// relies on GetIdList handing back a usable list in that case too. Ids are stored as signed
// integers and read back elsewhere with GetDWord.
void AddIds(HObject* object, const char* name, const std::vector<uint32_t>& ids)
{
    auto* list = InterfaceOf<HVector>(GetIdList(object, name));
    for (uint32_t id : ids)
        list->Add(HValue().SetInt(static_cast<int32_t>(id)));
}

class FollowRemovalTest : public FollowTest {};

} // namespace

// Runs the numbering once for each value of isMessage, on a message with three follows. The flag
// passed to RenumberFollows has to match the one given to GetFollowNumbersRelation, since it is
// part of how the number map is found.
TEST_F(FollowRemovalTest, UnnumberedFollowsAreNumberedOldestFirst)
{
    for (bool isMessage : {true, false}) {
        HObject* message = StoreMessage(true, "Alice", {"Bob"});
        HObject* oldest = RawFollow(message, "Bob", kOld);
        HObject* middle = RawFollow(message, "Alice", kOld + 1);
        HObject* newest = RawFollow(message, "Bob", kOld + 2);
        // Numbers go by age: the follow of kOld gets 1, that of kOld + 1 gets 2 and that of kOld +
        // 2 gets 3. The highest number is kept in MaxFollowNum, from which the next follow gets 4.
        RenumberFollows(message, isMessage);
        EXPECT_EQ(Number(oldest), 1);
        EXPECT_EQ(Number(middle), 2);
        EXPECT_EQ(Number(newest), 3);
        EXPECT_EQ(message->GetProperty("MaxFollowNum")->GetInt(), 3);
        auto* numbers = InterfaceOf<HMap>(GetFollowNumbersRelation(message, isMessage));
        ASSERT_NE(numbers, nullptr);
        // The map leads from a number to the follow object itself, so pointers are compared here,
        // not ids.
        EXPECT_EQ(numbers->Lookup(HValue().SetInt(1)), oldest) << isMessage;
        EXPECT_EQ(numbers->Lookup(HValue().SetInt(3)), newest) << isMessage;
        // A follow added afterwards continues the numbers.
        HObject* next = RawFollow(message, "Alice", kOld + 3);
        EXPECT_EQ(NumberNewFollow(message, next, isMessage), 4);
        // The map was fetched before this follow existed, so the new number has to be entered in
        // the same map object for the lookup to find it.
        EXPECT_EQ(numbers->Lookup(HValue().SetInt(4)), next);
    }
}

// Gives numbers 1 and 2, deletes follow 2 and numbers one more follow. The new one must get 3,
// because the next number comes from the stored maximum and not from the follows still present.
// Reusing 2 would let an old reference to the deleted follow point at a different one.
TEST_F(FollowRemovalTest, NumbersSurviveTheStoreAndDeletedNumbersAreNotReused)
{
    LogIn("Alice");
    int32_t dbid = 0;
    const uint32_t id = Send({"Bob"}, dbid);
    HObject* message = GetDistributedMessage(dbid, id);
    HObject* first = RawFollow(message, "Alice", kOld);
    NumberNewFollow(message, first, true);
    HObject* second = RawFollow(message, "Alice", kOld + 1);
    NumberNewFollow(message, second, true);
    // The id is read now because the pointer is of no use after the next request begins.
    const uint32_t secondID = second->GetID();
    NextRequest();
    EXPECT_EQ(RemoveDistributedMessageFollow(dbid, id, secondID, false), 1);
    NextRequest();
    // Each NextRequest makes the message load anew, so it is fetched again before use. This is
    // also what proves that the numbers were stored and not just held in memory.
    message = GetDistributedMessage(dbid, id);
    HObject* third = RawFollow(message, "Alice", kOld + 2);
    EXPECT_EQ(NumberNewFollow(message, third, true), 3);
    NextRequest();
    message = GetDistributedMessage(dbid, id);
    EXPECT_EQ(message->GetProperty("MaxFollowNum")->GetInt(), 3);
    std::vector<int32_t> numbers;
    for (uint32_t follow : FollowIDs(message))
        numbers.push_back(Number(InterfaceOf<HCollection>(message->GetObject("Follows"))->GetByID(follow)));
    // FollowIDs lists the newest follow first, hence 3 before 1. The gap at 2 stays.
    EXPECT_EQ(numbers, (std::vector<int32_t>{3, 1}));
}

// Deletes a follow that is not the newest. The latest change is still Alice's follow, so MTime and
// MID must stay as they are while Version moves to the request time.
TEST_F(FollowRemovalTest, DeletingAnOlderFollowChangesOnlyTheVersion)
{
    LogIn("Bob");
    HObject* message = StoreMessage(true, "Alice", {"Bob"});
    HObject* older = RawFollow(message, "Bob", kOld);
    RawFollow(message, "Alice", kOld + 10);
    // The last-change fields are set by hand to what Alice's newer follow would have left, so that
    // any rewriting by the deletion shows.
    message->SetProperty("MID", HValue().SetInt(static_cast<int32_t>(UserID("Alice"))));
    message->SetProperty("MTime", HValue().SetTimeStamp(kOld + 10));
    const std::string before = Snapshot(message);
    EXPECT_EQ(RemoveMessageFollow(message->GetID(), older->GetID(), true, false), 1);
    EXPECT_EQ(FollowIDs(message).size(), 1u);
    EXPECT_EQ(message->GetProperty("MTime")->GetTimeStamp(), kOld + 10);
    EXPECT_EQ(message->GetProperty("MID")->GetDWord(), UserID("Alice"));
    EXPECT_EQ(message->GetProperty("Version")->GetTimeStamp(), system->requestTime);
    EXPECT_NE(Snapshot(message), before);
    // The streamed part is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(calls.empty()) << calls.front();
}

// The last-change fields after the newest follow went, for the cases that
// decide between the remaining follow and the contents.
TEST_F(FollowRemovalTest, LastChangeFallsBackToTheLaterOfFollowAndContents)
{
    struct Case {
        const char* name;
        bool keepOlderFollow;
        int32_t contentsTime;  // 0: no "ContentsMTime"
        bool olderFollowHasTime;
        const char* expectedModifier;  // "" when removed
        int32_t expectedMTime;
    };
    // With no follow left, MTime is expected to go back to the creation time of the message, which
    // lies 1000 seconds before the request time for stored messages.
    const int32_t created = system->requestTime - 1000;
    // With an older follow left, the contents win only when they are strictly later: contents at
    // kOld + 5 against a follow at kOld give Carol, while equal times give Bob. A follow without a
    // time loses to the contents. With no follow left, the modifier is cleared and MTime becomes
    // the creation time, even if the contents have a later change recorded.
    const Case cases[] = {
        {"only follow, contents set", false, kOld + 5, true, "", created},
        {"only follow, no contents time", false, 0, true, "", created},
        {"older follow, no contents time", true, 0, true, "Bob", kOld},
        {"older follow after contents", true, kOld - 5, true, "Bob", kOld},
        {"older follow at contents time", true, kOld, true, "Bob", kOld},
        {"older follow before contents", true, kOld + 5, true, "Carol", kOld + 5},
        {"older follow without time", true, kOld + 5, false, "Carol", kOld + 5},
    };
    LogIn("Alice");
    for (const Case& c : cases) {
        HObject* message = StoreMessage(true, "Alice", {"Bob"});
        // Each source has its own person, so the result tells where it came from: Carol stands for
        // the contents, Bob for the older follow and Alice for the follow being deleted.
        if (c.contentsTime) {
            message->SetProperty("ContentsMTime", HValue().SetTimeStamp(c.contentsTime));
            message->SetProperty("ContentsMID", HValue().SetInt(static_cast<int32_t>(UserID("Carol"))));
            message->SetProperty("ContentsModifier", "Carol");
            message->SetProperty("ContentsModifierGroup", "Carol's group");
        }
        if (c.keepOlderFollow) {
            HObject* older = RawFollow(message, "Bob", kOld);
            // An empty value takes the place of the time, which gives a follow that cannot be
            // compared with the contents.
            if (!c.olderFollowHasTime)
                older->SetProperty("CTime", HValue());
        }
        HObject* newest = RawFollow(message, "Alice", kOld + 100);
        // These are the fields as the newest follow left them. If the deletion failed to replace
        // or clear them, Alice would still be named afterwards.
        message->SetProperty("Modifier", "Alice");
        message->SetProperty("MID", HValue().SetInt(static_cast<int32_t>(UserID("Alice"))));
        message->SetProperty("ModifierGroup", "Alice's group");
        ASSERT_EQ(RemoveMessageFollow(message->GetID(), newest->GetID(), true, false), 1) << c.name;
        EXPECT_EQ(PropertyText(message, "Modifier"), c.expectedModifier) << c.name;
        EXPECT_EQ(message->GetProperty("MTime")->GetTimeStamp(), c.expectedMTime) << c.name;
        // An empty expected modifier means that all three fields are cleared together: the name
        // and the group read as empty text and MID reads as 0.
        const std::string group = *c.expectedModifier ? std::string(c.expectedModifier) + "'s group" : "";
        EXPECT_EQ(PropertyText(message, "ModifierGroup"), group) << c.name;
        EXPECT_EQ(message->GetProperty("MID")->GetDWord(), *c.expectedModifier ? UserID(c.expectedModifier) : 0)
            << c.name;
        // Brought forward in the per-user lists, as a change of the message.
        EXPECT_EQ(message->GetProperty("TimeStamp")->GetTimeStamp(), system->requestTime) << c.name;
        // The message must come to the front for both sides, in the list of its creator and in
        // that of its receiver.
        EXPECT_EQ(FrontOfUserList("Alice", "SIDs"), message->GetID()) << c.name;
        EXPECT_EQ(FrontOfUserList("Bob", "WIDs"), message->GetID()) << c.name;
    }
}

// Checks the record that maps a user id to that user's latest follow. Deleting Bob's second follow
// must move his entry back to his first one, and deleting that one too must remove the entry
// altogether. An entry left behind would lead to a follow that has been freed.
TEST_F(FollowRemovalTest, LastFollowIDsNeverNameADeletedFollow)
{
    LogIn("Bob");
    HObject* message = StoreMessage(true, "Alice", {"Bob"});
    HObject* first = RawFollow(message, "Bob", kOld);
    HObject* second = RawFollow(message, "Bob", kOld + 1);
    RawFollow(message, "Alice", kOld + 2);
    auto* last = InterfaceOf<HRecord>(GetChildObject(message, "LastFollowIDs", IFACE_RECORD, "Record"));
    last->SetValue(UserID("Bob"), HValue().SetInt(static_cast<int32_t>(second->GetID())));
    // Not the newest of all, but Bob's newest.
    ASSERT_EQ(RemoveMessageFollow(message->GetID(), second->GetID(), true, false), 1);
    // The fallback looks for the latest remaining follow of the same writer. Alice's follow at
    // kOld + 2 is newer but must not be taken for Bob.
    EXPECT_EQ(last->GetValue(UserID("Bob"))->GetDWord(), first->GetID());
    ASSERT_EQ(RemoveMessageFollow(message->GetID(), first->GetID(), true, false), 1);
    EXPECT_FALSE(last->HasValue(UserID("Bob")));
}

// Deletes a follow that has attached files and a mention, once as a private message and once as a
// bulletin. The files named in FileIDs and the mentions show up in calls, while the path removed
// for the follow shows up in fileActions.
TEST_F(FollowRemovalTest, FilesAndMentionsGoWithTheFollow)
{
    for (bool isPrivate : {true, false}) {
        // Both recorders are emptied at the start of each round, because the expected lists are
        // compared whole and would otherwise include the round before.
        calls.clear();
        system->fileActions.actions.clear();
        LogIn("Bob");
        // The session is not an administrator's, although the deletion below passes true as its
        // last argument. Bob succeeds because he wrote the follow.
        system->admin = false;
        HObject* message = StoreMessage(isPrivate, "Alice", {"Bob", "Carol"});
        HObject* follow = RawFollow(message, "Bob", kOld);
        follow->SetProperty("No", HValue().SetInt(7));
        follow->SetProperty("FileName", "old.txt");
        AddIds(follow, "FileIDs", {41, 42});
        AddIds(GetChildObject(follow, "Mention", IFACE_TARGET, "Object"), "Users", {UserID("Carol")});
        // A later follow keeps Bob's from being the newest, so the last-change fields have no
        // reason to fall back here.
        RawFollow(message, "Carol", kOld + 1);
        // The removal frees the follow object.
        const uint32_t followID = follow->GetID();
        ASSERT_EQ(RemoveMessageFollow(message->GetID(), followID, isPrivate, true), 1);
        // The key ends in the follow's number, not its id. For message 12 and follow number 7 it
        // is "m-0-12-7" in the private store and "b-12-7" for a bulletin. The 0 stands where a
        // distributed message has its dbid.
        const std::string key = isPrivate ? "m-0-" + std::to_string(message->GetID()) + "-7"
                                          : "b-" + std::to_string(message->GetID()) + "-7";
        // The vectors are compared in order, so the two files must go first, in list order, and
        // the mentions after them.
        EXPECT_EQ(calls, (std::vector<std::string>{
                             "remove file 41", "remove file 42",
                             "withdraw mentions " + key + " follow " + std::to_string(followID) + " users " +
                                 std::to_string(UserID("Carol"))}))
            << "the administrator flag of a request counts only for the administrator's session";
        EXPECT_EQ(system->fileActions.actions,
                  (std::vector<std::string>{"remove /nonexistent/files/" +
                                            std::string(isPrivate ? "Message/" : "Forum/") +
                                            std::to_string(followID)}));
    }
}

// Deletes both follows of a distributed message, the older one first. The first deletion withdraws
// the mention without a notice; the second takes away the latest change and must queue one notice.
TEST_F(FollowRemovalTest, DistributedFollowDeletionQueuesAChangeNotice)
{
    LogIn("Alice");
    int32_t dbid = 0;
    const uint32_t id = Send({"Bob"}, dbid);
    HObject* message = GetDistributedMessage(dbid, id);
    // The contents time lies between the two follows, at kOld + 50 against kOld and kOld + 100, so
    // the newest follow is the latest change until it is deleted.
    message->SetProperty("ContentsMTime", HValue().SetTimeStamp(kOld + 50));
    HObject* older = RawFollow(message, "Alice", kOld);
    HObject* newest = RawFollow(message, "Bob", kOld + 100);
    HObject* mention = GetChildObject(older, "Mention", IFACE_TARGET, "Object");
    AddIds(mention, "Users", {UserID("Bob")});
    older->SetProperty("No", HValue().SetInt(1));
    calls.clear();
    // Moving the clock on by 5 seconds separates new stamps from those made when the message was
    // sent. The TimeStamp check below expects the new time and the MTime check the time 5 seconds
    // earlier.
    system->requestTime += 5;
    const uint32_t olderID = older->GetID();  // the removal frees it
    ASSERT_EQ(RemoveDistributedMessageFollow(dbid, id, olderID, false), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"withdraw mentions m-" + std::to_string(dbid) + "-" +
                                               std::to_string(id) + "-1 follow " + std::to_string(olderID) +
                                               " users " + std::to_string(UserID("Bob"))}));
    // The newest follow is Bob's, and a private follow can be deleted only by its writer, so the
    // login has to change first.
    LogIn("Bob");
    calls.clear();
    ASSERT_EQ(RemoveDistributedMessageFollow(dbid, id, newest->GetID(), false), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"notice 1.0 of " + std::to_string(id)}))
        << "the contents are the latest change again";
    EXPECT_EQ(message->GetProperty("TimeStamp")->GetTimeStamp(), system->requestTime);
    EXPECT_EQ(message->GetProperty("MTime")->GetTimeStamp(), system->requestTime - 5) << "no follow left: CTime";
    EXPECT_EQ(PropertyText(message, "Modifier"), "");
}

// Who may delete a follow: a table over the stores and the acting users;
// every refusal leaves the message as it was.
TEST_F(FollowRemovalTest, OnlyTheWriterDeletesAFollowAndTheAdministratorOnlyOnBulletins)
{
    struct Case {
        const char* name;
        bool isPrivate;
        const char* user;  // null: guest
        bool admin;
        bool receiverDeleted;
        int code;  // -1: deleted
        // The default lets the rows leave this out; only the row for a request from another site
        // sets it.
        bool formPost = true;  // false: another site's request, no form key
    };
    // Guests get 10102 in both stores. In the private store a user outside the message gets 10103
    // and a participant who did not write the follow gets 14809, administrator or not. Having
    // deleted the message costs even the writer the right. On bulletins the administrator may
    // delete another's follow, but not without the form post, which gives 14011.
    const Case cases[] = {
        {"guest, private", true, nullptr, false, false, 10102},
        {"guest, bulletin", false, nullptr, false, false, 10102},
        {"outsider, private", true, "Carol", false, false, 10103},
        {"participant, another's follow", true, "Alice", false, false, 14809},
        {"administrator, another's private follow", true, "Alice", true, false, 14809},
        {"writer who deleted the message", true, "Bob", false, true, 14809},
        {"writer", true, "Bob", false, false, -1},
        {"another user, bulletin", false, "Carol", false, false, 14809},
        {"administrator, bulletin", false, "Carol", true, false, -1},
        {"administrator's browser sent by another site, bulletin", false, "Carol", true, false, 14011, false},
        {"writer, bulletin", false, "Bob", false, false, -1},
    };
    for (const Case& c : cases) {
        // The row before may have left a guest or another user logged in, so each message is again
        // set up under Alice before the acting user logs in.
        LogIn("Alice");
        HObject* message = StoreMessage(c.isPrivate, "Alice", {"Bob"});
        HObject* follow = RawFollow(message, "Bob", kOld);
        if (c.receiverDeleted)
            AddIds(message, "DeleteUIDs", {UserID("Bob")});
        LogIn(c.user);
        system->admin = c.admin;
        system->formPost = c.formPost;
        calls.clear();
        // The snapshot comes after all the setup, so a difference can come only from the attempt
        // to delete.
        const std::string before = Snapshot(message);
        // ThrownCode gives -1 when nothing is thrown, which is the code of the rows that succeed.
        // The inner check of the returned 1 is reached only in those rows. The administrator
        // argument is true in every row, so what decides is system->admin.
        const int code = ThrownCode<HServerException>(
            [&] { EXPECT_EQ(RemoveMessageFollow(message->GetID(), follow->GetID(), c.isPrivate, true), 1); });
        EXPECT_EQ(code, c.code) << c.name;
        if (c.code != -1) {
            EXPECT_EQ(Snapshot(message), before) << c.name;
        }
    }
}

// An unknown follow and an unknown message are answered differently: a missing follow id, or 0,
// gives a return value of 0, while a missing message raises 501.
TEST_F(FollowRemovalTest, UnknownMessagesAndFollows)
{
    LogIn("Alice");
    HObject* message = StoreMessage(true, "Alice", {"Bob"});
    EXPECT_EQ(RemoveMessageFollow(message->GetID(), 999999, true, false), 0);
    EXPECT_EQ(RemoveMessageFollow(message->GetID(), 0, true, false), 0);
    EXPECT_EQ(ThrownCode<HServerException>([&] { RemoveMessageFollow(999999, 1, true, false); }), 501);
    int32_t dbid = 0;
    // Sending a message first yields a valid dbid, so the 501 below is due to the message id
    // alone.
    Send({"Bob"}, dbid);
    EXPECT_EQ(ThrownCode<HServerException>([&] { RemoveDistributedMessageFollow(dbid, 999999, 1, false); }), 501);
}

TEST_F(FollowRemovalTest, ParticipationRuleForWritingAndDeleting)
{
    struct Case {
        const char* name;
        const char* user;
        const char* list;  // the list Bob or Carol is put in, or null
        const char* action;
        int code;
    };
    // Deleting a message or leaving it takes away writing (14802) and deleting (14809) but not
    // reading. Someone who never took part gets 10103 for writing, yet passes with an empty
    // action. A guest is refused with 10102.
    const Case cases[] = {
        {"creator writes", "Alice", nullptr, "write", -1},
        {"receiver writes", "Bob", nullptr, "write", -1},
        {"receiver who deleted it writes", "Bob", "DeleteUIDs", "write", 14802},
        {"receiver who deleted it deletes", "Bob", "DeleteUIDs", "delete", 14809},
        {"receiver who deleted it reads", "Bob", "DeleteUIDs", "read", -1},
        {"user who left writes", "Carol", "OutUIDs", "write", 14802},
        {"user who left deletes", "Carol", "OutUIDs", "delete", 14809},
        {"user who left reads", "Carol", "OutUIDs", "read", -1},
        {"outsider writes", "Carol", nullptr, "write", 10103},
        {"outsider, empty action", "Carol", nullptr, "", -1},
        {"guest writes", nullptr, nullptr, "write", 10102},
    };
    for (const Case& c : cases) {
        HObject* message = StoreMessage(true, "Alice", {"Bob"});
        // The rows that name a list also name a user, so UserID is not called for the guest.
        if (c.list)
            AddIds(message, c.list, {UserID(c.user)});
        LogIn(c.user);
        EXPECT_EQ(ThrownCode<HServerException>([&] { CheckMessageAccess(message, c.action); }), c.code) << c.name;
    }
    // Without the UIDs object even the creator is refused, with 101. An absent list is an error
    // and is not treated as a message without receivers.
    HObject* noList = StoreMessage(true, "Alice", {});
    noList->RemoveObject("UIDs");
    LogIn("Alice");
    EXPECT_EQ(ThrownCode<HServerException>([&] { CheckMessageAccess(noList, "write"); }), 101);
}

TEST_F(FollowRemovalTest, MentionTargetsMustBeUsersTakingPart)
{
    HObject* message = StoreMessage(true, "Alice", {"Bob", "Carol"});
    AddIds(message, "DeleteUIDs", {UserID("Carol")});
    struct Case {
        const char* name;
        std::vector<uint32_t> ids;
        std::vector<uint32_t> errors;
        int code;
    };
    // Users who exist but do not take part are collected in errors and the check goes on. An id
    // that belongs to no user ends it with 13984: in the last row Carol has already been collected
    // when 999999 raises the exception, and she stays in the list.
    const Case cases[] = {
        {"creator and receiver", {UserID("Alice"), UserID("Bob")}, {}, -1},
        {"receiver who deleted it", {UserID("Bob"), UserID("Carol")}, {UserID("Carol")}, -1},
        {"no user stops at once", {UserID("Carol"), 999999, UserID("Bob")}, {UserID("Carol")}, 13984},
    };
    for (const Case& c : cases) {
        // A new list for each row, since the check adds to the one it is given.
        std::vector<uint32_t> errors;
        EXPECT_EQ(ThrownCode<HServerException>([&] {
                      CheckMentionTargets(UserID("Alice"), message->GetObject("UIDs"),
                                          message->GetObject("DeleteUIDs"), c.ids, errors);
                  }),
                  c.code)
            << c.name;
        EXPECT_EQ(errors, c.errors) << c.name;
    }
    HObject* other = StoreMessage(true, "Bob", {"Alice"});
    // RequireMentionTargets raises 13983 for a user outside the message, where CheckMentionTargets
    // would just list her. The creator is a valid target without being among the receivers.
    EXPECT_EQ(ThrownCode<HServerException>([&] { RequireMentionTargets(other, {UserID("Carol")}); }), 13983);
    EXPECT_EQ(ThrownCode<HServerException>([&] { RequireMentionTargets(other, {UserID("Bob")}); }), -1);
}

// Follows a category from creation to deletion over several requests. Two places matter: the
// CategoryList relation, which holds the categories in use, and the Categories map, which keeps a
// category after its deletion.
TEST_F(FollowRemovalTest, CategoriesAreMadeAndRetiredByTheAdministrator)
{
    HProperties arguments;
    LogIn("Alice");
    system->admin = true;
    HObject* category = CreateBulletinCategory("News", arguments);
    const uint32_t id = category->GetID();
    EXPECT_EQ(category->GetProperty("CID")->GetDWord(), id);
    EXPECT_EQ(PropertyText(category, "Name"), "News");
    EXPECT_EQ(PropertyText(category, "Creator"), "Alice");
    EXPECT_EQ(category->GetProperty("MID")->GetDWord(), UserID("Alice"));
    EXPECT_EQ(category->GetProperty("CTime")->GetTimeStamp(), system->requestTime);
    EXPECT_EQ(calls, (std::vector<std::string>{"members of " + std::to_string(id)}));
    // A member is added so that the emptying of Members on deletion can be seen later.
    AddIds(category, "Members", {UserID("Bob")});
    NextRequest();
    HObject* forum = GetMessageStore(false);
    // The lambda captures forum by reference and looks the relation up at each call. After forum
    // is reassigned for a new request, it therefore reads the newly loaded store.
    auto categoryList = [&] {
        HObject* inUse = InterfaceOf<HTarget>(forum)->GetRelation("CategoryList", RELATION_LIST, nullptr);
        return InterfaceOf<HCollection>(inUse);
    };
    auto* list = categoryList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->ContainsID(id));
    // The cast gives both list elements the type const char*; a plain nullptr next to a string
    // literal would leave the element type undeducible.
    for (const char* user : {static_cast<const char*>(nullptr), "Bob"}) {
        LogIn(user);
        system->admin = false;
        // A missing login is reported before missing rights: the guest gets 10102, and Bob, who is
        // logged in, gets 10104.
        const int expected = user ? 10104 : 10102;
        EXPECT_EQ(ThrownCode<HServerException>([&] { CreateBulletinCategory("x", arguments); }), expected);
        EXPECT_EQ(ThrownCode<HServerException>([&] { DeleteBulletinCategory(id); }), expected);
        EXPECT_TRUE(list->ContainsID(id));
    }
    LogIn("Alice");
    system->admin = true;
    EXPECT_EQ(ThrownCode<HServerException>([&] { DeleteBulletinCategory(id + 1000); }), 14814);
    EXPECT_EQ(DeleteBulletinCategory(id), 1);
    NextRequest();
    forum = GetMessageStore(false);
    auto* categories = dynamic_cast<HMessageCategoryMap*>(forum->GetObject("Categories"));
    ASSERT_NE(categories, nullptr);
    HObject* kept = categories->GetCategory(id);
    ASSERT_NE(kept, nullptr) << "the category object stays";
    // Deletion empties the members and takes the category out of CategoryList, but its object can
    // still be found by id, so bulletins that refer to it can still resolve it.
    EXPECT_EQ(InterfaceOf<HVector>(kept->GetObject("Members"))->GetCount(), 0);
    EXPECT_FALSE(categoryList()->ContainsID(id));
}

// No category has been created here, so the store has no map to search. The answer is the same
// 14814 as for an unknown id in an existing map.
TEST_F(FollowRemovalTest, DeletingACategoryWithoutTheMapAnswers14814)
{
    LogIn("Alice");
    system->admin = true;
    EXPECT_EQ(ThrownCode<HServerException>([&] { DeleteBulletinCategory(1); }), 14814);
}

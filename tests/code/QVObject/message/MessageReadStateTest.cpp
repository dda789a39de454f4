// Receivers, editors and read state of private messages of both stores (the
// "Message" store and the numbered distributed files): who may edit, who
// left, the first receiver, read times and status objects, deletions, the
// editor's receiver change with its refusals (nothing changed after one), who
// is told any of it, and a random walk of sends, reads, deletions and
// receiver changes against a small model of the lists.
#include "QVObject/message/MessageReadState.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "MessageFolderDouble.h"
#include "MessageStoreFixture.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/HMessage.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "QVObject/message/MessageReceiverChange.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

using Ids = std::set<uint32_t>;

// A missing list reads as an empty set and isn't created by the question. Order and repeated
// entries are lost in the set, so comparisons through it cover membership only.
Ids IdSet(HObject* message, const char* name)
{
    Ids ids;
    auto* list = InterfaceOf<HVector>(message->GetObject(name));
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        ids.insert(list->GetAt(i)->GetDWord());
    return ids;
}

// The id is put on the list directly, past the code under test, to set up a state such as "left"
// or "deleted" without its usual side effects: no snapshot and no time is written.
void AddId(HObject* message, const char* name, uint32_t id)
{
    InterfaceOf<HVector>(GetIdList(message, name))->Add(HValue().SetInt(static_cast<int32_t>(id)));
}

// The record is made when the message has none yet, so callers can write to it without a check.
HRecord* Record(HObject* message, const char* name)
{
    return InterfaceOf<HRecord>(GetChildObject(message, name, IFACE_RECORD, "Record"));
}

// The lists a receiver change or deletion touches, for comparing before and
// after a refusal.
std::string ListsOf(HObject* message)
{
    std::string text;
    for (const char* name : {"UIDs", "OutUIDs", "DeleteUIDs", "RemoveUIDs"}) {
        text += std::string(name) + ":";
        for (uint32_t id : IdSet(message, name))
            text += std::to_string(id) + ",";
        text += " ";
    }
    // Snapshots enter only by their number; that is enough to notice one that a refused change
    // left behind.
    auto* snapshots = InterfaceOf<HCollection>(message->GetObject("DeleteMessages"));
    return text + "snapshots:" + std::to_string(snapshots ? snapshots->GetCount() : 0);
}

// All tests start as Alice, with the folder double bound in place of the real folders and the
// three user ids at hand.
class MessageReadStateTest : public MessageStoreTest {
protected:
    MessageReadStateTest()
    {
        LogIn("Alice");
        folders.Bind();
        alice = UserID("Alice");
        bob = UserID("Bob");
        carol = UserID("Carol");
    }
    // Unbinding happens in the destructor's body, while the member folders is still alive, so no
    // hook is left pointing at a destroyed double.
    ~MessageReadStateTest() override { FolderDouble::Unbind(); }

    FolderDouble folders;
    uint32_t alice = 0;
    uint32_t bob = 0;
    uint32_t carol = 0;
};

} // namespace

TEST_F(MessageReadStateTest, WhoMayEdit)
{
    struct Case {
        const char* label;
        const char* user;
        bool editableByReceivers;
        bool creatorGone;
        const char* list; // where the user is put besides "UIDs"
        // Handed on as the last argument of IsUserEditable. When true, a receiver on "DeleteUIDs"
        // keeps his right to edit; the two cases with that list differ in nothing else.
        bool keepDeleted;
        bool editable;
    };
    const Case cases[] = {
        {"the creator, not a receiver", "Alice", false, false, nullptr, false, true},
        {"a receiver without the flag", "Bob", false, false, nullptr, false, false},
        {"a receiver with the flag", "Bob", true, false, nullptr, false, true},
        {"a receiver once the creator is gone", "Bob", false, true, nullptr, false, true},
        {"a receiver who left", "Bob", true, false, "OutUIDs", false, false},
        {"a receiver who deleted it", "Bob", true, false, "DeleteUIDs", false, false},
        {"a receiver who deleted it, kept", "Bob", true, false, "DeleteUIDs", true, true},
        {"somebody else", "Carol", true, false, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogIn("Alice");
        // Only Bob is a receiver, so Alice's right in the first case rests on her being the
        // creator.
        HObject* message = NewStoreMessage({bob});
        message->SetProperty("EditableByReceivers", c.editableByReceivers ? 1 : 0);
        // No account has this id. That alone opens the message to its receivers, even with the
        // flag off.
        if (c.creatorGone)
            message->SetProperty("UID", 999999u);
        if (c.list)
            AddId(message, c.list, UserID(c.user));
        EXPECT_EQ(IsUserEditable(message, UserID(c.user), c.keepDeleted), c.editable);
    }
}

TEST_F(MessageReadStateTest, AnswersAboutAMessageGoOnlyToParticipantsAndTheAdministrator)
{
    int32_t dbid = 0;
    const uint32_t id = Send({"Bob"}, dbid);
    HObject* message = GetDistributedMessage(dbid, id);
    // Carol was never sent the message; her entry among those who left is what makes her a
    // participant here.
    AddId(message, "OutUIDs", carol);
    // With the flag on, Bob really may edit, so an answer of false below can only mean that the
    // asker wasn't answered.
    message->SetProperty("EditableByReceivers", 1);
    // The counter is static so that the hook can reach it without a capture. It is set back before
    // each case.
    static int loads = 0;
    GetMessageHooks().loadReadStatus = [](HObject* loaded, bool) {
        ++loads;
        return loaded;
    };
    struct Case {
        const char* who;
        bool admin;
        bool answered;
    };
    const Case cases[] = {
        {nullptr, false, false}, {"Carol", false, true}, {"Bob", false, true}, {"Alice", false, true},
        {"Carol", true, true},
    };
    // Carol left before the list was checked; a stranger is made by taking
    // her out of every list.
    for (bool stranger : {false, true}) {
        if (stranger)
            InterfaceOf<HVector>(message->GetObject("OutUIDs"))->RemoveAll();
        for (const Case& c : cases) {
            // Once Carol is off the list she is a stranger and loses her answer, unless she asks
            // as administrator. The other rows don't change between the two rounds.
            const bool answered = c.answered && !(stranger && c.who && std::string(c.who) == "Carol" && !c.admin);
            SCOPED_TRACE(std::string(c.who ? c.who : "guest") + (c.admin ? " as administrator" : "") +
                         (stranger ? " (stranger)" : ""));
            LogIn(c.who);
            system->admin = c.admin;
            loads = 0;
            EXPECT_EQ(IsUserEditableByDB(dbid, id, bob, false), answered);
            // Asked about Carol, the answer is true only while she is on the list. In the second
            // round it is false even for those who may ask.
            EXPECT_EQ(IsOutReceiver(dbid, id, carol), answered && !stranger);
            EXPECT_EQ(GetReadStatus(dbid, id) != nullptr, answered);
            // The hook must not run for a refused asker: the check comes before the status is
            // loaded, not after.
            EXPECT_EQ(loads, answered ? 1 : 0);
            EXPECT_EQ(MaySeeMessage(message), answered);
        }
    }
    system->admin = false;
    LogIn("Alice");
    // A participant asking about an unknown id gets an error, unlike an outsider asking about a
    // known one, who gets null.
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetReadStatus(dbid, id + 1000); }), 501);
}

TEST_F(MessageReadStateTest, FirstReceiverOfStoreMessages)
{
    struct Case {
        const char* label;
        std::vector<const char*> receivers;
        const char* asked;
        bool vanishFirst;
        std::string name;
        std::string id; // a user name, or "#" with the vanished id
    };
    // The asker is passed over when there is somebody else: Alice, first in her own list, gets
    // Bob. Alone in it, she gets herself. A vanished receiver is passed over for Carol, but when
    // nobody else is left he is answered after all, by his kept name and old id. Strangers and
    // guests get nothing.
    const Case cases[] = {
        {"another receiver", {"Alice", "Bob", "Carol"}, "Alice", false, "Bob", "Bob"},
        {"only the asker", {"Alice"}, "Alice", false, "Alice", "Alice"},
        {"a vanished receiver first", {"Bob", "Carol"}, "Alice", true, "Carol", "Carol"},
        {"asked by a receiver", {"Bob"}, "Bob", false, "Bob", "Bob"},
        {"nobody left but a vanished one", {"Bob"}, "Alice", true, "Bob", "#"},
        {"asked by a stranger", {"Bob"}, "Carol", false, "", ""},
        {"asked by a guest", {"Bob"}, nullptr, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogIn("Alice");
        std::vector<uint32_t> ids;
        for (const char* name : c.receivers)
            ids.push_back(UserID(name));
        HObject* message = NewStoreMessage(ids);
        if (c.vanishFirst) {
            // The first receiver's account is gone; its name stays in "Names".
            auto* list = InterfaceOf<HVector>(message->GetObject("UIDs"));
            // No account has the id 900000, so the name can only come from the "Names" record
            // written next.
            list->SetAt(0, HValue().SetInt(900000));
            Record(message, "Names")->SetValue(900000, HValue().SetString("Bob"));
        }
        LogIn(c.asked);
        HBasicString<> name;
        uint32_t userID = 0;
        EXPECT_EQ(GetFirstReceiver(message->GetID(), name), !c.name.empty());
        EXPECT_EQ(std::string(name.GetText()), c.name);
        EXPECT_EQ(GetFirstReceiverID(message->GetID(), userID), !c.id.empty());
        // An empty expectation means that the call answers false and leaves the id at 0; "#" means
        // the vanished id itself, for which no user name could be looked up.
        const uint32_t expectedID = c.id.empty() ? 0 : c.id == "#" ? 900000 : UserID(c.id.c_str());
        EXPECT_EQ(userID, expectedID);
    }
    LogIn("Alice");
    HBasicString<> name;
    EXPECT_FALSE(GetFirstReceiver(987654, name)) << "an unknown message";
}

TEST_F(MessageReadStateTest, DeletionRemovalAndRestoreOfTheLoginUser)
{
    HObject* message = NewStoreMessage({bob});
    LogIn("Bob");
    // The last two arguments are "remove for good" and "deleted", in this order. Deleting alone
    // touches only "DeleteUIDs" and the deletion time.
    MarkMessageDeleted(message, 1700000100, false, true);
    EXPECT_EQ(IdSet(message, "DeleteUIDs"), Ids{bob});
    EXPECT_EQ(IdSet(message, "RemoveUIDs"), Ids{});
    MarkMessageDeleted(message, 1700000200, true, false);
    EXPECT_EQ(IdSet(message, "RemoveUIDs"), Ids{bob});
    EXPECT_EQ(Record(message, "DeleteTimes")->GetValue(bob)->GetTimeStamp(), 1700000100)
        << "removing for good keeps the time of the deletion";
    // Both flags false restore the message. Only the entry in "DeleteUIDs" goes; the mark of
    // removal and the first deletion time stay, so neither of them alone tells that a message is
    // deleted now.
    MarkMessageDeleted(message, 1700000300, false, false);
    EXPECT_EQ(IdSet(message, "DeleteUIDs"), Ids{}) << "restored";
    EXPECT_EQ(IdSet(message, "RemoveUIDs"), Ids{bob});
    EXPECT_EQ(Record(message, "DeleteTimes")->GetValue(bob)->GetTimeStamp(), 1700000100);
    LogIn(nullptr);
    MarkMessageDeleted(message, 1700000400, false, true);
    EXPECT_EQ(IdSet(message, "DeleteUIDs"), Ids{}) << "a guest deletes nothing";
}

TEST_F(MessageReadStateTest, ReadTimeFromTheMessageThenFromTheStatusFiles)
{
    int32_t dbid = 0;
    const uint32_t id = Send({"Bob", "Carol"}, dbid);
    auto* message = dynamic_cast<HMessage*>(GetDistributedMessage(dbid, id));
    EXPECT_TRUE(GetMessageReadTime(message, bob).IsEmpty()) << "no read times kept";
    // The list is static for the hook's sake and so outlives the test body; clearing it keeps the
    // count right if the test is repeated in one process.
    static std::vector<std::string> asked;
    asked.clear();
    GetMessageHooks().getStatusReadTime = [](int type, int32_t file, uint32_t messageID, uint32_t user,
                                             HValue& time) {
        asked.push_back(std::to_string(type) + "/" + std::to_string(file) + "/" + std::to_string(messageID) + "/" +
                        std::to_string(user));
        time.SetTimeStamp(1700000777);
        return true;
    };
    // Bob's time is on the message, so the status files must not be asked for him. Carol has none
    // there, and her question goes on to the hook with type 1, file number, message id and user
    // id.
    Record(message, "ReadTimes")->SetValue(bob, HValue().SetTimeStamp(1700000555));
    EXPECT_EQ(GetMessageReadTime(message, bob).GetTimeStamp(), 1700000555);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(GetMessageReadTime(message, carol).GetTimeStamp(), 1700000777);
    EXPECT_EQ(asked, (std::vector<std::string>{"1/" + std::to_string(dbid) + "/" + std::to_string(id) + "/" +
                                               std::to_string(carol)}));
    LogIn("Bob");
    // The property answers for whoever is logged in, here Bob; a guest has no read time to ask for
    // and is refused with 10102.
    EXPECT_EQ(message->GetProperty("ReadTime")->GetTimeStamp(), 1700000555);
    LogIn(nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { message->GetProperty("ReadTime"); }), 10102);
    EXPECT_EQ(GetReceiverCount(message), 2);
}

TEST_F(MessageReadStateTest, ReceiverChangeOfAStoreMessage)
{
    // A fixed clock lets the test check the times written into the snapshot and, later, into Bob's
    // record.
    system->requestTime = 1700001000;
    HObject* message = NewStoreMessage({bob, carol});
    // The element stands for Alice's own entry of the message in her folder. A receiver change is
    // addressed through it, with 0 as file number for the message store.
    const uint32_t element = folders.File(message, true, "Inbox", 0);
    // Carol deleted the message from her view: left out, she stays.
    AddId(message, "DeleteUIDs", carol);
    // The new list names only Alice. Bob is left out and moves to "OutUIDs"; Carol is left out
    // too, but having deleted the message she stays a receiver. From {Bob, Carol} the change leads
    // to {Alice, Carol}.
    ASSERT_EQ(ModifyMessageReceivers(element, 0, message->GetID(), &alice, 1), 1);
    EXPECT_EQ(Receivers(message), (std::vector<std::string>{"Alice", "Carol"}));
    EXPECT_EQ(IdSet(message, "OutUIDs"), Ids{bob});
    EXPECT_EQ(IdSet(message, "DeleteUIDs"), Ids{carol});
    HObject* snapshot = GetOutMessageSnapshot(message, bob);
    ASSERT_NE(snapshot, nullptr);
    // The snapshot has to be taken before the lists change: it still holds both old receivers,
    // though not Alice, who came in with the same call.
    EXPECT_EQ(IdSet(snapshot, "UIDs"), (Ids{bob, carol})) << "the receivers as Bob saw them";
    EXPECT_EQ(IdSet(snapshot, "OutTargetUIDs"), Ids{bob});
    EXPECT_EQ(snapshot->GetProperty("OutTime")->GetTimeStamp(), 1700001000);
    EXPECT_EQ(snapshot->GetProperty("UID")->GetDWord(), alice) << "the properties are copied";
    EXPECT_EQ(IdSet(GetStoreUserObject(bob, true), "OIDs"), Ids{message->GetID()});
    // Both sides of the change are filed in the users' own lists: "OIDs" for Bob, who was left
    // out, and "RIDs" for Alice, who is new.
    EXPECT_EQ(IdSet(GetStoreUserObject(alice, true), "RIDs"), Ids{message->GetID()});

    // Bob comes back: filed among the returning, the snapshot goes.
    system->requestTime = 1700002000;
    const uint32_t again[] = {alice, bob};
    ASSERT_EQ(ModifyMessageReceivers(element, 0, message->GetID(), again, 2), 1);
    EXPECT_EQ(Receivers(message), (std::vector<std::string>{"Alice", "Bob", "Carol"}));
    EXPECT_EQ(IdSet(message, "OutUIDs"), Ids{});
    EXPECT_EQ(GetOutMessageSnapshot(message, bob), nullptr);
    // A returning user goes to "AIDs" with the time of his return, not to "RIDs" like a first-time
    // receiver.
    EXPECT_EQ(IdSet(GetStoreUserObject(bob, true), "AIDs"), Ids{message->GetID()});
    EXPECT_EQ(Record(GetStoreUserObject(bob, true), "AIDTimes")->GetValue(message->GetID())->GetTimeStamp(),
              1700002000);
}

TEST_F(MessageReadStateTest, ReceiverChangeRefusalsChangeNothing)
{
    int32_t dbid = 0;
    const uint32_t id = Send({"Alice", "Bob"}, dbid);
    HObject* message = GetDistributedMessage(dbid, id);
    const uint32_t sent = folders.File(message, true, "Inbox", dbid);
    // The same message is filed a second time for Alice, in the trash, so that only the folder
    // differs between the two elements.
    const uint32_t inTrash = folders.File(message, false, "Trash", dbid);
    int32_t otherDB = 0;
    const uint32_t otherID = Send({"Bob"}, otherDB);
    // This element belongs to Alice too but points to another message. Used with the first
    // message's number and id it must be refused, or one message could be changed through the
    // entry of another.
    const uint32_t ofAnother = folders.File(GetDistributedMessage(otherDB, otherID), true, "Inbox", otherDB);
    const uint32_t nobody = 900000;
    struct Case {
        const char* who;
        uint32_t element;
        std::vector<uint32_t> ids;
        int code;
    };
    // The order of the checks shows in the list with only the unknown id: it also leaves Alice
    // out, yet the code is 14801 and not 14822. So the ids are checked before her own absence is.
    const Case cases[] = {
        {nullptr, sent, {carol}, 10102},
        {"Carol", sent, {carol}, 14821},
        {"Bob", sent, {alice, bob, carol}, 14821},
        {"Alice", ofAnother, {alice, carol}, 14806},
        {"Alice", 777777, {alice, carol}, 14806},
        {"Alice", inTrash, {alice, carol}, 14816},
        {"Alice", sent, {bob}, 14822},
        {"Alice", sent, {nobody}, 14801},
        {"Alice", sent, {}, 14801},
    };
    // Taken once for all cases, since each refusal must hand the lists on unchanged. The number of
    // snapshots is part of it, so a snapshot made before the refusal would show.
    const std::string before = ListsOf(message);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.who ? c.who : "guest") + " -> " + std::to_string(c.code));
        LogIn(c.who);
        EXPECT_EQ(ThrownCode<HServerException>([&] {
                      // For the empty list data() may be null; the count of 0 that goes with it
                      // says that there is nothing to read.
                      ModifyMessageReceivers(c.element, dbid, id, c.ids.data(), static_cast<int32_t>(c.ids.size()));
                  }),
                  c.code);
        EXPECT_EQ(ListsOf(message), before);
    }
    // An editing receiver may not drop himself: adding would then refuse him
    // after the removal.
    message->SetProperty("EditableByReceivers", 1);
    LogIn("Bob");
    // Bob needs an element of his own, filed while he is logged in; Alice's would not do for him.
    const uint32_t bobsCopy = folders.File(message, false, "Inbox", dbid);
    const uint32_t withoutBob[] = {alice, carol};
    // The same omission has two codes: 10103 for an editing receiver who drops himself, 14822 for
    // the creator in the table above.
    EXPECT_EQ(ThrownCode<HServerException>([&] { ModifyMessageReceivers(bobsCopy, dbid, id, withoutBob, 2); }),
              10103);
    EXPECT_EQ(ListsOf(message), before);
    message->SetProperty("EditableByReceivers", 0);
    LogIn("Alice");
    // One call takes Bob out and Carol in while Alice stays, which shows that the message is still
    // in working order after all the refusals.
    const uint32_t swap[] = {alice, carol};
    ASSERT_EQ(ModifyMessageReceivers(sent, dbid, id, swap, 2), 1);
    EXPECT_EQ(Receivers(message), (std::vector<std::string>{"Alice", "Carol"}));
    LogIn("Bob");
    EXPECT_TRUE(IsOutReceiver(dbid, id, bob));
    EXPECT_FALSE(IsUserEditable(message, bob, true));
}

// Two receivers removed one after the other within the same second share
// the snapshot of that second; each of them still finds it.
TEST_F(MessageReadStateTest, RemovalsWithinOneSecondShareTheSnapshot)
{
    int32_t dbid = 0;
    const uint32_t id = Send({"Alice", "Bob", "Carol"}, dbid);
    HObject* message = GetDistributedMessage(dbid, id);
    const uint32_t sent = folders.File(message, true, "Inbox", dbid);
    static std::vector<std::string> notices;
    notices.clear();
    // The first id is read only when the count isn't 0, since an event may come with no ids at
    // all.
    GetMessageHooks().queueMessageEvent = [](int kind, int subType, HObject*, const uint32_t* ids, int32_t count) {
        notices.push_back(std::to_string(kind) + "/" + std::to_string(subType) + " " +
                          std::to_string(count ? ids[0] : 0));
    };
    const uint32_t withoutBob[] = {alice, carol};
    // The request time isn't moved between the two calls, so both removals fall into the same
    // second.
    ASSERT_EQ(ModifyMessageReceivers(sent, dbid, id, withoutBob, 2), 1);
    ASSERT_EQ(ModifyMessageReceivers(sent, dbid, id, &alice, 1), 1);
    EXPECT_EQ(Receivers(message), (std::vector<std::string>{"Alice"}));
    EXPECT_EQ(IdSet(message, "OutUIDs"), (Ids{bob, carol}));
    HObject* snapshot = GetOutMessageSnapshot(message, carol);
    ASSERT_NE(snapshot, nullptr);
    // Both users must get the one snapshot of that second. The second removal adds Carol to its
    // "OutTargetUIDs" and makes no new snapshot.
    EXPECT_EQ(GetOutMessageSnapshot(message, bob), snapshot);
    EXPECT_EQ(IdSet(snapshot, "OutTargetUIDs"), (Ids{bob, carol}));
    // Each change tells only the user it has just left out; Bob isn't told again when Carol goes.
    EXPECT_EQ(notices, (std::vector<std::string>{"3/3 " + std::to_string(bob), "3/3 " + std::to_string(carol)}));

    // Carol sees the snapshot as her read status.
    static bool loadedSnapshot = false;
    // The hook notes whether it was handed a snapshot and returns the object unchanged, so the
    // caller's result can be compared by pointer.
    GetMessageHooks().loadReadStatus = [](HObject* object, bool isSnapshot) {
        loadedSnapshot = isSnapshot;
        return object;
    };
    LogIn("Carol");
    EXPECT_EQ(GetReadStatus(dbid, id), snapshot);
    EXPECT_TRUE(loadedSnapshot);
    // Alice still takes part, so she gets the live message, and the flag must turn back to false.
    LogIn("Alice");
    EXPECT_EQ(GetReadStatus(dbid, id), message);
    EXPECT_FALSE(loadedSnapshot);
}

// Sends, reads, deletions, removals, restores and receiver changes on a few
// messages of both stores, checked after every step against a model of the
// message's lists and read times.
TEST_F(MessageReadStateTest, RandomStepsMatchAModelOfTheLists)
{
    // The four sets mirror "UIDs", "OutUIDs", "DeleteUIDs" and "RemoveUIDs". A user may be in
    // several at once: one who deleted the message stays a receiver, and one who left may still
    // delete his entry. The number 0 marks a message of the message store.
    struct Model {
        HObject* message;
        int32_t dbid;
        uint32_t element;
        bool editable;
        Ids receivers, left, deleted, removed;
        std::map<uint32_t, int32_t> readTimes;
    };
    std::vector<Model> models;
    const std::vector<uint32_t> users{alice, bob, carol};
    // The fixed seed repeats the same walk in each run with the same library, so a failing step
    // can be reached again by its number.
    std::mt19937 random(122);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Never answers an empty list: if all three draws fail, one user is picked. An empty list
    // would be refused with 14801, a code the model doesn't know.
    const auto someUsers = [&] {
        std::vector<uint32_t> ids;
        for (uint32_t user : users)
            if (pick(0, 1))
                ids.push_back(user);
        if (ids.empty())
            ids.push_back(users[pick(0, 2)]);
        return ids;
    };
    std::map<int, int> changes;
    int left = 0;
    LogIn("Alice");
    for (int step = 0; step < 2500; ++step) {
        SCOPED_TRACE(step);
        // The clock moves by 0 to 2, so some changes share a second, and with it a snapshot, while
        // others don't.
        system->requestTime += pick(0, 2);
        // The first step has to create a message. Later, 0 creates one while there are fewer than
        // 12 and counts as a read after that; 1 to 3 read, 4 to 6 delete or restore, 7 to 9 change
        // receivers.
        const int action = models.empty() ? 0 : pick(0, 9);
        if (action == 0 && models.size() < 12) {
            LogIn("Alice");
            const std::vector<uint32_t> ids = someUsers();
            Model model{};
            if (pick(0, 1)) {
                std::vector<const char*> names;
                for (uint32_t user : ids)
                    names.push_back(user == alice ? "Alice" : user == bob ? "Bob" : "Carol");
                const uint32_t id = Send(names, model.dbid);
                model.message = GetDistributedMessage(model.dbid, id);
            } else {
                model.message = NewStoreMessage(ids);
            }
            model.editable = pick(0, 1) == 1;
            model.message->SetProperty("EditableByReceivers", model.editable ? 1 : 0);
            // Making the record now gives even a message that nobody has read a place for its read
            // times.
            Record(model.message, "ReadTimes");
            // The element is filed while Alice is logged in, because every receiver change below
            // is made by her through it.
            model.element = folders.File(model.message, true, "Inbox", model.dbid);
            model.receivers = Ids(ids.begin(), ids.end());
            models.push_back(model);
            // A new message skips the checks of this step; it is compared when a later step picks
            // it.
            continue;
        }
        Model& model = models[pick(0, static_cast<int>(models.size()) - 1)];
        HObject* message = model.message;
        const uint32_t user = users[pick(0, 2)];
        // The user is set directly by id, since the walk works with ids and LogIn takes a name.
        system->user = InterfaceOf<HCollection>(system->GetObject("Users"))->GetByID(user);
        if (action <= 3) {
            // Reading records the first read time of a participant.
            if (IsMessageParticipant(message, user) && !model.readTimes.count(user)) {
                Record(message, "ReadTimes")->SetValue(user, HValue().SetTimeStamp(system->requestTime));
                model.readTimes[user] = system->requestTime;
            }
        } else if (action <= 6) {
            // Only a participant has an element to delete.
            if (!IsMessageParticipant(message, user))
                continue;
            // Each of the three outcomes has about one chance in three: removal comes first, and
            // the rest is split between deletion and restoring.
            const bool removed = pick(0, 2) == 0;
            const bool deleted = !removed && pick(0, 1) == 1;
            MarkMessageDeleted(message, system->requestTime, removed, deleted);
            // Removing for good counts as deleting too. Restoring clears only that mark; the
            // removed set keeps the user until a receiver change brings him back.
            if (removed || deleted)
                model.deleted.insert(user);
            else
                model.deleted.erase(user);
            if (removed)
                model.removed.insert(user);
        } else {
            LogIn("Alice");
            const std::vector<uint32_t> ids = someUsers();
            const Ids wanted(ids.begin(), ids.end());
            // Only receivers who haven't deleted the message can be dropped. With receivers Alice,
            // Bob and Carol, Carol having deleted it, a new list of Alice alone drops just Bob.
            Ids dropped;
            for (uint32_t id : model.receivers)
                if (!model.deleted.count(id) && !wanted.count(id))
                    dropped.insert(id);
            const int code = ThrownCode<HServerException>([&] {
                ModifyMessageReceivers(model.element, model.dbid, message->GetID(), ids.data(),
                                       static_cast<int32_t>(ids.size()));
            });
            ++changes[code];
            // Alice may not drop herself. The refusal changes nothing, so the model stays as it is
            // and the comparison below proves it.
            if (dropped.count(alice)) {
                ASSERT_EQ(code, 14822);
            } else {
                ASSERT_EQ(code, -1);
                for (uint32_t id : dropped)
                    model.left.insert(id);
                Ids receivers = wanted;
                // A wanted user who is new, or who had deleted the message, starts afresh without
                // any old mark. This must use the receivers from before the change, so they are
                // replaced only at the end.
                for (uint32_t id : wanted) {
                    if (!model.receivers.count(id) || model.deleted.count(id)) {
                        model.left.erase(id);
                        model.deleted.erase(id);
                        model.removed.erase(id);
                    }
                }
                // Whoever still has the message deleted and hasn't left stays a receiver though
                // not named. This takes in Alice as well: if she deleted it as creator only, the
                // change makes her a receiver.
                for (uint32_t id : model.deleted)
                    if (!model.left.count(id))
                        receivers.insert(id);
                model.receivers = receivers;
            }
        }
        ASSERT_EQ(IdSet(message, "UIDs"), model.receivers);
        ASSERT_EQ(IdSet(message, "OutUIDs"), model.left);
        ASSERT_EQ(IdSet(message, "DeleteUIDs"), model.deleted);
        ASSERT_EQ(IdSet(message, "RemoveUIDs"), model.removed);
        // Questions about a message are answered only to those with a part in it. Alice created
        // all of them, so she is answered in every state the walk can reach.
        LogIn("Alice");
        int32_t readers = 0;
        for (uint32_t id : users) {
            SCOPED_TRACE(id);
            // The creator may edit whatever the lists say. For the others all four conditions have
            // to hold.
            const bool editable = id == alice || (!model.left.count(id) && !model.deleted.count(id) &&
                                                  model.receivers.count(id) && model.editable);
            ASSERT_EQ(IsUserEditable(message, id, false), editable);
            ASSERT_EQ(IsOutReceiver(model.dbid, message->GetID(), id),
                      !model.receivers.count(id) && model.left.count(id));
            // A snapshot must exist exactly for those who are out now; it has to be gone once the
            // user is back.
            ASSERT_EQ(GetOutMessageSnapshot(message, id) != nullptr, model.left.count(id) == 1);
            const auto read = model.readTimes.find(id);
            // A user who never read the message has an empty time, which reads as 0.
            ASSERT_EQ(GetMessageReadTime(message, id).GetTimeStamp(),
                      read == model.readTimes.end() ? 0 : read->second);
            // Read times outlive a removal, but the count takes in only present receivers and the
            // creator. A user who read the message and was then left out no longer counts.
            if (read != model.readTimes.end() && (model.receivers.count(id) || id == alice))
                ++readers;
        }
        ASSERT_EQ(message->GetProperty("GetReaderCount")->GetInt(), readers);
        ASSERT_EQ(GetReceiverCount(message), static_cast<int32_t>(model.receivers.size()));
        // Adds up, over the checked steps, how many users were out; the sum is used only for the
        // last check.
        left += static_cast<int>(model.left.size());
    }
    // These bounds guard the walk itself: without enough accepted changes, refusals and users left
    // out, the comparisons above could all pass and prove little.
    EXPECT_GT(changes[-1], 50);
    EXPECT_GT(changes[14822], 20);
    EXPECT_GT(left, 500) << "users were left out over many steps";
}

// Follows on private messages and bulletin threads of real stores: numbering
// (also of messages made before numbering), the texts kept, what a follow
// changes on the message and the users' lists, mentions, attachments through
// a cabinet double whose file access comes from the stored participants, and
// every refusal leaving the message without a follow.
#include "QVObject/message/MessageFollows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MessageFolderDouble.h"
#include "MessageStoreFixture.h"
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
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The hook doubles append one line per call, so comparing this list checks the order of the calls
// as well as their arguments. It is global because the lambdas capture nothing, and the fixture's
// constructor empties it for each test.
std::vector<std::string> g_calls;

// Joins the ids with commas: 7 and 9 give "7,9", and a count of 0 gives "", so an empty list shows
// as "[]" in the log.
std::string Ids(const uint32_t* ids, int32_t count)
{
    std::string text;
    for (int32_t i = 0; i < count; ++i)
        text += (i ? "," : "") + std::to_string(ids[i]);
    return text;
}

// A null object or a missing list gives an empty vector, so a comparison with an empty vector does
// not tell the two apart.
std::vector<uint32_t> IdList(HObject* object, const char* name)
{
    std::vector<uint32_t> ids;
    auto* list = object ? InterfaceOf<HVector>(object->GetObject(name)) : nullptr;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        ids.push_back(list->GetAt(i)->GetDWord());
    return ids;
}

// Every hook that a follow reaches outside the message store is replaced by one that logs its
// arguments and answers a fixed id. The expected logs in the tests can therefore be written out in
// full.
class MessageFollowsTest : public MessageStoreTest {
public:
    MessageFollowsTest()
    {
        g_calls.clear();
        LogIn("Alice");
        folders.Bind();
        MessageHooks& hooks = GetMessageHooks();
        hooks.getHiddenFolder = [](const char* application, uint32_t key, HObject* box) {
            g_calls.push_back(std::string("folder ") + application + " " + std::to_string(key) +
                              (box ? " box" : ""));
            return 500u;
        };
        // The answer depends on the index alone: a first upload becomes file 700, a second would
        // become 701. That is how a test sees which uploads were taken.
        hooks.storeUpload = [](uint32_t folder, const char* group, int32_t index) {
            g_calls.push_back("upload " + std::to_string(folder) + " " + group + " " + std::to_string(index));
            return 700u + static_cast<uint32_t>(index);
        };
        hooks.setFileAccess = [](uint32_t file, const uint32_t* readers, int32_t count, uint32_t owner) {
            g_calls.push_back("access " + std::to_string(file) + " [" + Ids(readers, count) + "] " +
                              std::to_string(owner));
        };
        MessageFollowHooks& followHooks = GetMessageFollowHooks();
        followHooks.confirmMessageElements = [](HObject* element) {
            g_calls.push_back("confirm " + std::to_string(element->GetID()));
        };
        followHooks.recordReading = [](HObject*, uint32_t user, int32_t time) {
            g_calls.push_back("read " + std::to_string(user) + " " + std::to_string(time));
        };
        // The time is read from the thread during the call, so the log also proves that "MTime"
        // was set before the thread was refiled.
        followHooks.refileBulletinThread = [](HObject* thread) {
            g_calls.push_back("touch " + std::to_string(thread->GetID()) + " " +
                              std::to_string(thread->GetProperty("MTime")->GetTimeStamp()));
        };
        followHooks.queueMentions = [](const char*, HObject*, HObject*, const uint32_t* ids, int32_t count) {
            g_calls.push_back("mention [" + Ids(ids, count) + "]");
        };
        alice = UserID("Alice");
        bob = UserID("Bob");
        carol = UserID("Carol");
    }
    ~MessageFollowsTest() override
    {
        // Unbind resets the message hooks, those set in the constructor included. The follow hooks
        // are a second global object and need their own reset, or these lambdas would stay in
        // place for the next test.
        FolderDouble::Unbind();
        GetMessageFollowHooks() = MessageFollowHooks();
    }

    // A private message from Alice to Bob that keeps read times.
    HObject* NewMessage()
    {
        HObject* message = NewStoreMessage({bob});
        // The property marks the message as numbered from the start, with no number given yet. A
        // message without it has its existing follows numbered first.
        message->SetProperty("MaxFollowNum", 0);
        GetChildObject(message, "ReadTimes", IFACE_RECORD, "Record");
        return message;
    }

    // Makes a thread of the login user in the tree of bulletin messages and files it in a box. It
    // also sets the member box, so it has to run before RestrictBox and before any expectation
    // that names the box.
    HObject* NewThread()
    {
        HObject* tree = GetMessageTree(false);
        HPersist* thread = CreateObjectByClassName("Message", tree);
        EXPECT_EQ(InterfaceOf<HCollection>(tree)->Add(thread), 1);
        thread->SetProperty("UID", system->user->GetID());
        thread->SetProperty("MaxFollowNum", 0);
        box = GetChildObject(GetMessageStore(false), "TestBox", IFACE_TARGET, "Object");
        HObject* threads = GetRelationObject(box, "Messages", RELATION_MAP, "BoxMessages", "TimeStampRelation");
        // Each thread gets a second of its own as its key: the first is filed at the request time
        // plus 1, the next at plus 2.
        EXPECT_EQ(InterfaceOf<HMap>(threads)->Add(HValue().SetTimeStamp(system->requestTime + ++added), thread), 1);
        return thread;
    }

    // The box lets Bob read and Alice write; Carol may not even read.
    void RestrictBox()
    {
        // Carol is given no value at all, and the mention test counts on that meaning no access.
        // Bob's read access is enough to be mentioned but not to write.
        auto* access = InterfaceOf<HRecord>(GetChildObject(box, "Access", IFACE_RECORD, "Access"));
        access->SetValue(bob, HValue().SetInt(HAccess::kRead));
        access->SetValue(alice, HValue().SetInt(HAccess::kFull));
    }

    // Puts the publishing date two days (172800 seconds) after the current request time. A test
    // that moves the clock afterwards has to stay below that date, or the thread no longer waits.
    void MakeWaiting(HObject* thread)
    {
        HDateTime publish = HDateTime::None();
        publish.SetTimeT(system->requestTime + 86400 * 2);
        thread->SetProperty("EnableTerm", 1);
        thread->SetProperty("PublishDateTime", HValue().SetDateTime(publish));
    }

    // Follows with the request's arguments; the exception's code or -1,
    // the follow id in id.
    int Follow(HObject* message, const std::vector<std::pair<const char*, const char*>>& entries, bool isPrivate,
               std::vector<uint32_t> mentioned, uint32_t& id, int32_t uploads = 0)
    {
        // The arguments are one member used by every call. A refusal leaves its "ErrorUID" entries
        // in them, which would otherwise be counted again after the next call.
        args.DeleteAll();
        for (const auto& [name, text] : entries)
            args.Add(name)->GetValue().SetString(text);
        FollowRequest request;
        request.args = &args;
        request.uploadCount = uploads;
        request.mentioned = std::move(mentioned);
        // If the service throws, the assignment in the lambda is never reached. The 0 set here is
        // then what the caller sees, instead of the id of an earlier follow.
        id = 0;
        // The request only points to the member args, so what the service adds to them can still
        // be read by ErrorUIDs after the exception.
        return ThrownCode<HToolsException>([&] { id = AddMessageFollow(message->GetID(), request, isPrivate); });
    }

    // Walks the whole list instead of looking the name up, because "ErrorUID" can occur once for
    // each refused user.
    std::vector<uint32_t> ErrorUIDs()
    {
        std::vector<uint32_t> ids;
        for (auto position = args.GetHeadPosition(); position; position = position->pNext) {
            const HProperty* item = HProperties::ItemAt(position);
            if (std::string(item->GetName().GetText()) == "ErrorUID")
                ids.push_back(item->GetValue().GetDWord());
        }
        return ids;
    }

    // A message without the collection counts as 0. The property is read directly, because
    // GetFollowTree supplies a collection even for a message that had none.
    static int32_t Count(HObject* message)
    {
        auto* follows = InterfaceOf<HCollection>(message->GetObject("Follows"));
        return follows ? follows->GetCount() : 0;
    }

    HProperties args;
    FolderDouble folders;
    HObject* box = nullptr;
    int added = 0;
    uint32_t alice = 0;
    uint32_t bob = 0;
    uint32_t carol = 0;
};

} // namespace

// Bob, a receiver, follows first with text and a mention, then the creator Alice with files alone.
// The test goes through everything one follow touches: the follow, its number, the message, both
// users' lists and the hook calls.
TEST_F(MessageFollowsTest, APrivateFollowNumbersKeepsTextsAndMovesTheMessage)
{
    HObject* message = NewMessage();
    LogIn("Bob");
    // The double stands for the login user's folders, so Bob's received copy is filed while Bob is
    // logged in. Its id comes back in the "confirm" entry of the log.
    const uint32_t element = folders.File(message, false, "Inbox", 0);
    // One fixed second, expected again as the follow's "CTime", the message's "Version" and the
    // time in the "read" entry.
    system->requestTime = 1700003000;
    uint32_t id = 0;
    ASSERT_EQ(Follow(message, {{"Data", "hello"}, {"HtmlData", "<p>hello</p>"}, {"Reply", ""}, {"URL", ""},
                               {"Group", "Sales"}},
                     true, {alice}, id),
              -1);
    HObject* follow = InterfaceOf<HCollection>(GetFollowTree(message))->GetByID(id);
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->GetProperty("No")->GetInt(), 1);
    EXPECT_STREQ(follow->GetProperty("Data")->GetText(), "hello");
    EXPECT_STREQ(follow->GetProperty("HtmlData")->GetText(), "<p>hello</p>");
    EXPECT_TRUE(follow->GetProperty("Reply")->IsEmpty()) << "absent when the request leaves it empty";
    // A tag of 0 means that the property was not stored at all, which is more than an empty text
    // would show.
    EXPECT_EQ(follow->GetProperty("Reply")->GetTag(), 0);
    EXPECT_EQ(follow->GetProperty("URL")->GetTag(), 0);
    EXPECT_STREQ(follow->GetProperty("Creator")->GetText(), "Bob");
    EXPECT_STREQ(follow->GetProperty("Group")->GetText(), "Sales");
    EXPECT_EQ(follow->GetProperty("CTime")->GetTimeStamp(), 1700003000);
    EXPECT_EQ(IdList(follow->GetObject("Mention"), "Users"), std::vector<uint32_t>{alice}) << "the creator may be named";
    EXPECT_EQ(message->GetProperty("MaxFollowNum")->GetInt(), 1);
    // The relation leads from the number back to the follow, so it has to agree with the "No" kept
    // in the follow itself.
    EXPECT_EQ(InterfaceOf<HMap>(GetFollowNumbersRelation(message, true))->Lookup(HValue().SetInt(1)), follow);
    EXPECT_EQ(message->GetProperty("MID")->GetDWord(), bob);
    EXPECT_STREQ(message->GetProperty("Modifier")->GetText(), "Bob");
    EXPECT_STREQ(message->GetProperty("ModifierGroup")->GetText(), "Sales");
    EXPECT_EQ(message->GetProperty("Version")->GetTimeStamp(), 1700003000);
    EXPECT_EQ(InterfaceOf<HRecord>(message->GetObject("LastFollowIDs"))->GetValue(bob)->GetDWord(), id);
    // The creator finds the changed message in "SIDs" and a receiver in "WIDs". Bob gets his entry
    // although the change is his own.
    EXPECT_EQ(IdList(GetStoreUserObject(alice, true), "SIDs"), std::vector<uint32_t>{message->GetID()});
    EXPECT_EQ(IdList(GetStoreUserObject(bob, true), "WIDs"), std::vector<uint32_t>{message->GetID()});
    // The mention is queued before the reading is recorded and the element confirmed; comparing
    // the whole list pins that order.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"mention [" + std::to_string(alice) + "]",
                                                 "read " + std::to_string(bob) + " 1700003000",
                                                 "confirm " + std::to_string(element)}));

    // The log is not cleared here. Bob's follow left three entries, so those of Alice start at
    // index 3, and the comparison below takes the three from there and leaves later ones
    // unchecked.
    LogIn("Alice");
    ASSERT_EQ(Follow(message, {}, true, {}, id, 2), -1) << "a file without text";
    follow = InterfaceOf<HCollection>(GetFollowTree(message))->GetByID(id);
    EXPECT_EQ(follow->GetProperty("No")->GetInt(), 2);
    EXPECT_EQ(follow->GetProperty("FileID")->GetDWord(), 700u) << "only the first upload";
    // The request names no group, hence the two spaces in the upload entry. For a private message
    // the folder key is 0 and no box is passed; the readers are the creator and the receiver, and
    // the owner is the one who uploaded.
    const std::vector<std::string> expected{"folder Message 0", "upload 500  0",
                                            "access 700 [" + std::to_string(alice) + "," + std::to_string(bob) +
                                                "] " + std::to_string(alice)};
    EXPECT_EQ(std::vector<std::string>(g_calls.begin() + 3, g_calls.begin() + 6), expected);
}

TEST_F(MessageFollowsTest, AMessageMadeBeforeNumberingIsNumberedFirst)
{
    // Made without NewMessage, so "MaxFollowNum" is absent, and the two follows below are added by
    // hand without a "No". The next follow gives them 1 and 2 in the order they were added and
    // takes 3 itself.
    HObject* message = NewStoreMessage({bob});
    for (const char* text : {"one", "two"}) {
        HPersist* old = CreateObjectByClassName("Object", GetFollowTree(message));
        InterfaceOf<HCollection>(GetFollowTree(message))->Add(old);
        old->SetProperty("Data", text);
    }
    uint32_t id = 0;
    ASSERT_EQ(Follow(message, {{"Data", "three"}}, true, {}, id), -1);
    EXPECT_EQ(InterfaceOf<HCollection>(GetFollowTree(message))->GetByID(id)->GetProperty("No")->GetInt(), 3);
    auto* numbers = InterfaceOf<HMap>(GetFollowNumbersRelation(message, true));
    EXPECT_STREQ(numbers->Lookup(HValue().SetInt(1))->GetProperty("Data")->GetText(), "one");
    EXPECT_STREQ(numbers->Lookup(HValue().SetInt(2))->GetProperty("Data")->GetText(), "two");
}

// Each row gets a new message from Alice and one call that must fail with the given code. Besides
// the code, the test checks that neither a follow nor a number was used up.
TEST_F(MessageFollowsTest, RefusalsStoreNoFollow)
{
    struct Case {
        const char* label;
        const char* who;
        const char* data;
        std::vector<uint32_t> mentioned;
        int32_t uploads;
        int prepare; // 0 none, 1 Bob deleted it, 2 Bob left it, 3 no hidden folder
        int code;
        // Whether Carol's id must come back in "ErrorUID". A known user who is no receiver is
        // reported this way; an id that belongs to no user is refused with a code of its own and
        // not reported.
        bool errorCarol;
    };
    const uint32_t nobody = 900000;
    // The row with only white space also holds the bytes E3 80 80, so white space beyond ASCII
    // counts as empty too. The last row has no text but one upload, so it gets as far as needing
    // the folder.
    const Case cases[] = {
        {"a guest", nullptr, "text", {}, 0, 0, 10102, false},
        {"a stranger", "Carol", "text", {}, 0, 0, 10103, false},
        {"a receiver who deleted it", "Bob", "text", {}, 0, 1, 14802, false},
        {"a receiver who left", "Bob", "text", {}, 0, 2, 14802, false},
        {"mentioning no user", "Bob", "text", {nobody}, 0, 0, 13984, false},
        {"mentioning a non-receiver", "Bob", "text", {carol}, 0, 0, 13983, true},
        {"only white space", "Bob", " \t\xE3\x80\x80\r\n", {}, 0, 0, 14804, false},
        {"a file but no folder", "Bob", "", {}, 1, 3, 2, false},
    };
    // Kept because one row takes the hook away. Each round puts it back before preparing its own
    // case, so the order of the rows does not matter.
    const auto hiddenFolder = GetMessageHooks().getHiddenFolder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogIn("Alice");
        GetMessageHooks().getHiddenFolder = hiddenFolder;
        HObject* message = NewMessage();
        if (c.prepare == 1)
            InterfaceOf<HVector>(GetIdList(message, "DeleteUIDs"))->Add(HValue().SetInt(static_cast<int32_t>(bob)));
        // Leaving is shown by two lists: the receiver is gone from "UIDs" and stands in "OutUIDs".
        // Emptying "UIDs" is enough, as Bob is the only receiver.
        if (c.prepare == 2) {
            InterfaceOf<HVector>(message->GetObject("UIDs"))->RemoveAll();
            InterfaceOf<HVector>(GetIdList(message, "OutUIDs"))->Add(HValue().SetInt(static_cast<int32_t>(bob)));
        }
        if (c.prepare == 3)
            GetMessageHooks().getHiddenFolder = nullptr;
        LogIn(c.who);
                uint32_t id = 0;
        EXPECT_EQ(Follow(message, {{"Data", c.data}}, true, c.mentioned, id, c.uploads), c.code);
        EXPECT_EQ(Count(message), 0);
        // A refused follow must not use up a number, or the next accepted one would start at 2.
        EXPECT_EQ(message->GetProperty("MaxFollowNum")->GetInt(), 0);
        EXPECT_EQ(ErrorUIDs(), c.errorCarol ? std::vector<uint32_t>{carol} : std::vector<uint32_t>{});
    }
    // The last row left the hook empty, and the upload below needs it.
    GetMessageHooks().getHiddenFolder = hiddenFolder;
    LogIn("Alice");
    HObject* message = NewMessage();
    LogIn("Bob");
    uint32_t id = 0;
    EXPECT_EQ(Follow(message, {{"Data", " \xE3\x80\x80"}}, true, {}, id, 1), -1) << "white space and a file";
    EXPECT_EQ(Follow(message, {{"Data", "x"}, {"File", "4242"}}, true, {}, id), 501) << "an unknown draft";
    // The one follow is that of white space with a file; the request with the unknown draft added
    // none.
    EXPECT_EQ(Count(message), 1);
}

// Goes from a closed thread to a restricted box, then to a thread waiting for its date, and ends
// with one accepted follow. The settings build on each other, so the steps depend on their order.
TEST_F(MessageFollowsTest, ThreadsTheirBoxAndMentions)
{
    HObject* thread = NewThread();
    uint32_t id = 0;
    thread->SetProperty("DisableFollow", 1);
    EXPECT_EQ(Follow(thread, {{"Data", "x"}}, false, {}, id), -1);
    // The code -1 only says that nothing was thrown. The id tells the difference: 0 here, where an
    // accepted follow answers its own id.
    EXPECT_EQ(id, 0u) << "closed to follows: nothing, without an error";
    EXPECT_EQ(Count(thread), 0);
    thread->SetProperty("DisableFollow", 0);

    RestrictBox();
    LogIn("Bob");
    EXPECT_EQ(Follow(thread, {{"Data", "x"}}, false, {}, id), 10103) << "the box denies writing";
    LogIn("Alice");
        EXPECT_EQ(Follow(thread, {{"Data", "x"}}, false, {bob, carol}, id), 13983);
    // Bob may read the box, so he is not reported although the whole request was refused because
    // of Carol.
    EXPECT_EQ(ErrorUIDs(), (std::vector<uint32_t>{carol}));

    MakeWaiting(thread);
        // Until the date even read access to the box does not help: Bob passed the step before and
        // is now the one refused, while Alice as creator is accepted.
        EXPECT_EQ(Follow(thread, {{"Data", "x"}}, false, {alice, bob}, id), 13983) << "waiting: only its creator";
    EXPECT_EQ(ErrorUIDs(), (std::vector<uint32_t>{bob}));
    EXPECT_EQ(Count(thread), 0);
        // Only the calls of the one accepted follow are to be compared, so what was logged before
        // is dropped.
        g_calls.clear();
    system->requestTime = 1700004000;
    ASSERT_EQ(Follow(thread, {{"Data", "x"}}, false, {alice}, id, 1), -1);
    // For a thread the folder belongs to the box, so its id is the key and the box is passed
    // along. The file gets no readers of its own, shown as "[]". The thread is touched last, with
    // the follow's time, and no reading or confirmation is logged.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"folder Forum " + std::to_string(box->GetID()) + " box",
                                                 "upload 500  0", "access 700 [] " + std::to_string(alice),
                                                 "mention [" + std::to_string(alice) + "]",
                                                 "touch " + std::to_string(thread->GetID()) + " 1700004000"}));
}

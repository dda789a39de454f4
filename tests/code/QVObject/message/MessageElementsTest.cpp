// The lookups of a user's personal-folder copies of a message, through the
// personal-folder hooks played here by a small folder double: which element
// a notice opens, marking the received copy read, collecting both copies,
// and adding receivers from one's own copy (with who may do it).
#include <gtest/gtest.h>

#include "MessageFolderDouble.h"
#include "MessageStoreFixture.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

class MessageElementsTest : public MessageStoreTest {
protected:
    // Logs in first, because the message is sent as Alice and the copies filed later belong to the
    // login user. The send must precede the lookup, which needs the message's database and id.
    MessageElementsTest()
    {
        LogIn("Alice");
        folders.Bind();
        messageID = Send({"Bob"}, dbid);
        message = GetDistributedMessage(dbid, messageID);
    }
    // The hooks are shared by the whole process. This body runs before the member folders is
    // destroyed, so they are released while the double still exists.
    ~MessageElementsTest() override { FolderDouble::Unbind(); }

    // The login user's copy of the message (sent or received) in a folder.
    uint32_t File(HObject* of, bool sent, const char* folder, int32_t file)
    {
        return folders.File(of, sent, folder, file);
    }
    // Short form for the fixture's own message. Tests that need another message or another
    // database id use the longer overload.
    uint32_t File(bool sent, const char* folder) { return File(message, sent, folder, dbid); }

    FolderDouble folders;
    int32_t dbid = 0;
    uint32_t messageID = 0;
    HObject* message = nullptr;
};

} // namespace

// The named element wins if it is a copy of this message. Otherwise the received copy comes first,
// unless it lies in the Trash and the sent one does not: Trash and Inbox give the sent copy, Trash
// and Trash the received one.
TEST_F(MessageElementsTest, ElementIDPrefersTheNamedCopyThenTheReceivedOne)
{
    struct Case {
        const char* label;
        const char* received;  // folder, or null for no copy
        const char* sent;
        const char* named;     // "R", "S" or "other"
        const char* answer;    // "R", "S" or "none"
    };
    const Case cases[] = {
        {"the named sent copy", "Inbox", "Inbox", "S", "S"},
        {"the named received copy", "Inbox", "Inbox", "R", "R"},
        {"another element named", "Inbox", "Inbox", "other", "R"},
        {"received copy in the Trash", "Trash", "Inbox", "other", "S"},
        {"both in the Trash", "Trash", "Trash", "other", "R"},
        {"only the received copy, in the Trash", "Trash", nullptr, "other", "R"},
        {"only the sent copy", nullptr, "Inbox", "other", "S"},
        {"no copy", nullptr, nullptr, "other", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new message for each case, so copies filed for an earlier row do not match this one.
        messageID = Send({"Bob"}, dbid);
        message = GetDistributedMessage(dbid, messageID);
        const uint32_t received = c.received ? File(false, c.received) : 0;
        const uint32_t sent = c.sent ? File(true, c.sent) : 0;
        const std::string named(c.named);
        // 999999 stands for an element that is no copy of the message. It must be ignored, not
        // refused.
        const uint32_t given = named == "R" ? received : named == "S" ? sent : 999999;
        const std::string answer(c.answer);
        EXPECT_EQ(GetElementID(given, dbid, messageID), answer == "R" ? received : answer == "S" ? sent : 0);
    }
    EXPECT_EQ(GetElementID(0, dbid, messageID + 1000), 0u) << "no such message";
}

// The calls run through the states in order: no copy gives 0, a sent copy alone still gives 0, and
// 1 comes once a received copy exists. The sent copy must then still have no "Read" value at all.
TEST_F(MessageElementsTest, ReadingMarksOnlyTheReceivedCopy)
{
    EXPECT_EQ(ReadDistributedMessageElement(dbid, messageID, *message->GetProperty("CTime")), 0) << "no copy yet";
    const uint32_t sent = File(true, "Inbox");
    EXPECT_EQ(ReadDistributedMessageElement(dbid, messageID, *message->GetProperty("CTime")), 0);
    const uint32_t received = File(false, "Inbox");
    EXPECT_EQ(ReadDistributedMessageElement(dbid, messageID, *message->GetProperty("CTime")), 1);
    EXPECT_EQ(folders.elements[received]->GetProperty("Read")->GetInt(), 1);
    EXPECT_TRUE(folders.elements[sent]->GetProperty("Read")->IsEmpty());
    // Without the hook there is no folder to look in, and the call must answer 0 instead of
    // failing, although the received copy was found a moment ago.
    GetMessageHooks().getElementMap = nullptr;
    EXPECT_EQ(ReadDistributedMessageElement(dbid, messageID, *message->GetProperty("CTime")), 0) << "no folders";
}

TEST_F(MessageElementsTest, ReadingAMessageOfTheMessageStore)
{
    HObject* tree = GetMessageTree(true);
    HPersist* stored = CreateObjectByClassName("Message", tree);
    ASSERT_EQ(InterfaceOf<HCollection>(tree)->Add(stored), 1);
    stored->SetProperty("CTime", HValue().SetTimeStamp(1700000000));
    EXPECT_FALSE(ReadMessageElement(stored->GetID()));
    File(stored, false, "Inbox", dbid) ;  // a distributed copy with the same id is not this message's
    EXPECT_FALSE(ReadMessageElement(stored->GetID()));
    // Database id 0 marks a copy of a message in the message store itself. Just this value differs
    // from the copy filed before, and now the lookup succeeds.
    const uint32_t received = File(stored, false, "Inbox", 0);
    EXPECT_TRUE(ReadMessageElement(stored->GetID()));
    EXPECT_EQ(folders.elements[received]->GetProperty("Read")->GetInt(), 1);
    EXPECT_FALSE(ReadMessageElement(stored->GetID() + 1000));
}

// The third argument asks for the first copy found, with the received one ahead of the sent one.
// The same result object is used throughout, so values left from an earlier call would be noticed.
TEST_F(MessageElementsTest, CollectingTheCopiesOfAMessage)
{
    MessageElements result;
    EXPECT_FALSE(CollectMessageElements(dbid, messageID, false, result));
    EXPECT_EQ(result.message, nullptr);
    const uint32_t sent = File(true, "Inbox");
    ASSERT_TRUE(CollectMessageElements(dbid, messageID, true, result));
    EXPECT_EQ(result.sentID, sent) << "no received copy, so the sent one";
    EXPECT_EQ(result.message, message);
    EXPECT_EQ(result.dbid, dbid);
    EXPECT_EQ(result.created, message->GetProperty("CTime")->GetTimeStamp());
    const uint32_t received = File(false, "Inbox");
    ASSERT_TRUE(CollectMessageElements(dbid, messageID, true, result));
    EXPECT_EQ(result.receivedID, received);
    // The call before had set sentID, so 0 here also shows that the result is cleared and not
    // merely added to.
    EXPECT_EQ(result.sentID, 0u) << "first only";
    ASSERT_TRUE(CollectMessageElements(dbid, messageID, false, result));
    EXPECT_EQ(result.sentID, sent);
    // An unknown message is an error, unlike a known message without copies, for which the first
    // call returned false.
    EXPECT_EQ(ThrownCode<HServerException>([&] { CollectMessageElements(dbid, messageID + 1000, false, result); }),
              501);
}

// Adding receivers: only from one's own copy of the very message, in a
// folder and not in the Trash, and only by a participant; every refusal
// leaves the receivers as they were.
TEST_F(MessageElementsTest, AddingReceiversFromOnesOwnCopy)
{
    const uint32_t carol = UserID("Carol");
    const uint32_t inFolder = File(true, "Inbox");
    const uint32_t inTrash = File(true, "Trash");
    // An empty folder name files the copy outside any folder. It is a copy of the right message,
    // yet it is refused below with the same code as an element that does not exist.
    const uint32_t outside = File(true, "");
    int32_t otherDB = 0;
    const uint32_t otherID = Send({"Bob"}, otherDB);
    const uint32_t ofAnother = File(GetDistributedMessage(otherDB, otherID), true, "Inbox", otherDB);
    struct Case {
        const char* who;
        uint32_t element;
        int code;
    };
    // Each row breaks one condition: no login, a user who neither sent nor received the message, a
    // copy of another message, a copy outside the folders, an unknown element, and a copy in the
    // Trash, which has a code of its own.
    const Case refusals[] = {
        {nullptr, inFolder, 10102},
        {"Carol", inFolder, 10103},
        {"Alice", ofAnother, 14806},
        {"Alice", outside, 14806},
        {"Alice", 999999, 14806},
        {"Alice", inTrash, 14816},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.who ? c.who : "guest");
        LogIn(c.who);
        EXPECT_EQ(ThrownCode<HServerException>(
                      [&] { AddDistributedMessageReceivers(c.element, dbid, messageID, &carol, 1); }),
                  c.code);
        EXPECT_EQ(Receivers(message), (std::vector<std::string>{"Bob"}));
    }
    LogIn("Alice");
    // A fixed request time, so that the new "Version" can be compared exactly.
    system->requestTime = 1700009999;
    // Bob already receives the message, so of these two just Carol is new and the call returns 1,
    // not 2. Repeating it returns 0.
    const uint32_t both[] = {UserID("Bob"), carol};
    EXPECT_EQ(AddDistributedMessageReceivers(inFolder, dbid, messageID, both, 2), 1);
    EXPECT_EQ(Receivers(message), (std::vector<std::string>{"Bob", "Carol"}));
    EXPECT_STREQ(message->GetProperty("Modifier")->GetText(), "Alice");
    EXPECT_EQ(message->GetProperty("Version")->GetTimeStamp(), 1700009999);
    // The "Receivers" text keeps the names from the time of sending, while the list read by the
    // helper above has grown to Bob and Carol.
    EXPECT_STREQ(message->GetProperty("Receivers")->GetText(), "Bob");
    EXPECT_EQ(AddDistributedMessageReceivers(inFolder, dbid, messageID, both, 2), 0) << "nobody new";
}

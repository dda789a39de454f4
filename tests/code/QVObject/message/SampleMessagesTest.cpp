// Sample private messages: receivers that are users (each once) with their
// received lists, attachments readable by the stored receivers, the sender's
// copy in "Sent" and the sender index; refusals make nothing at all.
#include "QVObject/message/SampleMessages.h"

#include <gtest/gtest.h>

#include "BulletinFixture.h"
#include "FollowFixture.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Fixture for all tests below. A test logs a user in, calls Create and then reads the stored
// message, the users' lists and the personal folders back through the lookups.
class SampleMessagesTest : public FollowTest {
protected:
    SampleMessagesTest()
    {
        RegisterMyFolderClasses();
        RecordKeptFiles();
    }

    // Hands the vector over as pointer and count, so an empty list arrives as a count of 0 and the
    // pointer is then not to be read.
    uint32_t Create(const TestArgs& args, const std::vector<uint32_t>& receivers,
                    const std::vector<FollowUpload>& uploads = {})
    {
        return CreateSampleMessage(args, uploads, receivers.data(), static_cast<int32_t>(receivers.size()));
    }

    int32_t MessageCount() { return InterfaceOf<HCollection>(GetMessageTree(true))->GetCount(); }
    int32_t SentCount() { return GetFolderElementRelation(GetMyFolderSent())->GetEntryCount(); }

    // Null when the sender has no such relation, since the cast of a null pointer stays null.
    // Check it before asking for a count.
    HTimeStampMap* SenderIndex(const char* sender)
    {
        return dynamic_cast<HTimeStampMap*>(
            GetSenderObject(UserID(sender))->GetRelation("SentDist", RELATION_MAP, nullptr));
    }

    // The sent copy of the message in "Sent"; null when there is none.
    HObject* SentElement(uint32_t messageID)
    {
        return FindMessageElement(GetMyFolderElementMap(), GetStoreMessage(messageID, true), true);
    }
};

} // namespace

TEST_F(SampleMessagesTest, ReceiversAreUsersTakenOnceAndListTheMessageFirst)
{
    LogIn("Alice");
    // Bob's list starts with an older entry, so finding the new id at index 0 below proves that it
    // went in front and not merely that it is in the list.
    InterfaceOf<HVector>(GetUserIdList(UserID("Bob"), "RIDs"))->Add(HValue().SetInt(424242));
    // Four receivers go in: Bob, a number that is no user, Carol and Bob again. Two are stored, in
    // the order of their first appearance: Bob, Carol.
    const uint32_t id = Create(TestArgs({{"Subject", TextValue("hello")},
                                         {"Data", TextValue("text")},
                                         {"UseConfirm", IntValue(1)},
                                         {"EditableByReceivers", IntValue(1)}}),
                               {UserID("Bob"), 987654, UserID("Carol"), UserID("Bob")});
    HObject* message = GetStoreMessage(id, true);
    EXPECT_EQ(Receivers(message), (std::vector<std::string>{"Bob", "Carol"}));
    auto* names = InterfaceOf<HRecord>(message->GetObject("Names"));
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names->GetValue(UserID("Carol"))->GetText(), "Carol");
    for (const char* user : {"Bob", "Carol"})
        EXPECT_EQ(InterfaceOf<HVector>(GetUserIdList(UserID(user), "RIDs"))->GetAt(0)->GetDWord(), id) << user;
    // The older 424242 plus one new id make 2. A list entry for each mention of Bob would make 3.
    EXPECT_EQ(InterfaceOf<HVector>(GetUserIdList(UserID("Bob"), "RIDs"))->GetCount(), 2);
    EXPECT_EQ(PropertyText(message, "Subject"), "hello");
    EXPECT_EQ(PropertyText(message, "Creator"), "Alice");
    EXPECT_EQ(message->GetProperty("CTime")->GetTimeStamp(), system->requestTime);
    EXPECT_EQ(message->GetProperty("EditableByReceivers")->GetInt(), 1);
    EXPECT_NE(message->GetObject("ReadTimes"), nullptr);
    EXPECT_TRUE(message->GetProperty("HtmlData")->IsEmpty()) << "an absent argument leaves it absent";
}

TEST_F(SampleMessagesTest, TheSenderKeepsASentCopyAndIsIndexedUnlessAReceiver)
{
    LogIn("Alice");
    const uint32_t toOthers = Create(TestArgs({{"Subject", TextValue("to Bob")}}), {UserID("Bob")});
    HObject* element = SentElement(toOthers);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(GetElementFolder(element)->GetID(), GetMyFolderSent()->GetID());
    EXPECT_EQ(PropertyText(element, "Subject"), "to Bob");
    EXPECT_EQ(element->GetProperty("UID")->GetDWord(), UserID("Alice"));
    EXPECT_EQ(PropertyText(element, "Creator"), "Alice");
    EXPECT_EQ(element->GetProperty("FileCount")->GetInt(), 0);
    EXPECT_EQ(element->GetProperty("CTime")->GetTimeStamp(), system->requestTime);
    ASSERT_NE(SenderIndex("Alice"), nullptr);
    EXPECT_EQ(SenderIndex("Alice")->GetEntryCount(), 1);

    // The clock moves on so that the second message gets another creation time than the first.
    system->requestTime += 10;
    const uint32_t toSelf = Create(TestArgs({{"Subject", TextValue("to us")}}), {UserID("Bob"), UserID("Alice")});
    EXPECT_NE(SentElement(toSelf), nullptr);
    // Both messages count here: the folder gets its copy whether or not the sender is also a
    // receiver. Only the index makes that difference.
    EXPECT_EQ(SentCount(), 2);
    EXPECT_EQ(SenderIndex("Alice")->GetEntryCount(), 1) << "a sender who receives it is not indexed";
}

TEST_F(SampleMessagesTest, UploadsAreReadableByTheStoredReceivers)
{
    LogIn("Alice");
    // The second receiver is no user. He is dropped before the access of the files is worked out,
    // so his number must not appear in the expected text.
    const uint32_t id = Create(TestArgs({{"Subject", TextValue("files")}}), {UserID("Bob"), 987654},
                               {{"/tmp/u1", "u1.txt"}, {"/tmp/u2", "u2.txt"}});
    // One text serves both files: the sender's entry comes first, then one entry for each stored
    // receiver, here Bob alone.
    const std::string access = " " + std::to_string(UserID("Alice")) + ":100 " + std::to_string(UserID("Bob")) + ":10";
    EXPECT_EQ(calls, (std::vector<std::string>{"keep u1.txt" + access, "keep u2.txt" + access}));
    EXPECT_EQ(SentElement(id)->GetProperty("FileCount")->GetInt(), 2);
}

TEST_F(SampleMessagesTest, RefusalsMakeNothing)
{
    struct Case {
        const char* name;
        const char* user;
        std::vector<uint32_t> receivers;
        bool pastFinish;
        int code;
    };
    LogIn("Alice");
    GetMyFolderSent();
    // An empty list and a list with nothing but unknown numbers end in the same code, so the check
    // is made on the receivers that remain and not on those passed in.
    const std::vector<Case> cases = {
        {"guest", nullptr, {UserID("Bob")}, false, 10102},
        {"no receiver is a user", "Alice", {987654, 0}, false, 14801},
        {"no receiver at all", "Alice", {}, false, 14801},
        {"a finish date in the past", "Alice", {UserID("Bob")}, true, 14829},
    };
    for (const Case& c : cases) {
        // The sent folder belongs to the login user, so Alice must be logged in for both counts.
        // The case's own user, null for the guest, is logged in only around the refused call.
        LogIn("Alice");
        const int32_t messages = MessageCount();
        const int32_t sent = SentCount();
        LogIn(c.user);
        TestArgs args({{"Subject", TextValue("x")}});
        if (c.pastFinish) {
            // The first entry fixes the element type as a pair of const char* and int, and the
            // braced ones after it convert to that. Together they set a finish of 1 January 2020.
            for (auto [name, number] : {std::pair{"SetFinish", 1}, {"FinishDate.Year", 2020}, {"FinishDate.Month", 1},
                                        {"FinishDate.Day", 1}})
                args.Add(name)->GetValue().SetInt(number);
        }
        // Create must throw the code of the case. The counts are compared afterwards, so a message
        // or sent copy left behind by a late refusal fails the test as well.
        EXPECT_EQ(ThrownCode<HServerException>([&] { Create(args, c.receivers); }), c.code) << c.name;
        LogIn("Alice");
        EXPECT_EQ(MessageCount(), messages) << c.name;
        EXPECT_EQ(SentCount(), sent) << c.name;
    }
}

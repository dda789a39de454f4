// The message and element lookups over real stores: which store a (DBID,
// id, private flag) triple reaches, the per-user objects and lists, the
// personal-folder element of a message under its creation time, and the
// small answers of the message command.
#include "QVObject/message/MessageLookups.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "MessageStoreFixture.h"
#include "QVObject/message/DistributedMessages.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "ValueMakers.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Alice is logged in before each test body, so every lookup runs for her until a test logs
// somebody else in.
class MessageLookupsTest : public MessageStoreTest {
protected:
    MessageLookupsTest() { LogIn("Alice"); }

    // Messages are put straight into the tree of the chosen store, without the sending code. Add
    // must answer 1 before the id is worth anything, and callers keep the id rather than the
    // pointer, because the lookups under test start from ids.
    uint32_t NewStoreMessage(bool isPrivate, const char* subject)
    {
        HObject* tree = GetMessageTree(isPrivate);
        HPersist* message = CreateObjectByClassName("Message", tree);
        EXPECT_EQ(InterfaceOf<HCollection>(tree)->Add(message), 1);
        message->SetProperty("Subject", subject);
        return message->GetID();
    }

    static std::string Subject(HObject* message)
    {
        return message ? message->GetProperty("Subject")->GetText() : "<none>";
    }
};

// A personal-folder element map: elements filed by time stamps that repeat.
class ElementMapTest : public MessageLookupsTest {
protected:
    // The map hangs below the private store and is made with a class that accepts the same time
    // more than once. File depends on that, since it uses one key for everything.
    ElementMapTest() { map = GetChildObject(GetMessageStore(true), "Elements", IFACE_MAP, "TimeStampMap"); }

    // Every element goes under the same time, so the time alone can't tell them apart and a lookup
    // has to compare type, message id, direction and store. A dbid of 0 stands for the private
    // store and leaves "DatabaseType" and "DBID" unset.
    HObject* File(const char* type, uint32_t eid, bool sent, int32_t dbid)
    {
        HPersist* element = CreateObjectByClassName("Object", map);
        // The answer must be 1 for the second and later elements too: a repeated time is no
        // obstacle to filing.
        EXPECT_EQ(InterfaceOf<HMap>(map)->Add(created, element), 1);
        element->SetProperty("ElementType", type);
        element->SetProperty("EID", eid);
        element->SetProperty("Sent", sent ? 1 : 0);
        if (dbid != 0) {
            element->SetProperty("DatabaseType", "Distributed");
            element->SetProperty("DBID", dbid);
        }
        return element;
    }

    const HValue created = ParsedValue("ts.1700000000");
    HObject* map = nullptr;
};

} // namespace

TEST_F(MessageLookupsTest, TheTripleChoosesTheStore)
{
    const uint32_t privateID = NewStoreMessage(true, "private");
    const uint32_t bulletinID = NewStoreMessage(false, "bulletin");
    int32_t dbid = 0;
    NewMessageText text;
    text.subject = "distributed";
    const uint32_t bob = UserID("Bob");
    // The call fills dbid with the number of the distributed file that took the message. The id is
    // of use only together with that number.
    const uint32_t distributedID = CreateMessage(text, 1, &bob, 1, dbid);
    NextRequest();
    EXPECT_EQ(Subject(FindMessage(0, privateID, true)), "private");
    EXPECT_EQ(Subject(FindMessage(0, bulletinID, false)), "bulletin");
    EXPECT_EQ(Subject(FindMessage(dbid, distributedID, true)), "distributed");
    EXPECT_EQ(Subject(FindMessage(dbid, bulletinID, false)), "bulletin") << "a DBID without the private flag";
    EXPECT_EQ(Subject(GetMessageByDB(dbid, distributedID, true)), "distributed");
    EXPECT_EQ(Subject(GetMessageByDB(0, privateID, true)), "private");
    // Trees and stores follow the same rule as messages: the private flag with a file number
    // reaches the distributed file, the flag with 0 the private store, and without the flag the
    // number is ignored.
    EXPECT_EQ(GetMessageTreeByDB(dbid, true), GetDistributedPrivateMessages(dbid));
    EXPECT_EQ(GetMessageTreeByDB(dbid, false), GetMessageTree(false));
    EXPECT_EQ(GetMessageStoreByDB(dbid, true), GetMessageDatabaseRoot(dbid));
    EXPECT_EQ(GetMessageStoreByDB(0, true), GetMessageStore(true));
}

TEST_F(MessageLookupsTest, MissingMessagesAreNullOrRefused)
{
    const uint32_t privateID = NewStoreMessage(true, "private");
    // The Find calls answer null for an unknown id, while the Get calls below throw.
    EXPECT_EQ(FindStoreMessage(privateID + 1000, true), nullptr);
    EXPECT_EQ(FindStoreMessage(privateID, false), nullptr) << "another store";
    EXPECT_EQ(FindStoreMessage(0, true), nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetStoreMessage(privateID + 1000, true); }), 501);
    // No message was sent in this test, so file 1 doesn't exist. The missing file is reported with
    // its own code 401, unlike the 501 of a missing message in a store that is there.
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetMessageByDB(1, 5, true); }), 401) << "no such file";
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetDistributedMessage(1, 5); }), 401);
}

TEST_F(MessageLookupsTest, AStoreWithoutFileIsMissing)
{
    // The system is closed before the file is removed and the user logs in again afterwards, so
    // that the lookups meet the missing file and not a store that is still open.
    system->Close();
    std::filesystem::remove(scratch / "data/forum.odbx");
    LogIn("Alice");
    // The three answers differ by call: the store and the message lookup give null, but asking for
    // the tree throws 501.
    EXPECT_EQ(GetMessageStore(false), nullptr);
    EXPECT_EQ(FindStoreMessage(1, false), nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([] { GetMessageTree(false); }), 501);
}

TEST_F(MessageLookupsTest, StoreUserObjectsAreMadeOnceAndKept)
{
    const uint32_t bob = UserID("Bob");
    HObject* first = GetStoreUserObject(bob, true);
    ASSERT_NE(first, nullptr);
    // Within one request the second call must give the very same object. Across NextRequest only
    // the ids are compared, since the object may then be loaded at another address.
    EXPECT_EQ(GetStoreUserObject(bob, true), first);
    InterfaceOf<HVector>(GetUserIdList(bob, "RIDs"))->Add(IntegerValue(42));
    const uint32_t id = first->GetID();
    NextRequest();
    EXPECT_EQ(GetStoreUserObject(bob, true)->GetID(), id);
    auto* received = InterfaceOf<HVector>(GetUserIdList(bob, "RIDs"));
    ASSERT_NE(received, nullptr);
    // One entry after the new request shows both that the list was stored and that fetching it
    // again didn't make a fresh one.
    EXPECT_EQ(received->GetCount(), 1);
    EXPECT_NE(GetDeletedIdRecord(GetStoreUserObject(bob, true)), nullptr);
    EXPECT_NE(GetStoreUserObject(bob, false)->GetID(), 0u) << "the bulletin store's own";
}

TEST_F(MessageLookupsTest, AlertURLAndDeleteMax)
{
    // The answer is what follows the first "?page=MyFolderMessageView". In the second case the
    // text begins with "a", so "a" and the first marker go and the second marker stays. A text
    // without the marker comes back whole, and null gives an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"qv?page=MyFolderMessageView&id=5", "&id=5"},
        {"a?page=MyFolderMessageView?page=MyFolderMessageView&x", "?page=MyFolderMessageView&x"},
        {"qv?page=Other&id=5", "qv?page=Other&id=5"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_STREQ(GetAlertURL(text).GetText(), expected) << text;
    EXPECT_STREQ(GetAlertURL(nullptr).GetText(), "");
    EXPECT_EQ(GetDeleteMax(false), 100);
    EXPECT_EQ(GetDeleteMax(true), 10000);
}

TEST_F(ElementMapTest, FindsTheElementOfItsStoreAndDirection)
{
    // The memo shares time, id and direction with the received message and differs only in its
    // type, so a lookup that skipped the type could answer it.
    HObject* memo = File("Memo", 7, false, 0);
    HObject* received = File("Message", 7, false, 0);
    HObject* sent = File("Message", 7, true, 0);
    HObject* distributedIn2 = File("Message", 7, false, 2);
    HObject* distributedSent = File("Message", 7, true, 3);
    (void)memo;
    EXPECT_EQ(FindMessageElementByTime(map, 7, created, false), received);
    EXPECT_EQ(FindMessageElementByTime(map, 7, created, true), sent);
    EXPECT_EQ(FindMessageElementByTime(map, 8, created, false), nullptr);
    // With file number 0 the folder lookup must agree with the private lookup above.
    EXPECT_EQ(FindMessageElementInFolder(map, 0, 7, created, false), received);
    EXPECT_EQ(FindMessageElementInFolder(map, 2, 7, created, false), distributedIn2);
    EXPECT_EQ(FindMessageElementInFolder(map, 3, 7, created, true), distributedSent);
    EXPECT_EQ(FindMessageElementInFolder(map, 3, 7, created, false), nullptr) << "another file";
    EXPECT_EQ(FindMessageElementInFolder(map, 2, 8, created, false), nullptr);
}

// Message ids repeat across the distributed files and the private store:
// the private lookup must not take a distributed element for its own.
TEST_F(ElementMapTest, ThePrivateLookupPassesOverDistributedElements)
{
    HObject* distributed = File("Message", 7, false, 1);
    // Time, id, type and direction all match here; only the element's file number rules it out,
    // and the answer is null until an element of the private store is filed.
    EXPECT_EQ(FindMessageElementByTime(map, 7, created, false), nullptr);
    HObject* ordinary = File("Message", 7, false, 0);
    EXPECT_EQ(FindMessageElementByTime(map, 7, created, false), ordinary);
    EXPECT_EQ(FindMessageElementInFolder(map, 1, 7, created, false), distributed);
}

// A map whose time keys are unique answers one object, not a collection.
TEST_F(ElementMapTest, NoCollectionUnderTheTimeIsRefused)
{
    HObject* unique = GetChildObject(GetMessageStore(true), "Unique", IFACE_MAP, "UniqueTimeStampMap");
    HPersist* element = CreateObjectByClassName("Object", unique);
    ASSERT_EQ(InterfaceOf<HMap>(unique)->Add(created, element), 1);
    // The entry under the time is the element itself, so there is nothing to search through, and
    // both lookups throw 101. A null map gets the same code, whereas a proper map with no entry
    // for the time is an ordinary miss and gives null.
    EXPECT_EQ(ThrownCode<HServerException>([&] { FindMessageElementByTime(unique, 7, created, false); }), 101);
    EXPECT_EQ(ThrownCode<HServerException>([&] { FindMessageElementInFolder(unique, 2, 7, created, false); }), 101);
    EXPECT_EQ(ThrownCode<HServerException>([&] { FindMessageElementByTime(nullptr, 7, created, false); }), 101);
    EXPECT_EQ(FindMessageElementByTime(map, 7, created, false), nullptr) << "nothing filed under the time";
}

// The message object's computed properties on messages of a real store:
// receiver count, read time, confirmation, publishing term (in local time,
// so these also run in other zones), "LastFollow", the in-memory "GID" and
// "FID", attachments and readers; and the bulletin category map.
#include "QVObject/message/HMessage.h"

#include <gtest/gtest.h>

#include "MessageStoreFixture.h"
#include "QVObject/message/HMessageCategoryMap.h"
#include "QVObject/message/MessageLookups.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/LocalTime.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Converts a local calendar time to seconds. Since the test dates and the request time both go
// through local time, the expected results hold in any time zone.
int32_t LocalSeconds(int year, int month, int day, int hour, int minute, int second)
{
    int32_t seconds = 0;
    EXPECT_EQ(MakeTimeT(seconds, year, month, day, hour, minute, second), 1);
    return seconds;
}

// Builds a date value whose time part may be HTime::None(), meaning a date without a time, which
// the publishing term treats differently from a given time.
HValue DateTimeValue(int year, int month, int day, HTime time)
{
    HValue value;
    value.SetDateTime(HDateTime{HDate{static_cast<int16_t>(year), static_cast<uint8_t>(month),
                                      static_cast<uint8_t>(day)},
                                time});
    return value;
}

// Fixture with Alice logged in and the clock fixed at noon, so that the term cases can lie one
// second to either side of the request time.
class HMessageTest : public MessageStoreTest {
protected:
    HMessageTest()
    {
        LogIn("Alice");
        // 15 November 2023, noon, local time.
        system->requestTime = LocalSeconds(2023, 11, 15, 12, 0, 0);
    }

    // A new private message of the ordinary store, created by the login user.
    HMessage* NewMessage()
    {
        HObject* tree = GetMessageTree(true);
        HPersist* message = CreateObjectByClassName("Message", tree);
        EXPECT_EQ(InterfaceOf<HCollection>(tree)->Add(message), 1);
        // The creator is recorded here by hand. IsMyWaiting and the reader count depend on it, so
        // whoever is logged in when NewMessage runs counts as the creator.
        message->SetProperty("UID", system->user->GetID());
        return dynamic_cast<HMessage*>(static_cast<HObject*>(message));
    }

    // The message as the next request loads it.
    HMessage* Reloaded(uint32_t id)
    {
        // Starting the next request drops the loaded objects, so callers take the id first and
        // must use the returned pointer from then on. The result is null if the stored object does
        // not load as an HMessage.
        NextRequest();
        return dynamic_cast<HMessage*>(GetStoreMessage(id, true));
    }

    static bool Flag(HObject* message, const char* name)
    {
        return message->GetProperty(name)->GetInt() != 0;
    }
};

} // namespace

TEST_F(HMessageTest, IsStoredAndLoadedAsClassMessage)
{
    const uint32_t id = NewMessage()->GetID();
    HMessage* message = Reloaded(id);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message->ClassName(), "Message");
}

// The count is worked out at the first read and then kept in the object. Read at 0, it stays 0
// after two receivers are added, and only the newly loaded message gives 2. Code that changes UIDs
// must not expect the count to follow within the same request.
TEST_F(HMessageTest, UserCountIsCountedOncePerLoadedObject)
{
    HMessage* message = NewMessage();
    EXPECT_EQ(message->GetProperty("usercount")->GetInt(), 0) << "no UIDs";
    auto* receivers = InterfaceOf<HVector>(GetIdList(message, "UIDs"));
    receivers->Add(HValue().SetInt(5));
    receivers->Add(HValue().SetInt(6));
    EXPECT_EQ(message->GetProperty("UserCount")->GetInt(), 0) << "kept for the life of the loaded object";
    EXPECT_EQ(Reloaded(message->GetID())->GetProperty("UserCount")->GetInt(), 2);
}

// ReadTime is the entry of the logged-in user in ReadTimes, so the same message gives Alice a time
// and Bob an empty value. A guest gets 10102.
TEST_F(HMessageTest, ReadTimeNeedsALoginAndComesFromReadTimes)
{
    HMessage* message = NewMessage();
    const uint32_t alice = system->user->GetID();
    EXPECT_TRUE(message->GetProperty("ReadTime")->IsEmpty());
    EXPECT_FALSE(Flag(message, "IsConfirmMessage"));
    auto* readTimes = InterfaceOf<HRecord>(GetChildObject(message, "ReadTimes", IFACE_RECORD, "Record"));
    readTimes->SetValue(alice, HValue().SetTimeStamp(1700000500));
    EXPECT_TRUE(Flag(message, "IsConfirmMessage"));
    EXPECT_EQ(message->GetProperty("ReadTime")->GetTimeStamp(), 1700000500);
    LogIn("Bob");
    EXPECT_TRUE(message->GetProperty("ReadTime")->IsEmpty()) << "Bob has not read it";
    LogIn(nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { message->GetProperty("ReadTime"); }), 10102);
    // With the record gone there is nothing to look up, yet the guest is still refused: the login
    // check comes before the lookup.
    message->RemoveObject("ReadTimes");
    EXPECT_EQ(ThrownCode<HServerException>([&] { message->GetProperty("ReadTime"); }), 10102)
        << "also without ReadTimes";
}

// Counts the receivers who have a read time, plus the creator. With receivers 5 and 6 and read
// times for 6 and 7 the result is 1, as 7 is no receiver. The creator's read time makes it 2, and
// listing the creator as a receiver too must not make it 3.
TEST_F(HMessageTest, ReaderCountCountsReceiversAndTheCreatorWithReadTimes)
{
    HMessage* message = NewMessage();
    EXPECT_EQ(message->GetProperty("GetReaderCount")->GetInt(), 0);
    auto* receivers = InterfaceOf<HVector>(GetIdList(message, "UIDs"));
    auto* readTimes = InterfaceOf<HRecord>(GetChildObject(message, "ReadTimes", IFACE_RECORD, "Record"));
    const uint32_t creator = system->user->GetID();
    receivers->Add(HValue().SetInt(5));
    receivers->Add(HValue().SetInt(6));
    readTimes->SetValue(6, HValue().SetTimeStamp(1));
    readTimes->SetValue(7, HValue().SetTimeStamp(1));  // not a receiver
    EXPECT_EQ(message->GetProperty("GetReaderCount")->GetInt(), 1);
    readTimes->SetValue(creator, HValue().SetTimeStamp(1));
    EXPECT_EQ(message->GetProperty("GetReaderCount")->GetInt(), 2) << "the creator, not a receiver";
    receivers->Add(HValue().SetInt(static_cast<int32_t>(creator)));
    EXPECT_EQ(message->GetProperty("GetReaderCount")->GetInt(), 2) << "the creator counted once";
}

// The publishing term against the request time, 15 November 2023 12:00.
TEST_F(HMessageTest, PublishingTermByLocalDateAndTime)
{
    // None is a date without a time and not midnight. The two finish cases for today depend on
    // this difference.
    const HTime none = HTime::None();
    const HTime noon = HTime{12, 0, 0, 0};
    const HTime afternoon = HTime{12, 0, 1, 0};
    struct Case {
        const char* label;
        int enable;
        HValue publish;
        HValue finish;
        bool waiting;
        bool finished;
    };
    // Both limits belong to the term: at exactly the publish time a message is no longer waiting,
    // and at exactly the finish time it is not yet finished. Without a time, a publish date counts
    // from the start of its day and a finish date lasts to the end of its day. With EnableTerm at
    // 0 both dates are ignored, even if they would mean waiting and finished at once.
    const Case cases[] = {
        {"term switched off", 0, DateTimeValue(2023, 11, 16, none), DateTimeValue(2023, 11, 1, none), false, false},
        {"no publish date", 1, HValue(), HValue(), false, false},
        {"publish tomorrow", 1, DateTimeValue(2023, 11, 16, none), HValue(), true, false},
        {"publish today without time", 1, DateTimeValue(2023, 11, 15, none), HValue(), false, false},
        {"publish one second later", 1, DateTimeValue(2023, 11, 15, afternoon), HValue(), true, false},
        {"publish at the request time", 1, DateTimeValue(2023, 11, 15, noon), HValue(), false, false},
        {"finish today without time", 1, HValue(), DateTimeValue(2023, 11, 15, none), false, false},
        {"finish yesterday", 1, HValue(), DateTimeValue(2023, 11, 14, none), false, true},
        {"finish earlier today", 1, HValue(), DateTimeValue(2023, 11, 15, HTime{11, 59, 59, 0}), false, true},
        {"finish at the request time", 1, HValue(), DateTimeValue(2023, 11, 15, noon), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HMessage* message = NewMessage();
        message->SetProperty("EnableTerm", c.enable);
        message->SetProperty("PublishDateTime", c.publish);
        message->SetProperty("FinishDateTime", c.finish);
        EXPECT_EQ(Flag(message, "IsWaiting"), c.waiting);
        EXPECT_EQ(Flag(message, "IsMyWaiting"), c.waiting) << "the creator";
        EXPECT_EQ(Flag(message, "IsFinished"), c.finished);
        // Publishing is whatever is neither waiting nor finished, so a message without any dates
        // is being published.
        EXPECT_EQ(Flag(message, "IsPublishing"), !c.waiting && !c.finished);
        LogIn("Bob");
        EXPECT_FALSE(Flag(message, "IsMyWaiting")) << "not the creator";
        EXPECT_EQ(Flag(message, "IsWaiting"), c.waiting);
        // Back to Alice, because the next round's NewMessage takes the logged-in user as the
        // creator.
        LogIn("Alice");
    }
}

// A missing Follows and an empty one both give null, so callers need a single check. With three
// follows, the one added last is returned, also after a reload.
TEST_F(HMessageTest, LastFollowIsTheNewestFollow)
{
    HMessage* message = NewMessage();
    EXPECT_EQ(message->GetObject("LastFollow"), nullptr) << "no Follows";
    HObject* follows = GetChildObject(message, "Follows", IFACE_COLLECTION, "TreeSet");
    EXPECT_EQ(message->GetObject("lastfollow"), nullptr) << "Follows empty";
    std::vector<uint32_t> ids;
    for (int i = 0; i < 3; ++i) {
        HPersist* follow = CreateObjectByClassName("Object", follows);
        ASSERT_EQ(InterfaceOf<HCollection>(follows)->Add(follow), 1);
        // The id is read after Add, once the follow belongs to the collection.
        ids.push_back(follow->GetID());
    }
    HObject* last = Reloaded(message->GetID())->GetObject("LastFollow");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetID(), ids.back());
}

// Both values can be read back while the object is loaded and read as 0 after a reload. Names
// match in any case, as "gid" is read back as "GID".
TEST_F(HMessageTest, GidAndFidLiveInMemoryOnly)
{
    HMessage* message = NewMessage();
    message->SetProperty("gid", HValue().SetInt(12));
    message->SetProperty("FID", HValue().SetInt(34));
    EXPECT_EQ(message->GetProperty("GID")->GetInt(), 12);
    EXPECT_EQ(message->GetProperty("fid")->GetInt(), 34);
    // Subject serves as the control: it survives the reload, so the zeros for the other two mean
    // that they were left out and not that the message failed to be saved.
    message->SetProperty("Subject", HValue().SetString("kept"));
    HMessage* loaded = Reloaded(message->GetID());
    EXPECT_EQ(loaded->GetProperty("GID")->GetInt(), 0);
    EXPECT_EQ(loaded->GetProperty("FID")->GetInt(), 0);
    EXPECT_STREQ(loaded->GetProperty("Subject")->GetText(), "kept");
}

// The answer is the shared null value, not 0, both without Files and with an empty list. One entry
// turns it into 1.
TEST_F(HMessageTest, FileAttachedNeedsAnEntryInFiles)
{
    HMessage* message = NewMessage();
    EXPECT_EQ(message->GetProperty("FileAttached"), &HValue::GetNullValue());
    HObject* files = GetChildObject(message, "Files", IFACE_COLLECTION, "List");
    EXPECT_EQ(message->GetProperty("FileAttached"), &HValue::GetNullValue()) << "empty";
    HPersist* file = CreateObjectByClassName("Object", files);
    ASSERT_EQ(InterfaceOf<HCollection>(files)->AddTail(file), 1);
    EXPECT_EQ(message->GetProperty("FileAttached")->GetInt(), 1);
}

class HMessageCategoryMapTest : public MessageStoreTest {};

// Adds a category, refuses it a second time, and refuses one created for another store. After a
// reload the category must still be found by its id, and removing it works once and then returns
// 0.
TEST_F(HMessageCategoryMapTest, HoldsCategoriesOfItsOwnStoreByTheirIds)
{
    HObject* forum = GetMessageStore(false);
    auto* categories =
        dynamic_cast<HMessageCategoryMap*>(GetChildObject(forum, "Categories", IFACE_MAP, "MessageCategoryMap"));
    ASSERT_NE(categories, nullptr);
    HPersist* sales = CreateObjectByClassName("Object", categories);
    EXPECT_EQ(categories->AddCategory(sales), 1);
    EXPECT_NE(sales->GetID(), 0u) << "attached on the way";
    EXPECT_EQ(categories->AddCategory(sales), 0) << "once";
    // This object is created for the Message store while the map belongs to the bulletin store.
    // Its id would have no meaning there, so AddCategory must return 0.
    HPersist* foreign = system->CreateObject("Object", "Message");
    EXPECT_EQ(categories->AddCategory(foreign), 0) << "another store";
    EXPECT_TRUE(categories->ContainsCategory(sales));
    const uint32_t id = sales->GetID();
    NextRequest();
    categories = dynamic_cast<HMessageCategoryMap*>(GetMessageStore(false)->GetObject("Categories"));
    ASSERT_NE(categories, nullptr);
    EXPECT_TRUE(categories->ContainsCategoryID(id));
    ASSERT_NE(categories->GetCategory(id), nullptr);
    // An unknown id gives null and no exception, so a caller has to check the result.
    EXPECT_EQ(categories->GetCategory(id + 1000), nullptr);
    EXPECT_EQ(categories->GetProperty("Count")->GetInt(), 1);
    EXPECT_EQ(categories->RemoveCategoryByID(id), 1);
    EXPECT_EQ(categories->RemoveCategoryByID(id), 0);
    EXPECT_FALSE(categories->ContainsCategoryID(id));
    EXPECT_EQ(categories->GetProperty("Count")->GetInt(), 0);
}

// The map is created but not attached to a store, so it has no id. The category is made for the
// same store name, which leaves the missing id of the map as the reason for the refusal.
TEST_F(HMessageCategoryMapTest, AMapWithoutIdTakesNothing)
{
    HPersist* loose = system->CreateObject("MessageCategoryMap", "Forum");
    auto* categories = dynamic_cast<HMessageCategoryMap*>(static_cast<HObject*>(loose));
    ASSERT_NE(categories, nullptr);
    HPersist* category = system->CreateObject("Object", "Forum");
    EXPECT_EQ(categories->AddCategory(category), 0);
}

// The application's own answers to its late-bound hooks, run through the
// real stores with the binder the program uses: a new distributed message
// leaves the sender's copy in the personal folders, a received message is
// imported once and reading marks it, bulletin threads take publishing
// terms, and new bulletin categories get their members.
#include "QVObject/message/MessageServiceBindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoundMessageServices.h"
#include "BulletinFixture.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/BulletinCategories.h"
#include "QVObject/message/BulletinThreads.h"
#include "QVObject/message/DistributedFollows.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageFollows.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageImport.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/SampleMessages.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

class ServiceBindingsTest : public BulletinTest {
protected:
    BoundMessageServices boundServices;

    // The user's elements of the message (dbid 0: the "Message" store).
    std::vector<HTarget*> ElementsOf(const char* name, int32_t dbid, uint32_t messageID, bool sent)
    {
        std::vector<HTarget*> found;
        LogIn(name);
        for (HTarget* element : LoginUserElements())
            if (element->GetProperty("EID")->GetDWord() == messageID && element->GetProperty("DBID")->GetInt() == dbid &&
                IsSentMessageElement(element) == sent)
                found.push_back(element);
        return found;
    }

    // A received element of a distributed message in the Inbox, unread, as
    // the message notice files it.
    HTarget* FileReceivedElement(const char* name, int32_t dbid, uint32_t messageID)
    {
        LogIn(name);
        HTarget* element = CreateMyFolderElement(GetMyFolderElementMap(), "Message", system->requestTime,
                                                 system->requestTime);
        element->SetProperty("EID", messageID);
        element->SetProperty("DatabaseType", "Distributed");
        element->SetProperty("DBID", dbid);
        PutElementIntoFolder(element, GetMyFolderInbox(), true);
        return element;
    }

    static bool InSentIndex(HTarget* element)
    {
        HTarget* sender = GetSenderObject(element->GetProperty("UID")->GetDWord());
        auto* index = dynamic_cast<HTimeStampMap*>(sender->GetRelation("SentDist", RELATION_MAP, nullptr));
        return index && index->Exists(MyFolderStamp(GetElementCTime(element)), element->GetID());
    }
};

TEST_F(ServiceBindingsTest, ADistributedMessageLeavesTheSendersCopyInSent)
{
    struct Case {
        const char* what;
        std::vector<const char*> receivers;
        bool indexedAsSent;
    };
    for (const Case& c : {Case{"to others", {"Bob", "Carol"}, true}, Case{"to herself too", {"Bob", "Alice"}, false}}) {
        SCOPED_TRACE(c.what);
        ++system->requestTime;
        LogIn("Alice");
        int32_t dbid = 0;
        const uint32_t id = Send(c.receivers, dbid, "quarterly numbers");
        const HValue created = HValue().SetTimeStamp(system->requestTime);
        NextRequest();

        const std::vector<HTarget*> sent = ElementsOf("Alice", dbid, id, true);
        ASSERT_EQ(sent.size(), 1u);
        HTarget* element = sent[0];
        EXPECT_EQ(GetElementFolder(element), GetMyFolderSent());
        EXPECT_EQ(FindMessageElementInFolder(GetMyFolderElementMap(), dbid, id, created, true), element);
        EXPECT_STREQ(element->GetProperty("Subject")->GetString(), "quarterly numbers");
        EXPECT_STREQ(element->GetProperty("AlertData")->GetString(), "body");
        EXPECT_STREQ(element->GetProperty("Receivers")->GetString(), "Bob");
        EXPECT_EQ(element->GetProperty("ReceiversCount")->GetInt(), 2);
        EXPECT_EQ(element->GetProperty("DBID")->GetInt(), dbid);
        EXPECT_EQ(element->GetProperty("UID")->GetDWord(), UserID("Alice"));
        EXPECT_EQ(InSentIndex(element), c.indexedAsSent);
        // The sender's copy is nobody else's.
        EXPECT_TRUE(ElementsOf("Bob", dbid, id, true).empty());
    }
}

TEST_F(ServiceBindingsTest, ReadingADistributedMessageMarksTheReceivedElement)
{
    LogIn("Alice");
    int32_t dbid = 0;
    const uint32_t id = Send({"Bob"}, dbid);
    const HValue created = HValue().SetTimeStamp(system->requestTime);
    const uint32_t elementID = FileReceivedElement("Bob", dbid, id)->GetID();
    NextRequest();
    EXPECT_EQ(GetMyFolderInbox()->GetProperty("UnreadCount")->GetInt(), 1);

    EXPECT_EQ(ReadDistributedMessageElement(dbid, id + 1, created), 0);
    EXPECT_EQ(ReadDistributedMessageElement(dbid, id, created), 1);
    NextRequest();
    EXPECT_TRUE(IsMyFolderElementRead(GetMyFolderElement(elementID)));
    EXPECT_EQ(GetMyFolderInbox()->GetProperty("UnreadCount")->GetInt(), 0);
    // The sender has no received element to mark, and a guest no folders.
    LogIn("Alice");
    EXPECT_EQ(ReadDistributedMessageElement(dbid, id, created), 0);
    LogIn(nullptr);
    EXPECT_EQ(ReadDistributedMessageElement(dbid, id, created), 0);
}

TEST_F(ServiceBindingsTest, AReceivedMessageIsImportedOnceAndReadingMarksIt)
{
    LogIn("Alice");
    const std::vector<uint32_t> receivers{UserID("Bob")};
    const uint32_t id = CreateSampleMessage(TestArgs{{"Subject", TextValue("lunch")}}, {}, receivers.data(), 1);
    NextRequest();
    ASSERT_EQ(ElementsOf("Alice", 0, id, true).size(), 1u);

    for (int run = 0; run < 2; ++run) {
        ++system->requestTime;
        LogIn("Bob");
        ASSERT_EQ(ImportNewMessagesToMyFolder(), 1);
        NextRequest();
        const std::vector<HTarget*> received = ElementsOf("Bob", 0, id, false);
        ASSERT_EQ(received.size(), 1u) << "run " << run;
        EXPECT_FALSE(IsMyFolderElementRead(received[0]));
    }
    LogIn("Bob");
    EXPECT_TRUE(ReadMessageElement(id));
    NextRequest();
    EXPECT_TRUE(IsMyFolderElementRead(ElementsOf("Bob", 0, id, false).at(0)));
    LogIn("Carol");
    EXPECT_FALSE(ReadMessageElement(id));
}

TEST_F(ServiceBindingsTest, AReceiversAnswerConfirmsTheirElement)
{
    LogIn("Alice");
    NewMessageText text;
    text.subject = "please confirm";
    text.useConfirm = true;
    const std::vector<uint32_t> receivers{UserID("Bob")};
    int32_t dbid = 0;
    const uint32_t id = CreateMessage(text, system->requestTime, receivers.data(), 1, dbid);
    HTarget* element = FileReceivedElement("Bob", dbid, id);
    SetUnconfirmedMessageElement(element);
    const uint32_t elementID = element->GetID();
    NextRequest();
    ASSERT_FALSE(IsConfirmedMessageElement(GetMyFolderElement(elementID)));

    NewFollowText answer;
    answer.data = "read it";
    ASSERT_NE(AddDistributedMessageFollow(dbid, id, answer), 0u);
    NextRequest();
    EXPECT_TRUE(IsConfirmedMessageElement(GetMyFolderElement(elementID)));
}

TEST_F(ServiceBindingsTest, ABulletinThreadStoresItsPublishingTerm)
{
    LogIn("Alice");
    HDateTime request;
    request.Set(2030, 4, 1, 13, 0, 0, 0);
    system->requestTime = request.GetTimeT();
    auto threadArgs = [](const char* subject, const char* day) {
        return TestArgs{{"Subject", TextValue(subject)},        {"Data", TextValue("body")},
                        {"SetPublish", IntValue(1)},            {"PublishDate.Year", TextValue("2030")},
                        {"PublishDate.Month", TextValue("4")},  {"PublishDate.Day", TextValue(day)},
                        {"PublishTime.Hour", TextValue("12")},  {"PublishTime.Minute", TextValue("30")}};
    };
    const uint32_t id = CreateBulletinThread(threadArgs("later", "3"), 0, 0);
    EXPECT_EQ(ThrownCode<HQVException>([&] { CreateBulletinThread(threadArgs("too early", "1"), 0, 0); }), 14828);
    NextRequest();

    HObject* thread = FindStoreMessage(id, false);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->GetProperty("EnableTerm")->GetInt(), 1);
    HDateTime publish;
    publish.Set(2030, 4, 3, 12, 30, 0, 0);
    EXPECT_EQ(thread->GetProperty("MTime")->GetTimeStamp(), publish.GetTimeT());
    EXPECT_EQ(InterfaceOf<HCollection>(GetMessageTree(false))->GetCount(), 1);
}

TEST_F(ServiceBindingsTest, ANewBulletinCategoryHasTheMembersOfTheRequest)
{
    AsAdministrator();
    TestArgs args{{"UID", IntValue(static_cast<int32_t>(UserID("Carol")))},
                  {"UID", IntValue(static_cast<int32_t>(GroupID()))}};
    const uint32_t id = CreateBulletinCategory("News", args)->GetID();
    NextRequest();

    HObject* category = GetBulletinCategory(id);
    EXPECT_EQ(Ids(category->GetObject("Members")), (std::vector<uint32_t>{UserID("Carol"), GroupID()}));
    EXPECT_EQ(Ids(category->GetObject("Groups")), std::vector<uint32_t>{GroupID()});
    EXPECT_TRUE(IsUserInBulletinCategory(id, UserID("Carol")));
    EXPECT_TRUE(IsUserInBulletinCategory(id, UserID("Bob")));  // through the group
    EXPECT_FALSE(IsUserInBulletinCategory(id, UserID("Alice")));
}

TEST_F(ServiceBindingsTest, AFollowBringsItsThreadToTheTop)
{
    LogIn("Alice");
    auto create = [&](const char* subject, int32_t time) {
        system->requestTime = time;
        return CreateBulletinThread(TestArgs{{"Subject", TextValue(subject)}, {"Data", TextValue("body")},
                                             {"CanFollow", IntValue(1)}},
                                    0, 0);
    };
    const uint32_t older = create("older", 1700000100);
    const uint32_t newer = create("newer", 1700000200);
    NextRequest();
    auto idsOf = [](HObject* list) {
        std::vector<uint32_t> ids;
        WalkBulletinMap(list, false, [&](HObject* thread) {
            ids.push_back(thread->GetID());
            return true;
        });
        return ids;
    };
    auto publicWhatsNew = [] { return InterfaceOf<HTarget>(GetForumRoot())->GetRelation("PublicWhatsNew"); };
    ASSERT_EQ(idsOf(publicWhatsNew()), (std::vector<uint32_t>{newer, older}));

    system->requestTime = 1700000300;
    TestArgs reply{{"Data", TextValue("agreed")}};
    FollowRequest request;
    request.args = &reply;
    ASSERT_NE(AddMessageFollow(older, request, false), 0u);
    NextRequest();
    EXPECT_EQ(idsOf(publicWhatsNew()), (std::vector<uint32_t>{older, newer}));
    EXPECT_EQ(idsOf(GetBulletinUpdateList()), (std::vector<uint32_t>{older, newer}));
    EXPECT_EQ(GetForumRoot()->GetProperty("UpdateIndex")->GetInt(), 3);
    EXPECT_EQ(FindStoreMessage(older, false)->GetProperty("MTime")->GetTimeStamp(), 1700000300);
}

}  // namespace

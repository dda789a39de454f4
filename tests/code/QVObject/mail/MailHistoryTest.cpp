// The mail history: which mails record which addresses, the cap of 100 with
// its tie rule, pruning of histories whose mails are gone, the sorted list
// that pages walk, damaged histories, and a history id of another user's
// store answered as absent without touching either user's histories.
#include "QVObject/mail/MailHistory.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "MailFolderFixture.h"
#include "QVObject/mail/HMailHistoryList.h"
#include "TXTools/process/HException.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "objects/model/ObjectLookup.h"

using namespace mailtest;

namespace {

class MailHistoryTest : public MailFolderTest {
protected:
    MailHistoryTest() { RegisterBTreeApplicationClasses(); }

    uint32_t Received(const char* from, int32_t ctime, bool read = true, const char* subject = "subject")
    {
        const uint32_t id = AddMail(GetMailInboxFolder(), ctime, 100, read, "Mail", subject);
        GetMailElement(id)->SetProperty("From", from);
        return id;
    }
    uint32_t Sent(const char* to, const char* cc, const char* bcc, int32_t ctime)
    {
        const uint32_t id = AddMail(GetMailSentFolder(), ctime, 100, true, "SentMail");
        HTarget* element = GetMailElement(id);
        element->SetProperty("To", to);
        element->SetProperty("CC", cc);
        element->SetProperty("BCC", bcc);
        return id;
    }
    // The element ids of the address's history in relation order; empty
    // when there is none.
    static std::vector<uint32_t> Mails(const char* address)
    {
        std::vector<uint32_t> ids;
        HTarget* history = FindMailHistory(address, false);
        auto* elements = history ? InterfaceOf<HCollection>(history->GetRelation("Elements")) : nullptr;
        for (HIterator* it = elements ? elements->GetIterator() : nullptr; it && it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
        return ids;
    }
    // The list's walk for the address, sort key and reverse flag.
    static std::vector<uint32_t> Walk(const char* address, const char* sort, int reverse)
    {
        HMailHistoryList* list = GetMailHistoryList(address);
        list->SetProperty("Sort", HValue().SetString(sort));
        list->SetProperty("Reverse", HValue().SetInt(reverse));
        std::vector<uint32_t> ids;
        for (HIterator* it = list->GetIterator(); it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
        return ids;
    }
    static int32_t HistoryCount()
    {
        auto* map = dynamic_cast<HPersist*>(GetMailHistoryMap(false));
        return map ? map->GetProperty("Count")->GetInt() : 0;
    }
};

using Ids = std::vector<uint32_t>;

}  // namespace

TEST_F(MailHistoryTest, AnUnreadMailIsNotRecordedAndReadingItRecordsItsSender)
{
    const uint32_t id = Received("Taro Yamada <taro@example.jp>", 1600000000, false);
    EXPECT_FALSE(RecordMailHistoryByID(id));
    EXPECT_EQ(HistoryCount(), 0);
    MarkMailRead(id);
    EXPECT_EQ(Mails("taro@example.jp"), Ids{id});
    EXPECT_EQ(FindMailHistory("taro@example.jp", false)->GetProperty("Mail")->GetString(), std::string("taro@example.jp"));
    // A mail recorded again stays one entry.
    EXPECT_TRUE(RecordMailHistoryByID(id));
    EXPECT_EQ(Mails("taro@example.jp"), Ids{id});
}

TEST_F(MailHistoryTest, ASentMailRecordsEachRecipientOnceUnderItsBareAddress)
{
    const uint32_t id =
        Sent("A <a@example.jp>, b@example.jp", "a@example.jp, \"Yamada, Taro\" <c@example.jp>", "B@example.jp", 1600000000);
    EXPECT_TRUE(RecordMailHistoryByID(id));
    // Keys are compared byte for byte: "B@" and "b@" are two histories.
    for (const char* address : {"a@example.jp", "b@example.jp", "c@example.jp", "B@example.jp"})
        EXPECT_EQ(Mails(address), Ids{id}) << address;
    EXPECT_EQ(HistoryCount(), 4);
    auto* histories = InterfaceOf<HCollection>(GetMailElement(id)->GetRelation("Histories"));
    ASSERT_NE(histories, nullptr);
    EXPECT_EQ(histories->GetCount(), 4);
    EXPECT_TRUE(Mails("A <a@example.jp>").empty());
}

TEST_F(MailHistoryTest, WhatRecordsNothing)
{
    const struct {
        const char* type;
        const char* from;
        bool read;
        bool recorded;
    } cases[] = {
        {"Mail", "", true, false},
        {"Note", "n@example.jp", true, false},
        {"Mail", "r@example.jp", true, true},
    };
    int32_t ctime = 1600000000;
    for (const auto& c : cases) {
        const uint32_t id = AddMail(GetMailInboxFolder(), ++ctime, 10, c.read, c.type);
        GetMailElement(id)->SetProperty("From", c.from);
        EXPECT_EQ(RecordMailHistoryByID(id), c.recorded) << c.type << " " << c.from;
    }
    EXPECT_FALSE(RecordMailHistoryByID(424242));
    EXPECT_FALSE(AddMailToHistory("", GetMailElement(Received("x@example.jp", 1))));
    EXPECT_EQ(FindMailHistory("", true), nullptr);
}

TEST_F(MailHistoryTest, TheHundredAndFirstMailDropsTheOldestLowestIdFirst)
{
    // Two mails share the oldest time: the lower id goes first.
    std::vector<uint32_t> ids;
    ids.push_back(Received("p@example.jp", 1500000000));
    ids.push_back(Received("p@example.jp", 1500000000));
    for (int i = 2; i < kMailHistoryLimit; ++i)
        ids.push_back(Received("p@example.jp", 1600000000 - i));
    for (uint32_t id : ids)
        ASSERT_TRUE(RecordMailHistoryByID(id));
    ASSERT_EQ(Mails("p@example.jp").size(), 100u);
    const uint32_t newest = Received("p@example.jp", 1700000000);
    ASSERT_TRUE(RecordMailHistoryByID(newest));
    std::vector<uint32_t> kept = Mails("p@example.jp");
    ASSERT_EQ(kept.size(), 100u);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), ids[0]), 0);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), ids[1]), 1);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), newest), 1);
    // The dropped mail no longer lists the history.
    auto* back = InterfaceOf<HCollection>(GetMailElement(ids[0])->GetRelation("Histories"));
    EXPECT_TRUE(!back || back->IsEmpty());
    // One more drops the next oldest.
    ASSERT_TRUE(RecordMailHistoryByID(Received("p@example.jp", 1700000001)));
    kept = Mails("p@example.jp");
    EXPECT_EQ(std::count(kept.begin(), kept.end(), ids[1]), 0);
    EXPECT_EQ(kept.size(), 100u);
}

TEST_F(MailHistoryTest, TheListSortsByTimeOrSubjectAndKeepsTheOrderForOtherKeys)
{
    const uint32_t b = Received("s@example.jp", 1600000300, true, "beta");
    const uint32_t a = Received("s@example.jp", 1600000100, true, "alpha");
    const uint32_t c = Received("s@example.jp", 1600000200, true, "alpha");
    for (uint32_t id : {b, a, c})
        ASSERT_TRUE(RecordMailHistoryByID(id));
    const struct {
        const char* sort;
        int reverse;
        Ids expected;
    } cases[] = {
        {"", 0, {b, c, a}},
        {"EventTime", 0, {b, c, a}},
        {"eventtime", 1, {a, c, b}},
        {"subject", 1, {a, c, b}},
        {"Subject", 0, {b, c, a}},
        {"Size", 0, {b, a, c}},
        {"Size", 1, {b, a, c}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Walk("Someone <s@example.jp>", c.sort, c.reverse), c.expected) << c.sort << " " << c.reverse;
    HMailHistoryList* list = GetMailHistoryList("Someone <s@example.jp>");
    EXPECT_EQ(list->GetProperty("Mail")->GetString(), std::string("s@example.jp"));
    EXPECT_TRUE(list->GetProperty("Other")->IsEmpty());
    EXPECT_EQ(list->SetProperty("Other", HValue().SetInt(1)), 0);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_TRUE(list->ContainsID(a));
    EXPECT_EQ(list->GetByID(424242), nullptr);
    EXPECT_EQ(list->GetInterface(IFACE_TARGET), nullptr);
    EXPECT_EQ(GetMailHistoryList("t@example.jp"), list);
}

TEST_F(MailHistoryTest, AnEmptyListThrowsOnFirstLastAndNext)
{
    HMailHistoryList* list = GetMailHistoryList("nobody@example.jp");
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_THROW(list->GetHead(), HMemoryException);
    EXPECT_THROW(list->GetTail(), HMemoryException);
    HIterator* it = list->GetIterator();
    EXPECT_FALSE(it->HasNext());
    EXPECT_EQ(Outcome([&] { it->GetNext(); }), 501);
}

TEST_F(MailHistoryTest, AHistoryWhoseMailsAreAllDeletedIsGoneWhereverItIsMet)
{
    const uint32_t one = Received("d@example.jp", 1600000000);
    const uint32_t two = Received("d@example.jp", 1600000001);
    const uint32_t kept = Received("k@example.jp", 1600000002);
    for (uint32_t id : {one, two, kept})
        ASSERT_TRUE(RecordMailHistoryByID(id));
    const uint32_t historyID = FindMailHistory("d@example.jp", false)->GetID();
    ASSERT_EQ(GetMailHistory(historyID)->GetID(), historyID);
    ASSERT_TRUE(DeleteMailElement(GetMailElementMap(), one));
    EXPECT_EQ(Mails("d@example.jp"), Ids{two});
    ASSERT_TRUE(DeleteMailElement(GetMailElementMap(), two));
    EXPECT_EQ(GetMailHistory(historyID), nullptr);
    EXPECT_EQ(HistoryCount(), 1);
    EXPECT_EQ(Mails("k@example.jp"), Ids{kept});

    // The same through the prune, as Trash's clean-up starts with it.
    ASSERT_TRUE(DeleteMailElement(GetMailElementMap(), kept));
    const uint32_t other = Received("o@example.jp", 1600000003);
    ASSERT_TRUE(RecordMailHistoryByID(other));
    EXPECT_EQ(HistoryCount(), 2);
    CleanMailTrash();
    EXPECT_EQ(HistoryCount(), 1);
    EXPECT_EQ(Mails("o@example.jp"), Ids{other});
    PruneMailHistories();
    EXPECT_EQ(HistoryCount(), 1);
}

TEST_F(MailHistoryTest, ADamagedHistoryIsAnErrorWhenLookedUp)
{
    HObject* map = GetMailHistoryMap(true);
    HPersist* damaged = CreateObjectByClassName("Object", map);
    damaged->SetProperty("Mail", "z@example.jp");
    ASSERT_TRUE(InterfaceOf<HMap>(map)->Add(HValue().SetString("z@example.jp"), damaged));
    EXPECT_EQ(Outcome([] { FindMailHistory("z@example.jp", false); }), 501);
    EXPECT_EQ(Outcome([&] { GetMailHistory(damaged->GetID()); }), 501);
    EXPECT_EQ(Outcome([] { GetMailHistoryList("z@example.jp"); }), 501);
    // With create it is taken as it is, and mending it makes it whole.
    const uint32_t id = Received("z@example.jp", 1600000000);
    EXPECT_TRUE(RecordMailHistoryByID(id));
    EXPECT_EQ(Mails("z@example.jp"), Ids{id});
    // The prune removes an entry without "Elements", as an empty one.
    HPersist* bare = CreateObjectByClassName("Object", map);
    ASSERT_TRUE(InterfaceOf<HMap>(map)->Add(HValue().SetString("y@example.jp"), bare));
    PruneMailHistories();
    EXPECT_EQ(HistoryCount(), 1);
}

TEST_F(MailHistoryTest, AnotherUsersHistoryIdIsAnsweredAsAbsentAndChangesNothing)
{
    // The owner's history of the address is empty; the second user's is not.
    const uint32_t ownMail = Received("shared@example.jp", 1600000000);
    ASSERT_TRUE(RecordMailHistoryByID(ownMail));
    const uint32_t ownersHistory = FindMailHistory("shared@example.jp", false)->GetID();
    ASSERT_TRUE(DeleteMailElement(GetMailElementMap(), ownMail));
    system.ActAs(kSecondUser);
    const uint32_t secondsMail = Received("shared@example.jp", 1600000001);
    ASSERT_TRUE(RecordMailHistoryByID(secondsMail));
    ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();

    EXPECT_EQ(GetMailHistory(ownersHistory), nullptr);
    EXPECT_FALSE(store.HasChanges());
    EXPECT_EQ(Mails("shared@example.jp"), Ids{secondsMail});
    // Nor is an element or folder of one's own store a history.
    EXPECT_EQ(GetMailHistory(secondsMail), nullptr);
    EXPECT_EQ(GetMailHistory(GetMailInboxFolder()->GetID()), nullptr);

    system.ActAs(0);
    for (const auto& call : std::vector<std::function<void()>>{
             [] { FindMailHistory("shared@example.jp", false); },
             [&] { GetMailHistory(ownersHistory); },
             [] { GetMailHistoryList("shared@example.jp"); },
             [] { PruneMailHistories(); },
             [&] { RecordMailHistoryByID(secondsMail); },
         })
        EXPECT_EQ(Outcome(call), 10102);
    EXPECT_FALSE(store.HasChanges());
}

// Simple-reply notifications: what a reaction queues for the item's author,
// how the author's reaction list files new, repeated and withdrawn
// reactions and counts the unconfirmed ones, the application ids read from
// the reaction key, the trimming of a long list, and that nobody reaches
// another user's list.
#include "QVObject/notify/SimpleReplies.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../common/AlertQueueRecorder.h"
#include "AlertStoreFixture.h"
#include "QVObject/notify/AlertStore.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The event as the queue reader hands it over: the sixteen field lines,
// then the lines the writer appended.
HInternalAlertData Loaded(const HInternalAlertData& queued)
{
    HInternalAlertData loaded = queued;
    loaded.Lines.assign(HInternalAlertData::kFieldLines, "");
    loaded.Lines.insert(loaded.Lines.end(), queued.Lines.begin(), queued.Lines.end());
    return loaded;
}

// Runs both ends of a notification without queue files: the Queue functions leave their events in
// g_queue.alerts, and React and Withdraw hand the last one to the Apply functions. The list
// helpers read the list of whoever is the acting user, so both end with the owner acting.
class SimpleRepliesTest : public AlertStoreFixture {
protected:
    // Queues the reaction of the acting user for the owner and files it as
    // the owner's request would.
    void React(uint32_t actor, const char* key, uint32_t item, const std::vector<uint32_t>& users,
               const char* text = "text")
    {
        // A reaction to one's own item queues nothing, and back() would then file an older event
        // again. The size check stops that, and it comes after ActAs(owner) so that the owner is
        // acting even when it fails.
        const size_t before = g_queue.alerts.size();
        ActAs(actor);
        HAlertLogic::QueueSimpleReplyAdd(key, item, users, "subject", text, "https://x.invalid/", owner, "Like");
        ActAs(owner);
        ASSERT_EQ(g_queue.alerts.size(), before + 1);
        HProperties none;
        EXPECT_TRUE(ApplySimpleReplyAdd(Loaded(g_queue.alerts.back().alert), none, 0));
    }
    // Needs no size check as in React, because a withdrawal is queued even when the actor is the
    // owner. The result has to be true also when the list holds no such entry.
    void Withdraw(uint32_t actor, const char* key, uint32_t item)
    {
        ActAs(actor);
        HAlertLogic::QueueSimpleReplyDelete(key, item, owner);
        ActAs(owner);
        HProperties none;
        EXPECT_TRUE(ApplySimpleReplyDelete(Loaded(g_queue.alerts.back().alert), none, 0));
    }
    HTarget* List() { return HAlertLogic::GetSimpleReply(); }
    // Null for a user who has had no reaction yet, as the list object exists before its
    // Notifications do.
    HContainerList* Notifications() { return dynamic_cast<HContainerList*>(List()->GetObject("Notifications")); }
    HMap* KeyMap() { return InterfaceOf<HMap>(List()->GetRelation("KeyMap", RELATION_MAP, nullptr)); }
    int32_t NumOfNew() { return List()->GetProperty("NumOfNew")->GetInt(); }
    // The unique key is the reaction key, a hyphen and the item number: reaction "m-3-120" on item
    // 0 is found as "m-3-120-0". A missing key map and a missing key both give null.
    HObject* Entry(const char* uniqueKey)
    {
        HValue key;
        key.SetString(uniqueKey);
        return KeyMap() ? KeyMap()->Lookup(key) : nullptr;
    }

    // As a member of the derived class it is built after the store fixture and destroyed before
    // it, so each test has its own recorder.
    AlertQueueRecorder recorder;
};

TEST_F(SimpleRepliesTest, AReactionIsQueuedForTheAuthorWithItsUsers)
{
    ActAs(second);
    system.requestTime = 1700000123;
    // The users are passed with the latest one last, and the event lists them the other way round.
    // The text mixes the three kinds of line break: CR LF together becomes one blank, and so does
    // a lone CR or a lone LF.
    HAlertLogic::QueueSimpleReplyAdd("m-3-120", 5, {owner, administrator, second}, "subject",
                                     "line one\r\nline two\rthree\nfour", "https://x.invalid/m", owner, "Like");
    ASSERT_EQ(g_queue.alerts.size(), 1u);
    const QueuedAlert& queued = g_queue.alerts[0];
    EXPECT_EQ(queued.kind, 14);
    EXPECT_EQ(queued.subtype, 0);
    EXPECT_EQ(queued.recipients, std::vector<uint32_t>{owner});
    const HInternalAlertData& alert = queued.alert;
    EXPECT_EQ(alert.AppName, "SimpleReply");
    EXPECT_STREQ(alert.DBKey.GetText(), "m-3-120");
    // The item number travels as text in OID; together with DBKey it makes the unique key under
    // which the author's list files the entry.
    EXPECT_EQ(alert.OID, "5");
    EXPECT_EQ(alert.CreateorID, second);
    EXPECT_EQ(alert.ModifierID, second);
    EXPECT_EQ(alert.Creator, "second");
    EXPECT_EQ(alert.Modifier, "second");
    EXPECT_EQ(alert.CTime, 1700000123);
    EXPECT_EQ(alert.MTime, 1700000123);
    EXPECT_EQ(alert.Subject, "subject");
    EXPECT_EQ(alert.URL, "https://x.invalid/m");
    EXPECT_EQ(alert.Data, "line one line two three four");
    // Five lines: the number of users, three places for user ids with the latest first, and the
    // reaction's name.
    const std::vector<std::string> lines = {"3", std::to_string(second), std::to_string(administrator),
                                            std::to_string(owner), "Like"};
    EXPECT_EQ(alert.Lines, lines);
}

TEST_F(SimpleRepliesTest, TheTextIsCutAndShortUserListsLeaveLinesEmpty)
{
    ActAs(second);
    // 200 characters are cut to 128. With two users the third id place stays blank, and the empty
    // reaction name still takes its own line, so the positions are the same as with three users.
    HAlertLogic::QueueSimpleReplyAdd("b-1", 0, {owner, second}, "s", std::string(200, 'x').c_str(), "", owner, "");
    HAlertLogic::QueueSimpleReplyAdd("b-1", 0, {}, "s", "", "", owner, "");
    ASSERT_EQ(g_queue.alerts.size(), 2u);
    EXPECT_EQ(g_queue.alerts[0].alert.Data, std::string(128, 'x'));
    EXPECT_EQ(g_queue.alerts[0].alert.Lines,
              (std::vector<std::string>{"2", std::to_string(second), std::to_string(owner), "", ""}));
    EXPECT_EQ(g_queue.alerts[1].alert.Data, "");
    EXPECT_EQ(g_queue.alerts[1].alert.Lines, (std::vector<std::string>{"0", "", "", "", ""}));
}

TEST_F(SimpleRepliesTest, ReactingToOnesOwnItemQueuesNothingButAWithdrawalIsQueued)
{
    // The fixture starts with the owner acting, so actor and author are the same user here.
    HAlertLogic::QueueSimpleReplyAdd("b-1", 0, {owner}, "s", "t", "", owner, "Like");
    EXPECT_TRUE(g_queue.alerts.empty());
    HAlertLogic::QueueSimpleReplyDelete("b-1", 0, owner);
    ASSERT_EQ(g_queue.alerts.size(), 1u);
    EXPECT_EQ(g_queue.alerts[0].kind, 15);
    EXPECT_EQ(g_queue.alerts[0].recipients, std::vector<uint32_t>{owner});
}

TEST_F(SimpleRepliesTest, AReactionKeyNamesItsApplicationAndIds)
{
    // The part before the first hyphen picks the application and the parts after it fill that
    // application's ids. "s-55" may lack its last part and gets an empty FNUM, but "c-7-8" is one
    // part short of what c needs, so its Application and ids stay empty.
    const struct {
        const char* key;
        std::map<std::string, std::string> expected;
    } cases[] = {
        {"m-3-120", {{"Type", "m"}, {"Application", "Message"}, {"DBID", "3"}, {"DID", "120"}}},
        {"s-55", {{"Type", "s"}, {"Application", "Schedule"}, {"sEID", "55"}, {"FNUM", ""}}},
        {"s-55-2", {{"Type", "s"}, {"Application", "Schedule"}, {"sEID", "55"}, {"FNUM", "2"}}},
        {"b", {{"Type", "b"}, {"Application", ""}, {"BID", ""}}},
        {"b-9", {{"Type", "b"}, {"Application", "Bulletin"}, {"BID", "9"}}},
        {"c-7-8-9", {{"Application", "Customapp"}, {"DID", "7"}, {"RID", "8"}, {"FNUM", "9"}}},
        {"c-7-8", {{"Type", "c"}, {"Application", ""}, {"DID", ""}}},
        {"p-x1-5", {{"Application", "Project"}, {"pPID", "x1"}, {"pBID", "5"}}},
        {"r-4", {{"Application", "Report"}, {"rRID", "4"}}},
        {"z-1-2", {{"Type", "z"}, {"Application", ""}}},
    };
    for (const auto& c : cases) {
        // Every case reacts to item 1, so "s-55-2" is looked up as "s-55-2-1". The keys in the
        // table must differ, or a later case would renew an earlier entry.
        React(second, c.key, 1, {second});
        HObject* entry = Entry((std::string(c.key) + "-1").c_str());
        ASSERT_NE(entry, nullptr) << c.key;
        for (const auto& [name, text] : c.expected)
            EXPECT_EQ(Text(entry, name.c_str()), text) << c.key << " " << name;
    }
    // Ids read as text stay text, the others are numbers.
    HObject* message = Entry("m-3-120-1");
    // Text() gives a string for either kind of value, so only the tag shows the difference.
    EXPECT_EQ(message->GetProperty("DBID")->GetTag(), HValue::kString);
    EXPECT_EQ(message->GetProperty("DID")->GetTag(), HValue::kInteger);
}

TEST_F(SimpleRepliesTest, ASecondReactionRenewsTheEntryAndCountsOnlyAfterAConfirmation)
{
    React(second, "m-3-120", 0, {second});
    React(second, "b-9", 0, {second});
    Commit();
    EXPECT_EQ(NumOfNew(), 2);
    // The steps of 10 seconds put reactions, confirmation and the next reaction in different
    // seconds, so no result depends on how equal times are treated.
    system.requestTime += 10;
    React(administrator, "m-3-120", 0, {second, administrator});
    Commit();
    EXPECT_EQ(NumOfNew(), 2) << "an unconfirmed entry is already counted";
    EXPECT_EQ(Notifications()->GetCount(), 2);
    HObject* head = Notifications()->GetHead();
    EXPECT_EQ(head, Entry("m-3-120-0"));
    // A renewed entry keeps its first creator; the modifier, the count and the user ids come from
    // the newest event. The blank third id line is read as the number 0.
    EXPECT_EQ(Text(head, "Creator"), "second");
    EXPECT_EQ(Text(head, "Modifier"), "admin");
    EXPECT_EQ(Text(head, "Count"), "2");
    EXPECT_EQ(Text(head, "UID1"), std::to_string(administrator));
    EXPECT_EQ(Text(head, "UID2"), std::to_string(second));
    EXPECT_EQ(Text(head, "UID3"), "0");
    EXPECT_EQ(Text(head, "SimpleReplyName"), "Like");

    system.requestTime += 10;
    HAlertLogic::ConfirmSimpleReply();
    EXPECT_EQ(NumOfNew(), 0);
    EXPECT_EQ(List()->GetProperty("ConfirmTime")->GetTimeStamp(), system.requestTime);
    system.requestTime += 10;
    // The entry for b-9 was second in the list and confirmed. The new reaction moves it to the
    // head and counts it again, so NumOfNew goes from 0 to 1.
    React(second, "b-9", 0, {administrator, second});
    EXPECT_EQ(NumOfNew(), 1);
    EXPECT_EQ(Notifications()->GetHead(), Entry("b-9-0"));
}

TEST_F(SimpleRepliesTest, AWithdrawalRemovesEntryAndKeyAndLowersOnlyAnUnconfirmedCount)
{
    React(second, "b-9", 0, {second});
    React(second, "r-4", 0, {second});
    Commit();
    Withdraw(second, "b-9", 0);
    Commit();
    EXPECT_EQ(NumOfNew(), 1);
    EXPECT_EQ(Entry("b-9-0"), nullptr);
    // Lookup returning null could also mean a key left without its object; Contains shows that the
    // key itself is gone.
    EXPECT_EQ(KeyMap()->Contains(HValue().SetString("b-9-0")), 0);
    EXPECT_EQ(Notifications()->GetCount(), 1);

    system.requestTime += 10;
    HAlertLogic::ConfirmSimpleReply();
    // The confirmation has set the count to 0 already, so taking the entry out must not bring it
    // to -1.
    Withdraw(second, "r-4", 0);
    EXPECT_EQ(NumOfNew(), 0) << "a confirmed reaction was not counted";
    EXPECT_EQ(Notifications()->GetCount(), 0);
    // A second withdrawal finds no entry and still has to report success, which Withdraw checks.
    Withdraw(second, "r-4", 0);

    // The item's next reaction is a new entry with its own creator.
    system.requestTime += 10;
    React(administrator, "b-9", 0, {administrator});
    Commit();
    EXPECT_EQ(Text(Entry("b-9-0"), "Creator"), "admin");
    EXPECT_EQ(NumOfNew(), 1);
}

TEST_F(SimpleRepliesTest, ALongListIsTrimmedOfEntriesADayOld)
{
    const int32_t now = system.requestTime;
    // Trimming aims at 99 entries but takes only those older than a day. With 60 old and 90 young,
    // 51 old ones go; with 150 young nothing may go and all stay; a list of exactly 99 is left
    // alone whatever its age.
    const struct {
        int old;
        int young;
        int32_t expected;
    } cases[] = {{60, 90, 99}, {0, 150, 150}, {99, 0, 99}, {0, 99, 99}, {30, 69, 99}};
    for (const auto& c : cases) {
        // List and key map are removed together. Item numbers start at 0 again in each case, and a
        // key left from the case before would lead to an entry of the old list.
        HTarget* list = List();
        list->RemoveObject("Notifications");
        list->RemoveRelation("KeyMap");
        HProperties none;
        for (int i = 0; i < c.old + c.young; ++i) {
            // The old entries, two days back, are filed first and the young ones, 100 seconds
            // back, after them, so item 0 is the one filed longest ago.
            HInternalAlertData alert = Event("SimpleReply", "b-1", std::to_string(i).c_str(),
                                             i < c.old ? now - 2 * 86400 : now - 100);
            ASSERT_TRUE(ApplySimpleReplyAdd(Loaded(alert), none, 0));
        }
        Commit();
        TrimSimpleReplies();
        Commit();
        EXPECT_EQ(Notifications()->GetCount(), c.expected) << c.old << "+" << c.young;
        EXPECT_EQ(List()->GetRelation("KeyMap")->GetProperty("Count")->GetInt(), c.expected)
            << "every trimmed entry leaves the key map";
        // Holds for the first case only, the one where entries are really dropped; the one filed
        // first must be among them.
        if (c.old > 0 && c.old + c.young > c.expected) {
            EXPECT_EQ(Entry("b-1-0"), nullptr);
        }
    }
}

TEST_F(SimpleRepliesTest, NobodyReachesAnotherUsersReactionList)
{
    React(second, "b-9", 0, {second});
    Commit();
    StoreSnapshot snapshot(store);

    ActAs(0);
    HProperties none;
    // The reaction's own event serves as the withdrawal: DBKey "b-9" and OID "0" name the entry,
    // and calling the delete function makes it a withdrawal.
    const HInternalAlertData withdrawal = Loaded(g_queue.alerts.back().alert);
    for (const auto& call : std::vector<std::function<void()>>{
             [] { HAlertLogic::ConfirmSimpleReply(); },
             [] { HAlertLogic::QueueSimpleReplyAdd("b-9", 0, {}, "", "", "", 1, ""); },
             [] { HAlertLogic::QueueSimpleReplyDelete("b-9", 0, 1); },
             [&] { ApplySimpleReplyDelete(withdrawal, none, 0); },
             [] { TrimSimpleReplies(); }})
        EXPECT_EQ(ThrownCode<HServerException>(call), 10102);
    Rollback();
    EXPECT_TRUE(snapshot.Unchanged());

    // A logged-in user gets no error, because both calls work on that user's own list: the
    // withdrawal finds nothing there, and the confirmation sets only that list's ConfirmTime. The
    // rollback drops this write before the store is compared.
    for (uint32_t other : {second, administrator}) {
        ActAs(other);
        EXPECT_TRUE(ApplySimpleReplyDelete(withdrawal, none, 0));
        HAlertLogic::ConfirmSimpleReply();
        Rollback();
        EXPECT_TRUE(snapshot.Unchanged());
    }
    ActAs(owner);
    EXPECT_EQ(NumOfNew(), 1);
    EXPECT_NE(Entry("b-9-0"), nullptr);
}

} // namespace

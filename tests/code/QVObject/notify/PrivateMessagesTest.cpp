// The what's-new list of messages: the folder filter, the notifications
// outside the subscribed folders, the alerts kept equal to what is shown,
// and random folders against a model of the merge.
#include "QVObject/notify/HPersonalPrivateMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../myfolder/MyFolderFixture.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/FolderTree.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolders.h"
#include "QVObject/notify/AlertStore.h"
#include "QVObject/notify/MentionStore.h"
#include "StoredIds.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Every test builds its folders through Add, Subscribe and Notice and then reads the result
// through Listed, which gathers the list anew. Add returns the id of the my-folder element, which
// is what the list is compared with; the message itself is known by its "EID", so two elements may
// stand for one message.
class PrivateMessagesTest : public MyFolderTest {
protected:
    PrivateMessagesTest()
    {
        RegisterBTreeApplicationClasses();
        // The lists outlive one fixture, so they are dropped here and again in the destructor;
        // otherwise a list gathered for one test could answer in the next.
        HWhatsNewList::ForgetAll();
        GetMyFolderObject();
    }
    ~PrivateMessagesTest() override { HWhatsNewList::ForgetAll(); }

    // Both marks are written as 0 or 1 even when they are off, so the defaults describe an unread,
    // received message. The "EID" needs no stored message behind it unless a test looks at the
    // message's own fields.
    uint32_t Add(HFolder* folder, uint32_t eid, int32_t ctime, int32_t mtime, bool read = false, bool sent = false)
    {
        HTarget* element = CreateMyFolderElement(GetMyFolderElementMap(), "Message", ctime, mtime);
        element->SetProperty("EID", eid);
        element->SetProperty("DBID", 0u);
        element->SetProperty("UID", owner);
        element->SetProperty("Read", read ? 1 : 0);
        element->SetProperty("Sent", sent ? 1 : 0);
        PutElementIntoFolder(element, folder, true);
        return element->GetID();
    }
    HObject* Element(uint32_t id) { return FindMyFolderElement(id); }
    // Takes the element out of the list's reach: the list shows no memo.
    void Retire(uint32_t id) { Element(id)->SetProperty("ElementType", "Memo"); }

    // Replaces the whole subscription. The values are the names "inbox" and "sent" or the numeric
    // id of a folder, and their order matters: on equal times the folder subscribed earlier comes
    // first.
    void Subscribe(const std::vector<HValue>& values)
    {
        HValues* set = GetSubscribeSetOf(GetMyFolderObject());
        set->RemoveAll();
        for (const HValue& value : values)
            set->Add(value);
    }

    // A notification of message eid whose element was made at ctime.
    void Notice(uint32_t eid, int32_t ctime, int32_t mtime, int32_t fnum)
    {
        // The application is made by the first notice and found again by later ones, so all
        // notices of a test end up in one relation.
        HTarget* application = HAlertLogic::FindApplication("Message");
        if (!application)
            application = HAlertLogic::AddApplication("Message");
        HTarget* entry = HAlertLogic::TakeNotificationEntry(HAlertLogic::GetNotifications());
        entry->SetProperty("DBID", 0u);
        entry->SetProperty("EID", eid);
        entry->SetProperty("CTime", HValue().SetTimeStamp(ctime));
        entry->SetProperty("FNUM", fnum);
        // The time of the change is only the key under which the entry is filed; the entry has
        // "CTime" but no "MTime" of its own. A failed assertion returns from this helper alone,
        // and the test body goes on, marked as failed.
        ASSERT_TRUE(InterfaceOf<HMap>(HAlertLogic::GetApplicationRelation(application))
                        ->Add(HValue().SetTimeStamp(mtime), entry));
    }

    // The row limit is set on every call, -1 included, so a limit passed to an earlier call does
    // not linger. The lists are forgotten before the new one is asked for, so it reflects the
    // folders as they are now.
    std::vector<uint32_t> Listed(int variant = 0, int32_t rows = -1)
    {
        HWhatsNewList::ForgetAll();
        HAlertLogic::SetPrivateMessagesRows(rows);
        HPersonalPrivateMessages* list = HAlertLogic::GetPrivateMessages(variant);
        std::vector<uint32_t> ids;
        for (HIterator* walk = list->GetIterator(); walk->HasNext();)
            ids.push_back(InterfaceOf<HPersist>(walk->GetNext())->GetID());
        return ids;
    }

    // A message of the message store; its id.
    uint32_t AddStoredMessage(int32_t mtime, uint32_t writer, uint32_t modifier)
    {
        HObject* messages = GetChildObject(store.GetRoot(), "Message", IFACE_TARGET, "Object");
        auto* tree = InterfaceOf<HCollection>(GetChildObject(messages, "PrivateMessages", IFACE_COLLECTION, "TreeSet"));
        HPersist* message = store.CreateObject("Object");
        message->SetProperty("MTime", HValue().SetTimeStamp(mtime));
        message->SetProperty("UID", writer);
        message->SetProperty("MID", modifier);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void and this one
        // returns the id.
        EXPECT_TRUE(tree->Add(message));
        return message->GetID();
    }

    HFolder* Folder(const char* name)
    {
        return GetMyFolder(AddMyFolder(name, "", 0));
    }
};

HValue Text(const char* text) { return HValue().SetString(text); }
// Ids are unsigned but the value holds a signed integer, hence the cast; a subscription compares
// folders by this number.
HValue Number(uint32_t id) { return HValue().SetInt(static_cast<int32_t>(id)); }
HValue Stamp(int32_t time) { return HValue().SetTimeStamp(time); }

TEST_F(PrivateMessagesTest, TheFolderFilterShowsWhatChangedSinceTheUserLooked)
{
    // Each case starts from message 7, made at 500 and changed at 1000, and sets at most one
    // further property. For a read or sent element an "ATime" of 1000 or later hides it, so 999
    // still shows it and 1000 does not; an unread received one is shown whatever its "ATime".
    struct Case {
        const char* what;
        bool read;
        bool sent;
        const char* property;
        HValue value;
        bool shown;
    };
    const Case cases[] = {
        {"unread", false, false, nullptr, {}, true},
        {"unread, opened after the change", false, false, "ATime", Stamp(2000), true},
        {"read, opened after the change", true, false, "ATime", Stamp(1500), false},
        {"read, opened at the change", true, false, "ATime", Stamp(1000), false},
        {"read, a follow-up after the access", true, false, "ATime", Stamp(999), true},
        {"read, never opened", true, false, nullptr, {}, true},
        {"read and unsubscribed", true, false, "Unsubscribe", Number(1), false},
        {"read, left: goes to the duplicate check", true, false, "OutTime", Stamp(3000), true},
        {"left the message", false, false, "Out", Number(1), false},
        {"sent, changed since sending", false, true, nullptr, {}, true},
        {"sent, changed, opened since", false, true, "ATime", Stamp(1000), false},
        {"sent and unsubscribed", false, true, "Unsubscribe", Number(1), false},
        {"a memo", false, false, "ElementType", Text("Memo"), false},
    };
    HFolder* inbox = GetMyFolderInbox();
    for (const Case& c : cases) {
        const uint32_t id = Add(c.sent ? GetMyFolderSent() : inbox, 7, 500, 1000, c.read, c.sent);
        if (c.property)
            Element(id)->SetProperty(c.property, c.value);
        // A shown case needs the list to be exactly this one element, so leftovers of earlier
        // cases would make it fail.
        EXPECT_EQ(Listed() == std::vector<uint32_t>{id}, c.shown) << c.what;
        // All cases use the same "EID", so an element left in reach would be taken as a duplicate
        // of the next one.
        Retire(id);
    }
}

TEST_F(PrivateMessagesTest, ASentMessageAppearsOnlyAfterAFollowUp)
{
    // Creation and change at the same time, 1000, mean that nothing happened since sending. The
    // second message changed at 1200, after its creation at 1000, and that difference alone brings
    // it in.
    const uint32_t unchanged = Add(GetMyFolderSent(), 1, 1000, 1000, false, true);
    const uint32_t followed = Add(GetMyFolderSent(), 2, 1000, 1200, false, true);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{followed}));
    (void)unchanged;
}

TEST_F(PrivateMessagesTest, AMessageInTwoSubscribedFoldersAppearsOnce)
{
    HFolder* other = Folder("other");
    // Both copies of message 5 carry the time 2000, so the subscription order decides and the
    // inbox copy is taken. The copy in the other folder is dropped by its "EID", yet the walk of
    // that folder goes on and still reaches message 6.
    const uint32_t inInbox = Add(GetMyFolderInbox(), 5, 100, 2000);
    Add(other, 5, 100, 2000);
    const uint32_t older = Add(other, 6, 100, 1000);
    Subscribe({Text("inbox"), Number(other->GetID())});
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{inInbox, older}));
}

TEST_F(PrivateMessagesTest, NotificationsOutsideTheSubscribedFoldersJoinTheMerge)
{
    HFolder* hidden = Folder("hidden");
    const uint32_t inInbox = Add(GetMyFolderInbox(), 1, 100, 3000);
    const uint32_t outside = Add(hidden, 2, 200, 2000);
    const uint32_t quiet = Add(hidden, 3, 300, 2500);
    Subscribe({Text("inbox")});
    Notice(1, 100, 3000, 1);   // in a subscribed folder: the folder shows it
    Notice(2, 200, 2000, 4);   // a follow-up notice outside: shown
    Notice(3, 300, 2500, 0);   // no follow-up and not subscribed: skipped
    Notice(2, 200, 1900, 4);   // the same message again: once
    // The inbox supplies message 1 and the notifications supply message 2. Message 3, changed at
    // 2500, would stand between them if its notice were let in.
    EXPECT_EQ(Listed(0), (std::vector<uint32_t>{inInbox, outside}));
    // The second variant takes its rows from the notifications alone, so here message 1 comes
    // through its notice although its folder is subscribed.
    EXPECT_EQ(Listed(1), (std::vector<uint32_t>{inInbox, outside}));
    (void)quiet;
}

TEST_F(PrivateMessagesTest, NotificationsOfLeftOrTrashedMessagesAreSkipped)
{
    const uint32_t left = Add(Folder("a"), 1, 100, 3000);
    Element(left)->SetProperty("Out", 1);
    const uint32_t trashed = Add(GetMyFolderTrash(), 2, 200, 2000);
    Notice(1, 100, 3000, 1);
    Notice(2, 200, 2000, 1);
    // The notification variant is asked, so the result depends on the two notices and not on what
    // the folders would show.
    EXPECT_TRUE(Listed(1).empty());
    (void)trashed;
}

// The sets of taken messages live in memory: once the alerts match the
// list, gathering both variants again leaves the store's objects as they
// were.
TEST_F(PrivateMessagesTest, GatheringMakesNoObjectInTheStore)
{
    const uint32_t inInbox = Add(GetMyFolderInbox(), 1, 100, 3000);
    const uint32_t outside = Add(Folder("hidden"), 2, 200, 2000);
    Subscribe({Text("inbox")});
    Notice(1, 100, 3000, 1);
    Notice(2, 200, 2000, 4);
    Notice(2, 200, 1900, 4);  // the same message again
    const std::vector<uint32_t> shown{inInbox, outside};
    EXPECT_EQ(Listed(0), shown);  // writes the alerts
    HWhatsNewList::ForgetAll();
    Reload();
    // The first gathering may change the store by writing the alerts, so the ids are recorded only
    // after it. Both records are made in the same state, right after a forget and a reload, which
    // makes them comparable.
    const std::vector<uint32_t> before = StoredIds(store);
    EXPECT_EQ(Listed(0), shown);
    EXPECT_EQ(Listed(1), shown);
    HWhatsNewList::ForgetAll();
    Reload();
    EXPECT_EQ(StoredIds(store), before);
}

TEST_F(PrivateMessagesTest, VariantOneWithoutNotificationsIsEmpty)
{
    Add(GetMyFolderInbox(), 1, 100, 1000);
    EXPECT_EQ(Listed(0).size(), 1u);
    // The same inbox message that fills the merged list does not count here, since no notice
    // speaks of it.
    EXPECT_TRUE(Listed(1).empty());
}

TEST_F(PrivateMessagesTest, AGuestGetsNothingAndTheUserAgainHisOwn)
{
    const uint32_t id = Add(GetMyFolderInbox(), 1, 100, 1000);
    system.userID = 0;
    // User id 0 is the guest. Going back to the owner must gather the owner's list again and not
    // hand out the empty one.
    EXPECT_TRUE(Listed().empty());
    system.userID = owner;
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{id}));
    // A limit of 0 is a real limit and gives an empty list, unlike the default of -1.
    EXPECT_TRUE(Listed(0, 0).empty());
}

TEST_F(PrivateMessagesTest, TheWriterOrTheModifierIsFilledIn)
{
    // The two stored messages have distinct writers and modifiers, so the number found in "MID"
    // tells which of them was used: 41 is the writer of the unread message, 44 the modifier of the
    // read one.
    const uint32_t unread = Add(GetMyFolderInbox(), AddStoredMessage(1000, 41, 42), 100, 1000);
    const uint32_t read = Add(GetMyFolderInbox(), AddStoredMessage(900, 43, 44), 100, 900, true);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{unread, read}));
    // The elements were added without a "MID"; the gathering in Listed writes it, so it can be
    // checked only afterwards.
    EXPECT_EQ(Element(unread)->GetProperty("MID")->GetInt(), 41);
    EXPECT_EQ(Element(read)->GetProperty("MID")->GetInt(), 44);
}

TEST_F(PrivateMessagesTest, AlertsAreRewrittenOnlyWhenTheyDifferFromTheList)
{
    const uint32_t first = Add(GetMyFolderInbox(), AddStoredMessage(1000, 41, 0), 100, 1000);
    const uint32_t second = Add(GetMyFolderInbox(), AddStoredMessage(900, 43, 0), 100, 900);
    // Reads the "EID" of the stored alerts, which holds the element's id and not the id of the
    // stored message given to Add. The ids are sorted because the order of the alerts is not what
    // is compared.
    auto alerts = [] {
        std::vector<uint32_t> ids;
        std::vector<int32_t> times;
        HAlertLogic::ListAppAlertValues("Message", "EID", ids, times);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    Listed();
    EXPECT_EQ(alerts(), (std::vector<uint32_t>{first, second}));
    // A mark on a stored alert survives a gathering that changes nothing.
    HObject* entries = HAlertLogic::GetAppAlerts(HAlertLogic::FindAlertApplication("Message"));
    // The alerts may be kept in a collection or in a map, so the iterator comes from whichever
    // interface the object offers.
    HIterator* walk = InterfaceOf<HCollection>(entries) ? InterfaceOf<HCollection>(entries)->GetIterator()
                                                        : InterfaceOf<HMap>(entries)->Iterate();
    ASSERT_TRUE(walk->HasNext());
    walk->GetNext()->SetProperty("Mark", 1);
    // True when exactly one alert carries the mark. A rewrite replaces the alerts and the mark
    // goes with them, which is how a rewrite becomes visible.
    auto marked = [&] {
        std::vector<uint32_t> ids;
        std::vector<int32_t> times;
        return HAlertLogic::ListAppAlertValues("Message", "Mark", ids, times) > 0 &&
               std::count(ids.begin(), ids.end(), 1u) == 1;
    };
    Listed();
    EXPECT_TRUE(marked());
    // One row fewer: every alert is written again.
    Listed(0, 1);
    EXPECT_EQ(alerts(), (std::vector<uint32_t>{first}));
    EXPECT_FALSE(marked());
}

// Random folders, times (ties across folders), read marks, access times and
// subscription orders against a model of the merge and the filter.
TEST_F(PrivateMessagesTest, RandomFoldersMatchTheModel)
{
    struct Row {
        uint32_t id;
        int32_t mtime;
        // First the index into folders, later, in the copies that are sorted, the rank of that
        // folder in the subscription.
        size_t source;
        uint32_t eid;
        bool shown;
    };
    // The fixed seed repeats the same draws, so a failing round can be reached again.
    std::mt19937 random(20261220);
    HFolder* folders[] = {GetMyFolderInbox(), Folder("x"), Folder("y"), GetMyFolderSent()};
    for (int round = 0; round < 15; ++round) {
        std::vector<Row> rows;
        for (int n = 0; n < 25; ++n) {
            const size_t f = random() % 4;
            const bool sent = f == 3;
            // Twenty possible times for 25 elements force ties, and twelve possible message ids
            // force duplicates.
            const int32_t mtime = 1000 + static_cast<int32_t>(random() % 20);
            const uint32_t eid = 1 + random() % 12;
            const bool read = random() % 2;
            const int32_t ctime = sent && random() % 2 ? mtime : 500;
            const uint32_t id = Add(folders[f], eid, ctime, mtime, read, sent);
            // Zero means never opened, and the property is then not set. The other values run from
            // 990 to 1019 and so fall before, at and after the change times of 1000 to 1019.
            const int32_t atime = random() % 3 == 0 ? 990 + static_cast<int32_t>(random() % 30) : 0;
            if (atime)
                Element(id)->SetProperty("ATime", Stamp(atime));
            // The filter in two steps: a sent message without a follow-up is out, and so is a sent
            // or read one opened at or after its change. With a change at 1005, an access at 1005
            // hides it and one at 1004 does not.
            bool shown = !(sent && ctime == mtime);
            if ((sent || read) && atime >= mtime)
                shown = false;
            rows.push_back({id, mtime, f, eid, shown});
        }
        // Subscribed: "Sent" last whatever its place; the order of the rest as given.
        std::vector<size_t> order = {1, 0, 2};
        std::shuffle(order.begin(), order.end(), random);
        std::vector<HValue> subscribe = {Text("sent")};
        for (size_t f : order)
            subscribe.push_back(f == 0 ? Text("inbox") : Number(folders[f]->GetID()));
        Subscribe(subscribe);
        order.push_back(3);
        // The model: newest first, the earlier source on a tie, in a
        // folder its newest first among equal times (the map walks newest
        // key first, later entries of a key first).
        std::vector<Row> walk;
        for (size_t rank = 0; rank < order.size(); ++rank) {
            std::vector<Row> folder;
            for (const Row& row : rows)
                if (row.source == order[rank])
                    folder.push_back(row);
            std::stable_sort(folder.begin(), folder.end(),
                             [](const Row& a, const Row& b) { return a.mtime > b.mtime; });
            // Only the copies get the rank. The originals in rows keep the folder index, which the
            // next pass of the outer loop still compares.
            for (Row& row : folder)
                row.source = rank;
            walk.insert(walk.end(), folder.begin(), folder.end());
        }
        std::stable_sort(walk.begin(), walk.end(), [](const Row& a, const Row& b) {
            return a.mtime != b.mtime ? a.mtime > b.mtime : a.source < b.source;
        });
        std::vector<uint32_t> expected;
        std::vector<uint32_t> taken;
        // The filter comes before the duplicate check: a hidden element does not use up its
        // message, so another copy of it further on may still be shown. The limit of 8 is the one
        // passed to Listed below.
        for (const Row& row : walk)
            if (row.shown && std::find(taken.begin(), taken.end(), row.eid) == taken.end() && expected.size() < 8) {
                taken.push_back(row.eid);
                expected.push_back(row.id);
            }
        const std::vector<uint32_t> listed = Listed(0, 8);
        // Within one time of one folder the map's order decides; compare
        // each row's time and folder.
        auto placed = [&](uint32_t id) {
            return std::make_pair(HAlertLogic::MTimeOf(Element(id)), GetElementFolder(Element(id))->GetID());
        };
        // Must stop the test on a mismatch, because the loop below indexes both vectors with one
        // counter.
        ASSERT_EQ(listed.size(), expected.size()) << "round " << round;
        for (size_t i = 0; i < listed.size(); ++i)
            EXPECT_EQ(placed(listed[i]), placed(expected[i])) << "round " << round << " row " << i;
        // The folders are used again in the next round, so this round's elements are put out of
        // the list's reach.
        for (const Row& row : rows)
            Retire(row.id);
    }
}

} // namespace

namespace {

// The pick is the first element of the sources under "newer, then added
// earlier": a strict weak order, so any shuffle of equal sources agrees.
TEST(WhatsNewPickTest, ThePickIsTheMinimumOfAStrictWeakOrder)
{
    std::mt19937 random(7);
    FakeRequest element;
    // One object serves for all live sources, since the comparison looks only at times and
    // positions; a null pointer marks a source that has run out.
    HObject* stand = &element;
    for (int round = 0; round < 500; ++round) {
        // Zero to five sources with times from 0 to 2, so empty input and ties both occur often.
        std::vector<HAlertLogic::WhatsNewSource> sources(random() % 6);
        for (auto& source : sources)
            source = {random() % 4 ? stand : nullptr, static_cast<int32_t>(random() % 3)};
        std::vector<size_t> live;
        for (size_t i = 0; i < sources.size(); ++i)
            if (sources[i].current)
                live.push_back(i);
        const auto before = [&](size_t a, size_t b) {
            return sources[a].mtime != sources[b].mtime ? sources[a].mtime > sources[b].mtime : a < b;
        };
        // Without a live source the answer is the number of sources, an index past the end. With
        // live times 1, 2, 2 it is index 1: the newest time, and of the two that have it the one
        // added earlier.
        const size_t expected = live.empty() ? sources.size() : *std::min_element(live.begin(), live.end(), before);
        EXPECT_EQ(HAlertLogic::PickNewestSource(sources), expected) << "round " << round;
    }
}

} // namespace

// The bulletin board's what's-new list against real boxes, threads and
// follow-ups: a thread counts at its latest event and stays out while that
// event is the user's own, read, muted, old or unpublished; boxes that deny
// reading never show; notifications bring back what the boxes leave out.
#include "QVObject/notify/HPersonalPublicMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../message/BulletinFixture.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/BulletinThreads.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/notify/MentionStore.h"
#include "TXTools/values/Clock.h"
#include "StoredIds.h"
#include "TXTools/values/HDateTime.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

using HAlertLogic::GetPublicMessages;

// In seconds, like the time stamps. The list's line lies at 31 days, so 30 * kDay, 2592000
// seconds, is still inside and 32 * kDay is outside.
constexpr int32_t kDay = 86400;

// One line of the list: the thread and the group and category of the box it is shown under. A row
// that comes from a notification has 0 for both.
struct Row {
    uint32_t id;
    uint32_t gid;
    uint32_t fid;
    bool operator==(const Row&) const = default;
};

// The test library finds this by the namespace of Row, so it has to stay beside it; without it a
// failed comparison would print raw bytes.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << "{" << row.id << " GID " << row.gid << " FID " << row.fid << "}";
}

// The user of the list is Bob, while Alice and Carol supply other people's activity. Post,
// FollowUp and Touch change real threads, Notice adds a notification, and Shown or ShownIds
// gathers the list again and copies it into plain rows. Times are given as ages counted back from
// the request time.
class PublicMessagesTest : public BulletinTest {
protected:
    PublicMessagesTest()
    {
        HWhatsNewList::ForgetAll();
        // The row count, like the lists and the clock, is shared beyond one fixture, so it is
        // reset both here and in the destructor.
        HAlertLogic::SetPublicMessagesRows(-1);
        // Sets the program's clock to the time Ago counts from, so an age means the same to the
        // test and to the list's 31-day line.
        SetNow(system->requestTime);
        LogIn("Bob");
    }
    ~PublicMessagesTest() override
    {
        HWhatsNewList::ForgetAll();
        HAlertLogic::SetPublicMessagesRows(-1);
        SetNow(0);
    }

    // A negative argument gives a time in the future, as Ago(-kDay) does for tomorrow.
    int32_t Ago(int32_t seconds) const { return system->requestTime - seconds; }

    // A thread posted by the writer at the time, new in its box.
    HObject* Post(HObject* box, const char* writer, int32_t time)
    {
        HObject* thread = FileBareThread(box, time);
        thread->SetProperty("UID", HValue().SetInt(static_cast<int32_t>(UserID(writer))));
        thread->SetProperty("CTime", HValue().SetTimeStamp(time));
        // Creation and last change start out equal, so the posting itself is the latest event
        // until something else touches the thread.
        Touch(thread, time);
        return thread;
    }
    // A follow-up by the writer, which brings the thread back to the top.
    HObject* FollowUp(HObject* thread, const char* writer, int32_t time)
    {
        // The collection is made with the first follow-up. Which follow-up counts as the last goes
        // by id, that is by the order of creation, even if a later one is given an older time.
        HObject* follows = GetChildObject(thread, "Follows", IFACE_COLLECTION, "TreeSet");
        HPersist* follow = CreateObjectByClassName("Object", follows);
        InterfaceOf<HCollection>(follows)->Add(follow);
        follow->SetProperty("UID", HValue().SetInt(static_cast<int32_t>(UserID(writer))));
        follow->SetProperty("CTime", HValue().SetTimeStamp(time));
        // The thread takes over the time of the follow-up even when it is older than its former
        // one, so a follow-up can also move a thread down.
        Touch(thread, time);
        return follow;
    }
    // The change time and the thread's place in the box's what's-new are set together. Changing
    // "MTime" alone would leave the thread filed at its old place.
    static void Touch(HObject* thread, int32_t time)
    {
        thread->SetProperty("MTime", HValue().SetTimeStamp(time));
        UpdateThreadWhatsNew(thread, time, true);
    }
    // A bulletin notification of the follow-up, changed at mtime.
    static void Notice(HObject* thread, HObject* follow, uint32_t modifier, int32_t mtime)
    {
        HTarget* application = HAlertLogic::FindApplication("Forum");
        if (!application)
            application = HAlertLogic::AddApplication("Forum");
        HTarget* entry = HAlertLogic::TakeNotificationEntry(HAlertLogic::GetNotifications());
        entry->SetProperty("BID", thread->GetID());
        // Zero stands for a notification without a follow-up to point at.
        entry->SetProperty("FID", follow ? follow->GetID() : 0u);
        entry->SetProperty("ModifierID", modifier);
        entry->SetProperty("MTime", HValue().SetTimeStamp(mtime));
        // The entry is filed under the same time that it carries as "MTime", so the order of the
        // walk and the entry's own time agree.
        ASSERT_TRUE(InterfaceOf<HMap>(HAlertLogic::GetApplicationRelation(application))
                        ->Add(HValue().SetTimeStamp(mtime), entry));
    }

    // The list gathered afresh, as the next request of the user sees it.
    static std::vector<Row> Shown(int variant = 0)
    {
        // Without this an earlier list could be returned, and changes made since would go unseen.
        HWhatsNewList::ForgetAll();
        std::vector<Row> rows;
        HPersonalPublicMessages* list = GetPublicMessages(variant);
        for (HIterator* walk = list->GetIterator(); walk->HasNext();) {
            HObject* thread = walk->GetNext();
            rows.push_back({thread->GetID(), thread->GetProperty("GID")->GetDWord(),
                            thread->GetProperty("FID")->GetDWord()});
        }
        return rows;
    }
    // For tests in which the box of a row does not matter.
    static std::vector<uint32_t> ShownIds(int variant = 0)
    {
        std::vector<uint32_t> ids;
        for (const Row& row : Shown(variant))
            ids.push_back(row.id);
        return ids;
    }

    HObject* Personal() { return system->GetObject("Personal"); }
    void SetRowsSetting(int32_t rows)
    {
        // The user's own setting, which counts only as long as no row count is set through the
        // program, that is while it stands at -1.
        GetChildObject(Personal(), "TopPage", IFACE_TARGET, HTarget::kClassName)->SetProperty("ForumRows", rows);
    }
    static void DenyEverybodyReading(HObject* box)
    {
        // An access object without entries denies everyone.
        auto* access = dynamic_cast<HTarget*>(CreateObjectByClassName("Access", box));
        // The object must be stored under "Access"; removing it from there opens the box again.
        ASSERT_EQ(InterfaceOf<HTarget>(box)->SetObject("Access", access), 1);
    }
};

TEST_F(PublicMessagesTest, OwnFollowUpHidesTheThreadUntilSomebodyElseFollowsUp)
{
    // Alice's thread is 300 seconds old and Carol's 200, so Carol's comes first. Bob's follow-up
    // then becomes the latest event of Alice's thread and hides it, and Carol's at 50 seconds
    // makes it the newest of the two.
    HObject* box = GetBulletinBox(0, 0);
    HObject* thread = Post(box, "Alice", Ago(300));
    HObject* other = Post(box, "Carol", Ago(200));
    EXPECT_EQ(ShownIds(), (std::vector<uint32_t>{other->GetID(), thread->GetID()}));

    FollowUp(thread, "Bob", Ago(100));
    EXPECT_EQ(ShownIds(), (std::vector<uint32_t>{other->GetID()}));

    FollowUp(thread, "Carol", Ago(50));
    EXPECT_EQ(ShownIds(), (std::vector<uint32_t>{thread->GetID(), other->GetID()}));
}

TEST_F(PublicMessagesTest, ThreadsTheBoxesLeaveOut)
{
    // Every case begins with a thread that Alice posted 100 seconds ago in the open box for
    // everybody, and applies one change to it.
    struct Case {
        const char* label;
        std::function<void(HObject* thread)> change;
        bool shown;
    };
    const Case cases[] = {
        {"untouched", [](HObject*) {}, true},
        {"posted by the user", [this](HObject* thread) {
             // The posting is the latest event here, so its writer is the one compared with the
             // user.
             thread->SetProperty("UID", HValue().SetInt(static_cast<int32_t>(UserID("Bob"))));
         }, false},
        {"read at the event", [this](HObject* thread) {
             // A read mark hides the thread when it is at or after the event. The event is 100
             // seconds old, so a mark at 100 hides it and the mark at 101 in the next case, one
             // second too early, does not.
             InterfaceOf<HRecord>(GetBulletinReadRecord())->SetValue(thread->GetID(),
                                                                     HValue().SetTimeStamp(Ago(100)));
         }, false},
        {"read before the event", [this](HObject* thread) {
             InterfaceOf<HRecord>(GetBulletinReadRecord())->SetValue(thread->GetID(),
                                                                     HValue().SetTimeStamp(Ago(101)));
         }, true},
        {"muted", [](HObject* thread) { UnsubscribeBulletinThread(thread->GetID()); }, false},
        {"changed 32 days ago", [this](HObject* thread) { Touch(thread, Ago(32 * kDay)); },
         false},
        {"changed 30 days ago", [this](HObject* thread) { Touch(thread, Ago(30 * kDay)); },
         true},
        {"finished", [this](HObject* thread) {
             // The finish time takes effect together with "EnableTerm"; both are set.
             HDateTime finish = HDateTime::None();
             finish.SetTimeT(Ago(2 * kDay));
             thread->SetProperty("EnableTerm", 1);
             thread->SetProperty("FinishDateTime", finish);
         }, false},
        {"box denies reading", [](HObject*) { DenyEverybodyReading(GetBulletinBox(0, 0)); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HObject* thread = Post(GetBulletinBox(0, 0), "Alice", Ago(100));
        c.change(thread);
        const std::vector<uint32_t> shown = ShownIds();
        // Only this case's thread is counted, so whatever else the list holds does not disturb the
        // result.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), thread->GetID()), c.shown ? 1 : 0);
        // The next case starts from a thread of its own in an open box.
        InterfaceOf<HTarget>(GetBulletinBox(0, 0))->RemoveObject("Access");
        // Takes the thread out of the box's what's-new, so later cases do not gather it again.
        InterfaceOf<HTarget>(thread)->RemoveRelation("BoxWhatsNew");
    }
}

TEST_F(PublicMessagesTest, AnOldThreadComesThroughItsNotification)
{
    HObject* thread = Post(GetBulletinBox(0, 0), "Alice", Ago(40 * kDay));
    // The follow-up sets the thread's last change to 32 days ago, one day beyond the line, so the
    // box passes it over.
    HObject* follow = FollowUp(thread, "Carol", Ago(32 * kDay));
    EXPECT_TRUE(Shown(0).empty());
    Notice(thread, follow, UserID("Carol"), Ago(32 * kDay));
    // The box belongs to everybody, so its ids are 0 as well; the row would look the same if it
    // came from the box.
    EXPECT_EQ(Shown(0), (std::vector<Row>{{thread->GetID(), 0, 0}}));
    EXPECT_EQ(Shown(1), (std::vector<Row>{{thread->GetID(), 0, 0}}));
}

TEST_F(PublicMessagesTest, NotificationsOfWhatTheBoxesShowCountOnlyInTheNotificationList)
{
    HObject* thread = Post(GetBulletinBox(0, 0), "Alice", Ago(300));
    HObject* follow = FollowUp(thread, "Carol", Ago(200));
    // Two notices of one thread. The merged list has the thread from its box, and the notification
    // list takes it once, at the newer notice.
    Notice(thread, follow, UserID("Carol"), Ago(200));
    Notice(thread, follow, UserID("Carol"), Ago(100));
    EXPECT_EQ(ShownIds(0), (std::vector<uint32_t>{thread->GetID()}));
    EXPECT_EQ(ShownIds(1), (std::vector<uint32_t>{thread->GetID()}));
}

TEST_F(PublicMessagesTest, AThreadFromABoxAndFromAnOldNotificationIsListedOnce)
{
    HObject* thread = Post(GetBulletinBox(0, 0), "Alice", Ago(40 * kDay));
    HObject* follow = FollowUp(thread, "Carol", Ago(40 * kDay));
    // This notice lies beyond the 31-day line, so it is not left to the boxes and stays a source
    // of its own. The later follow-up makes the box show the thread too; the box's event is newer
    // and wins, and the notice is then dropped as a repetition.
    Notice(thread, follow, UserID("Carol"), Ago(40 * kDay));
    FollowUp(thread, "Carol", Ago(100));
    EXPECT_EQ(ShownIds(0), (std::vector<uint32_t>{thread->GetID()}));
}

TEST_F(PublicMessagesTest, NotificationsNeverShowUnreadableThreads)
{
    // A box of a new category that Bob neither belongs to nor subscribes to, so it is not among
    // the boxes read for him.
    HObject* box = GetBulletinBox(0, AddCategory());
    HObject* thread = Post(box, "Alice", Ago(300));
    HObject* follow = FollowUp(thread, "Carol", Ago(200));
    Notice(thread, follow, UserID("Carol"), Ago(200));
    // Bob does not belong to the category: only the notification shows it.
    EXPECT_EQ(ShownIds(0), (std::vector<uint32_t>{thread->GetID()}));
    DenyEverybodyReading(box);
    // Once the box denies reading, the notification no longer helps in either variant.
    EXPECT_TRUE(Shown(0).empty());
    EXPECT_TRUE(Shown(1).empty());
}

TEST_F(PublicMessagesTest, AJoinedAndSubscribedGroupComesOnceUnderItsId)
{
    const uint32_t group = GroupID();
    const uint32_t category = AddCategory();
    // The three ages of 100, 200 and 300 seconds fix the order of the rows, so the comparisons
    // below show only which boxes were read.
    HObject* inGroup = Post(GetBulletinBox(group, 0), "Alice", Ago(100));
    HObject* inCategory = Post(GetBulletinBox(0, category), "Alice", Ago(200));
    HObject* everybody = Post(GetBulletinBox(0, 0), "Alice", Ago(300));
    // Bob is in the group; the category is his only by subscription.
    EXPECT_EQ(Shown(), (std::vector<Row>{{inGroup->GetID(), group, 0}, {everybody->GetID(), 0, 0}}));
    // The group is given twice and Bob is a member besides, three reasons to read one box, which
    // must still give one row.
    const uint32_t groups[] = {group, group};
    SetSubscribedGroups(groups, 2);
    SetSubscribedCategories(&category, 1);
    EXPECT_EQ(Shown(), (std::vector<Row>{{inGroup->GetID(), group, 0},
                                         {inCategory->GetID(), 0, category},
                                         {everybody->GetID(), 0, 0}}));
    // A retired category's box is not read any more.
    UnlistCategory(category);
    EXPECT_EQ(Shown(), (std::vector<Row>{{inGroup->GetID(), group, 0}, {everybody->GetID(), 0, 0}}));
}

TEST_F(PublicMessagesTest, EqualTimesPutTheLargerShownIdFirst)
{
    HObject* first = Post(GetBulletinBox(0, 0), "Alice", Ago(100));
    HObject* second = Post(GetBulletinBox(GroupID(), 0), "Alice", Ago(100));
    // Guards the expectation below, which needs the second thread to have the larger id.
    ASSERT_LT(first->GetID(), second->GetID());
    EXPECT_EQ(ShownIds(), (std::vector<uint32_t>{second->GetID(), first->GetID()}));
}

TEST_F(PublicMessagesTest, AContentsChangeAfterTheLastFollowUpIsTheLatestEvent)
{
    HObject* thread = Post(GetBulletinBox(0, 0), "Alice", Ago(500));
    FollowUp(thread, "Carol", Ago(300));
    // Sets the contents time equal to the thread's last change. That equality makes the change,
    // 200 seconds old, count before the follow-up at 300, and its editor becomes the person
    // compared with the user.
    const auto changeBy = [&](const char* editor) {
        Touch(thread, Ago(200));
        thread->SetProperty("ContentsMTime", HValue().SetTimeStamp(Ago(200)));
        thread->SetProperty("ContentsMID", HValue().SetInt(static_cast<int32_t>(UserID(editor))));
    };
    changeBy("Bob");
    EXPECT_TRUE(Shown().empty());
    changeBy("Carol");
    EXPECT_EQ(ShownIds(), (std::vector<uint32_t>{thread->GetID()}));
    // A newer follow-up by Bob is the latest event once more.
    FollowUp(thread, "Bob", Ago(100));
    EXPECT_TRUE(Shown().empty());
}

// A term published at the thread's last change makes that change count as
// the posting: it is the writer's, not the editor's.
TEST_F(PublicMessagesTest, APublishTimeAtTheLastChangeCountsAsThePosting)
{
    // Bob is the writer and Carol the editor, so whether the thread shows tells whose event was
    // taken: Carol's shows it, Bob's hides it.
    HObject* thread = Post(GetBulletinBox(0, 0), "Bob", Ago(500));
    Touch(thread, Ago(200));
    thread->SetProperty("ContentsMTime", HValue().SetTimeStamp(Ago(200)));
    thread->SetProperty("ContentsMID", HValue().SetInt(static_cast<int32_t>(UserID("Carol"))));
    EXPECT_EQ(ShownIds(), (std::vector<uint32_t>{thread->GetID()})) << "Carol's change";
    HDateTime publish = HDateTime::None();
    // Exactly the time of the last change. One second earlier, at 201 below, the publish time no
    // longer matches and Carol's change counts.
    publish.SetTimeT(Ago(200));
    thread->SetProperty("EnableTerm", 1);
    thread->SetProperty("PublishDateTime", publish);
    EXPECT_TRUE(Shown().empty()) << "Bob's own posting";
    publish.SetTimeT(Ago(201));
    thread->SetProperty("PublishDateTime", publish);
    EXPECT_EQ(ShownIds(), (std::vector<uint32_t>{thread->GetID()})) << "Carol's change once more";
}

TEST_F(PublicMessagesTest, RowCountAndGuests)
{
    HObject* box = GetBulletinBox(0, 0);
    std::vector<uint32_t> newestFirst;
    // The ages go down from 100 to 94 seconds, and each new thread is put in front, so the vector
    // is in the order of the list.
    for (int i = 0; i < 7; ++i)
        newestFirst.insert(newestFirst.begin(), Post(box, "Alice", Ago(100 - i))->GetID());
    // Without a setting and without a row count from the program, five rows are shown.
    EXPECT_EQ(ShownIds().size(), 5u);
    SetRowsSetting(2);
    EXPECT_EQ(ShownIds(), (std::vector<uint32_t>(newestFirst.begin(), newestFirst.begin() + 2)));
    // Zero is a valid setting and means no rows, not the default.
    SetRowsSetting(0);
    EXPECT_TRUE(Shown().empty());

    HPersonalPublicMessages* list = GetPublicMessages(0);
    // The list refuses an unknown name with 0 and accepts "rows" with 1.
    EXPECT_EQ(list->SetProperty("Other", HValue().SetInt(3)), 0);
    EXPECT_EQ(list->SetProperty("rows", HValue().SetInt(3)), 1);
    // The count set through the property outlasts the forgotten list and goes before the user's
    // setting, which is still 0.
    EXPECT_EQ(ShownIds(0), (std::vector<uint32_t>(newestFirst.begin(), newestFirst.begin() + 3)));
    HAlertLogic::SetPublicMessagesRows(6);
    // No notification exists in this test, so the count of 6 has nothing to fill in the second
    // variant.
    EXPECT_EQ(ShownIds(1).size(), 0u);
    EXPECT_EQ(ShownIds(0).size(), 6u);

    // Logs Bob out. The threads are all still there, but a guest gets no list.
    LogIn(nullptr);
    EXPECT_TRUE(Shown(0).empty());
}

// The gathering only reads the user's bulletin settings and keeps its set of
// taken threads in memory: the settings gain no record, whether they exist
// or not, and the main store holds the same objects before and after.
TEST_F(PublicMessagesTest, GatheringMakesNoSettingsAndNoObjectInTheMainStore)
{
    HObject* fresh = Post(GetBulletinBox(0, 0), "Alice", Ago(300));
    HObject* old = Post(GetBulletinBox(0, 0), "Alice", Ago(40 * kDay));
    HObject* follow = FollowUp(old, "Carol", Ago(40 * kDay));
    Notice(old, follow, UserID("Carol"), Ago(40 * kDay));
    Notice(old, follow, UserID("Carol"), Ago(41 * kDay));  // the same thread again
    // The old thread is in the merged list only through its notices, so this expectation also
    // proves that both sources and the duplicate check were at work.
    const std::vector<uint32_t> shown{fresh->GetID(), old->GetID()};
    auto gatherBoth = [&] {
        // Pending changes are committed before the ids are recorded, and once more before they are
        // compared, so a difference can come only from the gathering in between.
        system->Commit();
        // The store that holds the user's own object is the one watched for new objects.
        HDatabase& main = *InterfaceOf<HPersist>(Personal())->GetStore();
        const std::vector<uint32_t> before = StoredIds(main);
        EXPECT_EQ(ShownIds(0), shown);
        EXPECT_EQ(ShownIds(1), std::vector<uint32_t>{old->GetID()});
        HWhatsNewList::ForgetAll();
        system->Commit();
        EXPECT_EQ(StoredIds(main), before);
    };

    // Run first without the bulletin settings, which must still be missing afterwards, and then
    // with an empty settings object, which must stay empty.
    gatherBoth();
    EXPECT_EQ(Personal()->GetObject("Forum"), nullptr);

    HObject* settings = GetChildObject(Personal(), "Forum", IFACE_TARGET, HTarget::kClassName);
    gatherBoth();
    for (const char* record : {"Unsubscribe", "Read", "SubscribeGroups", "SubscribeCategories"})
        EXPECT_EQ(settings->GetObject(record), nullptr) << record;
}

// An independent account of what the boxes and the notifications hold, and
// the merge it implies: each box walked newest first by its filing time
// (equal times: the last filed first), the notifications the same way by
// their "MTime", and each round taking the latest event, then the larger
// shown id, then the earlier source.
class BulletinModel {
public:
    struct Follow {
        uint32_t id;
        uint32_t uid;
        int32_t ctime;
    };
    // Mirrors one real thread. Whatever a step changes in the store must be changed here too, or
    // the lists drift apart.
    struct Thread {
        uint32_t id;
        size_t box;
        uint32_t uid;
        int32_t ctime;
        int32_t mtime;
        // The sequence number of the latest filing, not of the posting: a follow-up or a contents
        // change gives a new one. It decides between threads of a box with equal times.
        uint64_t filed;
        bool contentsSet = false;
        int32_t contentsMTime = 0;
        uint32_t contentsMID = 0;
        std::vector<Follow> follows{};
        bool muted = false;
        bool hasRead = false;
        // Means something only while hasRead is set.
        int32_t read = 0;
        bool finished = false;
        bool hasPublishTime = false;
        int32_t publishTime = 0;
        bool followDisabled = false;

        // A publish time equal to now has been reached and does not wait.
        bool Waits(int32_t now) const { return hasPublishTime && publishTime > now; }
        bool Publishing(int32_t now) const { return !finished && !Waits(now); }
    };
    // Here bid and fid name the thread and the follow-up, and added decides between notices of
    // equal time, the later one first.
    struct Notice {
        uint32_t bid;
        uint32_t fid;
        uint32_t modifier;
        int32_t mtime;
        uint64_t added;
    };
    // The index of a box has a meaning: 0 is "BroadCast", 1 the user's group, and the categories
    // start at 2.
    struct Box {
        uint32_t gid;
        uint32_t cid;
        bool member;   // the user belongs to it
        bool listed;   // a group, "BroadCast" or a listed category
        bool denied = false;
        bool subscribed = false;
    };

    uint32_t user = 0;
    int32_t now = 0;
    // Kept apart from now: terms are judged by the request time, which stays fixed, while the
    // 31-day line moves with the clock.
    int32_t threshold = 0;
    std::vector<Box> boxes;
    // Box indexes of the subscribed categories, in the order subscribed.
    std::vector<size_t> categoryOrder;
    std::vector<Thread> threads;
    std::vector<Notice> notices;
    // Shared by threads and notices; only the order of the numbers within one kind is used.
    uint64_t sequence = 0;

    // The id must belong to a thread of the model, as the result of the search is used unchecked.
    // The reference holds until the next thread is added.
    Thread& ThreadOf(uint32_t id)
    {
        return *std::find_if(threads.begin(), threads.end(), [&](const Thread& t) { return t.id == id; });
    }

    // Each source shows only its head. A round picks the best head, moves that source on and then
    // decides whether the item becomes a row, so items that are passed over or repeated cost a
    // round but no row. It ends when the rows are full or the sources empty.
    std::vector<Row> Expected(int variant, int32_t rows) const
    {
        std::vector<Source> sources;
        if (variant == 0)
            for (size_t box : BoxOrder())
                AddBoxSource(sources, box);
        // The notices are added last. When a box and a notice offer the same follow-up at the same
        // time, the box wins and the row carries the box's ids.
        AddNoticeSource(sources, variant);
        std::vector<Row> shown;
        std::set<uint32_t> taken;
        // One round uses up one item. A run adds at most one thread or notice per step, 250 in
        // all, so the limit does not cut a list short.
        for (int round = 0; round < 500; ++round) {
            // An index past the end means that no head has been seen yet in this round.
            size_t picked = sources.size();
            Event best;
            for (size_t i = 0; i < sources.size(); ++i) {
                if (sources[i].position == sources[i].items.size())
                    continue;
                const Event event = EventOf(sources[i]);
                // Both comparisons are strict, so a complete tie leaves the earlier source in
                // place. At equal times an event with id 12 goes before one with id 9.
                if (picked == sources.size() || event.time > best.time ||
                    (event.time == best.time && event.shown > best.shown)) {
                    picked = i;
                    best = event;
                }
            }
            if (picked == sources.size())
                break;
            Source& source = sources[picked];
            const uint32_t id = source.notices ? notices[source.items[source.position]].bid
                                               : threads[source.items[source.position]].id;
            ++source.position;
            // Only threads from a box are judged here; notices were chosen when their source was
            // built. The thread is not marked as taken, so a notice further on can still show it.
            if (!source.notices && IsPassedOver(ThreadOfConst(id), best))
                continue;
            if (!taken.insert(id).second)
                continue;
            shown.push_back({id, source.notices ? 0 : boxes[source.box].gid, source.notices ? 0 : boxes[source.box].cid});
            // Checked after a row is added, so rows has to be at least 1.
            if (static_cast<int32_t>(shown.size()) >= rows)
                break;
        }
        return shown;
    }

private:
    struct Source {
        bool notices;
        size_t box;
        // Indexes into notices or into threads, depending on the flag; box has no meaning for
        // notices.
        std::vector<size_t> items;
        size_t position = 0;
    };
    struct Event {
        uint32_t shown = 0;
        uint32_t actor = 0;
        int32_t time = 0;
    };

    const Thread& ThreadOfConst(uint32_t id) const
    {
        return *std::find_if(threads.begin(), threads.end(), [&](const Thread& t) { return t.id == id; });
    }

    // "BroadCast", the joined group unless subscribed, the member
    // categories, the subscribed group, the other subscribed listed
    // categories.
    std::vector<size_t> BoxOrder() const
    {
        // The order of the sources. Subscribing to the joined group moves it behind the member
        // categories instead of adding it twice, and a subscribed category that the user also
        // belongs to stays with the member ones.
        std::vector<size_t> order = {0};
        if (!boxes[1].subscribed)
            order.push_back(1);
        for (size_t i = 2; i < boxes.size(); ++i)
            if (boxes[i].listed && boxes[i].member)
                order.push_back(i);
        if (boxes[1].subscribed)
            order.push_back(1);
        for (size_t i : categoryOrder)
            if (boxes[i].listed && !boxes[i].member)
                order.push_back(i);
        return order;
    }

    void AddBoxSource(std::vector<Source>& sources, size_t box) const
    {
        if (boxes[box].denied)
            return;
        Source source{false, box, {}};
        for (size_t i = 0; i < threads.size(); ++i)
            if (threads[i].box == box)
                source.items.push_back(i);
        // Newest change first, and of equal times the thread filed last.
        std::sort(source.items.begin(), source.items.end(), [&](size_t a, size_t b) {
            return threads[a].mtime != threads[b].mtime ? threads[a].mtime > threads[b].mtime
                                                        : threads[a].filed > threads[b].filed;
        });
        if (!source.items.empty())
            sources.push_back(source);
    }

    // Walked once newest first: each thread at its first entry, and only
    // when its box lets the user read it and, for the merged list, when the
    // boxes would not show it anyway.
    void AddNoticeSource(std::vector<Source>& sources, int variant) const
    {
        // The indexes are sorted, not the notices, so the source can refer to them by position.
        std::vector<size_t> order(notices.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return notices[a].mtime != notices[b].mtime ? notices[a].mtime > notices[b].mtime
                                                        : notices[a].added > notices[b].added;
        });
        if (order.empty())
            return;
        Source source{true, 0, {}};
        std::set<uint32_t> walked;
        for (size_t i : order) {
            const Notice& notice = notices[i];
            // A thread is settled by its newest notice. If that one is refused below, an older
            // notice of the same thread gets no second chance.
            if (!walked.insert(notice.bid).second)
                continue;
            const Thread& thread = ThreadOfConst(notice.bid);
            // These bar a thread in both variants. A finished thread is not barred, so a notice
            // can show what its box leaves out.
            if (boxes[thread.box].denied || thread.followDisabled || thread.Waits(now))
                continue;
            // Asks whether the boxes are responsible for the thread, not whether it gets a row.
            // Read marks and the user's own events are left out on purpose: a thread that its box
            // passes over for these does not come back through a notice.
            const bool boxesShow = Reads(thread.box) && !thread.muted && thread.Publishing(now) &&
                                   notice.mtime >= threshold;
            if (variant == 1 || !boxesShow)
                source.items.push_back(i);
        }
        // Added even when nothing was kept; the merge skips a source whose position equals its
        // size.
        sources.push_back(source);
    }

    bool Reads(size_t box) const
    {
        return boxes[box].listed && (boxes[box].member || boxes[box].subscribed);
    }

    Event EventOf(const Source& source) const
    {
        if (source.notices) {
            const Notice& notice = notices[source.items[source.position]];
            const Thread& thread = ThreadOfConst(notice.bid);
            const bool found = std::any_of(thread.follows.begin(), thread.follows.end(),
                                           [&](const Follow& f) { return f.id == notice.fid; });
            // A notice whose follow-up is not found has an event of all zeros. It loses to any
            // real time, so it waits until the boxes are used up and holds back the notices behind
            // it, but it still becomes a row.
            return found ? Event{notice.fid, notice.modifier, notice.mtime} : Event{};
        }
        return ThreadEvent(threads[source.items[source.position]]);
    }

    // Finds what happened last. With follow-ups it is the contents change if that is the thread's
    // last change, otherwise the newest follow-up. Without them a publish time at the last change
    // makes it the writer's posting, then comes a contents change, then the posting itself.
    static Event ThreadEvent(const Thread& thread)
    {
        const Event changed{thread.id, thread.contentsMID, thread.contentsMTime};
        if (!thread.follows.empty()) {
            if (thread.contentsSet && thread.contentsMTime == thread.mtime)
                return changed;
            // The largest id, not the latest time, decides which follow-up is the last one.
            const Follow& last = *std::max_element(thread.follows.begin(), thread.follows.end(),
                                                   [](const Follow& a, const Follow& b) { return a.id < b.id; });
            return {last.id, last.uid, last.ctime};
        }
        if (thread.hasPublishTime && thread.publishTime == thread.mtime)
            return {thread.id, thread.uid, thread.mtime};
        return thread.contentsSet ? changed : Event{thread.id, thread.uid, thread.ctime};
    }

    bool IsPassedOver(const Thread& thread, const Event& event) const
    {
        // A read mark at the time of the event already hides the thread, while a change exactly on
        // the 31-day line still shows it. The line is held against the thread's last change, the
        // read mark against the event.
        return event.actor == user || thread.muted || (thread.hasRead && thread.read >= event.time) ||
               (thread.mtime != 0 && thread.mtime < threshold) || !thread.Publishing(now);
    }
};

// The parameter is the seed of the random steps. Each step changes the real board and the model in
// the same way, and after it the two lists are compared.
class PublicMessagesModelTest : public PublicMessagesTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    // The boxes: "BroadCast", the user's group, a category the user
    // belongs to, one reached through the group, and two open to
    // subscription, of which the last is retired at some step.
    void SetUpBoxes()
    {
        model.user = UserID("Bob");
        model.now = system->requestTime;
        model.threshold = model.now - 31 * kDay;
        const uint32_t group = GroupID();
        // The order of these entries and of those added below fixes the indexes that BoxOrder,
        // Step and Resubscribe rely on.
        model.boxes = {{0, 0, true, true}, {group, 0, true, true}};
        const uint32_t direct = AddCategory();
        SetBulletinCategoryMembers(GetBulletinCategory(direct), TestArgs{{"UID", IntValue(static_cast<int32_t>(model.user))}});
        const uint32_t throughGroup = AddCategory();
        // The group's id is given as a member in the same field as a user's, so Bob reaches this
        // category only through his group.
        SetBulletinCategoryMembers(GetBulletinCategory(throughGroup), TestArgs{{"UID", IntValue(static_cast<int32_t>(group))}});
        const uint32_t open = AddCategory();
        const uint32_t retired = AddCategory();
        model.boxes.push_back({0, direct, true, true});
        model.boxes.push_back({0, throughGroup, true, true});
        model.boxes.push_back({0, open, false, true});
        // Index 5, the one box that Step may retire.
        model.boxes.push_back({0, retired, false, true});
    }

    HObject* BoxObject(size_t box)
    {
        return GetBulletinBox(model.boxes[box].gid, model.boxes[box].cid);
    }
    // Objects are looked up by id in each step, so no pointer is kept from one step to the next.
    static HObject* ThreadObject(uint32_t id) { return FindStoreMessage(id, false); }

    // About one event in three is Bob's own, which is enough to hide threads and to bring them
    // back.
    const char* AnyWriter() { return kWriters[random() % 3]; }
    // Times that tie often, straddle the 31-day line and include one far
    // older.
    int32_t AnyTime()
    {
        // Picks 0 to 7 give ages of 10 to 80 seconds, 8 falls on the line, 9 one second beyond it,
        // and 10 at forty days.
        const int32_t pick = static_cast<int32_t>(random() % 11);
        if (pick < 8)
            return Ago(10 * (pick + 1));
        return pick == 8 ? model.threshold : pick == 9 ? model.threshold - 1 : Ago(40 * kDay);
    }
    // Needs at least one thread, which Step ensures by posting while there is none.
    uint32_t AnyThread() { return model.threads[random() % model.threads.size()].id; }

    void Step()
    {
        // Fourteen kinds of step, of which 13 ends in the default branch. An empty board allows
        // only a post.
        const unsigned kind = model.threads.empty() ? 0 : random() % 14;
        switch (kind) {
        case 0:
        case 1: {
            size_t box = random() % model.boxes.size();
            // A retired category takes no new threads; the post goes to "BroadCast" instead.
            if (!model.boxes[box].listed)
                box = 0;
            const char* writer = AnyWriter();
            const int32_t time = AnyTime();
            HObject* thread = Post(BoxObject(box), writer, time);
            // Creation and change share one time, as in Post, and the new sequence number makes
            // this the last thread filed.
            model.threads.push_back({thread->GetID(), box, UserID(writer), time, time, ++model.sequence});
            break;
        }
        case 2:
        case 3: {
            BulletinModel::Thread& thread = model.ThreadOf(AnyThread());
            const char* writer = AnyWriter();
            const int32_t time = AnyTime();
            HObject* follow = FollowUp(ThreadObject(thread.id), writer, time);
            thread.follows.push_back({follow->GetID(), UserID(writer), time});
            thread.mtime = time;
            // A new filing number, because the follow-up files the thread again.
            thread.filed = ++model.sequence;
            break;
        }
        case 4: {
            BulletinModel::Thread& thread = model.ThreadOf(AnyThread());
            const char* editor = AnyWriter();
            const int32_t time = AnyTime();
            HObject* object = ThreadObject(thread.id);
            Touch(object, time);
            object->SetProperty("ContentsMTime", HValue().SetTimeStamp(time));
            object->SetProperty("ContentsMID", HValue().SetInt(static_cast<int32_t>(UserID(editor))));
            thread.contentsSet = true;
            thread.contentsMTime = time;
            thread.contentsMID = UserID(editor);
            thread.mtime = time;
            thread.filed = ++model.sequence;
            break;
        }
        case 5: {
            BulletinModel::Thread& thread = model.ThreadOf(AnyThread());
            thread.hasRead = true;
            // The new mark may be older than the one it replaces, so a thread can become unread
            // again.
            thread.read = AnyTime();
            InterfaceOf<HRecord>(GetBulletinReadRecord())->SetValue(thread.id, HValue().SetTimeStamp(thread.read));
            break;
        }
        case 6: {
            BulletinModel::Thread& thread = model.ThreadOf(AnyThread());
            thread.muted = !thread.muted;
            // The model's flag is turned first and then tells which of the two calls brings the
            // store into line.
            thread.muted ? UnsubscribeBulletinThread(thread.id) : SubscribeBulletinThread(thread.id);
            break;
        }
        case 7: {
            BulletinModel::Thread& thread = model.ThreadOf(AnyThread());
            HDateTime finish = HDateTime::None();
            finish.SetTimeT(Ago(2 * kDay));
            ThreadObject(thread.id)->SetProperty("EnableTerm", 1);
            ThreadObject(thread.id)->SetProperty("FinishDateTime", finish);
            // No later step takes a finish back, so the thread stays finished for the rest of the
            // run.
            thread.finished = true;
            break;
        }
        case 8:
        case 9: {
            const BulletinModel::Thread& thread = model.ThreadOf(AnyThread());
            // Now and then a follow-up that is gone or never was.
            const uint32_t fid = thread.follows.empty() || random() % 4 == 0
                                     ? 0
                                     : thread.follows[random() % thread.follows.size()].id;
            const uint32_t modifier = UserID(AnyWriter());
            const int32_t time = AnyTime();
            // An fid of 0 gives a null pointer, which Notice stores as 0 again, so the model and
            // the store hold the same number.
            HObject* follow = fid ? InterfaceOf<HCollection>(ThreadObject(thread.id)->GetObject("Follows"))->GetByID(fid)
                                  : nullptr;
            Notice(ThreadObject(thread.id), follow, modifier, time);
            model.notices.push_back({thread.id, fid, modifier, time, ++model.sequence});
            break;
        }
        case 11: {
            // A term that starts at the last change, or tomorrow.
            BulletinModel::Thread& thread = model.ThreadOf(AnyThread());
            thread.hasPublishTime = true;
            // One time in three tomorrow, so the thread waits. Otherwise the current last change,
            // which makes it count as a posting until a later touch moves the change away from it.
            thread.publishTime = random() % 3 == 0 ? Ago(-kDay) : thread.mtime;
            HDateTime publish = HDateTime::None();
            publish.SetTimeT(thread.publishTime);
            ThreadObject(thread.id)->SetProperty("EnableTerm", 1);
            ThreadObject(thread.id)->SetProperty("PublishDateTime", publish);
            break;
        }
        case 12: {
            BulletinModel::Thread& thread = model.ThreadOf(AnyThread());
            thread.followDisabled = !thread.followDisabled;
            ThreadObject(thread.id)->SetProperty("DisableFollow", thread.followDisabled ? 1 : 0);
            break;
        }
        case 10: {
            const size_t box = random() % model.boxes.size();
            BulletinModel::Box& state = model.boxes[box];
            // A retired category keeps the access it had.
            if (!state.listed)
                break;
            state.denied = !state.denied;
            if (state.denied)
                DenyEverybodyReading(BoxObject(box));
            else
                InterfaceOf<HTarget>(BoxObject(box))->RemoveObject("Access");
            break;
        }
        default:
            // The category can be retired once and does not return; all other draws choose new
            // subscriptions.
            if (random() % 6 == 0 && model.boxes[5].listed) {
                UnlistCategory(model.boxes[5].cid);
                model.boxes[5].listed = false;
            } else {
                Resubscribe();
            }
            break;
        }
    }

    // A new choice of subscribed group and categories (listed or not,
    // joined or not), in a random order.
    void Resubscribe()
    {
        BulletinModel::Box& group = model.boxes[1];
        group.subscribed = random() % 2 == 0;
        // A count of 0 clears the subscription of the group.
        SetSubscribedGroups(&group.gid, group.subscribed ? 1 : 0);
        std::vector<size_t> categories = {2, 3, 4, 5};
        std::shuffle(categories.begin(), categories.end(), random);
        // Keeps the first 0 to 4 of the shuffled categories, so none and all of them both occur.
        categories.resize(random() % 5);
        std::vector<uint32_t> ids;
        for (size_t i = 2; i < model.boxes.size(); ++i)
            model.boxes[i].subscribed = std::find(categories.begin(), categories.end(), i) != categories.end();
        for (size_t i : categories)
            ids.push_back(model.boxes[i].cid);
        // The order is kept along with the flags, because BoxOrder adds the subscribed categories
        // in this order.
        model.categoryOrder = categories;
        SetSubscribedCategories(ids.data(), static_cast<int32_t>(ids.size()));
    }

    // The list's 31-day line follows the program's clock, which runs on
    // while the test does: the model takes the line from the same clock, and
    // a comparison that a clock tick ran through is made again.
    std::pair<std::vector<Row>, std::vector<Row>> ExpectedAndShown(int variant, int32_t rows)
    {
        for (;;) {
            const int32_t now = GetNow();
            model.threshold = now - 31 * kDay;
            std::pair<std::vector<Row>, std::vector<Row>> lists{model.Expected(variant, rows), Shown(variant)};
            // The clock is read before and after. If it still shows the same second, both lists
            // were made with the same line; if not, both are made again.
            if (GetNow() == now)
                return lists;
        }
    }

    static constexpr const char* kWriters[] = {"Alice", "Bob", "Carol"};
    std::mt19937 random{GetParam()};
    BulletinModel model;
};

// Random posts, follow-ups, contents changes, read marks, mutes, terms
// (finished, waiting, published at the last change), closed follow-ups,
// notifications, denied boxes, subscriptions and a retired category: after every step
// both lists equal the model's, order and box ids included.
TEST_P(PublicMessagesModelTest, RandomBoardsMatchTheModel)
{
    SetUpBoxes();
    int longLists = 0;
    int noticeRows = 0;
    for (int step = 0; step < 250; ++step) {
        Step();
        // From 1 to 12 rows, so lists are cut short as well as used up. Zero is left out, since
        // the model adds a row before it looks at the limit.
        const int32_t rows = 1 + static_cast<int32_t>(random() % 12);
        HAlertLogic::SetPublicMessagesRows(rows);
        for (int variant = 0; variant < 2; ++variant) {
            const auto [expected, shown] = ExpectedAndShown(variant, rows);
            // Stops at the first difference, because after it the later steps would only repeat
            // the failure. The message has the seed and the step needed to reach it again.
            ASSERT_EQ(shown, expected)
                << "seed " << GetParam() << " step " << step << " variant " << variant << " rows " << rows;
            longLists += variant == 0 && expected.size() >= 3;
            // A row with both ids 0 whose thread lies in another box can have come only from a
            // notice. Notices of "BroadCast" threads look the same as box rows and are not
            // counted.
            noticeRows += variant == 0 && std::any_of(expected.begin(), expected.end(), [&](const Row& row) {
                              return row.gid == 0 && row.fid == 0 && model.ThreadOf(row.id).box != 0;
                          });
        }
    }
    // Both counts guard the test itself: comparisons of empty or very short lists would pass
    // without showing anything about the merge.
    EXPECT_GT(longLists, 50) << "the lists must get long enough to show the order";
    EXPECT_GT(noticeRows, 10) << "notifications must bring in threads the boxes leave out";
}

// Four seeds make four separate tests of 250 steps, each with a board and a model of its own.
INSTANTIATE_TEST_SUITE_P(Seeds, PublicMessagesModelTest, ::testing::Values(20261220u, 7u, 31337u, 424242u));

} // namespace

// The bulletin board's what's-new list against real boxes, threads and
// follow-ups: a thread counts at its latest event and stays out while that
// event is the user's own, read, muted, old or unpublished; boxes that deny
// reading never show; notifications bring back what the boxes leave out.
#include "QVObject/notify/HPersonalPublicMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../message/BulletinFixture.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/BulletinThreads.h"
#include "QVObject/notify/MentionStore.h"
#include "TXTools/Clock.h"
#include "StoredIds.h"
#include "TXTools/HDateTime.h"
#include "objects/HCollection.h"
#include "objects/HContainerList.h"
#include "objects/HMap.h"
#include "objects/HPersist.h"
#include "objects/HRecord.h"
#include "objects/HTarget.h"
#include "objects/ObjectLookup.h"

namespace {

using HAlertLogic::GetPublicMessages;

constexpr int32_t kDay = 86400;

struct Row {
    uint32_t id;
    uint32_t gid;
    uint32_t fid;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << "{" << row.id << " GID " << row.gid << " FID " << row.fid << "}";
}

class PublicMessagesTest : public BulletinTest {
protected:
    PublicMessagesTest()
    {
        HWhatsNewList::ForgetAll();
        HAlertLogic::SetPublicMessagesRows(-1);
        SetNow(system->requestTime);
        LogIn("Bob");
    }
    ~PublicMessagesTest() override
    {
        HWhatsNewList::ForgetAll();
        HAlertLogic::SetPublicMessagesRows(-1);
        SetNow(0);
    }

    int32_t Ago(int32_t seconds) const { return system->requestTime - seconds; }

    // A thread posted by the writer at the time, new in its box.
    HObject* Post(HObject* box, const char* writer, int32_t time)
    {
        HObject* thread = FileBareThread(box, time);
        thread->SetProperty("UID", HValue().SetInt(static_cast<int32_t>(UserID(writer))));
        thread->SetProperty("CTime", HValue().SetTimeStamp(time));
        Touch(thread, time);
        return thread;
    }
    // A follow-up by the writer, which brings the thread back to the top.
    HObject* FollowUp(HObject* thread, const char* writer, int32_t time)
    {
        HObject* follows = GetChildObject(thread, "Follows", IFACE_COLLECTION, "TreeSet");
        HPersist* follow = CreateObjectByClassName("Object", follows);
        InterfaceOf<HCollection>(follows)->Add(follow);
        follow->SetProperty("UID", HValue().SetInt(static_cast<int32_t>(UserID(writer))));
        follow->SetProperty("CTime", HValue().SetTimeStamp(time));
        Touch(thread, time);
        return follow;
    }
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
        entry->SetProperty("FID", follow ? follow->GetID() : 0u);
        entry->SetProperty("ModifierID", modifier);
        entry->SetProperty("MTime", HValue().SetTimeStamp(mtime));
        ASSERT_TRUE(InterfaceOf<HMap>(HAlertLogic::GetApplicationRelation(application))
                        ->Add(HValue().SetTimeStamp(mtime), entry));
    }

    // The list gathered afresh, as the next request of the user sees it.
    static std::vector<Row> Shown(int variant = 0)
    {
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
        GetChildObject(Personal(), "TopPage", IFACE_TARGET, HTarget::kClassName)->SetProperty("ForumRows", rows);
    }
    static void DenyEverybodyReading(HObject* box)
    {
        // An access object without entries denies everyone.
        auto* access = dynamic_cast<HTarget*>(CreateObjectByClassName("Access", box));
        ASSERT_EQ(InterfaceOf<HTarget>(box)->SetObject("Access", access), 1);
    }
};

TEST_F(PublicMessagesTest, OwnFollowUpHidesTheThreadUntilSomebodyElseFollowsUp)
{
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
    struct Case {
        const char* label;
        std::function<void(HObject* thread)> change;
        bool shown;
    };
    const Case cases[] = {
        {"untouched", [](HObject*) {}, true},
        {"posted by the user", [this](HObject* thread) {
             thread->SetProperty("UID", HValue().SetInt(static_cast<int32_t>(UserID("Bob"))));
         }, false},
        {"read at the event", [this](HObject* thread) {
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
        EXPECT_EQ(std::count(shown.begin(), shown.end(), thread->GetID()), c.shown ? 1 : 0);
        // The next case starts from a thread of its own in an open box.
        InterfaceOf<HTarget>(GetBulletinBox(0, 0))->RemoveObject("Access");
        InterfaceOf<HTarget>(thread)->RemoveRelation("BoxWhatsNew");
    }
}

TEST_F(PublicMessagesTest, AnOldThreadComesThroughItsNotification)
{
    HObject* thread = Post(GetBulletinBox(0, 0), "Alice", Ago(40 * kDay));
    HObject* follow = FollowUp(thread, "Carol", Ago(32 * kDay));
    EXPECT_TRUE(Shown(0).empty());
    Notice(thread, follow, UserID("Carol"), Ago(32 * kDay));
    EXPECT_EQ(Shown(0), (std::vector<Row>{{thread->GetID(), 0, 0}}));
    EXPECT_EQ(Shown(1), (std::vector<Row>{{thread->GetID(), 0, 0}}));
}

TEST_F(PublicMessagesTest, NotificationsOfWhatTheBoxesShowCountOnlyInTheNotificationList)
{
    HObject* thread = Post(GetBulletinBox(0, 0), "Alice", Ago(300));
    HObject* follow = FollowUp(thread, "Carol", Ago(200));
    Notice(thread, follow, UserID("Carol"), Ago(200));
    Notice(thread, follow, UserID("Carol"), Ago(100));
    EXPECT_EQ(ShownIds(0), (std::vector<uint32_t>{thread->GetID()}));
    EXPECT_EQ(ShownIds(1), (std::vector<uint32_t>{thread->GetID()}));
}

TEST_F(PublicMessagesTest, AThreadFromABoxAndFromAnOldNotificationIsListedOnce)
{
    HObject* thread = Post(GetBulletinBox(0, 0), "Alice", Ago(40 * kDay));
    HObject* follow = FollowUp(thread, "Carol", Ago(40 * kDay));
    Notice(thread, follow, UserID("Carol"), Ago(40 * kDay));
    FollowUp(thread, "Carol", Ago(100));
    EXPECT_EQ(ShownIds(0), (std::vector<uint32_t>{thread->GetID()}));
}

TEST_F(PublicMessagesTest, NotificationsNeverShowUnreadableThreads)
{
    HObject* box = GetBulletinBox(0, AddCategory());
    HObject* thread = Post(box, "Alice", Ago(300));
    HObject* follow = FollowUp(thread, "Carol", Ago(200));
    Notice(thread, follow, UserID("Carol"), Ago(200));
    // Bob does not belong to the category: only the notification shows it.
    EXPECT_EQ(ShownIds(0), (std::vector<uint32_t>{thread->GetID()}));
    DenyEverybodyReading(box);
    EXPECT_TRUE(Shown(0).empty());
    EXPECT_TRUE(Shown(1).empty());
}

TEST_F(PublicMessagesTest, AJoinedAndSubscribedGroupComesOnceUnderItsId)
{
    const uint32_t group = GroupID();
    const uint32_t category = AddCategory();
    HObject* inGroup = Post(GetBulletinBox(group, 0), "Alice", Ago(100));
    HObject* inCategory = Post(GetBulletinBox(0, category), "Alice", Ago(200));
    HObject* everybody = Post(GetBulletinBox(0, 0), "Alice", Ago(300));
    // Bob is in the group; the category is his only by subscription.
    EXPECT_EQ(Shown(), (std::vector<Row>{{inGroup->GetID(), group, 0}, {everybody->GetID(), 0, 0}}));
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
    ASSERT_LT(first->GetID(), second->GetID());
    EXPECT_EQ(ShownIds(), (std::vector<uint32_t>{second->GetID(), first->GetID()}));
}

TEST_F(PublicMessagesTest, AContentsChangeAfterTheLastFollowUpIsTheLatestEvent)
{
    HObject* thread = Post(GetBulletinBox(0, 0), "Alice", Ago(500));
    FollowUp(thread, "Carol", Ago(300));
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

TEST_F(PublicMessagesTest, RowCountAndGuests)
{
    HObject* box = GetBulletinBox(0, 0);
    std::vector<uint32_t> newestFirst;
    for (int i = 0; i < 7; ++i)
        newestFirst.insert(newestFirst.begin(), Post(box, "Alice", Ago(100 - i))->GetID());
    EXPECT_EQ(ShownIds().size(), 5u);
    SetRowsSetting(2);
    EXPECT_EQ(ShownIds(), (std::vector<uint32_t>(newestFirst.begin(), newestFirst.begin() + 2)));
    SetRowsSetting(0);
    EXPECT_TRUE(Shown().empty());

    HPersonalPublicMessages* list = GetPublicMessages(0);
    EXPECT_EQ(list->SetProperty("Other", HValue().SetInt(3)), 0);
    EXPECT_EQ(list->SetProperty("rows", HValue().SetInt(3)), 1);
    EXPECT_EQ(ShownIds(0), (std::vector<uint32_t>(newestFirst.begin(), newestFirst.begin() + 3)));
    HAlertLogic::SetPublicMessagesRows(6);
    EXPECT_EQ(ShownIds(1).size(), 0u);
    EXPECT_EQ(ShownIds(0).size(), 6u);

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
    const std::vector<uint32_t> shown{fresh->GetID(), old->GetID()};
    auto gatherBoth = [&] {
        system->Commit();
        HDatabase& main = *InterfaceOf<HPersist>(Personal())->GetStore();
        const std::vector<uint32_t> before = StoredIds(main);
        EXPECT_EQ(ShownIds(0), shown);
        EXPECT_EQ(ShownIds(1), std::vector<uint32_t>{old->GetID()});
        HWhatsNewList::ForgetAll();
        system->Commit();
        EXPECT_EQ(StoredIds(main), before);
    };

    gatherBoth();
    EXPECT_EQ(Personal()->GetObject("Forum"), nullptr);

    HObject* settings = GetChildObject(Personal(), "Forum", IFACE_TARGET, HTarget::kClassName);
    gatherBoth();
    for (const char* record : {"Unsubscribe", "Read", "SubscribeGroups", "SubscribeCategories"})
        EXPECT_EQ(settings->GetObject(record), nullptr) << record;
}

} // namespace

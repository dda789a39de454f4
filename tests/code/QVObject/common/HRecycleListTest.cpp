// The recycle list in a real SQLite store: trimming into the removed list,
// re-use of the most recently removed object, moving a member to the end,
// the refusals of a subclass and of a removed list of the wrong class, and a
// model of the two lists under thousands of random calls with commits and
// reopenings of the store between them.
#include "QVObject/common/HRecycleList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <set>
#include <string>

#include "ScratchDirectory.h"
#include "ThrownText.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

class HRecycleListTest : public ::testing::Test {
protected:
    HRecycleListTest()
    {
        RegisterRecycleListClass();
        EXPECT_TRUE(store.Create(Path().c_str(), 3, nullptr)) << store.GetErrorText();
    }
    ~HRecycleListTest() override { store.Close(nullptr); }

    std::string Path() const { return scratch / "recycle.odbx"; }
    HTarget* Root() { return static_cast<HTarget*>(store.GetRoot()); }

    // The root's list "History", its removed list bound and its limit set,
    // as an owner does after each load.
    HRecycleList* History(int32_t limit, bool withRemoved = true)
    {
        auto* list = dynamic_cast<HRecycleList*>(GetChildObject(Root(), "History", 0, HRecycleList::kClassName));
        EXPECT_NE(list, nullptr);
        HValue value;
        EXPECT_EQ(list->SetProperty("LIMIT", value.SetInt(limit)), 1);
        if (withRemoved) {
            EXPECT_EQ(list->SetRemovedList(Root()), 1);
        }
        return list;
    }
    HContainerList* Removed()
    {
        return dynamic_cast<HContainerList*>(GetChildObject(Root(), "RemovedList", 0, HContainerList::kClassName));
    }
    static std::deque<uint32_t> Ids(HContainerList* list)
    {
        std::deque<uint32_t> ids;
        for (auto p = list->GetMembers().GetHeadPosition(); p; p = p->pNext)
            ids.push_back(HContainerList::MemberList::ItemAt(p)->GetID());
        return ids;
    }
    void Reopen()
    {
        ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
        ASSERT_TRUE(store.Close(nullptr));
        ASSERT_TRUE(store.Open(Path().c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
    }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
};

TEST_F(HRecycleListTest, AtTheLimitTheOldestIsReusedAtTheEnd)
{
    HRecycleList* list = History(3);
    for (int i = 0; i < 3; ++i)
        list->NewElement("Object", 0)->SetProperty("N", std::to_string(i).c_str());
    const std::deque<uint32_t> before = Ids(list);
    const uint32_t lastID = store.GetLastID();

    HPersist* next = list->NewElement("Object", 0);

    EXPECT_EQ(next->GetID(), before[0]);
    EXPECT_EQ(std::string(next->GetProperty("N")->GetString()), "0") << "old contents stay for the caller";
    EXPECT_EQ(Ids(list), (std::deque<uint32_t>{before[1], before[2], before[0]}));
    EXPECT_EQ(Removed()->GetCount(), 0);
    EXPECT_EQ(store.GetLastID(), lastID) << "no new object id";
}

TEST_F(HRecycleListTest, WithoutLimitTheListGrowsAndNothingIsTrimmed)
{
    HRecycleList* list = History(0);
    for (int i = 0; i < 20; ++i)
        list->NewElement("Object", 0);
    EXPECT_EQ(list->TrimToLimit(), 0);
    EXPECT_EQ(list->GetCount(), 20);
    EXPECT_EQ(Removed()->GetCount(), 0);
    // Below the limit there is nothing to trim either.
    HValue value;
    list->SetProperty("Limit", value.SetInt(21));
    EXPECT_EQ(list->TrimToLimit(), 0);
    list->SetProperty("Limit", 20);
    EXPECT_EQ(list->TrimToLimit(), 1);
    EXPECT_EQ(list->GetCount(), 19);
}

TEST_F(HRecycleListTest, AnEmptyRemovedListGivesANewObjectOfTheClass)
{
    HRecycleList* list = History(2);
    HPersist* made = list->NewElement("RecycleList", 0);
    EXPECT_NE(made->GetID(), 0u);
    EXPECT_STREQ(made->ClassName(), "RecycleList");
    EXPECT_EQ(Ids(list), std::deque<uint32_t>{made->GetID()});
}

TEST_F(HRecycleListTest, AnExistingIdMovesThatMemberToTheEndWithoutTrimming)
{
    HRecycleList* list = History(3);
    const uint32_t a = list->NewElement("Object", 0)->GetID();
    const uint32_t b = list->NewElement("Object", 0)->GetID();
    const uint32_t c = list->NewElement("Object", 0)->GetID();

    EXPECT_EQ(list->NewElement("Object", a)->GetID(), a);
    EXPECT_EQ(Ids(list), (std::deque<uint32_t>{b, c, a}));
    EXPECT_EQ(Removed()->GetCount(), 0);

    // An id that is no member is passed over: the oldest is trimmed and re-used.
    EXPECT_EQ(list->NewElement("Object", 999999)->GetID(), b);
    EXPECT_EQ(Ids(list), (std::deque<uint32_t>{c, a, b}));
}

TEST_F(HRecycleListTest, RemovalMovesToTheRemovedListAndReuseTakesTheLatest)
{
    HRecycleList* list = History(0);
    const uint32_t a = list->NewElement("Object", 0)->GetID();
    const uint32_t b = list->NewElement("Object", 0)->GetID();
    const uint32_t c = list->NewElement("Object", 0)->GetID();
    EXPECT_EQ(list->RemoveByID(a), 1);
    EXPECT_EQ(list->RemoveElementObject(list->GetByID(c)), 1);
    EXPECT_EQ(Ids(Removed()), (std::deque<uint32_t>{a, c}));

    EXPECT_EQ(list->NewElement("Object", 0)->GetID(), c);
    EXPECT_EQ(Ids(list), (std::deque<uint32_t>{b, c}));
    EXPECT_EQ(Ids(Removed()), std::deque<uint32_t>{a});
    // With a removed list an id that is no member is an error, not a no-op.
    EXPECT_EQ(ThrownText([&] { list->RemoveElement(b + 1000); }), "server 501");
}

TEST_F(HRecycleListTest, ARemovedListOfAnotherClassIsRefusedAndRemovalKeepsTheObject)
{
    Root()->SetObject("RemovedList", store.CreateObject("Object"));
    HRecycleList* list = History(0, false);
    EXPECT_EQ(list->SetRemovedList(Root()), 0);
    const uint32_t a = list->NewElement("Object", 0)->GetID();
    list->NewElement("Object", 0);

    EXPECT_EQ(list->RemoveElement(a), 1);
    EXPECT_EQ(list->GetCount(), 1);
    Reopen();
    EXPECT_TRUE(store.Contains(a)) << "out of both lists, still stored";
    EXPECT_EQ(History(0, false)->GetCount(), 1);
}

// A list whose elements refuse to go, as a subclass may.
class StubbornList : public HRecycleList {
public:
    using HRecycleList::HRecycleList;
    int DisposeElement(HPersist*) override { return 0; }
};

TEST_F(HRecycleListTest, ARefusedDisposalStopsMovesWith501)
{
    auto* list = new StubbornList(&store);
    ASSERT_EQ(Root()->SetObject("Stubborn", list), 1);
    ASSERT_EQ(list->SetRemovedList(Root()), 1);
    HPersist* a = list->NewElement("Object", 0);
    list->NewElement("Object", 0);

    EXPECT_EQ(ThrownText([&] { list->NewElement("Object", a->GetID()); }), "server 501");
    EXPECT_EQ(ThrownText([&] { list->RemoveElement(a->GetID()); }), "server 501");
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(Removed()->GetCount(), 0);
}

// Two deques stand for the list and the removed list; every call of the
// list must do to its ids what the model does, across commits and reopened
// stores, with a limit the owner sets anew after each load.
TEST_F(HRecycleListTest, TwoListsFollowAModelOverRandomCalls)
{
    std::mt19937 random(26117);
    std::deque<uint32_t> live;
    std::deque<uint32_t> removed;
    std::set<uint32_t> everyID;
    int32_t limit = 3;
    HRecycleList* list = History(limit);
    for (int step = 0; step < 5000; ++step) {
        const int kind = static_cast<int>(random() % 10);
        if (kind < 6) {
            uint32_t existing = 0;
            if (kind == 0 && !live.empty())
                existing = live[random() % live.size()];
            else if (kind == 1)
                existing = 900000 + static_cast<uint32_t>(random() % 10);
            const bool wasMember = std::find(live.begin(), live.end(), existing) != live.end();
            const uint32_t got = list->NewElement("Object", existing)->GetID();
            if (wasMember) {
                ASSERT_EQ(got, existing);
                live.erase(std::find(live.begin(), live.end(), existing));
            } else {
                if (limit > 0 && static_cast<int32_t>(live.size()) >= limit) {
                    const size_t trimmed = live.size() - static_cast<size_t>(limit) + 1;
                    for (size_t i = 0; i < trimmed; ++i) {
                        removed.push_back(live.front());
                        live.pop_front();
                    }
                }
                if (!removed.empty()) {
                    ASSERT_EQ(got, removed.back()) << "step " << step;
                    removed.pop_back();
                } else {
                    ASSERT_EQ(everyID.count(got), 0u) << "a new id only when nothing can be re-used";
                    everyID.insert(got);
                }
            }
            live.push_back(got);
        } else if (kind < 9 && !live.empty()) {
            const uint32_t id = live[random() % live.size()];
            ASSERT_EQ(list->RemoveElement(id), 1);
            live.erase(std::find(live.begin(), live.end(), id));
            removed.push_back(id);
        } else if (kind == 9 && random() % 8 == 0) {
            Reopen();
            limit = static_cast<int32_t>(random() % 6);
            list = History(limit);
        }
        ASSERT_EQ(Ids(list), live) << "step " << step;
        ASSERT_EQ(Ids(Removed()), removed) << "step " << step;
    }
    Reopen();
    EXPECT_EQ(Ids(History(limit)), live);
    EXPECT_EQ(Ids(Removed()), removed);
    for (uint32_t id : everyID)
        EXPECT_TRUE(store.Contains(id)) << id;
    EXPECT_EQ(everyID.size(), live.size() + removed.size());
}

} // namespace

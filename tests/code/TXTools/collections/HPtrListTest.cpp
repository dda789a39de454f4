// Tests of the linked-list mechanics through HPtrList: a random sequence of
// inserts and removals checked against a std::vector model after every step,
// both link directions, and the null-position and empty-list failures.
#include "TXTools/collections/HPtrList.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Node = HPtrList::Node;

void* P(intptr_t n)
{
    return reinterpret_cast<void*>(n);
}

// The list as (node, item) pairs from the head, checked against the back links.
std::vector<std::pair<Node*, void*>> Walk(const HPtrList& list)
{
    std::vector<std::pair<Node*, void*>> forward;
    for (Node* pos = list.GetHeadPosition(); pos;) {
        Node* node = pos;
        forward.emplace_back(node, list.GetNext(pos));
    }
    std::vector<Node*> backward;
    for (Node* node = list.GetTailPosition(); node; node = node->pPrev)
        backward.insert(backward.begin(), node);
    EXPECT_EQ(backward.size(), forward.size());
    for (size_t i = 0; i < std::min(backward.size(), forward.size()); ++i)
        EXPECT_EQ(backward[i], forward[i].first) << "back link " << i;
    return forward;
}

TEST(HPtrListTest, RandomOperationsMatchModel)
{
    std::mt19937 random(20240601);
    HPtrList list;
    std::vector<std::pair<Node*, void*>> model;
    for (int step = 0; step < 5000; ++step) {
        void* item = P(step + 1);
        size_t at = model.empty() ? 0 : random() % model.size();
        switch (random() % 7) {
        case 0:
            model.insert(model.begin(), {list.AddHead(item), item});
            break;
        case 1:
            model.push_back({list.AddTail(item), item});
            break;
        case 2:
            if (model.empty())
                break;
            model.insert(model.begin() + at, {list.InsertBefore(model[at].first, item), item});
            break;
        case 3:
            if (model.empty())
                break;
            model.insert(model.begin() + at + 1, {list.InsertAfter(model[at].first, item), item});
            break;
        case 4:
        case 5:
            if (model.empty())
                break;
            list.RemoveAt(model[at].first);
            model.erase(model.begin() + at);
            break;
        case 6:
            if (random() % 50 == 0) {
                list.RemoveAll();
                model.clear();
            }
            break;
        }
        ASSERT_EQ(list.GetCount(), static_cast<int32_t>(model.size()));
        ASSERT_EQ(Walk(list), model) << "step " << step;
        if (!model.empty()) {
            ASSERT_EQ(list.GetHead(), model.front().second);
            ASSERT_EQ(list.GetTail(), model.back().second);
            size_t probe = random() % model.size();
            ASSERT_EQ(list.FindIndex(static_cast<int32_t>(probe)), model[probe].first);
            ASSERT_EQ(list.Find(model[probe].second), model[probe].first);
        }
    }
}

TEST(HPtrListTest, NullPositions)
{
    HPtrList list;
    list.AddTail(P(1));
    EXPECT_EQ(list.InsertBefore(nullptr, P(2)), nullptr);
    EXPECT_EQ(list.InsertAfter(nullptr, P(2)), nullptr);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_FALSE(list.IsValidPosition(nullptr));

    // RemoveAt names where it was thrown; GetNext does not.
    try {
        list.RemoveAt(nullptr);
        FAIL() << "RemoveAt(null) did not throw";
    } catch (const HInvalidArgumentException& e) {
        EXPECT_NE(e.GetSourceFile(), nullptr);
        EXPECT_GT(e.GetLine(), 0);
    }
    Node* none = nullptr;
    try {
        list.GetNext(none);
        FAIL() << "GetNext(null) did not throw";
    } catch (const HInvalidArgumentException& e) {
        EXPECT_EQ(e.GetSourceFile(), nullptr);
    }
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(HPtrListTest, EmptyListEndsThrowMemoryException)
{
    HPtrList list;
    EXPECT_THROW(list.GetHead(), HMemoryException);
    EXPECT_THROW(list.GetTail(), HMemoryException);
    list.AddTail(P(1));
    list.RemoveAt(list.GetHeadPosition());
    EXPECT_THROW(list.GetHead(), HMemoryException);
}

TEST(HPtrListTest, RemovingTheOnlyNodeEmptiesTheList)
{
    HPtrList list;
    Node* only = list.AddHead(P(7));
    list.RemoveAt(only);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
    // The list is usable again afterwards.
    Node* again = list.AddTail(P(8));
    EXPECT_EQ(list.GetHeadPosition(), again);
    EXPECT_EQ(list.GetTailPosition(), again);
}

TEST(HPtrListTest, FindIndex)
{
    HPtrList list;
    EXPECT_EQ(list.FindIndex(-1), nullptr);
    EXPECT_EQ(list.FindIndex(0), nullptr);
    Node* nodes[3] = {list.AddTail(P(1)), list.AddTail(P(2)), list.AddTail(P(3))};
    struct {
        int32_t n;
        Node* expected;
    } cases[] = {{-5, nodes[0]}, {-1, nodes[0]}, {0, nodes[0]}, {2, nodes[2]}, {3, nullptr}, {100, nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(list.FindIndex(c.n), c.expected) << "n = " << c.n;
}

TEST(HPtrListTest, FindSearchesOnlyAfterThePosition)
{
    HPtrList list;
    Node* first = list.AddTail(P(5));
    Node* middle = list.AddTail(P(6));
    Node* last = list.AddTail(P(5));
    EXPECT_EQ(list.Find(P(5)), first);
    EXPECT_EQ(list.Find(P(5), first), last);
    EXPECT_EQ(list.Find(P(6), middle), nullptr);
    EXPECT_EQ(list.Find(P(5), last), nullptr);
    EXPECT_EQ(list.Find(P(9)), nullptr);
}

TEST(HPtrListTest, MovedNodeKeepsItsPositionInTheOtherList)
{
    HPtrList from, to;
    Node* first = from.AddTail(P(1));
    Node* middle = from.AddTail(P(2));
    Node* last = from.AddTail(P(3));
    Node* kept = to.AddTail(P(9));
    struct {
        Node* moved;
        std::vector<void*> fromAfter;
    } cases[] = {{middle, {P(1), P(3)}}, {last, {P(1)}}, {first, {}}};
    std::vector<void*> toItems = {P(9)};
    for (const auto& c : cases) {
        EXPECT_EQ(to.MoveToTail(from, c.moved), c.moved);
        toItems.push_back(c.moved->item);
        std::vector<void*> fromItems, movedItems;
        for (const auto& [node, item] : Walk(from))
            fromItems.push_back(item);
        for (const auto& [node, item] : Walk(to))
            movedItems.push_back(item);
        EXPECT_EQ(fromItems, c.fromAfter);
        EXPECT_EQ(movedItems, toItems);
        EXPECT_EQ(from.GetCount(), static_cast<int32_t>(c.fromAfter.size()));
        EXPECT_EQ(to.GetCount(), static_cast<int32_t>(toItems.size()));
        EXPECT_EQ(to.GetTailPosition(), c.moved);
    }
    EXPECT_EQ(to.GetHeadPosition(), kept);
    EXPECT_THROW(to.MoveToTail(from, nullptr), HInvalidArgumentException);
}

TEST(HPtrListTest, ValidPositionBelongsToThisList)
{
    HPtrList list, other;
    Node* mine = list.AddTail(P(1));
    Node* theirs = other.AddTail(P(1));
    EXPECT_TRUE(list.IsValidPosition(mine));
    EXPECT_FALSE(list.IsValidPosition(theirs));
}

} // namespace

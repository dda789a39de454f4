// The position array beside an ordered pointer list: bisection answers the
// same position as a walk from the tail, also after the list was changed
// behind the index's back, and insertions and removals it is told of keep
// it in step.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "TXTools/collections/HListIndex.h"
#include "TXTools/collections/HPtrList.h"

namespace {

using Position = HPtrList::Node*;

intptr_t Key(Position position)
{
    return reinterpret_cast<intptr_t>(position->item);
}

void* Item(intptr_t key)
{
    return reinterpret_cast<void*>(key);
}

// What the tree's walks did before: the last item, from the tail, not above the key.
Position WalkFromTail(const HPtrList& list, intptr_t key)
{
    Position position = list.GetTailPosition();
    while (position && Key(position) > key)
        position = position->pPrev;
    return position;
}

Position Bisect(HListIndex<HPtrList>& index, const HPtrList& list, intptr_t key)
{
    return index.LastNotAbove(list, [key](void* item) { return reinterpret_cast<intptr_t>(item) > key; });
}

void ExpectSameAsWalk(HListIndex<HPtrList>& index, const HPtrList& list)
{
    for (intptr_t key = 0; key <= 12; ++key)
        EXPECT_EQ(Bisect(index, list, key), WalkFromTail(list, key)) << "key " << key;
}

TEST(HListIndexTest, BisectionFindsWhatTheWalkFinds)
{
    const std::vector<std::vector<intptr_t>> lists = {
        {}, {5}, {1, 3, 5, 7, 9}, {2, 2, 2}, {1, 4, 4, 4, 8, 10}, {11, 11},
    };
    for (const auto& keys : lists) {
        HPtrList list;
        for (intptr_t key : keys)
            list.AddTail(Item(key));
        HListIndex<HPtrList> index;
        ExpectSameAsWalk(index, list);
    }
}

TEST(HListIndexTest, ListChangedBehindItsBackIsIndexedAnew)
{
    HPtrList list;
    for (intptr_t key : {2, 4, 6, 8})
        list.AddTail(Item(key));
    HListIndex<HPtrList> index;
    ExpectSameAsWalk(index, list);

    // Same count after a removal and an insertion: only the change count tells.
    list.RemoveAt(list.FindIndex(1));
    list.InsertAfter(list.FindIndex(1), Item(7));
    ExpectSameAsWalk(index, list);
    EXPECT_EQ(Key(Bisect(index, list, 7)), 7);

    list.RemoveAll();
    EXPECT_EQ(Bisect(index, list, 7), nullptr);
    list.AddTail(Item(3));
    ExpectSameAsWalk(index, list);
}

TEST(HListIndexTest, NotedInsertionsKeepTheIndexInStep)
{
    HPtrList list;
    HListIndex<HPtrList> index;
    ExpectSameAsWalk(index, list);
    // Each key goes after the last one not above it, as a leaf inserts.
    for (intptr_t key : {6, 2, 9, 2, 12, 0, 7}) {
        Position after = Bisect(index, list, key);
        index.NoteInserted(list, after ? list.InsertAfter(after, Item(key)) : list.AddHead(Item(key)));
        ExpectSameAsWalk(index, list);
    }
    // Told of an insertion after an unseen change, it rebuilds instead.
    list.RemoveAt(list.GetHeadPosition());
    index.NoteInserted(list, list.AddHead(Item(1)));
    ExpectSameAsWalk(index, list);
}

TEST(HListIndexTest, NotedRemovalsKeepTheIndexInStep)
{
    HPtrList list;
    for (intptr_t key : {1, 3, 3, 5, 7, 9, 11})
        list.AddTail(Item(key));
    HListIndex<HPtrList> index;
    ExpectSameAsWalk(index, list);
    // Head, middle, tail and the last one, each noted as a leaf notes it.
    for (int at : {0, 2, 4, 0, 1, 1, 0}) {
        Position gone = list.FindIndex(at);
        list.RemoveAt(gone);
        index.NoteRemoved(list, gone);
        ExpectSameAsWalk(index, list);
    }
    EXPECT_EQ(list.GetCount(), 0);
    // Told of a removal after an unseen change, it rebuilds instead.
    for (intptr_t key : {2, 4, 6})
        list.AddTail(Item(key));
    ExpectSameAsWalk(index, list);
    list.AddTail(Item(8));
    Position gone = list.GetHeadPosition();
    list.RemoveAt(gone);
    index.NoteRemoved(list, gone);
    ExpectSameAsWalk(index, list);
    // A position the index never held leaves it to rebuild.
    ExpectSameAsWalk(index, list);
    Position stranger = list.GetHeadPosition();
    list.RemoveAt(stranger);
    index.NoteRemoved(list, reinterpret_cast<Position>(&list));
    ExpectSameAsWalk(index, list);
}

}  // namespace

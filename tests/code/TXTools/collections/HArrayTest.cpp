// Tests of the growable-array mechanics through HDWordArray and HPtrArray:
// the capacity rule, a random operation sequence against std::vector, and
// the failures for negative sizes and indexes.
#include "TXTools/collections/HDWordArray.h"
#include "TXTools/collections/HPtrArray.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

std::vector<uint32_t> Elements(const HDWordArray& array)
{
    std::vector<uint32_t> elements;
    for (int32_t i = 0; i < array.GetSize(); ++i)
        elements.push_back(array.GetAt(i));
    return elements;
}

TEST(HArrayTest, AddingOneAtATimeGrowsByEight)
{
    HDWordArray array;
    std::vector<int32_t> capacities;
    for (uint32_t i = 0; i < 20; ++i) {
        array.Add(i);
        // Only changes are recorded: the capacity becomes 8 at the first element, 16 at the ninth
        // and 24 at the seventeenth.
        if (capacities.empty() || capacities.back() != array.GetCapacity())
            capacities.push_back(array.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{8, 16, 24}));
}

TEST(HArrayTest, CapacityAfterSetSize)
{
    // Each list is a series of SetSize calls on one array. From 1000, a shortfall of 1 adds the
    // minimum of 8, giving 1008; a shortfall of 8 adds 1000 / 8 = 125, giving 1125. From 4096 an
    // eighth would be 512, so the limit of 128 applies and gives 4224. A shortfall of 1000 exceeds
    // the eighth and is met exactly.
    struct {
        std::vector<int32_t> sizes;
        int32_t capacity;
    } cases[] = {
        {{1000}, 1000},
        {{1000, 1001}, 1008},
        // A shortfall of 8 or more grows by at least size / 8, at most 128 of it.
        {{1000, 1008}, 1125},
        {{1024, 1032}, 1152},
        {{4096, 4104}, 4224},
        {{1000, 2000}, 2000},
        // Shrinking keeps the block; only 0 frees it.
        {{1000, 10}, 1000},
        {{1000, 0}, 0},
        {{7}, 8},
    };
    for (const auto& c : cases) {
        HDWordArray array;
        for (int32_t size : c.sizes)
            array.SetSize(size);
        EXPECT_EQ(array.GetCapacity(), c.capacity) << "last size " << c.sizes.back();
        EXPECT_EQ(array.GetSize(), c.sizes.back());
    }
}

// Emptied by removals, the array still frees its block on size 0 (and so
// in its destructor).
TEST(HArrayTest, AnArrayEmptiedByRemovalsFreesItsBlock)
{
    HDWordArray array;
    array.SetSize(10);
    EXPECT_EQ(array.RemoveAt(0, 10), 0);
    EXPECT_EQ(array.GetCapacity(), 10);
    // The size is already 0 here, so SetSize must not return early just because the size is
    // unchanged, or the block would stay.
    array.SetSize(0);
    EXPECT_EQ(array.GetCapacity(), 0);
}

TEST(HArrayTest, RandomOperationsMatchModel)
{
    // The fixed seed repeats the same sequence on every run, so a reported step number can be
    // reproduced.
    std::mt19937 random(4242);
    HDWordArray array;
    std::vector<uint32_t> model;
    for (int step = 0; step < 5000; ++step) {
        uint32_t x = random();
        int32_t size = static_cast<int32_t>(model.size());
        // Reaches up to 11 past the end, so growing by index is exercised too; the added 12 also
        // keeps the divisor above zero for an empty array.
        int32_t i = static_cast<int32_t>(random() % (size + 12));
        int32_t count = static_cast<int32_t>(random() % 5);
        switch (random() % 8) {
        case 0:
        case 1:
            EXPECT_EQ(array.Add(x), size);
            model.push_back(x);
            break;
        case 2:
            array.SetAtGrow(i, x);
            // Writing past the end fills the gap with zeros: size 3 and index 5 give 6 elements,
            // with 3 and 4 zero.
            if (i >= size)
                model.resize(i + 1);
            model[i] = x;
            break;
        case 3:
            array.InsertAt(i, x, count);
            // The array grows to i even when count is 0: size 3, index 7 and no copies still leave
            // 7 elements.
            if (i >= size)
                model.resize(i);
            model.insert(model.begin() + i, count, x);
            break;
        case 4: {
            // Ranges from -1 to 3, so removals of nothing and of a negative count are covered;
            // both leave the array as it is.
            int32_t removing = count - 1;
            if (i < size && removing > 0)
                model.erase(model.begin() + i, model.begin() + i + std::min(removing, size - i));
            EXPECT_EQ(array.RemoveAt(i, removing), static_cast<int32_t>(model.size()));
            break;
        }
        case 5:
            // Shrinking and growing again must bring zeros back, never old values.
            array.SetSize(i / 2);
            model.resize(i / 2);
            break;
        case 6: {
            HDWordArray other;
            for (int32_t k = 0; k < count; ++k)
                other.Add(x + k);
            array.InsertAt(i, other);
            if (count == 0)
                break; // an array without a block inserts nothing
            if (i >= size)
                model.resize(i);
            // Inserting at i + k keeps the source order; a fixed i would reverse it.
            for (int32_t k = 0; k < count; ++k)
                model.insert(model.begin() + i + k, x + k);
            break;
        }
        case 7:
            array.FreeExtra();
            ASSERT_EQ(array.GetCapacity(), array.GetSize());
            break;
        }
        // ASSERT stops at the first difference, since later steps would only carry it on.
        ASSERT_EQ(Elements(array), model) << "step " << step;
        ASSERT_GE(array.GetCapacity(), array.GetSize());
    }
}

TEST(HArrayTest, InsertAtBeyondTheEndGrows)
{
    HDWordArray array;
    array.Add(1);
    // Index 3 lies beyond the single element, so 1 and 2 are filled with zeros before the two
    // nines.
    array.InsertAt(3, 9, 2);
    EXPECT_EQ(Elements(array), (std::vector<uint32_t>{1, 0, 0, 9, 9}));
    array.InsertAt(1, 5);
    EXPECT_EQ(Elements(array), (std::vector<uint32_t>{1, 5, 0, 0, 9, 9}));
}

TEST(HArrayTest, InsertingAnArrayIntoItselfDoesNothing)
{
    HDWordArray array, unallocated;
    array.Add(1);
    array.Add(2);
    array.InsertAt(1, array);
    array.InsertAt(0, unallocated);
    EXPECT_EQ(Elements(array), (std::vector<uint32_t>{1, 2}));
}

TEST(HArrayTest, RemoveAtOutsideTheElementsChangesNothing)
{
    HDWordArray array;
    for (uint32_t i = 1; i <= 3; ++i)
        array.Add(i);
    // An index equal to the size is already outside. In the last case the count of 10 is cut to
    // the two elements from index 1 on, leaving one.
    struct {
        int32_t i, count, size;
        std::vector<uint32_t> left;
    } cases[] = {
        {3, 1, 3, {1, 2, 3}}, {-1, 1, 3, {1, 2, 3}}, {0, 0, 3, {1, 2, 3}},
        {1, -2, 3, {1, 2, 3}}, {1, 10, 1, {1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(array.RemoveAt(c.i, c.count), c.size) << c.i << ", " << c.count;
        EXPECT_EQ(Elements(array), c.left);
    }
}

TEST(HArrayTest, NegativeSizesAndIndexesThrow)
{
    // With one element, 0 is the only valid index and 1 the first invalid one.
    HPtrArray array;
    array.Add(nullptr);
    // Size and store checks name where they were thrown; element access does not.
    struct {
        const char* what;
        // Lambdas without captures convert to plain function pointers, so one loop can run every
        // call.
        void (*call)(HPtrArray&);
        bool hasPosition;
    } cases[] = {
        {"SetSize(-1)", [](HPtrArray& a) { a.SetSize(-1); }, true},
        {"SetAtGrow(-1)", [](HPtrArray& a) { a.SetAtGrow(-1, nullptr); }, true},
        {"InsertAt(-1)", [](HPtrArray& a) { a.InsertAt(-1, nullptr); }, true},
        {"ElementAt(1)", [](HPtrArray& a) { a.ElementAt(1); }, false},
        {"ElementAt(-1)", [](HPtrArray& a) { a.ElementAt(-1); }, false},
        {"GetAt(1)", [](HPtrArray& a) { a.GetAt(1); }, false},
    };
    for (const auto& c : cases) {
        try {
            c.call(array);
            // Reached only when the call returns normally. An exception of another type passes the
            // handler below and gtest fails the test.
            ADD_FAILURE() << c.what << " did not throw";
        } catch (const HInvalidArgumentException& e) {
            EXPECT_EQ(e.GetSourceFile() != nullptr, c.hasPosition) << c.what;
        }
        // A refused call must leave the size alone, and the next case relies on that because all
        // of them share the array.
        EXPECT_EQ(array.GetSize(), 1) << c.what;
    }
}

TEST(HArrayTest, FreeExtraOfAnEmptyArrayDropsTheBlock)
{
    HDWordArray array;
    array.SetSize(10);
    array.RemoveAt(0, 10);
    EXPECT_EQ(array.GetCapacity(), 10);
    // RemoveAt kept the block of 10, and FreeExtra on size 0 releases it entirely. The Add that
    // follows shows that the array can allocate afresh.
    array.FreeExtra();
    EXPECT_EQ(array.GetCapacity(), 0);
    array.Add(4);
    EXPECT_EQ(Elements(array), (std::vector<uint32_t>{4}));
}

} // namespace

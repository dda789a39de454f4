// Ids read out of value vectors: an id is found whatever form it was stored
// in, by the same reading that lists it, also in a vector that answers no
// value lookups of its own (the argument list).
#include "QVObject/common/IdVectors.h"

#include <gtest/gtest.h>

#include "TXTools/values/HValue.h"
#include "objects/model/HArgs.h"

namespace {

TEST(IdVectorsTest, AnIdIsFoundInTheFormItWasStoredIn)
{
    HArgs vector;
    vector.Add(HValue().SetInt(7));
    vector.Add(HValue().SetString("12"));
    vector.Add(HValue().SetInt(-1));  // 4294967295 kept in a signed value
    struct {
        uint32_t id;
        bool held;
    } cases[] = {{7, true}, {12, true}, {4294967295u, true}, {8, false}};
    for (const auto& c : cases)
        EXPECT_EQ(VectorHoldsId(&vector, c.id), c.held) << c.id;
    EXPECT_EQ(GetVectorIds(&vector), (HIdList{7, 12, 4294967295u}));
}

TEST(IdVectorsTest, NoVectorHoldsNothing)
{
    EXPECT_FALSE(VectorHoldsId(static_cast<HVector*>(nullptr), 0));
    EXPECT_FALSE(VectorHoldsId(static_cast<HObject*>(nullptr), 1));
    EXPECT_TRUE(GetVectorIds(static_cast<HObject*>(nullptr)).empty());
}

} // namespace

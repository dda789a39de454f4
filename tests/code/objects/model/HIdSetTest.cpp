// The bit set of object ids against std::set, for ids close together (the
// bits) and spread thinly (the sorted copy).
#include "objects/model/HIdSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace {

TEST(HIdSet, AnswersAsASetOfTheIdsWhateverTheirSpread)
{
    const struct {
        const char* name;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"none", {}},
        {"one", {7}},
        {"zero and the largest id", {0, UINT32_MAX}},
        {"repeated and unordered", {40, 3, 40, 64, 63, 3, 128}},
        {"dense", {1000, 1001, 1063, 1064, 1127, 1128}},
        {"spread thinly", {5, 300000000, 4000000000u}},
    };
    for (const auto& c : cases) {
        const HIdSet set(c.ids);
        const std::set<uint32_t> model(c.ids.begin(), c.ids.end());
        // These ids are asked in every case, so the empty set gets questions too and both ends of
        // the range are covered.
        std::vector<uint32_t> asked = {0, 1, 2, UINT32_MAX, UINT32_MAX - 1};
        for (uint32_t id : c.ids) {
            // Unsigned arithmetic wraps, so id 0 also asks for UINT32_MAX, and UINT32_MAX asks for
            // 0. The steps of 64 would expose a lookup that looked only at an id's remainder by
            // 64.
            for (uint32_t near : {id - 1, id, id + 1, id + 64, id - 64})
                asked.push_back(near);
        }
        for (uint32_t id : asked)
            EXPECT_EQ(set.Contains(id), model.count(id) == 1) << c.name << ": " << id;
    }
}

TEST(HIdSet, RandomIdsOfAStore)
{
    // The fixed seed gives the same ids on each run, so a failure can be repeated.
    std::mt19937 random(3);
    // 500 draws from 100 values must repeat ids, while 500 from 50 million lie far apart.
    for (uint32_t range : {100u, 5000u, 300000u, 50000000u}) {
        std::vector<uint32_t> ids;
        for (int i = 0; i < 500; ++i)
            ids.push_back(100 + random() % range);
        const HIdSet set(ids);
        const std::set<uint32_t> model(ids.begin(), ids.end());
        for (int i = 0; i < 20000; ++i) {
            // Stored ids run from 100 to range + 99 and the questions from 90 to range + 109, ten
            // beyond either end.
            const uint32_t id = 90 + random() % (range + 20);
            ASSERT_EQ(set.Contains(id), model.count(id) == 1) << range << ": " << id;
        }
    }
}

} // namespace

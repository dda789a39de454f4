// The paged id table of loaded objects, checked against std::map as the
// model it replaces: entries and deleted marks across page boundaries and at
// the ends of the id range, walks in ascending order from any id, and pages
// that empty and fill again.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "objects/model/HObjectCache.h"

namespace {

HPersist* Object(uint32_t n)
{
    return reinterpret_cast<HPersist*>(uintptr_t{n} * 16 + 16);
}

using Model = std::map<uint32_t, HPersist*>;

std::vector<std::pair<uint32_t, HPersist*>> Above(const HObjectCache& cache, uint32_t id)
{
    std::vector<std::pair<uint32_t, HPersist*>> seen;
    cache.VisitAbove(id, [&](uint32_t entry, HPersist* object) {
        seen.emplace_back(entry, object);
        return true;
    });
    return seen;
}

std::vector<std::pair<uint32_t, HPersist*>> Above(const Model& model, uint32_t id)
{
    return {model.upper_bound(id), model.end()};
}

void ExpectSame(HObjectCache& cache, const Model& model, const std::vector<uint32_t>& probes)
{
    for (uint32_t id : probes) {
        HPersist** entry = cache.Find(id);
        auto modelled = model.find(id);
        ASSERT_EQ(entry != nullptr, modelled != model.end()) << "id " << id;
        if (entry) {
            EXPECT_EQ(*entry, modelled->second) << "id " << id;
        }
        EXPECT_EQ(Above(cache, id), Above(model, id)) << "above " << id;
    }
}

TEST(HObjectCacheTest, MatchesAnOrderedMapUnderRandomChanges)
{
    const std::vector<uint32_t> probes = {0, 1, 2, 63, 64, 65, 128, 254, 255, 256, 257, 1000, 70000, 0xFFFFFF00u,
                                          0xFFFFFFFEu, 0xFFFFFFFFu};
    HObjectCache cache;
    Model model;
    std::mt19937 random(11);
    for (int step = 0; step < 3000; ++step) {
        const uint32_t id = probes[random() % probes.size()] + (random() % 3) - 1;
        switch (random() % 4) {
        case 0:
        case 1:
            cache.Set(id, Object(step));
            model[id] = Object(step);
            break;
        case 2:  // an object deleted in the transaction
            cache.Set(id, nullptr);
            model[id] = nullptr;
            break;
        default:
            cache.Erase(id);
            model.erase(id);
        }
        if (step % 100 == 0)
            ExpectSame(cache, model, probes);
    }
    ExpectSame(cache, model, probes);
}

TEST(HObjectCacheTest, WalkStopsWhenTold)
{
    HObjectCache cache;
    for (uint32_t id = 250; id < 270; ++id)
        cache.Set(id, Object(id));
    std::vector<uint32_t> seen;
    cache.VisitAbove(253, [&](uint32_t id, HPersist*) {
        seen.push_back(id);
        return seen.size() < 5;
    });
    EXPECT_EQ(seen, (std::vector<uint32_t>{254, 255, 256, 257, 258}));
}

TEST(HObjectCacheTest, ClearHandsOverEveryEntryOnce)
{
    HObjectCache cache;
    Model model;
    for (uint32_t id : {0u, 3u, 256u, 300u, 0xFFFFFFFFu}) {
        cache.Set(id, Object(id));
        model[id] = Object(id);
    }
    cache.Set(4, nullptr);
    model[4] = nullptr;
    Model cleared;
    cache.Clear([&](uint32_t id, HPersist* object) { EXPECT_TRUE(cleared.emplace(id, object).second); });
    EXPECT_EQ(cleared, model);
    EXPECT_EQ(cache.Find(3), nullptr);
    EXPECT_TRUE(Above(cache, 0).empty());
    // Usable again afterwards.
    cache.Set(3, Object(9));
    ASSERT_NE(cache.Find(3), nullptr);
    EXPECT_EQ(*cache.Find(3), Object(9));
}

}  // namespace

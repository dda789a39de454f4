// HBrokenIndexes: what the index check of "repairdb" found in one database
// or template: the field and composite indexes to rebuild (in the order of
// their lists) and whether the creator index and the what's-new map are to
// be rebuilt as a whole.
#pragma once

#include <cstdint>
#include <vector>

struct HBrokenIndexes {
    bool creatorIndexBroken = false;
    bool whatsNewBroken = false;
    std::vector<uint32_t> fieldIds;
    std::vector<uint32_t> compositeIds;

    bool Any() const { return creatorIndexBroken || whatsNewBroken || !fieldIds.empty() || !compositeIds.empty(); }
};

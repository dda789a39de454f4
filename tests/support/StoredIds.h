// The ids of every object of a store, written or not yet: what a test
// compares before and after a step that must leave no object behind.
#pragma once

#include <cstdint>
#include <vector>

#include "TXTools/collections/HDWordArray.h"
#include "objects/store/HDatabase.h"

inline std::vector<uint32_t> StoredIds(HDatabase& store)
{
    std::vector<uint32_t> ids;
    HDWordArray batch;
    for (uint64_t first = 0; store.ListIDs(batch, first, 500) && batch.GetSize() > 0;
         first = static_cast<uint64_t>(ids.back()) + 1)
        for (int32_t i = 0; i < batch.GetSize(); ++i)
            ids.push_back(batch.GetAt(i));
    return ids;
}

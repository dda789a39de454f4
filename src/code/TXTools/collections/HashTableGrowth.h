// Growth of a string-keyed hash map by its owner. The maps never grow by
// themselves, so an owner whose map may hold many entries calls this after
// each insertion: doubling the buckets whenever the entries outnumber them
// keeps chains short at an amortized constant cost per insertion.
#pragma once

#include <cstdint>

template <class Map>
void GrowHashTable(Map& map)
{
    const uint32_t buckets = map.GetHashTableSize();
    if (static_cast<uint32_t>(map.GetCount()) > buckets)
        map.InitHashTable(buckets * 2);
}

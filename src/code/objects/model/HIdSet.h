// HIdSet: a fixed set of object ids asked about thousands of times, as a
// walk over a calendar's entries asks whether each entry's object is one of
// a member's: one bit per id between the lowest and the highest, so that a
// question costs a bounds test and a bit test. Ids spread too thinly for
// that are searched in a sorted copy instead.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class HIdSet {
public:
    HIdSet() = default;
    // The ids need no order and may repeat.
    explicit HIdSet(std::span<const uint32_t> ids);

    bool Contains(uint32_t id) const
    {
        if (m_bits.empty())
            return ContainsSorted(id);
        const uint32_t offset = id - m_first;
        return id >= m_first && offset < m_size && (m_bits[offset / 64] >> (offset % 64) & 1) != 0;
    }

private:
    bool ContainsSorted(uint32_t id) const;

    uint32_t m_first = 0;
    uint32_t m_size = 0;
    std::vector<uint64_t> m_bits;
    std::vector<uint32_t> m_sorted;
};

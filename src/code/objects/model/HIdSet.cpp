// The bit set of object ids (see HIdSet.h).
#include "objects/model/HIdSet.h"

#include <algorithm>

namespace {

// Bits are kept up to this many words (256 KiB), or more for many ids.
constexpr uint64_t kWordsPerId = 16;
constexpr uint64_t kMinimumWords = uint64_t{1} << 15;

} // namespace

HIdSet::HIdSet(std::span<const uint32_t> ids)
{
    if (ids.empty())
        return;
    const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
    const uint64_t words = (uint64_t{*high} - *low) / 64 + 1;
    if (words > std::max(kMinimumWords, kWordsPerId * ids.size())) {
        m_sorted.assign(ids.begin(), ids.end());
        std::sort(m_sorted.begin(), m_sorted.end());
        return;
    }
    m_first = *low;
    m_size = *high - *low + 1;
    m_bits.assign(words, 0);
    for (uint32_t id : ids)
        m_bits[(id - m_first) / 64] |= uint64_t{1} << ((id - m_first) % 64);
}

bool HIdSet::ContainsSorted(uint32_t id) const
{
    return std::binary_search(m_sorted.begin(), m_sorted.end(), id);
}

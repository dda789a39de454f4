// The sorted text set (see DBSearchConditionTextSet.h). std::string orders
// by unsigned bytes, as the set must.
#include "QVObject/db/search/DBSearchConditionTextSet.h"

#include <algorithm>

// Keeps the texts sorted at each insertion, so that Contains can search by halves. Insert and
// Contains both take null as the empty text.
int HDBStringBinarySearchTree::Insert(const char* text)
{
    const std::string added(text ? text : "");
    const auto place = std::upper_bound(m_texts.begin(), m_texts.end(), added);
    // upper_bound lands behind equal texts, so a duplicate can only stand directly before the
    // place.
    if (m_unique && place != m_texts.begin() && *(place - 1) == added)
        return 0;
    m_texts.insert(place, added);
    return 1;
}

int HDBStringBinarySearchTree::Contains(const char* text) const
{
    return std::binary_search(m_texts.begin(), m_texts.end(), std::string(text ? text : "")) ? 1 : 0;
}

const char* HDBStringBinarySearchTree::GetAt(int32_t index) const
{
    // The pointer lasts only until the next insertion.
    return index >= 0 && index < GetCount() ? m_texts[static_cast<size_t>(index)].c_str() : nullptr;
}

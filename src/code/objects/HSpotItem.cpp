// Index entries of one-off events (see HSpotItem.h).
#include "objects/HSpotItem.h"

bool HSpotItem::SpansDate(const HDate& date) const
{
    return m_start.date.Compare(date) <= 0 && m_end.date.Compare(date) >= 0;
}

int CompareSpotItems(const HSpotItem& a, const HSpotItem& b)
{
    const int byStart = a.GetStart().Compare(b.GetStart());
    return byStart != 0 ? byStart : a.GetEnd().Compare(b.GetEnd());
}

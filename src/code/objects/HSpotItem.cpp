// Index entries of one-off events (see HSpotItem.h).
#include "objects/HSpotItem.h"

// Tests whether a date lies within an event, both end days included and times ignored, and orders
// events by start, then end.
bool HSpotItem::SpansDate(const HDate& date) const
{
    return m_start.date.Compare(date) <= 0 && m_end.date.Compare(date) >= 0;
}

int HSpotItem::CompareKeys(const HSpotItem& other) const
{
    const int byStart = m_start.Compare(other.m_start);
    return byStart != 0 ? byStart : m_end.Compare(other.m_end);
}

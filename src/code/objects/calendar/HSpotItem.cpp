// Index entries of one-off events (see HSpotItem.h).
#include "objects/calendar/HSpotItem.h"

int HSpotItem::CompareKeys(const HSpotItem& other) const
{
    const int byStart = m_start.Compare(other.m_start);
    return byStart != 0 ? byStart : m_end.Compare(other.m_end);
}

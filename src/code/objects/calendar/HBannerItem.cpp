// Index entries of banners (see HBannerItem.h).
#include "objects/calendar/HBannerItem.h"

#include "objects/store/HDatabaseBuffer.h"

// Stores an entry as its base part, start and end, and compares spans by date; Read and Write must
// keep the same field order, since nothing written here names the fields.
void HBannerItem::Read(HDatabaseBuffer& stream)
{
    HCollectionItem::Read(stream);
    m_start.Read(stream);
    m_end.Read(stream);
}

void HBannerItem::Write(HDatabaseBuffer& stream)
{
    HCollectionItem::Write(stream);
    m_start.Write(stream);
    m_end.Write(stream);
}

bool HBannerItem::SpansDate(const HDate& date) const
{
    return m_start.Compare(date) <= 0 && m_end.Compare(date) >= 0;
}

int HBannerItem::CompareKeys(const HBannerItem& other) const
{
    // The end date decides only between equal starts.
    const int byStart = m_start.Compare(other.m_start);
    return byStart != 0 ? byStart : m_end.Compare(other.m_end);
}

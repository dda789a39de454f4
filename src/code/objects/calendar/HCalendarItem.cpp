// Stored form of calendar entries (see HCalendarItem.h).
#include "objects/calendar/HCalendarItem.h"

#include "objects/store/HDatabaseBuffer.h"

void HCalendarItem::Read(HDatabaseBuffer& stream)
{
    // Fields have no tags in the stream, so this order, base part, start, end, must stay that of
    // Write.
    HCollectionItem::Read(stream);
    m_start.Read(stream);
    m_end.Read(stream);
}

void HCalendarItem::Write(HDatabaseBuffer& stream)
{
    HCollectionItem::Write(stream);
    m_start.Write(stream);
    m_end.Write(stream);
}

// Index entries of repeating events (see HRegularItem.h).
#include "objects/calendar/HRegularItem.h"

#include "TXTools/values/HValue.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/model/HPersist.h"
#include "objects/model/HVector.h"
#include "objects/calendar/RegularKinds.h"

namespace {

// The event's child that lists the dates taken out of the series.
constexpr const char* kExceptionChild = "Exception";

bool IsExceptionDate(HPersist* event, const HDate& date)
{
    // An event without this vector has no dates taken out.
    HVector* exceptions = InterfaceOf<HVector>(event->GetObject(kExceptionChild));
    if (!exceptions)
        return false;
    HValue value;
    value.SetDate(date);
    return exceptions->Contains(value) != 0;
}

} // namespace

// Must read the fields in the order Write stores them. The first-day mark is not in the stream, so
// reading leaves it as it is.
void HRegularItem::Read(HDatabaseBuffer& stream)
{
    HCalendarItem::Read(stream);
    m_periodStart.Read(stream);
    m_periodEnd.Read(stream);
    m_type = stream.ReadInt();
    m_day = stream.ReadInt();
}

void HRegularItem::Write(HDatabaseBuffer& stream)
{
    HCalendarItem::Write(stream);
    m_periodStart.Write(stream);
    m_periodEnd.Write(stream);
    stream.WriteInt(m_type);
    stream.WriteInt(m_day);
}

bool HRegularItem::MatchesKind(const HDate& date) const
{
    return RegularKindMatches(m_type, m_day, date, m_periodStart);
}

bool HRegularItem::OccursOn(HDatabase* store, const HDate& date)
{
    // Decided before the exceptions are looked at, so a marked period start counts even when it is
    // listed among them.
    if (m_firstDay && date == m_periodStart)
        return true;
    // Tested before the event is fetched, so dates the kind rules out never need the object.
    if (!MatchesKind(date))
        return false;
    HPersist* event = GetObject(store);
    return !event || !IsExceptionDate(event, date);
}

bool HRegularItem::SpansDate(const HDate& date) const
{
    // Both ends are inclusive: a period from the 3rd to the 10th holds both days.
    return m_periodStart.Compare(date) <= 0 && (HasOpenEnd() || m_periodEnd.Compare(date) >= 0);
}

int HRegularItem::CompareKeys(const HRegularItem& other) const
{
    const bool open = HasOpenEnd();
    if (open != other.HasOpenEnd())
        return open ? 1 : -1;
    // Open ends are not compared with each other, so a none end and an invalid one rank equal and
    // the start decides. Periods ending on the 5th, on the 9th and never sort in that order,
    // whatever their starts.
    if (!open) {
        const int byEnd = m_periodEnd.Compare(other.m_periodEnd);
        if (byEnd != 0)
            return byEnd;
    }
    return m_periodStart.Compare(other.m_periodStart);
}

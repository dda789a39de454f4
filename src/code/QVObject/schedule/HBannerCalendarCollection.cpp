// The schedule's banner list (see HBannerCalendarCollection.h).
#include "QVObject/schedule/HBannerCalendarCollection.h"

#include "objects/btree/HBTreeBase.h"
#include "objects/model/SharedValues.h"

const HValue* HBannerCalendarCollection::GetProperty(const char* name)
{
    if (IsPropertyName(name, "Count"))
        return &m_answer.SetInt(GetCount());
    if (IsPropertyName(name, "LineCount"))
        return &m_answer.SetInt(m_viewSor == 0 ? GetCount() : static_cast<int32_t>(m_lines.size()));
    // Before the walk there is no banner to compare, so the answer is 1, which lets a page open
    // its first line by the same test that starts later ones.
    if (IsPropertyName(name, "IsParagraph"))
        return &m_answer.SetInt(m_handedOut == kNone || IsLineEnd(m_handedOut) ? 1 : 0);
    return HEventDateList::GetProperty(name);
}

bool HBannerCalendarCollection::IsLineEnd(size_t index) const
{
    for (const Line& line : m_lines)
        if (line.last == index)
            return true;
    return false;
}

HIterator* HBannerCalendarCollection::GetIterator()
{
    m_handedOut = kNone;
    return HEventDateList::GetIterator();
}

HObject* HBannerCalendarCollection::GetNext()
{
    HObject* banner = HEventDateList::GetNext();
    // The position already stands behind the banner just returned, hence the step back by one.
    m_handedOut = GetPosition() - 1;
    return banner;
}

void HBannerCalendarCollection::ResetLines(int32_t viewSor)
{
    Reset();
    m_lines.clear();
    m_viewSor = viewSor;
    m_handedOut = kNone;
}

void HBannerCalendarCollection::AddBanner(const HDate& date, uint32_t id, const HDate& end)
{
    if (ContainsID(id))
        return;
    if (m_viewSor != 0) {
        for (Line& line : m_lines) {
            // A line ending on the 5th takes a banner found on the 6th, but not one found on the
            // 5th.
            if (line.end.Compare(date) >= 0)
                continue;
            const size_t index = line.last + 1;
            InsertAt(index, date, id);
            // The insertion moves the banners behind it. With lines ending at indexes 1 and 3, a
            // banner joining the first goes in at 2, and the second line's last becomes 4.
            for (Line& later : m_lines)
                if (later.last >= index)
                    ++later.last;
            line.last = index;
            line.end = end;
            return;
        }
    }
    InsertAt(static_cast<size_t>(GetCount()), date, id);
    m_lines.push_back({static_cast<size_t>(GetCount()) - 1, end});
}

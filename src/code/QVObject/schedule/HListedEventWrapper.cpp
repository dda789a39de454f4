// Views of the schedule map's date-range lists (see HListedEventWrapper.h).
#include "QVObject/schedule/HListedEventWrapper.h"

#include <cstdio>

#include "objects/calendar/DayWindow.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/calendar/EventTimeText.h"
#include "objects/calendar/HCalendarCollection.h"
#include "objects/calendar/HCalendarItem.h"
#include "objects/calendar/HCalendarMap.h"

// Lets one event appear under the day it was listed on, by holding that day beside the entry set
// through ShowListed. The search view passes the day to the time formatting, while the banner view
// ignores it and works from the event's own start and end dates. ShowListed must come before any
// property is read, since without an entry the listed day and the span are null.
void HListedEventWrapper::ShowListed(HCalendarItem* item, const HDate& date)
{
    ShowItem(item);
    m_date = item ? date : HDate::None();
}

const HValue* HListedEventWrapper::GetProperty(const char* name)
{
    if (IsPropertyName(name, "SetDate"))
        return GetItem() ? &m_answer.SetDate(m_date) : &HValue::GetNullValue();
    return HCalendarWrapper::GetProperty(name);
}

void HCalendarEventWrapper::FormatTime(char* out, const HCalendarItem& item)
{
    FormatEventTime(out, item.GetStart(), item.GetEnd(), GetListedDate(),
                    GetOwner().GetCollection().IsEndTimeShown());
}

const HValue* HBannersEventWrapper::GetProperty(const char* name)
{
    if (IsPropertyName(name, "DateSpan")) {
        const HCalendarItem* item = GetItem();
        if (!item)
            return &HValue::GetNullValue();
        return &m_answer.SetInt(
            CountDaysInWindow(m_firstDay, GetOwner().GetDays(), item->GetStart().date, item->GetEnd().date));
    }
    return HListedEventWrapper::GetProperty(name);
}

void HBannersEventWrapper::FormatTime(char* out, const HCalendarItem& item)
{
    const HDate& start = item.GetStart().date;
    const HDate& end = item.GetEnd().date;
    // Months and days carry no leading zeros or year: March 30 to April 2 gives "3/30-4/2".
    std::snprintf(out, kEventTimeTextSize, "%d/%d-%d/%d", start.month, start.day, end.month, end.day);
}

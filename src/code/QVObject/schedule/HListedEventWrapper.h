// The schedule map's views of one event of its date-range lists (banners,
// search results), each shown as it falls on the day it is listed. The
// listed day is kept by the view, not written into the event or its index
// entry, so the event keeps its own dates, and the map's own wrapper and
// day list stay as the page left them while a list is walked.
#pragma once

#include <cstddef>

#include "TXTools/values/HDate.h"
#include "TXTools/values/HValue.h"
#include "objects/calendar/HCalendarWrapper.h"

// HListedEventWrapper: what both list views share.
class HListedEventWrapper : public HCalendarWrapper {
public:
    using HCalendarWrapper::HCalendarWrapper;

    // Shows the entry as listed on the date; a null entry shows nothing.
    void ShowListed(HCalendarItem* item, const HDate& date);
    // "SetDate": the listed day (a date value; null with nothing shown);
    // other names as the calendar wrapper.
    const HValue* GetProperty(const char* name) override;

protected:
    const HDate& GetListedDate() const { return m_date; }

private:
    HDate m_date = HDate::None();
    HValue m_answer;
};

// HCalendarEventWrapper: a search result. Its "Time" text is the day
// list's, on the listed day.
class HCalendarEventWrapper : public HListedEventWrapper {
public:
    using HListedEventWrapper::HListedEventWrapper;

protected:
    void FormatTime(char* out, const HCalendarItem& item) override;
};

// HBannersEventWrapper: a banner. "DateSpan" counts the days of the
// displayed range (its first day, the map's "Days") that the banner
// covers; its "Time" text is "month/day-month/day".
class HBannersEventWrapper : public HListedEventWrapper {
public:
    using HListedEventWrapper::HListedEventWrapper;

    const HValue* GetProperty(const char* name) override;
    void SetFirstDay(const HDate& day) { m_firstDay = day; }

protected:
    void FormatTime(char* out, const HCalendarItem& item) override;

private:
    HDate m_firstDay = HDate::None();
    HValue m_answer;
};

// The record numbers a calendar view shows, per period: HDBCalendarRecordIDArray
// for a month grid (one period per day, whole weeks from Sunday to
// Saturday) and HDBCalendarListRecordIDArray for a run of months (one
// period per month). Both are filled once, by their constructor, from the
// records in the order of the view's sort that the logged-in user may read
// and the query lets through, reading pages of 1000 and stopping at the
// first record past the periods. The sort is a sort definition whose first
// part is the date field, read from its start (backwards from the last
// period when that part descends), or else the date field's own index,
// sought at the first day shown, so a month reads only its own records. A
// date field the user may not read, or one that is no date, shows nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TXTools/values/HDate.h"
#include "objects/model/HObject.h"

class HValue;

// The sort a calendar of the date field (a field id, or "CTime" or "MTime")
// is read in: a sort text naming a sort definition of the database whose
// first part is the date field stays, and the answer is 0; any other text
// becomes the date field alone ("c", "m" or the field id), answer 1.
int PrepareCalendarSort(std::string& sortText, uint32_t did, const HValue& dateFID);
// Whether the sort definition the text names orders its first part
// ascending (so a calendar reads it from the first period on); true for
// any other text.
bool IsCalendarSortForward(uint32_t did, const std::string& sortText);

// The scan the two arrays share; a subclass says which period a date is in.
class HDBCalendarRecordScan : public HObject {
public:
    // "GetRecordCount" and "GetRecordID" (ASCII case ignored) with the
    // period and position arguments of the subclass; other names answer the
    // null value.
    const HValue* Call(const char* method, HArgs& args) override;

protected:
    HDBCalendarRecordScan() = default;
    // HServerException 501 when the database has no view list or no such
    // view; the query (null: every record) is a saved query or a search
    // object; sortText is the view's sort.
    void Fill(uint32_t did, HObject* query, uint32_t viewID, const char* sortText);
    // The number (and object id) of the first record in the sort, among
    // those the query lets through, whose date lies on or after the first
    // day (forward) or before the day after the periods (backward); records
    // without a date are passed over. 0 when there is none.
    int32_t FindFirstCalendarRecord(uint32_t did, const std::string& sort, bool composite, bool forward,
                                    HObject* query, uint32_t& id);
    // The period of the date, or -1 outside every period.
    virtual int32_t PeriodOf(const HDate& date) const = 0;
    virtual HDate FirstDay() const = 0;
    // The day after the last period.
    virtual HDate EndDay() const = 0;
    virtual const HValue* CallWith(bool count, HArgs& args) = 0;

    std::vector<std::vector<uint32_t>> m_periods;
    uint32_t m_viewID = 0;
};

class HDBCalendarRecordIDArray : public HDBCalendarRecordScan {
public:
    // The grid of the month of date.
    HDBCalendarRecordIDArray(uint32_t did, HObject* query, uint32_t viewID, const HDate& date, const char* sortText);

    HDate GetFirstDay() const { return m_first; }
    HDate GetLastDay() const { return m_last; }
    int32_t GetDayCount() const { return static_cast<int32_t>(m_periods.size()); }
    // 0 outside the grid.
    virtual int32_t GetRecordCount(const HDate& date);
    // 0 outside the grid or the day's list.
    virtual uint32_t GetRecordID(const HDate& date, int32_t position);

protected:
    int32_t PeriodOf(const HDate& date) const override;
    HDate FirstDay() const override { return m_first; }
    HDate EndDay() const override
    {
        HDate end = m_last;
        end.NextDay();
        return end;
    }
    const HValue* CallWith(bool count, HArgs& args) override;

private:
    HDate m_first = HDate::None();
    HDate m_last = HDate::None();
};

class HDBCalendarListRecordIDArray : public HDBCalendarRecordScan {
public:
    // monthCount months from the month of date; 0 takes the view's
    // "DateUnit".
    HDBCalendarListRecordIDArray(uint32_t did, HObject* query, uint32_t viewID, const HDate& date,
                                 const char* sortText, int32_t monthCount);

    virtual int32_t GetPeriodCount();
    // 0 for a month index outside the list.
    virtual int32_t GetRecordCount(int32_t month);
    // 0 for a month index outside the list; HInvalidArgumentException for a
    // position outside the month's list.
    virtual uint32_t GetRecordID(int32_t month, int32_t position);

protected:
    int32_t PeriodOf(const HDate& date) const override;
    HDate FirstDay() const override { return m_first; }
    HDate EndDay() const override { return m_end; }
    const HValue* CallWith(bool count, HArgs& args) override;

private:
    HDate m_first = HDate::None();
    HDate m_end = HDate::None();
};

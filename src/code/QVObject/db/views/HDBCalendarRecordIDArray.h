// The record numbers a calendar view shows, per period: HDBCalendarRecordIDArray
// for a month grid (one period per day, whole weeks from Sunday to
// Saturday) and HDBCalendarListRecordIDArray for a run of months (one
// period per month). Both are filled once, by their constructor, from the
// records in the order of the view's sort that the logged-in user may read
// and the query lets through, reading pages of 1000 through the index of
// the view's date field from the first day shown and stopping at the first
// record past the last one, so a month reads only its own records. A date
// field the user may not read, or one that is no date, shows nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "TXTools/values/HDate.h"
#include "objects/model/HObject.h"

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
    // The period of the date, or -1 outside every period.
    virtual int32_t PeriodOf(const HDate& date) const = 0;
    virtual HDate FirstDay() const = 0;
    virtual const HValue* CallWith(bool count, HArgs& args) = 0;

    std::vector<std::vector<uint32_t>> m_periods;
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
    const HValue* CallWith(bool count, HArgs& args) override;

private:
    HDate m_first = HDate::None();
    HDate m_end = HDate::None();
};

// Search conditions on dates and times: a fixed date, date and time, or time
// of day, a date range named relative to today ("ThisWeek", "LastMonth" ...)
// and a day span (so many days, months or years after or before today).
// Today is the local date of the request time, so a configured clock offset
// or fixed time stamp applies. Each condition places the record's value
// before (negative), on or inside (0) or after (positive) its date or range;
// "EQ" and "CO" take 0, "AE" and "BE" a non-empty value on the right side.
#pragma once

#include <cstdint>

#include "QVObject/db/search/DBSearchCondition.h"
#include "TXTools/values/HDateTime.h"

// Units of a day span (the name stored as "DaySpanExpr").
enum HDBDateUnit : int32_t {
    kDaysAfter = 0,    // "DA"
    kDaysBefore = 1,   // "DB"
    kMonthsAfter = 2,  // "MA"
    kMonthsBefore = 3, // "MB"
    kYearsAfter = 4,   // "YA"
    kYearsBefore = 5,  // "YB"
};

// Date expressions (the name stored as a condition's "Text").
enum HDBDateExpr : int32_t {
    kExprToday = 0,
    kExprYesterday = 1,
    kExprTomorrow = 2,
    kExprThisWeek = 3,
    kExprLastWeek = 4,
    kExprNextWeek = 5,
    kExprThisMonth = 6,
    kExprLastMonth = 7,
    kExprNextMonth = 8,
    kExprThisYear = 9,
    kExprLastYear = 10,
    kExprNextYear = 11,
    kExprDaySpan = 12,
    kExprDay = 13,
    kExprUnknown = 15,
};

class HDBDateSearch {
public:
    ~HDBDateSearch() = default;
    // ASCII case ignored; 15 for an unknown or null name.
    static int32_t GetDateExprCode(const char* name);
};

// ASCII case ignored; 0 ("DA") for an unknown or null name.
int32_t GetDateUnitCode(const char* name);

// The first and last day a date expression names, seen from today; day is
// the day of the month for the month expressions (clamped to the month's
// last day) when dayGiven is set, else the whole month is meant. Weeks run
// Sunday to Saturday in every year. False for "DaySpan", "Day" and unknown
// codes, and for an invalid today.
bool GetDateExprRange(int32_t expr, const HDate& today, int32_t day, bool dayGiven, HDate& first, HDate& last);

// The date count units away from base: no move for a count of 0 or less or
// an unknown unit; months and years keep the day of the month where the
// month reached has it, else land on its last day. A span past the 16-bit
// years stops at 32767-12-31 (after) or 0000-01-01 (before).
HDate GetDaySpanDate(int32_t count, int32_t unit, const HDate& base);
// Whether a span from today gives a year from 1 to 32766; false for a count
// of 0 or less.
bool IsDaySpanInRange(int32_t count, int32_t unit);

// The local date of the request time.
HDate GetRequestToday();

// The tests every date and time kind shares; a kind says where a value
// stands against its date or range.
class HDBDatePositionSearchCondition : public HDBValueSearchCondition {
public:
    using HDBValueSearchCondition::HDBValueSearchCondition;

    bool Contains(HObject* record) override { return Equals(record); }
    bool NotContains(HObject* record) override { return !Contains(record); }
    bool Equals(HObject* record) override { return PositionOf(ValueOf(record)) == 0; }
    bool NotEquals(HObject* record) override { return !Equals(record); }
    bool OnOrAfter(HObject* record) override;
    bool OnOrBefore(HObject* record) override;

protected:
    // Negative before, 0 on or inside, positive after.
    virtual int PositionOf(const HValue& value) = 0;
};

class HDBDateSearchCondition : public HDBDatePositionSearchCondition {
public:
    HDBDateSearchCondition(const HDate& date, int32_t code, HDBValueGetter* getter)
        : HDBDatePositionSearchCondition(code, getter), m_date(date)
    {
    }

protected:
    int PositionOf(const HValue& value) override;

private:
    HDate m_date;
};

// To the minute, or to the second with seconds set; hundredths never count.
class HDBDateTimeSearchCondition : public HDBDatePositionSearchCondition {
public:
    HDBDateTimeSearchCondition(const HDateTime& dateTime, bool seconds, int32_t code, HDBValueGetter* getter)
        : HDBDatePositionSearchCondition(code, getter), m_dateTime(dateTime), m_seconds(seconds)
    {
    }

protected:
    int PositionOf(const HValue& value) override;

private:
    HDateTime m_dateTime;
    bool m_seconds;
};

// A value without a time of day reads as 0:00:00.
class HDBTimeSearchCondition : public HDBDatePositionSearchCondition {
public:
    HDBTimeSearchCondition(const HTime& time, bool seconds, int32_t code, HDBValueGetter* getter)
        : HDBDatePositionSearchCondition(code, getter), m_time(time), m_seconds(seconds)
    {
    }

protected:
    int PositionOf(const HValue& value) override;

private:
    HTime m_time;
    bool m_seconds;
};

// The range is worked out from today at every test.
class HDBDateExprSearchCondition : public HDBDatePositionSearchCondition {
public:
    HDBDateExprSearchCondition(int32_t expr, int32_t code, HDBValueGetter* getter, int32_t day)
        : HDBDatePositionSearchCondition(code, getter), m_expr(expr), m_day(day > 0 ? day : 1), m_dayGiven(day > 0)
    {
    }

protected:
    int PositionOf(const HValue& value) override;

private:
    int32_t m_expr;
    int32_t m_day;
    bool m_dayGiven;
};

// The target date is fixed when the condition is made; "CO" and "NC" never
// match.
class HDBDateDaySpanSearchCondition : public HDBDatePositionSearchCondition {
public:
    HDBDateDaySpanSearchCondition(int32_t count, int32_t unit, int32_t code, HDBValueGetter* getter)
        : HDBDatePositionSearchCondition(code, getter), m_target(GetDaySpanDate(count, unit, GetRequestToday()))
    {
    }

    bool Contains(HObject*) override { return false; }
    bool NotContains(HObject*) override { return false; }

protected:
    int PositionOf(const HValue& value) override;

private:
    HDate m_target;
};

// Each answers a new condition the caller owns, or null for a code other
// than "CO", "NC", "EQ", "NE", "AE" and "BE" (and, for a date expression,
// for "DaySpan", "Day" and unknown expressions); HToolsException 2 when it
// cannot be made. day 0 means no day of the month was given.
HDBSearchCondition* CreateDateSearchCondition(const HDate& date, int32_t code, HDBValueGetter* getter);
HDBSearchCondition* CreateDateTimeSearchCondition(const HDateTime& dateTime, bool seconds, int32_t code,
                                                  HDBValueGetter* getter);
HDBSearchCondition* CreateTimeSearchCondition(const HTime& time, bool seconds, int32_t code,
                                              HDBValueGetter* getter);
HDBSearchCondition* CreateDateExprSearchCondition(int32_t expr, int32_t code, HDBValueGetter* getter, int32_t day);
HDBSearchCondition* CreateDateDaySpanSearchCondition(int32_t count, int32_t unit, int32_t code,
                                                     HDBValueGetter* getter);

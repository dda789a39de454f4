// HSystemYear: the system object's child "Year", a walk over the first days
// of a run of months ("Months", at most 100) or, with an end date, of the
// months up to it; with "Step" "Day" it yields every day of them instead.
// Properties can be written, not read, and keep their values for the request.
#pragma once

#include "QV/system/calendar/HSystemCalendarVector.h"

class HSystemYear : public HSystemCalendarVector {
public:
    static constexpr int32_t kMaximumMonths = 100;

    using HSystemCalendarVector::HSystemCalendarVector;

    // "Date"/"SetDate", "EndDate" (walks to it), "Months", "Step", "Top"
    // (start at January); other names are ignored.
    int SetProperty(const char* name, const HValue& value) override;
    // The months value; -1 while walking to an end date.
    int32_t GetCount() override { return m_months; }
    int HasNext() override;
    const HValue* GetNext() override;

private:
    void Rewind() override;

    HDate m_end = HDate::None();
    int32_t m_months = 12;
    int32_t m_dayStep = 0;
    int32_t m_januaryStart = 0;
};

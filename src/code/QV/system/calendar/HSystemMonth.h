// HSystemMonth: the system object's child "Month", a walk over the first
// days of the weeks that cover a month (four to six), weeks starting on the
// weekday of "Day" (0 Sunday to 6 Saturday).
#pragma once

#include "QV/system/calendar/HSystemCalendarVector.h"

class HSystemMonth : public HSystemCalendarVector {
public:
    using HSystemCalendarVector::HSystemCalendarVector;

    // "Date" and "Day"; other names are ignored.
    int SetProperty(const char* name, const HValue& value) override;
    int HasNext() override;
    const HValue* GetNext() override;

private:
    void Rewind() override;

    int32_t m_weekStart = 0;
};

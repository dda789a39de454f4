// HSystemWeek: the system object's child "Week", a walk over seven days from
// its start date; as a vector it also answers the weekday names, Sunday
// first, for a table header.
#pragma once

#include "QV/system/calendar/HSystemCalendarVector.h"

class HSystemWeek : public HSystemCalendarVector {
public:
    static constexpr int32_t kDays = 7;

    using HSystemCalendarVector::HSystemCalendarVector;

    // "Date"; other names are ignored.
    int SetProperty(const char* name, const HValue& value) override;
    int32_t GetCount() override { return kDays; }
    // The weekday name of index 0 (Sunday) to 6; the empty value otherwise.
    const HValue* GetAt(int32_t index) override;
    int HasNext() override { return m_counter < kDays; }
    const HValue* GetNext() override;

private:
    void Rewind() override { StartWalk(false); }
};

// HSystemCalendarVector: what the system object's calendar children ("Year",
// "Month", "Week") share. Each is a value vector that a template walks with
// for-each: starting a walk picks the start date (set by a property, else the
// request's "Date" parameter, else the request's date) and each step yields
// one date. The children differ only in where a walk starts and how it steps.
#pragma once

#include <cstdint>

#include "TXTools/values/HDate.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"

class HSystem;

class HSystemCalendarVector : public HObject, public HVector, public HVectorIterator {
public:
    explicit HSystemCalendarVector(HSystem* system)
        : m_system(system)
    {
    }

    // The vector view for kind 3, null for any other kind.
    void* GetInterface(int kind) override;
    using HObject::SetProperty;
    // Picks the start date and positions the walk at its first date.
    HVectorIterator* GetIterator() override;

protected:
    // A start date that is not valid becomes the request's "Date" parameter
    // when that holds a date (valid, when validDateParameter), else the
    // request's date.
    void StartWalk(bool validDateParameter);
    // The position for a walk from m_start; the counter is 0.
    virtual void Rewind() = 0;
    // The date as the answer of GetNext.
    const HValue* Answer(const HDate& date) { return &m_result.SetDate(date); }

    HSystem* m_system;
    HDate m_current = HDate::None();
    HDate m_start = HDate::None();
    int32_t m_counter = 0;
    HValue m_result;
};

// Moves date on by days (each step reporting validity); false as soon as a
// step leaves no valid date.
bool AdvanceDays(HDate& date, int days);

// Test fixture for the calendar indexes: a calendar map as the child
// "Calendar" of a fresh store's root, events as plain stored objects, the
// argument lists that describe events, and commits with reloads that bring
// the map back from its records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "CalendarDates.h"
#include "StoreFixture.h"
#include "objects/CalendarClasses.h"
#include "objects/HArgs.h"
#include "objects/HCalendarMap.h"

inline HValue DateValue(const HDate& date)
{
    HValue value;
    value.SetDate(date);
    return value;
}

inline HValue DateValue(int year, int month, int day)
{
    return DateValue(MakeDate(year, month, day));
}

inline HValue TimeValue(int hour, int minute = 0)
{
    HValue value;
    value.SetTime(TimeOfDay(hour, minute));
    return value;
}

inline HValue DateTimeValue(const HDateTime& moment)
{
    HValue value;
    value.SetDateTime(moment);
    return value;
}

inline HValue TextValue(const char* text)
{
    HValue value;
    value.SetString(text);
    return value;
}

inline HValue IntValue(int32_t number)
{
    HValue value;
    value.SetInt(number);
    return value;
}

// An argument list holding the values in order.
struct Args : HArgs {
    Args(std::initializer_list<HValue> values)
    {
        for (const HValue& value : values)
            Add(value);
    }
};

// The arguments of a repeating event; a none period end leaves it open.
inline Args RegularArgs(const HDate& first, const HDate& last, int startHour, int endHour, const char* kind, int day)
{
    return Args{DateValue(first), last.IsValid() ? DateValue(last) : HValue(), TimeValue(startHour),
                TimeValue(endHour), TextValue(kind), IntValue(day)};
}

// The arguments of a one-off event within one day.
inline Args DayArgs(const HDate& date, int startHour, int endHour)
{
    return Args{DateValue(date), TimeValue(startHour), TimeValue(endHour)};
}

// The arguments of a one-off event by its two date-times.
inline Args SpanArgs(const HDateTime& start, const HDateTime& end)
{
    return Args{DateTimeValue(start), DateTimeValue(end)};
}

class CalendarTest : public StoreTest {
protected:
    void SetUp() override
    {
        RegisterCalendarClasses();
        StoreTest::SetUp();
        map = New<HCalendarMap>();
        ASSERT_EQ(Root()->SetObject("Calendar", map), 1);
    }

    // A new event object, not yet stored.
    HTarget* NewEvent() { return New(); }
    // A new event indexed by the arguments; its id.
    uint32_t AddEvent(HArgs& args)
    {
        HTarget* event = NewEvent();
        EXPECT_EQ(map->AddNewEvent(args, event), 1);
        return event->GetID();
    }
    uint32_t AddEvent(HArgs&& args) { return AddEvent(args); }
    // Commits, reloads the store and finds the map again.
    void ReloadMap()
    {
        Reload();
        map = dynamic_cast<HCalendarMap*>(Root()->GetObject("Calendar"));
        ASSERT_NE(map, nullptr);
    }
    // The calendar operations with argument lists made on the spot.
    int AddNew(HArgs&& args, HObject* event) { return map->AddNewEvent(args, event); }
    int AddStored(HArgs&& args, HObject* event) { return map->AddStoredEvent(args, event); }
    int Change(const HValue& date, uint32_t id, HArgs&& args) { return map->ChangeEvent(date, id, args); }
    int32_t Count() { return map->GetProperty("Count")->GetInt(); }

    HCalendarMap* map = nullptr;
};

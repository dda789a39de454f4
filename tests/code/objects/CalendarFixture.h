// Test fixture for the calendar indexes: a calendar map as the child
// "Calendar" of a fresh store's root (the in-memory test store, or an SQLite
// store file), events as plain stored objects, the argument lists that
// describe events, and commits with reloads that bring the map back from its
// records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "CalendarDates.h"
#include "ScratchDirectory.h"
#include "StoreFixture.h"
#include "objects/calendar/CalendarClasses.h"
#include "objects/model/HArgs.h"
#include "objects/calendar/HCalendarMap.h"
#include "objects/store/HSQLiteDatabase.h"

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

// The StoreTest interface over an SQLite store file in a scratch folder; a
// reload closes the file and opens it again.
class SQLiteFileStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store.Create(Path().c_str(), 3, nullptr)) << store.GetErrorText(); }

    std::string Path() const { return scratch / "calendar.odbx"; }
    HTarget* Root() { return static_cast<HTarget*>(store.GetRoot()); }
    template <class T = HTarget>
    T* New(const char* className = T::kClassName)
    {
        return dynamic_cast<T*>(store.CreateObject(className));
    }
    void Reload()
    {
        ASSERT_TRUE(store.Commit(0)) << store.GetErrorText();
        ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();
        ASSERT_TRUE(store.Open(Path().c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
    }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
};

template <class StoreFixture>
class CalendarTestOn : public StoreFixture {
protected:
    void SetUp() override
    {
        RegisterCalendarClasses();
        StoreFixture::SetUp();
        map = this->template New<HCalendarMap>();
        ASSERT_EQ(this->Root()->SetObject("Calendar", map), 1);
    }

    // A new event object, not yet stored.
    HTarget* NewEvent() { return this->New(); }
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
        this->Reload();
        map = dynamic_cast<HCalendarMap*>(this->Root()->GetObject("Calendar"));
        ASSERT_NE(map, nullptr);
    }
    // The calendar operations with argument lists made on the spot.
    int AddNew(HArgs&& args, HObject* event) { return map->AddNewEvent(args, event); }
    int AddStored(HArgs&& args, HObject* event) { return map->AddStoredEvent(args, event); }
    int Change(const HValue& date, uint32_t id, HArgs&& args) { return map->ChangeEvent(date, id, args); }
    int32_t Count() { return map->GetProperty("Count")->GetInt(); }

    HCalendarMap* map = nullptr;
};

using CalendarTest = CalendarTestOn<StoreTest>;

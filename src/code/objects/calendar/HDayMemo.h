// HDayMemo<T>: what a request worked out for single dates of a calendar
// (a day's entries, an index of them), kept for the dates asked most
// recently. Every value belongs to the stamp it was made under: a new stamp
// drops them all, so a caller passes a stamp that moves with every change
// the values depend on. The number of dates is bounded, so that a walk
// over a long range of dates does not keep every one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "TXTools/values/HDate.h"

template <class T>
class HDayMemo {
public:
    static constexpr size_t kDays = 64;

    // The date's value, made by make() when none is kept under the stamp.
    // The reference holds until the next call.
    template <class Make>
    const T& Get(const HDate& date, uint64_t stamp, Make&& make)
    {
        if (stamp != m_stamp) {
            m_days.clear();
            m_oldest = 0;
            m_stamp = stamp;
        }
        if (const T* kept = Find(date, stamp))
            return *kept;
        const uint32_t key = KeyOf(date);
        // Made before a slot is taken, so that a throwing make leaves the
        // kept dates as they were.
        T value = make();
        if (m_days.size() < kDays) {
            m_days.push_back(Day{key, std::move(value)});
            return m_days.back().value;
        }
        Day& slot = m_days[m_oldest];
        m_oldest = (m_oldest + 1) % kDays;
        slot = Day{key, std::move(value)};
        return slot.value;
    }

    // The date's value kept under the stamp; null when there is none.
    const T* Find(const HDate& date, uint64_t stamp) const
    {
        if (stamp != m_stamp)
            return nullptr;
        const uint32_t key = KeyOf(date);
        for (const Day& day : m_days) {
            if (day.key == key)
                return &day.value;
        }
        return nullptr;
    }

    // One number per date, for callers that count dates as the memo keeps them.
    static uint32_t KeyOf(const HDate& date)
    {
        return uint32_t{static_cast<uint16_t>(date.year)} << 16 | uint32_t{date.month} << 8 | date.day;
    }

private:
    struct Day {
        uint32_t key;
        T value;
    };

    std::vector<Day> m_days;
    size_t m_oldest = 0;
    uint64_t m_stamp = 0;
};

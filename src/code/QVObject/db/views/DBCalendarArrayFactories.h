// The makers of the calendar record-id arrays the calendar pages read: one
// for the month grids, one for the month lists, each a single instance of
// the process that keeps every array it made until the process ends, so
// that a page template may hold an array as long as it runs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "QVObject/db/views/HDBCalendarRecordIDArray.h"

class HDBCalendarRecordIDArrayFactory {
public:
    static HDBCalendarRecordIDArrayFactory& Get();

    // The grid of the month of date for the view (HDBCalendarRecordIDArray's
    // errors); kept by the factory.
    HDBCalendarRecordIDArray* Create(uint32_t did, HObject* query, uint32_t viewID, const HDate& date,
                                     const char* sortText);
    size_t GetCount() const { return m_made.size(); }

private:
    std::vector<std::unique_ptr<HDBCalendarRecordIDArray>> m_made;
};

class HDBCalendarListRecordIDArrayFactory {
public:
    static HDBCalendarListRecordIDArrayFactory& Get();

    // monthCount months from the month of date (0: the view's "DateUnit");
    // kept by the factory.
    HDBCalendarListRecordIDArray* Create(uint32_t did, HObject* query, uint32_t viewID, const HDate& date,
                                         const char* sortText, int32_t monthCount);
    size_t GetCount() const { return m_made.size(); }

private:
    std::vector<std::unique_ptr<HDBCalendarListRecordIDArray>> m_made;
};

// Schedule events for the report tests, entered in the real shared event
// map of the main store by the schedule's own map operations: one-time
// events from a start to an end, and series from a rule.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "QVObject/common/IdVectors.h"
#include "QVObject/schedule/HCalendarEvent.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "objects/store/HDatabase.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "schedule/ScheduleTestSupport.h"

// A new event of the users entered with the span or rule arguments, its
// numbers set before it is entered.
inline HCalendarEvent* AddReportTestEvent(HDatabase& main, HSharedCalendarMap* map, ScheduleArgs dates,
                                          std::initializer_list<uint32_t> users,
                                          std::initializer_list<std::pair<const char*, uint32_t>> numbers = {})
{
    auto* event = dynamic_cast<HCalendarEvent*>(main.CreateObject(HCalendarEvent::kClassName));
    for (const auto& [name, number] : numbers)
        event->SetProperty(name, number);
    HPersist* ids = main.CreateObject("Items");
    for (uint32_t id : users)
        InterfaceOf<HVector>(ids)->Add(IdValue(id));
    event->SetObject("Users", ids);
    EXPECT_EQ(map->AddNewEvent(dates, event), 1);
    return event;
}

// HCalendarNotifyList: the stored list (class "CalendarNotifyList") of the
// older schedule notification items of a member's calendar entry, its
// relation "NotifyEvents". It is a relation list and adds nothing but its
// class name, which the stored objects carry.
#pragma once

#include "objects/model/HRelationList.h"

class HCalendarNotifyList : public HRelationList {
public:
    static constexpr const char* kClassName = "CalendarNotifyList";

    using HRelationList::HRelationList;

    const char* ClassName() const override { return kClassName; }
};

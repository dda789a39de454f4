// HCalendarEvent: one stored schedule event (class "CalendarEvent") of the
// "Calendar" store, indexed by the shared event map. It stores nothing of its
// own beyond a target's properties and children; what it adds are the
// computed names the pages show (title, one-line memo, member counts), read
// before the stored properties so that no stored value can shadow them.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"
#include "objects/model/HTarget.h"

class HCalendarEvent : public HTarget {
public:
    static constexpr const char* kClassName = "CalendarEvent";

    using HTarget::HTarget;

    // "Title", "LineMemo", "Shared", "MembersCount", "TempMark" (ASCII case
    // ignored) are computed; the answer stays valid until the next call.
    // Other names are the stored properties.
    const HValue* GetProperty(const char* name) override;
    const char* ClassName() const override { return kClassName; }

private:
    // The entries of the "Users" and "Facilities" vectors; -1 without "Users".
    int32_t CountMembers();
    const HValue* Title();
    const HValue* LineMemo();

    HValue m_answer;
};

// The first id of the vector that the filter vector also holds; 0 for none.
uint32_t FirstSharedId(HObject* vector, HObject* filter);

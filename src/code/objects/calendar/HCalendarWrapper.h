// HCalendarWrapper: the script view of one entry of a calendar map, or of a
// blank slot of a day grid. It answers the computed properties of the entry
// (its time text, start and end, the slots and days it spans, overlaps, its
// repetition) and passes every other name to the event object. One wrapper
// belongs to each calendar map and is refilled by every lookup; the indexes
// tell it when they free the entry it shows. Reads and writes reach the event
// only when the owner lets the request read it.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"
#include "objects/calendar/HCalendarMapView.h"
#include "objects/model/HObject.h"

class HCalendarMap;

class HCalendarWrapper : public HObject, private HCalendarMapView {
public:
    explicit HCalendarWrapper(HCalendarMap& owner) : HCalendarMapView(owner), m_owner(owner) {}

    // The shown event's id; 0 without an entry or a loaded event.
    uint32_t GetID() const override;
    const HValue* GetProperty(const char* name) override;
    using HObject::SetProperty;
    int SetProperty(const char* name, const HValue& value) override;
    void RemoveProperty(const char* name) override;
    // "Inner": the event object itself; other names the event's children.
    HObject* GetObject(const char* name) override;
    // "View" goes to the owner's ViewItem; other methods to the event.
    const HValue* Call(const char* method, HArgs& args) override;

    // Shows the entry: start and end become time values (a repeating entry)
    // or date-time values (a one-off entry); the span stays.
    void ShowItem(HCalendarItem* item);
    // Shows a blank slot of the day from start to end (date-time values).
    void ShowBlank(const HDate& day, const HTime& start, const HTime& end);
    void SetSpan(int32_t span) { m_span = span; }
    // The entry shown; null for a blank slot.
    HCalendarItem* GetItem() const { return m_item; }

protected:
    // The "Time" text of a timed entry, kEventTimeTextSize bytes: its times
    // as the day list shows them on the owner's day.
    virtual void FormatTime(char* out, const HCalendarItem& item);
    HCalendarMap& GetOwner() const { return m_owner; }

private:
    void ForgetEntry(HCalendarItem* item) override
    {
        if (m_item == item)
            m_item = nullptr;
    }
    void ForgetEntries() override { m_item = nullptr; }
    // The event of the shown entry when it is loaded; null otherwise.
    HObject* LoadedEvent();
    // The loaded event when the owner lets the request read it; null otherwise.
    HObject* ReadableEvent();
    // The answer for the names only a repeating entry has; null when the
    // name is not one of them.
    const HValue* RegularProperty(const char* name);
    const HValue* Answer(const HValue& value);

    HCalendarMap& m_owner;
    HCalendarItem* m_item = nullptr;
    HValue m_start;
    HValue m_end;
    int32_t m_span = 0;
    HValue m_answer;
};

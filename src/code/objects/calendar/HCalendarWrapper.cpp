// The script view of a calendar entry (see HCalendarWrapper.h).
#include "objects/calendar/HCalendarWrapper.h"

#include "objects/calendar/DayWindow.h"
#include "objects/calendar/EventTimeText.h"
#include "objects/calendar/HCalendarMap.h"
#include "objects/calendar/HRegularItem.h"
#include "objects/calendar/RegularKinds.h"
#include "objects/model/SharedValues.h"

namespace {

// Returns a reference to a shared value, so GetProperty can pass on its address without using
// m_answer; kFalse is static because a local would be gone by then.
const HValue& Flag(bool condition)
{
    static const HValue kFalse = HValue().SetInt(0);
    return condition ? GetTrueValue() : kFalse;
}

} // namespace

void HCalendarWrapper::ShowItem(HCalendarItem* item)
{
    // The start and end are copied into values here, so a later change to the entry shows only
    // after another ShowItem.
    m_item = item;
    // Without an entry m_start and m_end keep what they held, and "SetTime" and "EndTime" go on
    // answering with it.
    if (!item)
        return;
    if (item->IsRegular()) {
        m_start.SetTime(item->GetStart().time);
        m_end.SetTime(item->GetEnd().time);
    } else {
        m_start.SetDateTime(item->GetStart());
        m_end.SetDateTime(item->GetEnd());
    }
}

void HCalendarWrapper::ShowBlank(const HDate& day, const HTime& start, const HTime& end)
{
    // With no entry, "SetTime" and "EndTime" still give the bounds of the slot, while GetID
    // answers 0 and names left to the event find none.
    m_item = nullptr;
    m_start.SetDateTime(HDateTime{day, start});
    m_end.SetDateTime(HDateTime{day, end});
}

HObject* HCalendarWrapper::LoadedEvent()
{
    HCalendarItem* item = GetItem();
    return item ? item->GetLoadedObject() : nullptr;
}

// The gate for everything passed on to the event: an event that may not be read looks to the
// script just like one that is not loaded.
HObject* HCalendarWrapper::ReadableEvent()
{
    HObject* event = LoadedEvent();
    return event && m_owner.CanReadEvent(event) ? event : nullptr;
}

uint32_t HCalendarWrapper::GetID() const
{
    // The cast is needed because LoadedEvent is not const. The id comes from the loaded event
    // without asking CanReadEvent.
    HObject* event = const_cast<HCalendarWrapper*>(this)->LoadedEvent();
    return event ? event->GetID() : 0;
}

// All computed answers share m_answer, so the returned pointer shows this value only until the
// next call of Answer: asking for "Span" and then "DateSpan" leaves both pointers on the day
// count.
const HValue* HCalendarWrapper::Answer(const HValue& value)
{
    m_answer = value;
    return &m_answer;
}

void HCalendarWrapper::FormatTime(char* out, const HCalendarItem& item)
{
    FormatEventTime(out, item.GetStart(), item.GetEnd(), m_owner.GetCollection().GetDate(),
                    m_owner.GetCollection().IsEndTimeShown());
}

// Names are tried in a fixed order: those computed here, those of a repeating entry, then the
// event's own. An event property called "Time" or "Span" is therefore hidden by the computed one.
const HValue* HCalendarWrapper::GetProperty(const char* name)
{
    HCalendarItem* item = GetItem();
    // An entry without a valid start time counts as untimed: it answers "OverDay" and gives null
    // for "Time". A blank slot gives null for both.
    const bool timed = item && item->GetStart().time.IsValid();
    if (IsPropertyName(name, "OverDay")) {
        if (!item || timed)
            return &HValue::GetNullValue();
        return Answer(HValue().SetString("<li>"));
    }
    if (IsPropertyName(name, "Time")) {
        if (!timed)
            return &HValue::GetNullValue();
        char text[kEventTimeTextSize];
        FormatTime(text, *item);
        return Answer(HValue().SetString(text));
    }
    if (IsPropertyName(name, "SetTime"))
        return &m_start;
    if (IsPropertyName(name, "EndTime"))
        return &m_end;
    if (IsPropertyName(name, "Critical"))
        return &Flag(timed);
    if (IsPropertyName(name, "Span"))
        return Answer(HValue().SetInt(m_span));
    if (IsPropertyName(name, "DateSpan")) {
        if (!item)
            return &HValue::GetNullValue();
        return Answer(HValue().SetInt(CountDaysInWindow(m_owner.GetCollection().GetDate(), m_owner.GetDays(),
                                                         item->GetStart().date, item->GetEnd().date)));
    }
    if (IsPropertyName(name, "Conflict"))
        return &Flag(item && item->GetConflict() != 0);
    // The position is one less than the stored conflict number: 3 gives 2, while 1 and 0 both give
    // 0. "Conflict" tells those last two apart.
    if (IsPropertyName(name, "ConflictPos"))
        return Answer(HValue().SetInt(item && item->GetConflict() > 1 ? item->GetConflict() - 1 : 0));
    if (IsPropertyName(name, "IsRegular"))
        return &Flag(item && item->IsRegular());
    // For a one-off entry these names are skipped here and go to the event like any other.
    if (item && item->IsRegular()) {
        if (const HValue* answer = RegularProperty(name))
            return answer;
    }
    HObject* event = ReadableEvent();
    return event ? event->GetProperty(name) : &HValue::GetNullValue();
}

// The cast is unchecked, so the caller must have made sure that m_item is set and regular.
const HValue* HCalendarWrapper::RegularProperty(const char* name)
{
    const auto& item = static_cast<const HRegularItem&>(*m_item);
    if (IsPropertyName(name, "Regular"))
        return Answer(HValue().SetString("*"));
    if (IsPropertyName(name, "SetDate"))
        return Answer(HValue().SetDate(item.GetPeriodStart()));
    if (IsPropertyName(name, "EndDate") || IsPropertyName(name, "LimitDate"))
        return Answer(HValue().SetDate(item.GetPeriodEnd()));
    if (IsPropertyName(name, "Limit"))
        return &Flag(item.GetPeriodEnd().IsValid());
    if (IsPropertyName(name, "Type") || IsPropertyName(name, "TypeOmit")) {
        const char* text = IsPropertyName(name, "Type") ? RegularTypeName(item.GetType()) : RegularTypeCode(item.GetType());
        // A type without a text answers with the null value, not nullptr, so the search ends here
        // and the event is not asked.
        return text ? Answer(HValue().SetString(text)) : &HValue::GetNullValue();
    }
    if (IsPropertyName(name, "Day"))
        return Answer(HValue().SetInt(item.GetDay()));
    // Tells GetProperty that the name is still open and may be looked up in the event.
    return nullptr;
}

int HCalendarWrapper::SetProperty(const char* name, const HValue& value)
{
    // Computed names are not held back here: setting "SetTime" goes to the event and leaves
    // m_start unchanged until the entry is shown again.
    HObject* event = ReadableEvent();
    return event ? event->SetProperty(name, value) : 0;
}

void HCalendarWrapper::RemoveProperty(const char* name)
{
    if (HObject* event = ReadableEvent())
        event->RemoveProperty(name);
}

HObject* HCalendarWrapper::GetObject(const char* name)
{
    HObject* event = ReadableEvent();
    if (!event || IsPropertyName(name, "Inner"))
        return event;
    return event->GetObject(name);
}

const HValue* HCalendarWrapper::Call(const char* method, HArgs& args)
{
    // Handled before the event is looked up, so "View" reaches the owner for a blank slot too,
    // with a null entry, and without the read check made below.
    if (IsPropertyName(method, "View"))
        return m_owner.ViewItem(GetItem(), *this, args);
    HObject* event = ReadableEvent();
    return event ? event->Call(method, args) : &HValue::GetNullValue();
}

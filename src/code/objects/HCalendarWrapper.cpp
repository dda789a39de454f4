// The script view of a calendar entry (see HCalendarWrapper.h).
#include "objects/HCalendarWrapper.h"

#include "TXTools/ZeroTerminatedText.h"
#include "objects/DayWindow.h"
#include "objects/EventTimeText.h"
#include "objects/HCalendarMap.h"
#include "objects/HRegularItem.h"
#include "objects/RegularKinds.h"
#include "objects/SharedValues.h"

namespace {

// Answers script reads, writes and calls for the entry given to ShowItem, or for a blank slot.
// GetProperty tries the names it computes itself, then RegularProperty for a regular entry, then
// the loaded event, so an earlier name hides the same name further on. Writes go straight to the
// event. Computed answers share the single m_answer, so a pointer returned for one shows another
// value once the next is computed.
bool Is(const char* name, const char* property)
{
    return StrICmp(name, property) == 0;
}

// Both results outlive the call and leave m_answer alone, so a flag does not disturb an answer
// handed out before it.
const HValue& Flag(bool condition)
{
    static const HValue kFalse = HValue().SetInt(0);
    return condition ? GetTrueValue() : kFalse;
}

} // namespace

// With null only the item changes: m_start and m_end keep what they held. ShowBlank is the call
// that sets times without an entry.
void HCalendarWrapper::ShowItem(HCalendarItem* item)
{
    m_item = item;
    if (!item)
        return;
    // A repeating entry has no single date to show, so its times alone are set.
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
    m_item = nullptr;
    m_start.SetDateTime(HDateTime{day, start});
    m_end.SetDateTime(HDateTime{day, end});
}

HObject* HCalendarWrapper::LoadedEvent()
{
    HCalendarItem* item = GetItem();
    return item ? item->GetLoadedObject() : nullptr;
}

// The cast is needed because LoadedEvent is not const. Without an entry or a loaded object the id
// is 0.
uint32_t HCalendarWrapper::GetID() const
{
    HObject* event = const_cast<HCalendarWrapper*>(this)->LoadedEvent();
    return event ? event->GetID() : 0;
}

const HValue* HCalendarWrapper::Answer(const HValue& value)
{
    m_answer = value;
    return &m_answer;
}

const HValue* HCalendarWrapper::GetProperty(const char* name)
{
    HCalendarItem* item = GetItem();
    // An entry whose start has no valid time counts as lasting over the day: OverDay then answers
    // and Time is null. Without an entry both are null.
    const bool timed = item && item->GetStart().time.IsValid();
    if (Is(name, "OverDay")) {
        if (!item || timed)
            return &HValue::GetNullValue();
        return Answer(HValue().SetString("<li>"));
    }
    if (Is(name, "Time")) {
        if (!timed)
            return &HValue::GetNullValue();
        char text[kEventTimeTextSize];
        FormatEventTime(text, item->GetStart(), item->GetEnd(), m_owner.GetCollection().GetDate(),
                        m_owner.GetCollection().IsEndTimeShown());
        return Answer(HValue().SetString(text));
    }
    if (Is(name, "SetTime"))
        return &m_start;
    if (Is(name, "EndTime"))
        return &m_end;
    if (Is(name, "Critical"))
        return &Flag(timed);
    if (Is(name, "Span"))
        return Answer(HValue().SetInt(m_span));
    if (Is(name, "DateSpan")) {
        if (!item)
            return &HValue::GetNullValue();
        return Answer(HValue().SetInt(CountDaysInWindow(m_owner.GetCollection().GetDate(), m_owner.GetDays(),
                                                         item->GetStart().date, item->GetEnd().date)));
    }
    if (Is(name, "Conflict"))
        return &Flag(item && item->GetConflict() != 0);
    // Conflict numbers above 1 are answered less one, the rest as 0: 3 gives 2, while 1 and 0 both
    // give 0. Conflict itself tells those last two apart.
    if (Is(name, "ConflictPos"))
        return Answer(HValue().SetInt(item && item->GetConflict() > 1 ? item->GetConflict() - 1 : 0));
    if (Is(name, "IsRegular"))
        return &Flag(item && item->IsRegular());
    if (item && item->IsRegular()) {
        if (const HValue* answer = RegularProperty(name))
            return answer;
    }
    HObject* event = LoadedEvent();
    return event ? event->GetProperty(name) : &HValue::GetNullValue();
}

// Needs a regular entry, since m_item is dereferenced and cast without a test here; GetProperty
// checks first. A null pointer means the name is not handled and sends GetProperty on to the
// event, whereas a type without a text answers the null value and ends the search.
const HValue* HCalendarWrapper::RegularProperty(const char* name)
{
    const auto& item = static_cast<const HRegularItem&>(*m_item);
    if (Is(name, "Regular"))
        return Answer(HValue().SetString("*"));
    if (Is(name, "SetDate"))
        return Answer(HValue().SetDate(item.GetPeriodStart()));
    if (Is(name, "EndDate") || Is(name, "LimitDate"))
        return Answer(HValue().SetDate(item.GetPeriodEnd()));
    if (Is(name, "Limit"))
        return &Flag(item.GetPeriodEnd().IsValid());
    if (Is(name, "Type") || Is(name, "TypeOmit")) {
        const char* text = Is(name, "Type") ? RegularTypeName(item.GetType()) : RegularTypeCode(item.GetType());
        return text ? Answer(HValue().SetString(text)) : &HValue::GetNullValue();
    }
    if (Is(name, "Day"))
        return Answer(HValue().SetInt(item.GetDay()));
    return nullptr;
}

int HCalendarWrapper::SetProperty(const char* name, const HValue& value)
{
    HObject* event = LoadedEvent();
    return event ? event->SetProperty(name, value) : 0;
}

void HCalendarWrapper::RemoveProperty(const char* name)
{
    if (HObject* event = LoadedEvent())
        event->RemoveProperty(name);
}

HObject* HCalendarWrapper::GetObject(const char* name)
{
    HObject* event = LoadedEvent();
    // "Inner" names the event itself; without an event every name gives null.
    if (!event || Is(name, "Inner"))
        return event;
    return event->GetObject(name);
}

const HValue* HCalendarWrapper::Call(const char* method, HArgs& args)
{
    // View goes to the owner before the event is looked at, so it also works for a blank slot.
    if (Is(method, "View"))
        return m_owner.ViewItem(GetItem(), *this, args);
    HObject* event = LoadedEvent();
    return event ? event->Call(method, args) : &HValue::GetNullValue();
}

// Event lists of the banner and search lookups (see HEventDateList.h).
#include "QVObject/schedule/HEventDateList.h"

#include "QVObject/schedule/HListedEventWrapper.h"
#include "TXTools/process/HException.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/calendar/HCalendarMap.h"

// Stores pairs of date and event id and turns them back into events only when asked. Show looks
// the entry up in the map and puts it into the one shared view, so a returned object changes as
// soon as another item is shown. A walk starts with GetIterator, which moves to the skipped count;
// HasNext and GetNext both pass over events that have since left the map.
void* HEventDateList::GetInterface(int kind)
{
    if (kind == IFACE_COLLECTION)
        return static_cast<HCollection*>(this);
    return HObject::GetInterface(kind);
}

const HValue* HEventDateList::GetProperty(const char* name)
{
    if (IsPropertyName(name, "More"))
        return m_more ? &m_answer.SetInt(1) : &HValue::GetNullValue();
    if (IsPropertyName(name, "StopDate"))
        return m_stopDate.IsValid() ? &m_answer.SetDate(m_stopDate) : &HValue::GetNullValue();
    return &HValue::GetNullValue();
}

int HEventDateList::ContainsID(uint32_t id)
{
    for (const Item& item : m_items) {
        if (item.id == id)
            return 1;
    }
    return 0;
}

HObject* HEventDateList::GetByID(uint32_t id)
{
    for (const Item& item : m_items) {
        if (item.id == id)
            return Show(item);
    }
    return nullptr;
}

HObject* HEventDateList::Show(const Item& item)
{
    HCalendarItem* entry = m_map.FindLoadedEntry(HValue().SetDate(item.date), item.id);
    if (!entry)
        return nullptr;
    m_view.ShowListed(entry, item.date);
    return &m_view;
}

void HEventDateList::Reset()
{
    m_items.clear();
    m_position = 0;
    m_skipped = 0;
    m_stopDate = HDate::None();
    m_more = false;
    // Clears the view too, so it does not go on showing an entry of the previous lookup.
    m_view.ShowListed(nullptr, HDate::None());
}

HIterator* HEventDateList::GetIterator()
{
    m_position = static_cast<size_t>(m_skipped);
    m_view.ShowListed(nullptr, HDate::None());
    return this;
}

void HEventDateList::SkipGone()
{
    while (m_position < m_items.size() && !m_map.Exists(HValue().SetDate(m_items[m_position].date), m_items[m_position].id))
        ++m_position;
}

int HEventDateList::HasNext()
{
    SkipGone();
    return m_position < m_items.size() ? 1 : 0;
}

HObject* HEventDateList::GetNext()
{
    // Repeated here so that GetNext works without a preceding HasNext; when only vanished events
    // remain, it throws.
    SkipGone();
    if (m_position >= m_items.size())
        HTHROW(HInvalidArgumentException);
    return Show(m_items[m_position++]);
}

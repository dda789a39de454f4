// The history list of one address (see HMailHistoryList.h).
#include "QVObject/mail/HMailHistoryList.h"

#include <algorithm>

#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailHistory.h"
#include "QVObject/mailformat/MailAddressSplit.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/NoCaseText.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/model/HTarget.h"

namespace {

// Keeps one address's history as a vector of element ids and serves as its own iterator over them.
// Setting "Mail" goes through Load, which refills m_ids; "Sort" and "Reverse" are just stored
// until GetIterator sorts m_ids in place and goes back to position 0. Since m_position belongs to
// the list, one walk can run at a time and a new GetIterator restarts it. GetProperty answers
// through the shared m_answer, so a later answer overwrites an earlier one.
constexpr int kNotFound = 501;

enum class Order { ByTime, BySubject, Unsorted };

// The key must not be null, as its first character is read. An empty key and "eventtime" give
// ByTime, "SUBJECT" gives BySubject, "From" gives Unsorted.
Order OrderOf(const char* key)
{
    if (!*key || CompareNoCase(key, "EventTime", -1, -1) == 0)
        return Order::ByTime;
    if (CompareNoCase(key, "Subject", -1, -1) == 0)
        return Order::BySubject;
    return Order::Unsorted;
}

// Holds the sort values read once per element, so that comparing needs no lookups. An element that
// is gone keeps empty values but stays in the list.
struct Entry {
    uint32_t id;
    HValue subject;
    HValue cTime;
};

// Negative, zero or positive as a sorts before, with or after b ascending.
int CompareEntries(const Entry& a, const Entry& b, Order order)
{
    if (order == Order::BySubject) {
        if (const int bySubject = a.subject.Compare(b.subject))
            return bySubject;
    }
    if (const int byTime = a.cTime.Compare(b.cTime))
        return byTime;
    // The ids are compared, not subtracted: they are unsigned, so 1 - 2 would wrap to a large
    // positive value.
    return a.id < b.id ? -1 : (a.id > b.id ? 1 : 0);
}

}  // namespace

HMailHistoryList::~HMailHistoryList() = default;

void* HMailHistoryList::GetInterface(int kind)
{
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
}

const HValue* HMailHistoryList::GetProperty(const char* name)
{
    if (IsPropertyName(name, "Mail"))
        return &m_answer.SetString(m_address.GetText());
    if (IsPropertyName(name, "Sort"))
        return &m_answer.SetString(m_sort.GetText());
    if (IsPropertyName(name, "Reverse"))
        return &m_answer.SetInt(m_reverse);
    return &HValue::GetNullValue();
}

int HMailHistoryList::SetProperty(const char* name, const HValue& value)
{
    if (IsPropertyName(name, "Mail")) {
        Load(value);
        return 1;
    }
    if (IsPropertyName(name, "Sort")) {
        m_sort = value.GetString();
        return 1;
    }
    if (IsPropertyName(name, "Reverse")) {
        m_reverse = value.GetInt();
        return 1;
    }
    return 0;
}

void HMailHistoryList::Load(const HValue& text)
{
    // Emptied first, so that a text without an address, or an address without a history, leaves an
    // empty list and not the previous address's ids.
    RemoveAll();
    m_address = "";
    HBasicString<> name;
    SplitMailAddress(text.GetString(), name, m_address);
    HTarget* history = m_address.GetLength() > 0 ? FindMailHistory(m_address.GetText(), false) : nullptr;
    auto* elements = history ? InterfaceOf<HCollection>(history->GetRelation("Elements")) : nullptr;
    for (HIterator* it = elements ? elements->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* element = it->GetNext())
            m_ids.push_back(element->GetID());
    }
}

void HMailHistoryList::RemoveAll()
{
    m_ids.clear();
    m_position = 0;
}

int HMailHistoryList::ContainsID(uint32_t id)
{
    return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end() ? 1 : 0;
}

int HMailHistoryList::Contains(HObject* object)
{
    return object && object->GetID() != 0 ? ContainsID(object->GetID()) : 0;
}

HObject* HMailHistoryList::GetByID(uint32_t id)
{
    // Membership is tested first, so an element of the user that lies outside this history gives
    // null.
    return ContainsID(id) ? FindMailElement(id) : nullptr;
}

HObject* HMailHistoryList::Element(size_t index)
{
    return FindMailElement(m_ids[index]);
}

HObject* HMailHistoryList::GetHead()
{
    if (m_ids.empty())
        throw HMemoryException();
    return Element(0);
}

HObject* HMailHistoryList::GetTail()
{
    // Without this test size() - 1 would wrap on an empty list and index far outside m_ids.
    if (m_ids.empty())
        throw HMemoryException();
    return Element(m_ids.size() - 1);
}

void HMailHistoryList::Sort()
{
    const Order order = OrderOf(m_sort.GetText());
    if (m_ids.size() < 2 || order == Order::Unsorted)
        return;
    std::vector<Entry> entries;
    entries.reserve(m_ids.size());
    for (uint32_t id : m_ids) {
        Entry entry{id, HValue(), HValue()};
        if (HObject* element = FindMailElement(id)) {
            entry.subject = *element->GetProperty("Subject");
            entry.cTime = *element->GetProperty("CTime");
        }
        entries.push_back(entry);
    }
    // Ids 5 and 7 with "CTime" 100 and 200 come out as 7, 5 for "Reverse" 0 and as 5, 7 for
    // "Reverse" 1.
    const bool ascending = m_reverse != 0;
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        const int compared = CompareEntries(a, b, order);
        // Both forms are strict, as std::stable_sort demands: equal entries must answer false in
        // either direction.
        return ascending ? compared < 0 : compared > 0;
    });
    for (size_t i = 0; i < entries.size(); ++i)
        m_ids[i] = entries[i].id;
}

HIterator* HMailHistoryList::GetIterator()
{
    Sort();
    m_position = 0;
    return this;
}

int HMailHistoryList::HasNext()
{
    return m_position < m_ids.size() ? 1 : 0;
}

HObject* HMailHistoryList::GetNext()
{
    HObject* element = m_position < m_ids.size() ? Element(m_position) : nullptr;
    if (!element)
        HTHROW(HServerException, kNotFound);
    // Moves on after a successful lookup alone, so a call that threw leaves the position where it
    // was.
    ++m_position;
    return element;
}

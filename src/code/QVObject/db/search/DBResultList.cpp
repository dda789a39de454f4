// Sorted and paged search results (see DBResultList.h).
#include "QVObject/db/search/DBResultList.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "QVObject/db/index/DBIndexKeys.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/SharedValues.h"

namespace {

// The key order the indexes are made with.
constexpr int kKeyComparison = 2;

// A null name matches nothing, so the callers can pass on a property name without testing it
// first.
bool IsName(const char* name, const char* expected)
{
    return name && StrICmp(name, expected) == 0;
}

// Exact and case-sensitive, unlike IsName. The tag is tested first so that a key holding a field
// id as a number is never read as text, and the null test is needed because a string_view cannot
// be built from null.
bool IsKeyText(const HValue& key, const char* text)
{
    return key.GetTag() == HValue::kString && key.GetText() && std::string_view(key.GetText()) == text;
}

int32_t CompareIDs(uint32_t a, uint32_t b)
{
    // Two comparisons instead of a subtraction, which would wrap for distant ids: for 1 and
    // 4294967295 this gives 0 - 1 = -1, while the difference cast to int32_t would be 2.
    return (a > b) - (a < b);
}

} // namespace

HDBSearchResultCollection::HDBSearchResultCollection(HObject* inner, const HValue& sortKey, int ascending)
    : m_inner(inner), m_sortKey(sortKey), m_ascending(ascending != 0)
{
}

void* HDBSearchResultCollection::GetInterface(int kind)
{
    if (kind == IFACE_COLLECTION)
        return static_cast<HCollection*>(this);
    return HObject::GetInterface(kind);
}

const HValue* HDBSearchResultCollection::GetProperty(const char* name)
{
    const std::pair<const char*, const HValue*> navigation[] = {
        {"Prev", &m_prev}, {"Next", &m_next}, {"PID", &m_pid}, {"NID", &m_nid}};
    for (const auto& [known, value] : navigation) {
        if (IsName(name, known)) {
            // The page has to be worked out before the caller reads through the pointer, since
            // Navigate refills the very members the table points to.
            Navigate();
            return value;
        }
    }
    if (IsName(name, "HitCount")) {
        Navigate();
        return GetSharedIntegerValue(GetCount());
    }
    if (IsName(name, "Last"))
        return &m_last;
    if (IsName(name, "LID"))
        return &m_lid;
    // The shared null value rather than a null pointer, so a caller may dereference the answer for
    // an unknown name.
    return &HValue::GetNullValue();
}

int HDBSearchResultCollection::SetProperty(const char* name, const HValue& value)
{
    if (IsName(name, "Rows")) {
        const int32_t rows = value.GetInt();
        // Setting the same number again keeps the page already worked out. A changed one takes
        // effect at the next Navigate, and a walk under way keeps its old end until then.
        if (rows != m_rows)
            Invalidate();
        m_rows = rows;
        return 1;
    }
    HValue* kept = IsName(name, "Head") ? &m_head : IsName(name, "HID") ? &m_hid : nullptr;
    if (!kept)
        return 0;
    if (kept->Compare(value) != 0)
        Invalidate();
    *kept = value;
    return 1;
}

// Used both to fill the list and to find a record in it again, so both must derive the value in
// the same way or PositionOf would miss listed records.
HValue HDBSearchResultCollection::SortValueOf(HObject* record) const
{
    if (m_sortKey.IsEmpty())
        return *record->GetProperty("RNumber");
    if (IsKeyText(m_sortKey, "c"))
        return *record->GetProperty("CTime");
    if (IsKeyText(m_sortKey, "m"))
        return *record->GetProperty("MTime");
    auto* values = dynamic_cast<HRecord*>(record);
    // A record that is no HRecord sorts under an empty value instead of failing; its id still
    // gives it a fixed place.
    return values ? *values->GetValue(m_sortKey.GetDWord()) : HValue();
}

int32_t HDBSearchResultCollection::Order(const HDBSearchResult& a, const HValue& value, uint32_t id) const
{
    int32_t order = CompareIndexKeys(a.GetSortValue(), value, kKeyComparison);
    if (order == 0)
        order = CompareIDs(a.GetID(), id);
    // Brought to -1, 0 or 1 before the sign is turned, because negating the lowest int32_t would
    // overflow. The turn also covers the id, so equal values run from high id to low in a
    // descending list.
    order = (order > 0) - (order < 0);
    return m_ascending ? order : -order;
}

void HDBSearchResultCollection::Fill(HIterator* records)
{
    std::vector<HDBSearchResult*> found;
    // A null iterator adds nothing, and null records are passed over.
    while (records && records->HasNext()) {
        HObject* record = records->GetNext();
        if (!record)
            continue;
        found.push_back(NewSearchResult(SortValueOf(record), record->GetProperty("RNumber")->GetInt(),
                                        record->GetID()));
    }
    // A stored real that is no number equals every number, so the order can
    // go round in a circle: a merge sort still ends within the list.
    std::stable_sort(found.begin(), found.end(), [this](const HDBSearchResult* a, const HDBSearchResult* b) {
        return Order(*a, b->GetSortValue(), b->GetID()) < 0;
    });
    m_results.insert(m_results.end(), found.begin(), found.end());
    Invalidate();
}

// A binary search by the record's present sort value and its id, which needs m_results to stand in
// the order that Order defines. The record is found while its value still compares equal to the
// one stored at the search.
std::optional<size_t> HDBSearchResultCollection::PositionOf(HObject* record) const
{
    if (!record)
        return std::nullopt;
    const HValue value = SortValueOf(record);
    const uint32_t id = record->GetID();
    const auto found = std::partition_point(m_results.begin(), m_results.end(),
                                            [&](const HDBSearchResult* result) { return Order(*result, value, id) < 0; });
    // partition_point gives the first result not listed before the record, which may be a
    // different one, so equality is tested separately.
    if (found == m_results.end() || Order(**found, value, id) != 0)
        return std::nullopt;
    return static_cast<size_t>(found - m_results.begin());
}

std::optional<size_t> HDBSearchResultCollection::PositionOfNumber(uint32_t number) const
{
    // The list is not ordered by number, so the number is first turned into the live record. A
    // null record from the lookup ends as "not listed".
    return PositionOf(FindRecordByNumber(m_inner, static_cast<int32_t>(number)));
}

void HDBSearchResultCollection::RemoveAt(size_t position)
{
    m_results.erase(m_results.begin() + static_cast<std::ptrdiff_t>(position));
    Invalidate();
    // A page being read goes on with the result that followed the removed one.
    for (std::optional<size_t>* place : {&m_cursor, &m_pageEnd, &m_pageStart}) {
        // Strictly greater, so a cursor on the removed place stays and now names the follower.
        // With the cursor at 3 and the page end at 5, removing 1 gives 2 and 4, while removing 3
        // gives 3 and 4.
        if (*place && **place > position)
            --**place;
    }
}

int HDBSearchResultCollection::RemoveByID(uint32_t number)
{
    const std::optional<size_t> position = PositionOfNumber(number);
    if (!position)
        return 0;
    RemoveAt(*position);
    return 1;
}

int HDBSearchResultCollection::Remove(HObject* record)
{
    const std::optional<size_t> position = PositionOf(record);
    if (!position)
        return 0;
    RemoveAt(*position);
    return 1;
}

int HDBSearchResultCollection::RemoveHead()
{
    if (m_results.empty())
        HTHROW(HInvalidArgumentException);
    RemoveAt(0);
    return 1;
}

int HDBSearchResultCollection::RemoveTail()
{
    if (m_results.empty())
        HTHROW(HInvalidArgumentException);
    RemoveAt(m_results.size() - 1);
    return 1;
}

void HDBSearchResultCollection::RemoveAll()
{
    m_results.clear();
    // With the cursor gone, HasNext answers 0 and a walk under way ends at once.
    m_pageStart.reset();
    m_pageEnd.reset();
    m_cursor.reset();
    Invalidate();
}

int HDBSearchResultCollection::ContainsID(uint32_t number)
{
    return PositionOfNumber(number) ? 1 : 0;
}

int HDBSearchResultCollection::Contains(HObject* record)
{
    return PositionOf(record) ? 1 : 0;
}

HObject* HDBSearchResultCollection::GetByID(uint32_t number)
{
    HObject* record = FindRecordByNumber(m_inner, static_cast<int32_t>(number));
    // A record that exists in the database but was not a hit of this search gives null.
    return PositionOf(record) ? record : nullptr;
}

HObject* HDBSearchResultCollection::RecordAt(size_t position) const
{
    // Looked up by the record number, not by the id that breaks ties in the order.
    HObject* record = FindRecordByNumber(m_inner, m_results.at(position)->GetNumber());
    if (!record)
        HTHROW(HServerException, 501);
    return record;
}

HObject* HDBSearchResultCollection::GetHead()
{
    if (m_results.empty())
        HTHROW(HInvalidArgumentException);
    return RecordAt(0);
}

HObject* HDBSearchResultCollection::GetTail()
{
    if (m_results.empty())
        HTHROW(HInvalidArgumentException);
    return RecordAt(m_results.size() - 1);
}

// The list is its own iterator with a single cursor, so a second call restarts any walk still
// running on it.
HIterator* HDBSearchResultCollection::GetIterator()
{
    Navigate();
    m_cursor = m_pageStart;
    return this;
}

int HDBSearchResultCollection::HasNext()
{
    // Without a page the cursor is empty and the answer is 0. The size is tested besides the page
    // end, so the cursor cannot run past the results.
    return m_cursor && m_cursor != m_pageEnd && *m_cursor < m_results.size();
}

HObject* HDBSearchResultCollection::GetNext()
{
    if (!HasNext())
        HTHROW(HInvalidArgumentException);
    // The cursor moves on first, so that a record deleted since the search
    // fails alone and the walk can go on past it.
    const size_t position = (*m_cursor)++;
    return RecordAt(position);
}

// True for the first result of the page and those after it. For an ascending list with "Head" 20
// and "HID" 7, the results (10, id 3) and (20, id 5) fail and (20, id 7) passes, so the page
// starts there.
bool HDBSearchResultCollection::StartsPage(const HDBSearchResult& result) const
{
    const int32_t order = CompareIndexKeys(result.GetSortValue(), m_head, kKeyComparison);
    if (order != 0)
        return m_ascending ? order > 0 : order < 0;
    if (m_hid.IsEmpty())
        return true;
    const uint32_t hid = m_hid.GetDWord();
    return m_ascending ? result.GetID() >= hid : result.GetID() <= hid;
}

size_t HDBSearchResultCollection::PageStart() const
{
    if (m_head.IsEmpty() && m_hid.IsEmpty())
        return 0;
    const auto found = std::find_if(m_results.begin(), m_results.end(),
                                    [this](const HDBSearchResult* result) { return StartsPage(*result); });
    // When no result lies at or after the named head, the first page is shown.
    return found == m_results.end() ? 0 : static_cast<size_t>(found - m_results.begin());
}

void HDBSearchResultCollection::Navigate()
{
    if (m_navigated)
        return;
    for (HValue* value : {&m_prev, &m_next, &m_last, &m_pid, &m_nid, &m_lid})
        value->Clear();
    m_pageStart.reset();
    m_pageEnd.reset();
    // Without results or with negative "Rows" there is no page: the bounds stay empty, and as
    // m_navigated stays false the next call tries again.
    if (m_results.empty() || m_rows < 0)
        return;
    const size_t start = PageStart();
    const size_t rows = static_cast<size_t>(m_rows);
    m_pageStart = start;
    m_pageEnd = m_results.size();
    // Zero "Rows" means one page up to the end of the list. With 10 results, start 4 and 3 rows, 6
    // > 3 holds, so "Next" names position 7 and the page ends before it.
    if (rows != 0 && m_results.size() - start > rows) {
        const HDBSearchResult& next = *m_results[start + rows];
        m_next.SetInt(next.GetNumber());
        m_nid.SetInt(static_cast<int32_t>(next.GetID()));
        m_pageEnd = start + rows;
    }
    if (start > 0) {
        // One page back, but not before the first result, as the unsigned subtraction would wrap:
        // start 4 with 3 rows gives position 1, start 2 gives 0.
        const HDBSearchResult& previous = *m_results[rows == 0 || start < rows ? 0 : start - rows];
        m_prev.SetInt(previous.GetNumber());
        m_pid.SetInt(static_cast<int32_t>(previous.GetID()));
    }
    m_navigated = true;
}

HDBSearchResultCollection* NewSearchResultCollection(HObject* inner, const HValue& sortKey, int ascending)
{
    // The request's objects take over ownership, so the caller gets a plain pointer it must not
    // delete.
    return RecordRequestObject(std::make_unique<HDBSearchResultCollection>(inner, sortKey, ascending));
}

HDBSearchResult* NewSearchResult(const HValue& sortValue, int32_t number, uint32_t id)
{
    return RecordRequestObject(std::make_unique<HDBSearchResult>(sortValue, number, id));
}

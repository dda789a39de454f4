// The list search (see HListSearch.h).
#include "QVObject/common/HListSearch.h"

#include <algorithm>

#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "objects/store/HDatabase.h"
#include "objects/model/HRecord.h"
#include "objects/model/SharedValues.h"

namespace {

uint32_t IdAt(HContainerList::Position position)
{
    return HContainerList::MemberList::ItemAt(position)->GetID();
}

bool Is(const char* name, const char* expected)
{
    return name && StrICmp(name, expected) == 0;
}

} // namespace

void* HListSearch::GetInterface(int kind)
{
    if (kind == IFACE_COLLECTION)
        return static_cast<HCollection*>(this);
    return HObject::GetInterface(kind);
}

int HListSearch::SetProperty(const char* name, const HValue& value)
{
    int32_t* pagingField = Is(name, "Rows") ? &m_rows
                           : Is(name, "HID") ? &m_hid
                           : Is(name, "PID") ? &m_pid
                           : Is(name, "NID") ? &m_nid
                                             : nullptr;
    if (pagingField) {
        *pagingField = value.GetInt();
        ClearPage();
        return 1;
    }
    if (Is(name, "SearchText")) {
        GetSearchText() = value.GetString();
        ParseSearchText();
        return 1;
    }
    if (Is(name, "SearchNum")) {
        m_searchNum = value.GetInt();
        return 1;
    }
    if (Is(name, "Pos")) {
        m_pos = value.GetInt();
        return 1;
    }
    if (Is(name, "SearchAND")) {
        SetAndFlag(value.GetInt());
        return 1;
    }
    return 0;
}

const HValue* HListSearch::GetProperty(const char* name)
{
    if (Is(name, "Rows"))
        return GetSharedIntegerValue(m_rows);
    const int32_t* field = Is(name, "HID") || Is(name, "Head")   ? &m_hid
                           : Is(name, "PID") || Is(name, "Prev") ? &m_pid
                           : Is(name, "NID") || Is(name, "Next") ? &m_nid
                           : Is(name, "Pos")                     ? &m_pos
                                                                 : nullptr;
    if (!field)
        return &HValue::GetNullValue();
    Execute();
    return GetSharedIntegerValue(*field);
}

int HListSearch::SetObject(const char* name, HObject* object)
{
    if (Is(name, "Content")) {
        if (!m_content)
            m_content = dynamic_cast<HContainerList*>(object);
        return 1;
    }
    if (Is(name, "NoDeactivate")) {
        m_noDeactivate = object;
        return 1;
    }
    if (Is(name, "SearchExpr")) {
        SetQuery(object);
        m_executed = false;
        return 1;
    }
    return 0;
}

int HListSearch::RemoveObject(const char* name)
{
    if (!Is(name, "SearchExpr"))
        return 0;
    ClearConditions();
    return 1;
}

HObject* HListSearch::GetObject(const char* name)
{
    return Is(name, "SearchItems") ? &GetSearchItems() : nullptr;
}

const HValue* HListSearch::Call(const char* method, HArgs& args)
{
    if (!Is(method, "HitTest") || args.GetCount() < 1)
        return &HValue::GetNullValue();
    const HValue* argument = args.GetAt(0);
    HObject* object = argument->GetTag() == HValue::kObject ? argument->GetObject() : nullptr;
    return object && HitTest(object) ? &GetTrueValue() : &HValue::GetNullValue();
}

int HListSearch::ContainsID(uint32_t id)
{
    Execute();
    return std::find(m_hits.begin(), m_hits.end(), id) != m_hits.end();
}

int HListSearch::Contains(HObject* object)
{
    auto* stored = dynamic_cast<HPersist*>(object);
    if (!m_content || !stored || stored->GetStore() != m_content->GetStore())
        return 0;
    return std::find(m_hits.begin(), m_hits.end(), stored->GetID()) != m_hits.end();
}

HObject* HListSearch::GetByID(uint32_t id)
{
    return ContainsID(id) ? m_content->GetByID(id) : nullptr;
}

HObject* HListSearch::GetHead()
{
    return m_hits.empty() ? nullptr : m_content->GetByID(m_hits.front());
}

HObject* HListSearch::GetTail()
{
    return m_hits.empty() ? nullptr : m_content->GetByID(m_hits.back());
}

HIterator* HListSearch::GetIterator()
{
    Execute();
    m_next = 0;
    return this;
}

HObject* HListSearch::GetNext()
{
    if (m_next >= m_hits.size())
        HTHROW(HInvalidArgumentException);
    return m_content->GetByID(m_hits[m_next++]);
}

void HListSearch::Reset()
{
    ClearPage();
    ResetSearch();
    ClearConditions();
    m_hid = m_pid = m_nid = 0;
    m_content = nullptr;
    m_noDeactivate = nullptr;
    // A new use is a new search: one that ran for the last use must not
    // leave this one empty or cut short.
    m_executed = false;
    m_pos = 0;
}

bool HListSearch::ResetFor(HObject* content)
{
    Reset();
    if (!InterfaceOf<HCollection>(content))
        return false;
    SetObject("Content", content);
    return true;
}

bool HListSearch::JudgeItemsRecordCondition(HObject* object, const HSearchCondition& condition)
{
    if (condition.itemID == 0)
        return HListSearch::JudgeCondition(object, condition);
    HRecord* items = InterfaceOf<HRecord>(object->GetObject("Items"));
    return JudgeValue(items ? *items->GetValue(condition.itemID) : HValue::GetNullValue(), condition);
}

void HListSearch::Execute()
{
    if (m_executed)
        return;
    m_executed = true;
    if (SearchesByConditions() || !GetSearchText().IsEmpty()) {
        Search();
        return;
    }
    if (m_hits.empty() && m_rows > 0)
        Walk(TestsEveryEntry());
}

void HListSearch::Search()
{
    if (!m_hits.empty() || m_rows < 0)
        return;
    const bool ready = SearchesByConditions() ? GetConditionCount() > 0
                                              : HasSearchFields() && !GetSearchText().IsEmpty();
    if (!ready)
        return;
    Walk(true);
}

void HListSearch::ClearPage()
{
    m_hits.clear();
    m_next = 0;
}

HListSearch::Position HListSearch::First() const
{
    const auto& members = m_content->GetMembers();
    return m_reverse ? members.GetTailPosition() : members.GetHeadPosition();
}

HListSearch::Position HListSearch::Last() const
{
    const auto& members = m_content->GetMembers();
    return m_reverse ? members.GetHeadPosition() : members.GetTailPosition();
}

HListSearch::Position HListSearch::Forward(Position position) const
{
    return m_reverse ? position->pPrev : position->pNext;
}

HListSearch::Position HListSearch::Back(Position position) const
{
    return m_reverse ? position->pNext : position->pPrev;
}

HListSearch::Position HListSearch::Find(uint32_t id) const
{
    Position position = First();
    while (position && IdAt(position) != id)
        position = Forward(position);
    return position;
}

bool HListSearch::IsHit(Position position, bool filter, bool count)
{
    if (!filter)
        return true;
    HCollectionItem* item = HContainerList::MemberList::ItemAt(position);
    HDatabase* store = m_content->GetStore();
    // Only what this walk brought into memory is let go again: an object
    // loaded before may be in use elsewhere in the request.
    int loadedNow = 0;
    if (!item->GetLoadedObject() && store)
        store->LoadObject(item->GetID(), &loadedNow, nullptr);
    HPersist* object = item->GetObject(store);
    if (!object)
        return false;
    if (count)
        ++m_pos;
    if (HitTest(object))
        return true;
    if (loadedNow && object != m_noDeactivate) {
        item->ForgetObject();
        object->Unload();
    }
    return false;
}

bool HListSearch::ExamineLimitReached(bool filter) const
{
    return filter && m_searchNum != 0 && m_pos >= m_searchNum;
}

void HListSearch::Walk(bool filter)
{
    if (!m_content)
        return;
    m_reverse = m_content->GetProperty("Reverse")->GetInt() != 0;
    if (m_hid == 0)
        WalkFirstPage(filter);
    else if (m_hid == kLastPage)
        WalkLastPage(filter);
    else
        WalkFrom(filter);
}

void HListSearch::WalkFirstPage(bool filter)
{
    m_pid = m_nid = 0;
    FillPage(First(), filter);
    if (!m_hits.empty())
        m_hid = static_cast<int32_t>(m_hits.front());
}

void HListSearch::FillPage(Position position, bool filter)
{
    for (; position; position = Forward(position)) {
        if (ExamineLimitReached(filter))
            return;
        if (!IsHit(position, filter, true))
            continue;
        const uint32_t id = IdAt(position);
        if (m_rows > 0 && m_hits.size() >= static_cast<size_t>(m_rows)) {
            m_nid = static_cast<int32_t>(id);
            return;
        }
        m_hits.push_back(id);
        if (m_rows == 0)
            m_nid = static_cast<int32_t>(id);
    }
}

void HListSearch::WalkLastPage(bool filter)
{
    m_pid = m_nid = 0;
    Position position = Last();
    Position first = nullptr;
    for (; position; position = Back(position)) {
        if (m_rows > 0 && m_hits.size() >= static_cast<size_t>(m_rows))
            break;
        if (ExamineLimitReached(filter))
            break;
        if (!IsHit(position, filter, true))
            continue;
        m_hits.insert(m_hits.begin(), IdAt(position));
        first = position;
        if (m_rows == 0)
            m_pid = static_cast<int32_t>(IdAt(position));
    }
    if (!first) {
        m_hid = 0;
        return;
    }
    m_hid = static_cast<int32_t>(m_hits.front());
    if (m_rows > 0)
        m_pid = FindPreviousPage(first, filter);
}

void HListSearch::WalkFrom(bool filter)
{
    m_nid = 0;
    const Position start = Find(static_cast<uint32_t>(m_hid));
    if (!start)
        return;
    // The page keeps its first object even when it no longer matches,
    // unless every entry must pass.
    if (!TestsEveryEntry() || IsHit(start, true, false))
        m_hits.push_back(IdAt(start));
    if (m_rows > 0 && m_pid <= 0)
        m_pid = FindPreviousPage(start, filter);
    FillPage(Forward(start), filter);
    if (m_pid == m_hid)
        m_pid = 0;
}

int32_t HListSearch::FindPreviousPage(Position position, bool filter)
{
    int32_t found = 0;
    int32_t counted = 0;
    for (position = Back(position); position; position = Back(position)) {
        if (!IsHit(position, filter, false))
            continue;
        found = static_cast<int32_t>(IdAt(position));
        if (++counted == m_rows)
            break;
    }
    return found;
}

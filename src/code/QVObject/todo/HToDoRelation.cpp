// The open to-do list's filters, sort and walk (see HToDoRelation.h).
#include "QVObject/todo/HToDoRelation.h"

#include <cstring>
#include <new>

#include "QVObject/todo/ToDoOrder.h"
#include "TXTools/process/HException.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/model/HCollectionItem.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/SharedValues.h"

namespace {

// Turns the stored list into a filtered, sorted vector of ids and walks it. SetProperty records
// the settings; Rebuild applies them through Passes and HitTest, sorts the entries and fills
// m_result. HasNext and GetNext then load the objects by id as they go. Asking for "GetCount" or
// an iterator rebuilds, so settings must be made before that to count, and both put m_next back to
// the start.
bool TextDiffers(const HBasicString<>& wanted, HObject* todo)
{
    const char* text = todo->GetProperty("Category")->GetText();
    return std::strcmp(wanted.GetText(), text ? text : "") != 0;
}

} // namespace

const HValue* HToDoRelation::GetProperty(const char* name)
{
    if (!IsPropertyName(name, "GetCount"))
        return &HValue::GetNullValue();
    // This also resets m_next, so asking for the count during a walk restarts it.
    Rebuild();
    return GetSharedIntegerValue(static_cast<int32_t>(m_result.size()));
}

int HToDoRelation::SetProperty(const char* name, const HValue& value)
{
    if (m_filter.SetProperty(name, value))
        return 1;
    if (IsPropertyName(name, "Sort")) {
        const int kind = ToDoSortKind(value.GetString());
        // Unknown text keeps the earlier sort, so m_sort stays a valid row of the sort table.
        if (kind >= 0)
            m_sort = kind;
    } else if (IsPropertyName(name, "SearchText")) {
        GetSearchText().Assign(value.GetString(), -1);
        ParseSearchText();
    } else if (IsPropertyName(name, "Finish"))
        m_finish = value.GetInt();
    else if (IsPropertyName(name, "Condition"))
        m_condition = value.GetInt();
    else if (IsPropertyName(name, "Position"))
        m_position = value.GetInt();
    else if (IsPropertyName(name, "Rows"))
        m_rows = value.GetInt();
    else if (IsPropertyName(name, "EnableRows"))
        m_enableRows = value.GetInt() != 0;
    else if (IsPropertyName(name, "Category"))
        m_category.Assign(value.GetString(), -1);
    else {
        if (IsPropertyName(name, "SetDate"))
            m_setDate = *value.GetDate();
        else if (IsPropertyName(name, "Reverse"))
            SetReverse(value.GetInt());
        return HRelationList::SetProperty(name, value);
    }
    return 1;
}

void HToDoRelation::SetProperty(const char* name, int value)
{
    if (IsPropertyName(name, "Reverse"))
        SetReverse(value);
    HRelationList::SetProperty(name, value);
}

void HToDoRelation::SetReverse(int value)
{
    m_reverse = value != 0;
}

HObject* HToDoRelation::GetObject(const char* name)
{
    return IsPropertyName(name, "SearchItems") ? &GetSearchItems() : nullptr;
}

HVector* HToDoRelation::OwnerCategories()
{
    HTarget* owner = GetOwner();
    return owner ? InterfaceOf<HVector>(owner->GetObject("Categories")) : nullptr;
}

int HToDoRelation::HitTest(HObject* object)
{
    if (m_filter.HasDateRange()) {
        const HDate* limit = ValidDateProperty(object, "LimitDate");
        if (!limit || !m_filter.InRange(*limit))
            return 0;
    }
    if (!m_filter.PriorityMatches(object))
        return 0;
    // Without words, passing the date and priority tests is enough.
    return GetSearchText().IsEmpty() || HSearch::HitTest(object);
}

bool HToDoRelation::Passes(HObject* todo, bool searching)
{
    // A to-do without a name is neither counted nor walked.
    if (todo->GetProperty("Name")->IsEmpty())
        return false;
    // With "Condition" set, a non-zero m_finish keeps to-dos whose "Finish" holds a value, and
    // zero keeps those where it is empty. ReopenItem stores an empty value, which fits this test.
    if (m_condition != 0 && (m_finish != 0) == todo->GetProperty("Finish")->IsEmpty())
        return false;
    if (!m_category.IsEmpty() && TextDiffers(m_category, todo))
        return false;
    if (m_setDate.IsValid()) {
        const HDate* limit = ValidDateProperty(todo, "LimitDate");
        if (!limit || limit->Compare(m_setDate) != 0)
            return false;
    }
    return !searching || HitTest(todo);
}

void HToDoRelation::Rebuild()
{
    m_result.clear();
    std::vector<ToDoSortEntry> taken;
    const MemberList& members = GetMembers();
    try {
        // A member adds at most one entry, so with this room reserved no push_back in the member
        // loop has to allocate outside a try block.
        taken.reserve(static_cast<size_t>(members.GetCount()));
    } catch (const std::bad_alloc&) {
        HTHROW(HToolsException, 2);
    }
    const bool searching = IsSearchActive();
    const bool limited = m_enableRows && m_rows != 0;
    HVector* categories = OwnerCategories();
    for (MemberList::Position position = members.GetHeadPosition(); position; position = position->pNext) {
        HPersist* todo = MemberList::ItemAt(position)->GetObject(GetStore());
        if (!todo || !Passes(todo, searching))
            continue;
        taken.push_back(MakeToDoSortEntry(todo, categories));
        // The limit counts passing to-dos in list order, before the sort: with m_rows 20 the first
        // 20 are taken and then sorted, even if a later member would have sorted ahead of them. A
        // negative m_rows never equals the size and so sets no limit.
        if (limited && static_cast<int64_t>(taken.size()) == m_rows)
            break;
    }
    SortToDos(taken, m_sort);
    // Skipping comes after the limit and the sort: 20 taken with m_position 5 leave 15, and a
    // position past the end leaves an empty result.
    const size_t skipped = m_condition != 0 && m_position > 0 ? static_cast<size_t>(m_position) : 0;
    try {
        for (size_t i = skipped; i < taken.size(); ++i)
            m_result.push_back(taken[i].id);
    } catch (const std::bad_alloc&) {
        HTHROW(HToolsException, 2);
    }
    m_next = 0;
}

HIterator* HToDoRelation::GetIterator()
{
    Rebuild();
    return this;
}

HPersist* HToDoRelation::LoadResult(size_t index)
{
    // index must be below the size. In reverse, with 3 results, index 0 reads element 2 and index
    // 2 reads element 0.
    const size_t at = m_reverse ? m_result.size() - 1 - index : index;
    HCollectionItem item(m_result[at]);
    HPersist* object = item.GetObject(GetStore());
    // The item was only the loader: the list's own items hold the members.
    item.SetObject(nullptr);
    return object;
}

int HToDoRelation::HasNext()
{
    // m_next stops on the element that loads and does not pass it, so HasNext can be called
    // repeatedly without losing an element; GetNext is what moves on.
    for (; m_next < m_result.size(); ++m_next)
        if (LoadResult(m_next))
            return 1;
    return 0;
}

HObject* HToDoRelation::GetNext()
{
    if (!HasNext())
        HTHROW(HInvalidArgumentException);
    return LoadResult(m_next++);
}

// The shared search settings of the to-do lists (see ToDoSearchFilter.h).
#include "QVObject/todo/ToDoSearchFilter.h"

#include "TXTools/values/HValue.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/model/HObject.h"

// Holds the search settings both to-do lists share and tests dates and priorities against them.
// SetProperty tells its caller by true or false whether the name was one of its own, and marks the
// range as set once both dates are valid. ValidDateProperty reads the date that the lists pass to
// InRange.
bool HToDoSearchFilter::SetProperty(const char* name, const HValue& value)
{
    if (IsPropertyName(name, "SearchPriority")) {
        m_priority = value.GetInt();
        return true;
    }
    HDate* date = IsPropertyName(name, "SearchSetDate")   ? &m_setDate
                  : IsPropertyName(name, "SearchEndDate") ? &m_endDate
                                                          : nullptr;
    if (!date)
        return false;
    *date = *value.GetDate();
    if (m_setDate.IsValid() && m_endDate.IsValid())
        m_range = true;
    return true;
}

bool HToDoSearchFilter::InRange(const HDate& date) const
{
    // Both ends count: a range of 1 to 31 May takes in both days.
    return RangeDatesValid() && m_setDate.Compare(date) <= 0 && m_endDate.Compare(date) >= 0;
}

bool HToDoSearchFilter::PriorityMatches(HObject* todo) const
{
    // A priority of -1 lets every to-do through.
    return m_priority == -1 || todo->GetProperty("Priority")->GetInt() == m_priority;
}

const HDate* ValidDateProperty(HObject* todo, const char* name)
{
    const HValue* value = todo->GetProperty(name);
    // The tag is tested first, so that GetDate is asked only of a value that holds a date.
    if (value->GetTag() != HValue::kDate || !value->GetDate()->IsValid())
        return nullptr;
    return value->GetDate();
}

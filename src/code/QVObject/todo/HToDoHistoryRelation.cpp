// The finished to-do list's page view (see HToDoHistoryRelation.h).
#include "QVObject/todo/HToDoHistoryRelation.h"

#include <cstring>

#include "objects/model/HPersist.h"

// Narrows the page view of finished to-dos by category, end-date range and priority before the
// base view does its own work. SetProperty offers a name to the category, then to m_filter, then
// to the base. CategoryMatches serves both IsListed, for plain paging, and HitTest, for a search.
int HToDoHistoryCollection::SetProperty(const char* name, const HValue& value)
{
    if (IsPropertyName(name, "Category")) {
        m_category.Assign(value.GetString(), -1);
        DropPage();
        return 1;
    }
    if (m_filter.SetProperty(name, value))
        return 1;
    return HBTreeCollection::SetProperty(name, value);
}

bool HToDoHistoryCollection::CategoryMatches(HObject* todo)
{
    if (m_category.IsEmpty())
        return true;
    const char* text = todo->GetProperty("Category")->GetText();
    return std::strcmp(m_category.GetText(), text ? text : "") == 0;
}

bool HToDoHistoryCollection::IsListed(HDateItem* item)
{
    if (m_category.IsEmpty())
        return true;
    bool loadedNow = false;
    HPersist* todo = ObjectToTest(item, loadedNow);
    // A to-do that fails to load is left out here, though without a category it is listed
    // untested.
    return todo && CategoryMatches(todo);
}

int HToDoHistoryCollection::HitTest(HObject* object)
{
    if (!CategoryMatches(object))
        return 0;
    if (m_filter.HasDateRange()) {
        const HDate* end = ValidDateProperty(object, "EndDate");
        // An invalid range matches nothing, not even a to-do without an end date.
        if (!m_filter.RangeDatesValid() || (end && !m_filter.InRange(*end)))
            return 0;
    }
    if (!m_filter.PriorityMatches(object))
        return 0;
    return HBTreeCollection::HitTest(object);
}

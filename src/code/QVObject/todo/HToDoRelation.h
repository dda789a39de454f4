// HToDoRelation: the user's open to-dos (class "ToDoRelation"), a relation
// list in the order the to-dos were added. A page sets its filters, sort
// and row limit for the request (none of them is stored), asks for
// "GetCount" and walks it: both rebuild the result from the stored ids,
// so the walk shows the filtered and sorted to-dos. Sorting reads the
// category list of the list's own owner, looked up afresh each time, so
// one user's categories never order another user's list.
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/todo/ToDoSearchFilter.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HSearch.h"

class HVector;

class HToDoRelation : public HRelationList, public HSearch {
public:
    static constexpr const char* kClassName = "ToDoRelation";

    explicit HToDoRelation(HDatabase* store) : HRelationList(store) {}

    const char* ClassName() const override { return kClassName; }
    // "GetCount": rebuilds the result and answers its size (a shared value
    // the next such answer overwrites); any other name is empty.
    const HValue* GetProperty(const char* name) override;
    // "Sort", "SearchText", "Finish", "Condition", "Position",
    // "SearchSetDate", "SearchEndDate", "SearchPriority", "Rows",
    // "EnableRows", "Category"; "SetDate" is kept here and also goes to
    // the list, like every other name ("Reverse").
    using HRelationList::SetProperty;
    int SetProperty(const char* name, const HValue& value) override;
    void SetProperty(const char* name, int value) override;
    // "SearchItems": the properties and item columns searched in.
    HObject* GetObject(const char* name) override;

    // Fills the result: the members that pass the filters, in list order
    // up to the row limit, then sorted; with "Condition" the first
    // "Position" of them are left out. HToolsException 2 when memory runs
    // out.
    void Rebuild();
    // Rebuilds, then walks the result from its first element (its last
    // with "Reverse").
    HIterator* GetIterator() override;
    // Skips elements whose objects no longer load.
    int HasNext() override;
    // HInvalidArgumentException when no element is left.
    HObject* GetNext() override;

    // The search test of the rebuild: the date range against "LimitDate"
    // (a to-do without one never matches it), the priority, then the words.
    int HitTest(HObject* object) override;

private:
    bool IsSearchActive()
    {
        return !GetSearchText().IsEmpty() || HasSearchFields() || m_filter.HasDateRange() || m_filter.HasPriority();
    }
    // The member passes every filter but the row limit.
    bool Passes(HObject* todo, bool searching);
    // The owner's "Categories" value list, or null.
    HVector* OwnerCategories();
    HPersist* LoadResult(size_t index);
    void SetReverse(int value);

    int m_sort = 0;
    int32_t m_finish = 0;
    int32_t m_condition = 0;
    int32_t m_position = 0;
    int32_t m_rows = 20;
    int32_t m_enableRows = 0;
    HBasicString<> m_category;
    HDate m_setDate = HDate::None();
    HToDoSearchFilter m_filter;
    bool m_reverse = false;
    std::vector<uint32_t> m_result;
    // The next element of the walk: an index into m_result, counted from
    // its end when walking in reverse.
    size_t m_next = 0;
};

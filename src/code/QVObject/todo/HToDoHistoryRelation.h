// HToDoHistoryRelation: the user's finished to-dos (class
// "ToDoHistoryRelation"), a date relation keyed by the day each was
// finished. Its row set pages through them with a category filter that
// also applies without a search, and searches by end-date range and
// priority besides the words.
#pragma once

#include "QVObject/todo/ToDoSearchFilter.h"
#include "objects/btree/HDateMap.h"

class HToDoHistoryCollection : public HBTreeCollection<HDateItem> {
public:
    using HBTreeCollection::HBTreeCollection;

    using HBTreeCollection::SetProperty;
    // "Category" (text; the page is built again), "SearchSetDate",
    // "SearchEndDate", "SearchPriority"; other names as the page view.
    int SetProperty(const char* name, const HValue& value) override;
    // Without a category filter every entry; with one, the entries whose
    // to-do has exactly that category (loaded for the test).
    bool IsListed(HDateItem* item) override;
    // The category, then the end-date range (a to-do without a valid
    // "EndDate" is not excluded by it), the priority, then the words or
    // the example of the page view.
    int HitTest(HObject* object) override;

private:
    bool CategoryMatches(HObject* todo);

    HBasicString<> m_category;
    HToDoSearchFilter m_filter;
};

class HToDoHistoryRelation : public HDateRelation {
public:
    static constexpr const char* kClassName = "ToDoHistoryRelation";

    explicit HToDoHistoryRelation(HDatabase* store) : HDateRelation(store) {}
    const char* ClassName() const override { return kClassName; }
    HBTreeCollection<HDateItem>* GetRowSet() override { return &m_rowSet; }

private:
    HToDoHistoryCollection m_rowSet{this};
};

// HListSearch: a page of the objects of a stored id list (the Content) that
// match a free search text or the conditions of a query ("SearchExpr"), for
// the administration's list pages. The page
// sets its parameters through properties (rows per page, the id the page
// starts at, the search text and where to search), then reads the paging ids
// or iterates the hits; the search runs once per parameter set. Objects that
// the walk itself loaded and that do not match are unloaded again, so a
// search over a long list keeps little in memory, while an object the
// request held before stays valid. Subclasses name the kind of object.
#pragma once

#include <cstdint>
#include <vector>

#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "QVObject/common/HDetailedSearch.h"

class HListSearch : public HObject, public HCollection, public HIterator, public HDetailedSearch {
public:
    static constexpr int32_t kLastPage = -1;

    HListSearch() = default;
    void* GetInterface(int kind) override;

    // "Rows", "HID", "PID", "NID" (each empties the page), "SearchText",
    // "SearchNum", "Pos", "SearchAND" (0: any condition, else all); ASCII
    // case ignored, other names ignored.
    using HObject::SetProperty;
    int SetProperty(const char* name, const HValue& value) override;
    // "HID"/"Head", "PID"/"Prev", "NID"/"Next" and "Pos" run the search
    // first; "Rows" does not. Integers come in one shared value.
    const HValue* GetProperty(const char* name) override;
    // "Content" (the first one only), "NoDeactivate", and "SearchExpr": the
    // query whose conditions decide a hit from now on (loaded at once; the
    // search runs again).
    int SetObject(const char* name, HObject* object) override;
    // "SearchExpr": back to the search text.
    int RemoveObject(const char* name) override;
    // "SearchItems": where the text is searched.
    HObject* GetObject(const char* name) override;
    // "HitTest" (object): the true value when the object matches.
    const HValue* Call(const char* method, HArgs& args) override;

    // The page: counting and the ends do not run the search, lookups and
    // iteration do. RemoveAll is Reset.
    int32_t GetCount() override { return static_cast<int32_t>(m_hits.size()); }
    int IsEmpty() override { return m_hits.empty(); }
    int ContainsID(uint32_t id) override;
    int Contains(HObject* object) override;
    HObject* GetByID(uint32_t id) override;
    HObject* GetHead() override;
    HObject* GetTail() override;
    void RemoveAll() override { Reset(); }
    HIterator* GetIterator() override;
    int HasNext() override { return m_next < m_hits.size(); }
    // HInvalidArgumentException past the last hit.
    HObject* GetNext() override;

    // Ready for the next use: no page, text, search fields, query,
    // conditions, paging ids, Content or kept object, and not run; rows per
    // page, the examine limit and the AND flag stay.
    virtual void Reset();
    // Runs the search for the current parameters unless it has run.
    void Execute();
    // Reset, then the object becomes the Content: false (and no Content)
    // when it is no collection.
    bool ResetFor(HObject* content);

    HContainerList* GetContent() const { return m_content; }
    void SetNoDeactivate(HObject* object) { m_noDeactivate = object; }
    int32_t GetRows() const { return m_rows; }
    int32_t GetHID() const { return m_hid; }
    int32_t GetPID() const { return m_pid; }
    int32_t GetNID() const { return m_nid; }
    int32_t GetPos() const { return m_pos; }

protected:
    // An item condition judged by the value of the item in the object's
    // "Items" record, the empty value too (also without the record); other
    // conditions as every list search.
    bool JudgeItemsRecordCondition(HObject* object, const HSearchCondition& condition);
    // The filtering walk over the Content.
    virtual void Search();
    // Whether a page without search text tests every entry (HitTest) too,
    // its first entry included; by default such a page lists every entry
    // unloaded, and a page keeps its first entry untested.
    virtual bool TestsEveryEntry() const { return false; }

private:
    using Position = HContainerList::Position;

    Position First() const;
    Position Last() const;
    Position Forward(Position position) const;
    Position Back(Position position) const;
    Position Find(uint32_t id) const;
    // Whether the item counts as a hit: without filter every item does and
    // nothing is loaded; with it the object is loaded and tested (counted in
    // Pos when count is set).
    bool IsHit(Position position, bool filter, bool count);
    bool ExamineLimitReached(bool filter) const;
    void Walk(bool filter);
    void WalkFirstPage(bool filter);
    void WalkLastPage(bool filter);
    void WalkFrom(bool filter);
    // Walks forward from position, appending hits until the page is full;
    // the next hit becomes NID.
    void FillPage(Position position, bool filter);
    // The first hit of the page before the one at position, 0 without one.
    int32_t FindPreviousPage(Position position, bool filter);
    void ClearPage();

    int32_t m_rows = 0;
    int32_t m_hid = 0;
    int32_t m_pid = 0;
    int32_t m_nid = 0;
    int32_t m_searchNum = 0;
    int32_t m_pos = 0;
    bool m_reverse = false;
    bool m_executed = false;
    HContainerList* m_content = nullptr;
    HObject* m_noDeactivate = nullptr;
    // Ids, not list positions: the page may change the list while it reads.
    std::vector<uint32_t> m_hits;
    size_t m_next = 0;
};

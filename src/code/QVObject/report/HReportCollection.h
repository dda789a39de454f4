// HReportCollection: the page view of a user's list of reports (a
// ReportRelationList, most recently active first). Told the page size
// ("Rows") and the first report's id ("Head", -1 for the last page), it
// builds one page of the reports the acting user may read, optionally
// searched by free words or by example ("SearchExpr"), and names the first
// reports of the previous and next pages. Nothing of it is stored.
#pragma once

#include <cstdint>
#include <vector>

#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HSearch.h"

class HReportCollection : public HObject, public HCollection, public HIterator, public HSearch {
public:
    explicit HReportCollection(HContainerList& owner) : m_owner(owner) {}

    // Kind 5: the collection part.
    void* GetInterface(int kind) override;
    // "Prev" and "Next" build the page first; other names the empty value.
    const HValue* GetProperty(const char* name) override;
    using HObject::SetProperty;
    // "Rows" and "Head" drop the page; "SearchText" and "SearchAND" keep it.
    int SetProperty(const char* name, const HValue& value) override;
    // "SearchItems": the properties and item ids searched in.
    HObject* GetObject(const char* name) override;
    // "SearchExpr": the example object (not owned).
    int SetObject(const char* name, HObject* object) override;
    int RemoveObject(const char* name) override;

    // Fills the page unless it is built. Only readable reports count, and
    // while searching only hits; "Rows" below 1, or a search with nothing
    // to search in, gives no page.
    void BuildPage();

    // The page, built first; entries whose reports do not load are skipped.
    int32_t GetCount() override;
    int ContainsID(uint32_t id) override;
    int Contains(HObject* object) override;
    HObject* GetByID(uint32_t id) override;
    HObject* GetHead() override;
    HObject* GetTail() override;
    HIterator* GetIterator() override;
    int HasNext() override;
    // HInvalidArgumentException past the last report.
    HObject* GetNext() override;

    // A readable report that passes the free words, or the example: every
    // listed property and item (value non-empty and containing the
    // example's) with "SearchAND", else any of them.
    int HitTest(HObject* object) override;
    // "Company", "Member" and "Comment" also search their entries.
    int MatchProperty(HObject* object, const char* name, const char* text) override;

private:
    using Position = HContainerList::Position;

    bool IsSearching() { return !GetSearchText().IsEmpty() || m_example; }
    bool MatchesExample(const HValue& value, const HValue& sought);
    // The entry counts for the page (loaded for the test and let go again
    // when it does not).
    bool Counts(Position position);
    void BuildLastPage();
    Position FindStart();
    void DropPage();
    HObject* PageReport(size_t index);

    HContainerList& m_owner;
    int32_t m_rows = 0;
    HValue m_head;
    HValue m_prev;
    HValue m_next;
    int32_t m_allTerms = 0;
    HObject* m_example = nullptr;
    bool m_built = false;
    // Ids, not list positions: reading a report may change the list.
    std::vector<uint32_t> m_page;
    size_t m_position = 0;
};

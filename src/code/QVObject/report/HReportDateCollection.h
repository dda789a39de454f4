// HReportDateCollection: the page view of the reports by report date. Only
// reports the acting user may read are listed, counted for "Last" and
// found by a search; a report loaded only to be tested and not listed is
// released again. Besides free words it searches by the conditions of a
// query object ("SearchExpr"). The list is keyed by each report's
// "SetDate" (the writing code files, refiles and drops reports as their
// dates change), so conditions on that date bound where a search walks;
// "Pos" counts the reports tested.
#pragma once

#include <vector>

#include "QVObject/common/HSearchCondition.h"
#include "objects/btree/HBTreeCollection.h"
#include "objects/btree/HDateItem.h"

class HReportDateCollection : public HBTreeCollection<HDateItem> {
public:
    using HBTreeCollection::HBTreeCollection;

    // "SearchExpr": the query object (not owned); its conditions are read
    // now (none for a limited query that does not list the acting user),
    // and a blank property name joins the search items, so that
    // conditions alone make a searched page.
    int SetObject(const char* name, HObject* object) override;
    int RemoveObject(const char* name) override;

    // The entry's report loads and its "Readable" is non-empty.
    bool IsListed(HDateItem* item) override;
    // A readable report that passes the free words, or with a query object
    // its conditions (all of them, or any when the query's "OR" is set; no
    // conditions, no hit).
    int HitTest(HObject* object) override;
    // "Company", "Member" and "Comment" also search their entries; a
    // company in an address book the acting user may not read is never
    // found through "Company".
    int MatchProperty(HObject* object, const char* name, const char* text) override;
    // The dates the query's "SetDate" conditions (equal, on or after, on or
    // before a date) allow: within all of them, or with "OR" the span of
    // what each allows, when every condition is such a one.
    bool GetSearchKeyBounds(HValue& low, HValue& high) override;

private:
    HObject* m_query = nullptr;
    std::vector<HSearchCondition> m_conditions;
    bool m_any = false;
};

// The object is a report the acting user may read.
bool IsReadableReport(HObject* object);

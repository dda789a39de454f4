// HReportDateCollection: the page view of the reports by report date. Only
// reports the acting user may read are listed, counted for "Last" and
// found by a search; a report loaded only to be tested and not listed is
// released again.
#pragma once

#include "objects/HBTreeCollection.h"
#include "objects/HDateItem.h"

class HReportDateCollection : public HBTreeCollection<HDateItem> {
public:
    using HBTreeCollection::HBTreeCollection;

    // The entry's report loads and its "Readable" is non-empty.
    bool IsListed(HDateItem* item) override;
    // A readable report that passes the search.
    int HitTest(HObject* object) override;
};

// The object is a report the acting user may read.
bool IsReadableReport(HObject* object);

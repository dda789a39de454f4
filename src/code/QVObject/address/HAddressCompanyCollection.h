// HAddressCompanyCollection: the page view of the company name index that
// lists the companies whose name key begins with a typed prefix ("Head",
// made into a name key first). It lists only cards its viewer may read: of
// the book the request's "BID" names (none: the shared book), when that
// book's "Access" lets the user read, and only private cards of their own.
// The pages and their "Prev" and "Next" run over those cards alone, so that
// no navigation value names a card the viewer may not see.
#pragma once

#include <string>
#include <vector>

#include "objects/btree/HBTreeCollection.h"
#include "objects/btree/HStringItem.h"

class HAddressCompanyCollection : public HBTreeCollection<HStringItem> {
public:
    using HBTreeCollection::HBTreeCollection;

    // "Size": the entries on the page (built first); "Last" and "LID" the
    // start of the last page of the visible companies while there is a
    // next page; "Prev", "Next", "PID", "NID", "Pos" and "Initialized" as
    // every page view; other names are empty.
    const HValue* GetProperty(const char* name) override;
    // Builds the page once: with "Rows" 0 or less every accepted entry of
    // the prefix, else one page of them from "HID" (0 the first, -1 the
    // last page, else the entry of that id), with "Prev" and "Next".
    void Load() override;

private:
    using Range = std::vector<HStringItem*>;

    // The accepted entries whose keys begin with the prefix, in key order.
    Range CollectRange(const std::string& prefix, uint32_t bookID, bool mayUnload);
    bool Accept(HStringItem* item, uint32_t bookID, bool mayUnload);
    void LoadPage(const Range& range);

    HValue m_last;
    HValue m_lastID;
};

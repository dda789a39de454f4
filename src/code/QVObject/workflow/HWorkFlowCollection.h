// HWorkFlowCollection: the stored set of every sent request (class
// "WorkFlowCollection"), keyed by request id, and its page view
// HWorkFlowWorkCollection, reached as its "RowSet". The view lists only
// requests the viewer may read; with "Authorize" set, only those whose form
// he manages as well. Its pages and "Last" are counted over the requests
// that pass, so paging never reveals a request that is not shown.
#pragma once

#include <cstdint>

#include "objects/btree/HBTreeCollection.h"
#include "objects/btree/HTreeSet.h"

class HWorkFlowWorkCollection : public HBTreeCollection<HDWordItem> {
public:
    using HBTreeCollection::HBTreeCollection;

    // "Last" and "LID": the start of the last page of passing requests;
    // other names as every page view.
    const HValue* GetProperty(const char* name) override;
    using HBTreeCollection::SetProperty;
    // "Authorize" (integer) sets the manager filter and empties the page;
    // other names as every page view.
    int SetProperty(const char* name, const HValue& value) override;

    // Fills the page (searched or not) with passing requests only.
    void Load() override;
    void LoadSearch() override { Load(); }

    // The request may be listed: readable, managed under "Authorize", and a
    // hit of the search when one is set.
    bool Passes(HObject* work);

private:
    // The entry's request passes; a request loaded for the test only is
    // unloaded again when it fails.
    bool EntryPasses(HDWordItem* item);
    // Every passing entry whose key is the start key (the page of a lookup).
    void FillKeyPage();
    void FillForward(uint32_t startID);
    void FindPrevious(uint32_t startID, HDWordItem* first);
    void FillFromEnd();
    const HValue* ComputeLast(bool id);

    int32_t m_authorize = 0;
    HValue m_last;
    HValue m_lastID;
};

class HWorkFlowCollection : public HTreeSet {
public:
    static constexpr const char* kClassName = "WorkFlowCollection";
    explicit HWorkFlowCollection(HDatabase* store) : HTreeSet(store) {}
    const char* ClassName() const override { return kClassName; }
    HBTreeCollection<HDWordItem>* GetRowSet() override { return &m_collection; }

private:
    HWorkFlowWorkCollection m_collection{this};
};

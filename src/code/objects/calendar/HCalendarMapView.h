// HCalendarMapView: the part of the day collection and of the wrapper that
// holds entries of a calendar map's two indexes. It registers with both, so
// that it hears of every entry they are about to free and never reaches into
// freed memory.
#pragma once

#include "objects/btree/HBTreeBase.h"
#include "objects/calendar/HRegularItem.h"
#include "objects/calendar/HSpotItem.h"

class HCalendarMap;

class HCalendarMapView : private HBTreeView<HSpotItem>, private HBTreeView<HRegularItem> {
protected:
    // The owner's indexes must be built already.
    explicit HCalendarMapView(HCalendarMap& owner);
    ~HCalendarMapView();
    HCalendarMapView(const HCalendarMapView&) = delete;
    HCalendarMapView& operator=(const HCalendarMapView&) = delete;

    // The entry is about to be freed; every entry of an index is.
    virtual void ForgetEntry(HCalendarItem* item) = 0;
    virtual void ForgetEntries() = 0;

private:
    void ForgetItem(HSpotItem* item) override { ForgetEntry(item); }
    void ForgetItem(HRegularItem* item) override { ForgetEntry(item); }
    void ForgetAllItems() override { ForgetEntries(); }
    void ForgetTree() override { ForgetEntries(); }

    HCalendarMap& m_viewed;
};

// Views on a calendar map's entries (see HCalendarMapView.h).
#include "objects/calendar/HCalendarMapView.h"

#include "objects/calendar/HCalendarMap.h"

HCalendarMapView::HCalendarMapView(HCalendarMap& owner) : m_viewed(owner)
{
    owner.GetSpotMap().AddView(static_cast<HBTreeView<HSpotItem>*>(this));
    owner.GetRegularMap().AddView(static_cast<HBTreeView<HRegularItem>*>(this));
}

HCalendarMapView::~HCalendarMapView()
{
    // Both indexes must still exist here: HCalendarMap declares them before its day collection and
    // wrapper, so they are built first and destroyed after those two have left them.
    m_viewed.GetSpotMap().RemoveView(static_cast<HBTreeView<HSpotItem>*>(this));
    m_viewed.GetRegularMap().RemoveView(static_cast<HBTreeView<HRegularItem>*>(this));
}

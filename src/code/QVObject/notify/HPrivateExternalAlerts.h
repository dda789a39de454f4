// HPrivateExternalAlerts: the page's list of the signed-in user's unread
// external notifications, of one application or of all, newest received
// first, at most "Rows" of them (else the top page's "NotifyRows", else 5;
// never more than 100). Sorted by "RTime" unless the page asks for "Name" or
// "AppName"; a new sort name takes effect at the next gathering.
#pragma once

#include "QVObject/notify/HPrivateAlerts.h"

class HObject;

class HPrivateExternalAlerts : public HPrivateAlerts {
public:
    HPrivateExternalAlerts() { m_sort = kReceived; }

    // Gives each gathered notification its position as "Index".
    void Load() override;

protected:
    int32_t SortKindOf(const char* name) const override;
    void OnSortChange() override {}

private:
    int32_t RowLimit(HObject* personal) const;
};

namespace HAlertLogic {

// The process's external notification list, for the application when one
// is named.
HPrivateExternalAlerts* GetPrivateExternalAlerts(const char* appName);

} // namespace HAlertLogic

// HPersonalPublicNews: the top page's list of the portal news items of the
// categories the signed-in user subscribes to, newest "TimeStamp" first,
// without the items the user read since they changed, at most "NewsRows".
#pragma once

#include "QVObject/notify/WhatsNewMerge.h"

class HPersonalPublicNews : public HWhatsNewList {
protected:
    void Gather(std::vector<HObject*>& rows) override;
};

namespace HAlertLogic {

// "NewsRows" of the personal object clamped to 0..20; 5 when empty.
int32_t NewsRowCount(HObject* personal);
// The process's news list, gathered for the signed-in user.
HPersonalPublicNews* GetPublicNews();

} // namespace HAlertLogic

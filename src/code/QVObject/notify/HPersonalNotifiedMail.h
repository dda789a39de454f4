// HPersonalNotifiedMail: the top page's list of the signed-in user's newest
// unread received mail in the folders the user subscribes to, newest
// "MTime" first, at most the row count ("MailRows"). The page walks the
// mail elements themselves.
#pragma once

#include "QVObject/notify/WhatsNewMerge.h"

class HPersonalNotifiedMail : public HWhatsNewList {
protected:
    void Gather(std::vector<HObject*>& rows) override;
};

namespace HAlertLogic {

// The process's mail list, gathered for the signed-in user.
HPersonalNotifiedMail* GetNotifiedMail();
// The row count of the next gathering; -1 leaves it to "MailRows".
void SetNotifiedMailRows(int32_t rows);

} // namespace HAlertLogic

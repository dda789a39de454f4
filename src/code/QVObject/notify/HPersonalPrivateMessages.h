// HPersonalPrivateMessages: the top page's list of the messages new to the
// signed-in user, newest "MTime" first, at most the row count
// ("CabinetRows"). Variant 0 merges the subscribed personal folders with the
// user's message notifications outside them and keeps the user's "Message"
// alerts equal to what it shows; variant 1 lists the notifications alone.
// The page walks the user's personal-folder elements of the messages.
#pragma once

#include "QVObject/notify/WhatsNewMerge.h"

class HPersonalPrivateMessages : public HWhatsNewList {
public:
    explicit HPersonalPrivateMessages(int variant) : m_variant(variant) {}

protected:
    void Gather(std::vector<HObject*>& rows) override;

private:
    int m_variant;
};

namespace HAlertLogic {

// The process's list of that variant (0 or 1), gathered for the signed-in user.
HPersonalPrivateMessages* GetPrivateMessages(int variant);
// The row count of the next gathering of both lists; -1 leaves it to
// "CabinetRows".
void SetPrivateMessagesRows(int32_t rows);

} // namespace HAlertLogic

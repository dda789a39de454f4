// HPersonalPublicMessages: the top page's list of the bulletin threads with
// something new for the signed-in user (a post, a follow-up, changed
// contents), newest event first, at most the row count ("ForumRows").
// Variant 0 merges the boxes the user reads with the user's bulletin
// notifications outside them; variant 1 lists the notifications alone. A
// box that denies the user reading contributes nothing, either way. Each
// row's in-memory "GID" and "FID" name the box it came from (0 and 0 for
// "BroadCast" and for a notification).
#pragma once

#include "QVObject/notify/WhatsNewMerge.h"

class HPersonalPublicMessages : public HWhatsNewList {
public:
    explicit HPersonalPublicMessages(int variant) : m_variant(variant) {}

    using HObject::SetProperty;
    // "Rows" sets the row override from the value's integer; other names
    // are ignored. 1 when the name was "Rows".
    int SetProperty(const char* name, const HValue& value) override;

protected:
    void Gather(std::vector<HObject*>& rows) override;

private:
    int m_variant;
};

namespace HAlertLogic {

// The process's list of that variant (0 or 1), gathered for the signed-in user.
HPersonalPublicMessages* GetPublicMessages(int variant);
// The row count of the next gathering of both lists; -1 leaves it to
// "ForumRows".
void SetPublicMessagesRows(int32_t rows);

} // namespace HAlertLogic

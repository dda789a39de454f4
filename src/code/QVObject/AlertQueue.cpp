// The notification queue's late-bound operations (see AlertQueue.h).
#include "QVObject/AlertQueue.h"

namespace {

// Builds the item ids of schedule alerts and holds the process's single set of queue hooks.
constexpr int kModifyKind = 5;
constexpr int kDeleteKind = 7;
constexpr int kCommentKind = 16;

char KindLetter(int kind)
{
    switch (kind) {
    case kModifyKind:
        return 'm';
    case kDeleteKind:
        return 'd';
    case kCommentKind:
        return 'f';
    default:
        return 'a';
    }
}

} // namespace

HAlertQueueHooks& GetAlertQueueHooks()
{
    static HAlertQueueHooks hooks;
    return hooks;
}

void SetScheduleAlertId(HInternalAlertData& alert, int kind, uint32_t eventId, uint32_t commentNumber)
{
    // Event 12 with kind 7 gives "s-12-d", and kind 16 with comment 3 gives "s-12-f-3"; an
    // unlisted kind takes the letter a.
    alert.itemId = "s-" + std::to_string(eventId) + "-" + KindLetter(kind);
    if (kind == kCommentKind)
        alert.itemId += "-" + std::to_string(commentNumber);
}

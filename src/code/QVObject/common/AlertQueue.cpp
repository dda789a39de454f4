// The notification queue's late-bound operations (see AlertQueue.h).
#include "QVObject/common/AlertQueue.h"

#include <map>
#include <string>

namespace {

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

std::map<std::pair<std::string, int>, HAlertHandler>& Handlers()
{
    static std::map<std::pair<std::string, int>, HAlertHandler> handlers;
    return handlers;
}

} // namespace

HAlertQueueHooks& GetAlertQueueHooks()
{
    static HAlertQueueHooks hooks;
    return hooks;
}

void SetScheduleAlertId(HInternalAlertData& alert, int kind, uint32_t eventId, uint32_t commentNumber)
{
    alert.itemId = "s-" + std::to_string(eventId) + "-" + KindLetter(kind);
    if (kind == kCommentKind)
        alert.itemId += "-" + std::to_string(commentNumber);
}

void RegisterAlertHandler(const char* application, int kind, HAlertHandler handler)
{
    Handlers()[{application, kind}] = handler;
}

HAlertHandler FindAlertHandler(const char* application, int kind)
{
    const auto found = Handlers().find({application, kind});
    return found != Handlers().end() ? found->second : nullptr;
}

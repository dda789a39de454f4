// The notification queue's late-bound operations (see AlertQueue.h).
#include "QVObject/common/AlertQueue.h"

#include <strings.h>

#include <iterator>
#include <string>

namespace {

// Handlers and group-end callbacks are kept in one process-wide table, found by application name
// and, for handlers, by a slot derived from the alert's kind. Registration fills the table and the
// Find functions read it; an unknown name or kind is ignored on registration and gives null on
// lookup. Schedule alert ids are built separately, without the table.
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

// Highest slot GetAlertHandlerSlot returns; a larger one there needs this raised, or handlers is
// overrun.
constexpr int kSlotCount = 8;

struct AlertGroup {
    // One element extra, because slot 0 means "no slot" and stays null.
    HAlertHandler handlers[kSlotCount + 1] = {};
    HAlertGroupEnd end = nullptr;
};

AlertGroup* GroupOf(const char* application)
{
    // Parallel to kAlertGroups by index; built on first use, so registration works even during
    // static initialisation.
    static AlertGroup groups[kAlertGroupCount];
    const int index = FindAlertGroup(application);
    return index < 0 ? nullptr : &groups[index];
}

} // namespace

HAlertQueueHooks& GetAlertQueueHooks()
{
    static HAlertQueueHooks hooks;
    return hooks;
}

void SetScheduleAlertId(HInternalAlertData& alert, int kind, uint32_t eventId, uint32_t commentNumber)
{
    // Event 12 gives "s-12-m" for kind 5, and "s-12-f-3" for comment 3.
    alert.itemId = "s-" + std::to_string(eventId) + "-" + KindLetter(kind);
    if (kind == kCommentKind)
        alert.itemId += "-" + std::to_string(commentNumber);
}

int FindAlertGroup(const char* application)
{
    // A null name ends the loop at once and yields -1.
    for (int index = 0; application && index < kAlertGroupCount; ++index)
        if (strcasecmp(application, kAlertGroups[index]) == 0)
            return index;
    return -1;
}

int GetAlertHandlerSlot(int kind)
{
    // Indexed by kind. Kinds may share a slot: 0 and 4 both give 1, so within one application the
    // later registration replaces the earlier.
    static constexpr int kSlots[] = {1, 2, 3, 4, 1, 2, 5, 3, 6, 1, 2, 3, 7, 2, 1, 3, 1, 3, 8};
    return kind >= 0 && kind < static_cast<int>(std::size(kSlots)) ? kSlots[kind] : 0;
}

void RegisterAlertHandler(const char* application, int kind, HAlertHandler handler)
{
    AlertGroup* group = GroupOf(application);
    if (const int slot = GetAlertHandlerSlot(kind); group && slot)
        group->handlers[slot] = handler;
}

HAlertHandler FindAlertHandler(const char* application, int kind)
{
    const AlertGroup* group = GroupOf(application);
    const int slot = GetAlertHandlerSlot(kind);
    return group && slot ? group->handlers[slot] : nullptr;
}

void RegisterAlertGroupEnd(const char* application, HAlertGroupEnd callback)
{
    if (AlertGroup* group = GroupOf(application))
        group->end = callback;
}

HAlertGroupEnd FindAlertGroupEnd(const char* application)
{
    const AlertGroup* group = GroupOf(application);
    return group ? group->end : nullptr;
}

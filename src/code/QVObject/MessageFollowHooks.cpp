// The late-bound services of follows and removal (see MessageFollowHooks.h).
#include "QVObject/MessageFollowHooks.h"

MessageFollowHooks& GetMessageFollowHooks()
{
    static MessageFollowHooks hooks;
    return hooks;
}

// The late-bound services of follows and removal (see MessageFollowHooks.h).
#include "QVObject/message/MessageFollowHooks.h"

MessageFollowHooks& GetMessageFollowHooks()
{
    static MessageFollowHooks hooks;
    return hooks;
}

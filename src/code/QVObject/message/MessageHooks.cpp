// The late-bound services of the message code (see MessageHooks.h).
#include "QVObject/message/MessageHooks.h"

MessageHooks& GetMessageHooks()
{
    static MessageHooks hooks;
    return hooks;
}

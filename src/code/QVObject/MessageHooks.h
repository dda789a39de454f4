// The services of the message code that other parts of the application
// provide: the sender's copy in the personal folders and the notification
// queue. They are bound late, at program start, by the code that owns them;
// where one is not bound, the step it stands for does not happen (nothing
// pretends it did).
#pragma once

#include <cstdint>

class HObject;

struct MessageHooks {
    // Files the current user's sent copy of a new distributed message;
    // senderIsReceiver tells whether the sender also receives it.
    void (*addSentMessageElement)(HObject* message, bool senderIsReceiver) = nullptr;
    // Queues a message notice (kind 0 created, 1 changed, 3 receivers
    // changed; subType as the kind defines) for the listed users.
    void (*queueMessageEvent)(int kind, int subType, HObject* message, const uint32_t* ids, int32_t count) = nullptr;
};

// The process's one set of hooks.
MessageHooks& GetMessageHooks();

// The services of the message code that other parts of the application
// provide: the login user's personal folders (the element map, an
// element's folder, marking an element read, the sent copy), the
// notification queue and the cabinet's file access. They are bound late,
// at program start, by the code that owns them; where one is not bound, the
// step it stands for does not happen and lookups through it find nothing
// (nothing pretends it did).
#pragma once

#include <cstdint>

class HObject;

struct MessageHooks {
    // The login user's personal-folder element map (elements filed under
    // their creation time); null when there is none.
    HObject* (*getElementMap)() = nullptr;
    // The login user's element of that id; null when there is none.
    HObject* (*findElement)(uint32_t elementID) = nullptr;
    // The folder the element lies in; null when it lies in none.
    HObject* (*getElementFolder)(HObject* element) = nullptr;
    // Whether the folder is the user's "Trash".
    bool (*isTrashFolder)(HObject* folder) = nullptr;
    // Marks the element read; whether it was.
    bool (*markElementRead)(HObject* element) = nullptr;
    // Files the current user's sent copy of a new distributed message;
    // senderIsReceiver tells whether the sender also receives it.
    void (*addSentMessageElement)(HObject* message, bool senderIsReceiver) = nullptr;
    // Queues a message notice (kind 0 created, 1 changed, 3 receivers
    // changed; subType as the kind defines) for the listed users.
    void (*queueMessageEvent)(int kind, int subType, HObject* message, const uint32_t* ids, int32_t count) = nullptr;
    // Lets the listed users read the cabinet files attached to the message
    // and its follows (level 100 for a file's owner, else 10). The list is
    // always made from the receivers the message has stored, never from
    // request arguments.
    void (*grantFileAccess)(HObject* message, const uint32_t* ids, int32_t count) = nullptr;
};

// The process's one set of hooks.
MessageHooks& GetMessageHooks();

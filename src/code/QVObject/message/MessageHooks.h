// The services of the message code that other parts of the application
// provide: the login user's personal folders (the element map, an
// element's folder, marking an element read, the sent copy), the
// notification queue, the cabinet's file access and the read-status files.
// They are bound late, at program start, by the code that owns them; where
// one is not bound, the step it stands for does not happen and lookups
// through it find nothing (nothing pretends it did).
#pragma once

#include <cstdint>
#include <string>

class HObject;
class HValue;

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
    // Closes the cabinet files of the message and its follows to users
    // removed from its receivers, recording in the snapshot the names of the
    // files they saw ("FileIDs"/"FileNames" go on from the numbers given,
    // "FollowFileNames" per follow).
    void (*revokeFileAccess)(HObject* message, HObject* snapshot, const uint32_t* ids, int32_t count) = nullptr;
    // The read time the message's status files record for the user
    // (databaseType 0 for the ordinary stores, 1 for the distributed one);
    // false when none is recorded.
    bool (*getStatusReadTime)(int databaseType, int32_t dbid, uint32_t messageID, uint32_t userID,
                              HValue& time) = nullptr;
    // The process's read-status object for the pages loaded with the message,
    // or, with snapshot set, its second one loaded with a leaver's snapshot.
    HObject* (*loadReadStatus)(HObject* message, bool snapshot) = nullptr;
    // The receivers, and the creator when not one, whose reading the
    // message's "ReadTimes" or its status files record.
    int32_t (*countReaders)(HObject* message) = nullptr;
    // The "FileName" of a cabinet file; empty when it is unknown.
    std::string (*getCabinetFileName)(uint32_t fileID) = nullptr;
    // --- The files attached to a follow of the ordinary stores.
    // The hidden cabinet folder of the application ("Message" without key,
    // "Forum" keyed by the box id), made when missing (a box folder with the
    // box's access at reading level); 0 when it can be neither found nor made.
    uint32_t (*getHiddenFolder)(const char* application, uint32_t key, HObject* box) = nullptr;
    // Copies the user's draft file into the folder as a new cabinet file.
    uint32_t (*copyDraftFile)(uint32_t folderID, const char* group, uint32_t userID, uint32_t draftFileID,
                              const char* fileName) = nullptr;
    // Stores the request's uploaded file of that index in the folder.
    uint32_t (*storeUpload)(uint32_t folderID, const char* group, int32_t index) = nullptr;
    // The file's access: readers at level 10, the owner at 100.
    void (*setFileAccess)(uint32_t fileID, const uint32_t* readers, int32_t count, uint32_t ownerID) = nullptr;
    // --- Message status files of reading and confirmation. Resets the
    // message's records (the message is being deleted).
    void (*resetMessageStatus)(HObject* message) = nullptr;
    // Brings the status folder of a message of the file dbid (0: the
    // "Message" store) to the current form and clears its pending state.
    void (*convertStatusFolder)(int32_t dbid, uint32_t messageID) = nullptr;
    // Writes the pending status changes, or drops them.
    void (*flushMessageStatus)() = nullptr;
    void (*discardMessageStatus)() = nullptr;
    // --- Request. Whether the request came as a POST.
    bool (*isPostRequest)() = nullptr;
};

// The process's one set of hooks.
MessageHooks& GetMessageHooks();

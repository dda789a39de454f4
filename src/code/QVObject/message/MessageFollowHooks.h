// The services that follows, reactions and message removal need from parts
// of the system built elsewhere: the cabinet's hidden file folders, the
// notification queue (mention and reaction notices), the message status
// files, the bulletin boxes. They are bound late, at program start, by the
// code that owns them; an unbound service's step does not happen, and
// nothing pretends it did.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;
class HProperties;

// A file to keep in a hidden cabinet folder: a stored file (a draft, or an
// upload saved by the request) and who may do what with it. The levels come
// from the message's stored participants only.
struct CabinetFileSource {
    // null: the hidden folder "Message" of private messages.
    HObject* folder = nullptr;
    std::string path;
    std::string fileName;
    std::string group;
    std::vector<uint32_t> users;
    std::vector<int> levels;  // 10 read, 100 full, per user
};

// A reaction notice (kind 14) to the writer of the message or follow.
struct ReactionNotice {
    std::string key;
    uint32_t followID = 0;
    std::vector<uint32_t> users;
    std::string subject;
    std::string link;  // what the notice's link adds (a bulletin thread's box)
    std::string text;
    uint32_t notified = 0;
    std::string name;
};

struct MessageFollowHooks {
    // Removes the cabinet file when it lies in a hidden folder (files of
    // visible folders stay); whether it was removed.
    bool (*removeHiddenCabinetFile)(uint32_t fileID, bool administrator) = nullptr;
    // Keeps the file in its hidden cabinet folder ("Message" made when
    // missing); its id, or 0 when it could not be kept.
    uint32_t (*addCabinetFile)(const CabinetFileSource& source) = nullptr;
    // The attachment size limit of the hidden cabinet folders in bytes (0
    // or less: none).
    int64_t (*hiddenFileSizeLimit)() = nullptr;
    // Queues the mention notices (kind 16) of a new follow under the key
    // that names it and moves the users to the front of the login user's
    // mention history.
    void (*queueMentions)(const char* key, HObject* message, HObject* follow, const uint32_t* ids,
                          int32_t count) = nullptr;
    // Queues the withdrawal of the mention notices (kind 17) of the users.
    void (*withdrawMentions)(const char* key, uint32_t followID, const uint32_t* ids, int32_t count) = nullptr;
    void (*queueReaction)(const ReactionNotice& notice) = nullptr;
    // Withdraws the reaction notice (kind 15) of the message or follow.
    void (*withdrawReaction)(const char* key, uint32_t followID, uint32_t notified) = nullptr;
    // The status files: the user's reading of a message that asks for
    // confirmation (kept when one is recorded), and the message's status
    // brought up to date after a change.
    void (*recordReading)(HObject* message, uint32_t userID, int32_t time) = nullptr;
    // A receiver's confirmation at the request time, kept only as a status
    // file until the message is written anyway (kept when one is recorded).
    void (*recordConfirmation)(HObject* message, uint32_t userID, int32_t time) = nullptr;
    void (*updateMessageStatus)(HObject* message) = nullptr;
    // Clears the "Unconfirmed" mark of the user's element and of the user's
    // other elements of the same message (filed under the same time).
    void (*confirmMessageElements)(HObject* element) = nullptr;
    // The user's notification entry of the message element's key (with the
    // settable "FID", "EID", "URL", "Suffix", "Read"); null when none.
    HObject* (*findAlertEntry)(const char* application, uint32_t messageID, int32_t dbid) = nullptr;
    // Moves the element's entry in the user's what's-new index over all
    // folders from the old to the new time.
    void (*reindexElement)(HObject* element, int32_t oldTime, int32_t newTime) = nullptr;
    // Files a bulletin thread at the next update index and at the top of
    // its what's-new lists under its "MTime".
    void (*refileBulletinThread)(HObject* thread) = nullptr;
    // Sets a bulletin category's "Members", "Groups" and "Users" from the
    // request's "UID" arguments.
    void (*setCategoryMembers)(HObject* category, const HProperties& arguments) = nullptr;
};

// The process's one set of these hooks.
MessageFollowHooks& GetMessageFollowHooks();

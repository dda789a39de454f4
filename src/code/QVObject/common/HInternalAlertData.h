// HInternalAlertData: the record of one event that other users must learn
// about. Applications fill it and hand it to the notification queue (see
// AlertQueue.h); the message store also builds one from a personal-folder
// element to bring the user's notification entry up to date.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HInternalAlertData {
    std::string eventWord;
    std::string application;
    std::string databaseType;  // "Distributed" for the distributed message store
    std::string databaseKey;   // the store's or database's key; may be empty
    std::string objectId;
    uint32_t creatorId = 0;
    std::string creatorName;
    int32_t created = 0;  // time stamps: seconds since 1970, 0 for none
    uint32_t modifierId = 0;
    std::string modifierName;
    int32_t modified = 0;
    std::string subject;
    std::string data;
    int32_t fileCount = 0;
    int32_t delay = 0;
    std::string url;
    std::string itemId;
    // The lines after the sixteen fixed ones, in the text form of values.
    std::vector<std::string> extraLines;
};

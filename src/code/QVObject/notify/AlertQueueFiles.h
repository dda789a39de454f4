// The writing side of the notification queue: one file per event and
// recipient in the recipient's folder "tx5/data/notify/<user id>/" below the
// user folder, named from the kind's prefix, the application, the database
// key and the object id. The name depends only on those, so a later event of
// the same kind about the same item replaces one still waiting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/notify/HUniversalFileItem.h"

class HInternalAlertData;

namespace HAlertLogic {

// Queues one file per recipient; written by the next flush. False, queuing
// nothing, without object id, application or recipients, for a kind outside
// 0 to 18, or for event data that is not internal. A recipient folder that
// cannot be made throws HQVException 14004 (see HAlertManager).
bool QueueAlertEvent(int kind, int subtype, const HInternalAlertData& alert, const std::vector<uint32_t>& recipients);
// Queues the removal of the user's queue folder and of the files moved
// aside from it.
void RemoveUserQueueFolder(uint32_t userId);

} // namespace HAlertLogic

// Flush of the process's queue (HAlertManager::Flush).
void FlushAlertQueue(bool clear);

// The queue file name of the event: "<prefix>-<app>-<key>-<oid>.msg", or
// "<prefix>-<app>-<oid>.msg" without key; the characters \ / : * ? " | < >
// of those three parts become "-".
std::string MakeAlertFileName(const char* prefix, const HInternalAlertData& alert);
// The queue record: the sixteen field lines, then the extra lines, each
// ending in "\n". Line breaks (and zero bytes) are taken out of every text,
// so no field can forge the lines after it.
std::string MakeAlertRecord(const char* eventWord, const HInternalAlertData& alert);

// The user's queue folder, ending in "/"; false without a user folder.
bool GetUserQueueFolder(uint32_t userId, std::string& folder);
// The logged-in user's; HServerException 10102 for a guest.
bool GetQueueFolder(std::string& folder);
// Where files that cannot be processed are kept: "tx5/data/notify/damaged/
// <user id>/" below the user folder.
bool GetUserDamagedFolder(uint32_t userId, std::string& folder, bool create);
// An item naming the file in the user's queue folder.
HUniversalFileItem MakeQueueFileItem(const std::string& fileName, uint32_t userId);

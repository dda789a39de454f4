// The message read-status services (see MessageReadStatus.h).
#include "QVObject/notify/MessageReadStatus.h"

#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/notify/HMessageStatusFileManager.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"

namespace {

// Answers the message code's read-status questions by passing them to the process's status-file
// manager, whose state these functions share; LoadReadStatus alone may turn to the separate
// snapshot manager. BindMessageStatusServices puts the functions into two hook tables and must run
// before message code calls through them. Recorded changes are completed by FlushMessageStatus or
// dropped by DiscardMessageStatus.
HMessageStatusFileManager& Manager()
{
    return HMessageStatusFileManager::GetInstance();
}

// The cast keeps the 32 bits of the id: 3000000000 is stored as -1294967296.
HValue UserValue(uint32_t userID)
{
    HValue value;
    value.SetInt(static_cast<int32_t>(userID));
    return value;
}

} // namespace

bool GetStatusReadTime(int databaseType, int32_t dbid, uint32_t messageID, uint32_t userID, HValue& time)
{
    Manager().GetReadTime(time, nullptr, HMessageStatusKey::Of(databaseType, dbid, messageID), UserValue(userID));
    return !time.IsEmpty();
}

HObject* LoadReadStatus(HObject* message, bool snapshot)
{
    HMessageStatusFileManager& manager =
        snapshot ? HMessageStatusFileManager::GetSnapshotInstance() : HMessageStatusFileManager::GetInstance();
    // Unloading first keeps the previous message's readers out of the list. The result is the
    // shared manager itself, so a later call for another message changes the list an earlier
    // caller still holds.
    manager.UnloadReaders();
    manager.LoadReaders(message);
    return &manager;
}

int32_t CountMessageReaders(HObject* message)
{
    return Manager().CountReaders(message);
}

void RecordMessageReading(HObject* message, uint32_t userID, int32_t time)
{
    Manager().SetRead(message, UserValue(userID), HValue().SetTimeStamp(time));
}

void RecordMessageConfirmation(HObject* message, uint32_t userID, int32_t time)
{
    Manager().MarkReadByFile(HMessageStatusKey::Of(message), userID, time);
}

void UpdateMessageStatus(HObject* message)
{
    Manager().MergeStatusFiles(message);
}

void ResetMessageStatus(HObject* message)
{
    Manager().RemoveStatusFolder(message);
}

void ConvertStatusFolder(int32_t dbid, uint32_t messageID)
{
    HObject* message = FindMessage(dbid, messageID, true);
    if (!message)
        return;
    // A message without "ReadTimes" has nowhere to fold the files into, so its folder is given up
    // without a merge.
    const bool keepsReadTimes = message->GetObject("ReadTimes") != nullptr;
    if (keepsReadTimes && !message->GetObject("UIDs"))
        return;
    if (keepsReadTimes)
        Manager().MergeStatusFiles(message);
    // Must come after the merge, which still needs the files in the folder.
    Manager().RemoveStatusFolder(message);
    Manager().ResetListing();
}

void FlushMessageStatus()
{
    Manager().Flush();
}

void DiscardMessageStatus()
{
    Manager().Clear();
}

void BindMessageStatusServices()
{
    MessageHooks& message = GetMessageHooks();
    message.getStatusReadTime = &GetStatusReadTime;
    message.loadReadStatus = &LoadReadStatus;
    message.countReaders = &CountMessageReaders;
    message.resetMessageStatus = &ResetMessageStatus;
    message.convertStatusFolder = &ConvertStatusFolder;
    message.flushMessageStatus = &FlushMessageStatus;
    message.discardMessageStatus = &DiscardMessageStatus;
    MessageFollowHooks& follow = GetMessageFollowHooks();
    follow.recordReading = &RecordMessageReading;
    follow.recordConfirmation = &RecordMessageConfirmation;
    follow.updateMessageStatus = &UpdateMessageStatus;
}

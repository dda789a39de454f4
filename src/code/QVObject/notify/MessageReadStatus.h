// The message logic's read-status services, answered by the process's
// message status-file manager and bound to the message hooks at program
// start. The message code checks who may ask before it calls them.
#pragma once

#include <cstdint>

class HObject;
class HValue;

// The read time the status files record (databaseType 1 for the numbered
// files); false when none.
bool GetStatusReadTime(int databaseType, int32_t dbid, uint32_t messageID, uint32_t userID, HValue& time);
// The page scripts' list of the message's receivers, read afresh; the
// snapshot of a user who left has a manager of its own.
HObject* LoadReadStatus(HObject* message, bool snapshot);
int32_t CountMessageReaders(HObject* message);
// A follow's writer read the message at time (kept when already read).
void RecordMessageReading(HObject* message, uint32_t userID, int32_t time);
// A confirmation as a status file only.
void RecordMessageConfirmation(HObject* message, uint32_t userID, int32_t time);
// The status files folded into "ReadTimes" and removed at the flush.
void UpdateMessageStatus(HObject* message);
// The message's status folder goes at the flush (the message is deleted).
void ResetMessageStatus(HObject* message);
// The migration of one status folder: the files of an existing message are
// folded into its "ReadTimes" and the folder goes at the flush; a folder of
// a message that keeps read times but has lost its receiver list stays.
void ConvertStatusFolder(int32_t dbid, uint32_t messageID);
void FlushMessageStatus();
void DiscardMessageStatus();

// Binds the services above to the message hooks.
void BindMessageStatusServices();

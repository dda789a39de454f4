// Deleting a follow of a private message (ordinary or distributed store) or
// of a bulletin thread: who may, what goes with it (its cabinet files in
// hidden folders, its older attached-file folder, its mention notices), and
// how the message's last-change fields ("MTime", "MID", "Modifier",
// "ModifierGroup") fall back to the newest remaining follow or to the last
// change of the contents.
#pragma once

#include <cstdint>

class HObject;

// HServerException 10102 for a guest. With participation set the rule of
// CheckMessageAccess ("delete") applies first and then only the follow's
// writer passes; without it the administrator passes too. Anybody else:
// HQVException 14809.
void CheckFollowDeletion(HObject* message, HObject* follow, bool participation);
// 1 when the follow was deleted; 0 when the message has no such follow.
// HServerException 501 for an unknown message. The administrator flag
// counts only for a session of the administrator.
int RemoveMessageFollow(uint32_t messageID, uint32_t followID, bool isPrivate, bool administrator);
int RemoveDistributedMessageFollow(int32_t dbid, uint32_t messageID, uint32_t followID, bool administrator);
// After the newest follow went: copies the last-change fields from the
// newest remaining follow or from the contents-change fields, whichever is
// later; without follows the modifier goes and "MTime" = "CTime". Whether a
// follow is now the latest change.
bool RecomputeLastChange(HObject* message);

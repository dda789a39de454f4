// Mentions in follows: the users a follow names ("Mention"/"Users") are
// told through the notification queue under a key that names the follow:
// "m-<DBID>-<message id>-<follow number>" for private messages (DBID 0 for
// the ordinary store) and "b-<thread id>-<follow number>" for bulletin
// threads. A follow may mention only the message's creator and current
// receivers, and only existing users.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;

std::string BuildMentionKey(bool isPrivate, int32_t dbid, uint32_t messageID, int32_t followNumber);
// The key of the reaction notices of a distributed message:
// "m-<DBID>-<message id>".
std::string BuildReactionKey(int32_t dbid, uint32_t messageID);
// Withdraws the mention notices of the follow's mentioned users; nothing
// when the follow mentions nobody.
void RemoveFollowMentions(bool isPrivate, int32_t dbid, uint32_t messageID, uint32_t followID, HObject* follow);
// HQVException 13984 at the first id that is no existing user. Ids that
// are neither the creator nor in "UIDs", or that "DeleteUIDs" holds, are
// appended to errors.
void CheckMentionTargets(uint32_t creatorID, HObject* receivers, HObject* deleted, const std::vector<uint32_t>& ids,
                         std::vector<uint32_t>& errors);
// The message's own lists in the check above; every refused id goes to the
// request as "ErrorUID" and HQVException 13983 is thrown.
void RequireMentionTargets(HObject* message, const std::vector<uint32_t>& ids);

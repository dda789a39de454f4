// The administrator's bulk deletion of old messages: private messages of the
// "Message" store and of every distributed file, and bulletin threads of all
// boxes or of one box. One call handles a bounded portion (GetDeleteMax) and
// says so; the administrator's page repeats the request until nothing is
// left. Both answer, without the delete flag, whether (private) or how many
// (bulletin) messages are old enough, for the confirmation page.
#pragma once

#include <cstdint>
#include <vector>

// Messages last changed before the limit (seconds since 1970) in the store
// of dbid (0: "Message"), oldest first. Without deleting: 1 as soon as one is
// found, else 0. Deleting: at most maximum (when positive) are taken,
// counted on in runningCount; when more are left outMore is set. A message
// that cannot be deleted goes on the skip list and is not counted.
int32_t DeleteOldMessagesInStore(int32_t& runningCount, int32_t maximum, int32_t dbid, int32_t limit,
                                 bool deleteFlag, bool& outMore, std::vector<uint32_t>& skipList);
// Over the "Message" store and the files 1 to DatabaseMax, each committed
// and closed after its portion. Only in a POST request (else 0, nothing
// changes). HServerException 10102 for a guest, 10104 for anybody but the
// administrator; deleting only with the form key (RequireFormPost).
int32_t DeleteOldPrivateMessages(int32_t limit, bool deleteFlag, bool& outMore);
// kind 0: every thread; 1: the box of the group; 2: the box of the
// category; other kinds and a missing box: 0. Threads last changed before
// the limit are counted, or deleted (looking at no more than 10000).
// HServerException 10102 for a guest, 10104 for anybody but the
// administrator; deleting only from a posted form (RequireFormPost).
int32_t DeleteOldBulletinThreads(int kind, uint32_t groupID, uint32_t categoryID, int32_t limit, bool deleteFlag);

// The clean-up's names of bulletin boxes, as the administrator's page sends
// them: "-1" every box (kind 0), "0" the box for everybody (kind 1), "G<n>"
// the box of group n (kind 1, named), "F<n>" the box of category n (kind 2).
struct BulletinBoxName {
    int kind = 0;
    uint32_t groupID = 0;
    uint32_t categoryID = 0;
    // A group named by "G<n>", which must exist.
    bool namedGroup = false;
};
// False for any other text, also for a number that no id can hold.
bool ParseBulletinBoxName(const char* text, BulletinBoxName& out);

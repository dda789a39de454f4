// The user's record notices of a database, made from the notification
// entries that reach his queue: one notice per record (0 for database-wide
// changes), the newer entry wins, a reminder notice gives way only to
// another reminder, a comment notice keeps the notice it covers as its
// "BackUp", and an entry older than the user's last look at the record (or
// the view) changes nothing. Each new or refilled notice also leaves an
// entry in the user's notice history. A notification mail of this
// installation that comes back in by mail is taken only when its header
// digest verifies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class HInternalAlertData;

// The queue kind's word ("ra" added, "rm" edited, "rd" deleted, "rb"
// database-wide, "rf" comment, "rr" reminder); empty for another kind.
const char* NoticeKindWord(int kind);
// 1 when the entry was taken (also when it changes nothing), 0 for an
// entry of a database that is gone or of an unknown condition type.
int ApplyRecordNotice(const HInternalAlertData& alert, int kind);
int ApplyDatabaseNotice(const HInternalAlertData& alert);
// The handlers of the "Library" group for the queue kinds 9 to 13 and 18.
void RegisterLibraryAlertHandlers();

// A received notification mail: its header block and the abstract its
// reader took. True when the block's digest verifies, its unique id is this
// installation's, and the notice was applied for the logged-in user.
bool ApplyReceivedNotifyMail(const char* headerBlock, size_t length, const std::string& abstract);

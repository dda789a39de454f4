// Simple replies: one reaction mark per user on a private message, a
// bulletin thread or one of their follows. A user's first mark notifies the
// target's author; changing it only replaces it; when the last mark is taken
// back the notice is withdrawn.
#pragma once

#include <cstdint>
#include <string>

class HObject;

// Puts (or with remove takes back) the login user's mark on the message or
// thread (followID 0) or its follow: 1, or 0 for an unknown follow.
// HServerException 10102 for a guest, 501 for an unknown message; for a
// private message the participation rule for "write" (HQVException 14802
// for a user who deleted or left it, HServerException 10103 for others);
// for a thread 10103 when it is closed to follows, its box denies writing,
// or it waits for publication and the user is not its creator; 10103 when
// simple replies are disabled; 10201 for a mark that is none of the marks.
int SetSimpleReply(uint32_t messageID, uint32_t followID, const char* mark, bool isPrivate, bool remove);
// The step both message stores share once the store's own checks passed:
// puts or takes back the user's mark on the message (followID 0) or its
// follow and queues or withdraws the author's notice under the store's key
// and link. 1, or 0 for an unknown follow; HServerException 10103 when
// simple replies are disabled, 10201 for a mark that is none of the marks.
int ApplySimpleReply(HObject* message, uint32_t me, uint32_t followID, const char* mark, bool remove,
                     const std::string& key, const std::string& link);

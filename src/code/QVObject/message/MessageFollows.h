// Follows (reply comments) on private messages of the "Message" store and on
// bulletin threads of the "Forum" store: who may write one, which mentioned
// users may be told of it, its number, texts and attachment, and what it
// changes on the message (last change, read state, the users' lists, the
// thread's place in its box). Attachments go to hidden cabinet folders; the
// access of a file is made from the message's stored participants only.
#pragma once

#include <cstdint>
#include <vector>

class HObject;
class HProperties;

struct FollowRequest {
    // "Reply", "Data", "HtmlData", "URL", "Group" and every "File" (draft file
    // ids); one "ErrorUID" is added per mentioned user who may not see the
    // message before HQVException 13983 is thrown.
    HProperties* args = nullptr;
    // The request's uploaded files; only the first is stored.
    int32_t uploadCount = 0;
    std::vector<uint32_t> mentioned;
};

// The new follow's id, or 0 for a thread closed to follows. HServerException
// 10102 for a guest, 501 for an unknown message; for a private message 101
// without "UIDs", the participation rule for "write" (HQVException 14802,
// HServerException 10103); for a thread 10103 when its box denies writing,
// 405 for an access object of another class; HQVException 13984 for a
// mentioned id that is no user, 13983 for mentioned users who may not see
// it, 14804 for a follow without text or file; HToolsException 2 when the
// attachment folder cannot be had. Every check, the draft files' and the
// folder's included, runs before anything is stored.
uint32_t AddMessageFollow(uint32_t messageID, FollowRequest& request, bool isPrivate);

// The bulletin box of a thread (its relation "BoxMessages"); null when none.
HObject* GetThreadBox(HObject* thread);
// Notes the existing users among ids in the follow's "Mention" and queues
// their notice.
void RecordFollowMentions(bool isPrivate, int32_t dbid, uint32_t messageID, HObject* message, HObject* follow,
                          const std::vector<uint32_t>& ids);
// The message's "TimeStamp" and "Version" become the request time and it
// moves to the front of its creator's "SIDs" and every receiver's "WIDs"
// (users who no longer exist lose their object of the store's "Users").
void PushMessageToUserLists(HObject* message);

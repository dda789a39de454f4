// Follows and reactions on messages of the distributed store. A follow is
// checked completely (participation, mentions, text or file) before the
// message changes; it takes the next follow number, its files become
// cabinet files readable by the message's stored participants, and a
// receiver who answers a message that asks for confirmation has read it.
// A reaction is one mark per user on the message or on one follow; only the
// first mark of a user is notified.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;

// A file the request uploaded, already saved under path.
struct FollowUpload {
    std::string path;
    std::string fileName;
};

struct NewFollowText {
    const char* data = "";
    const char* htmlData = "";
    const char* group = "";
    // null: none.
    const char* url = nullptr;
    const char* reply = nullptr;
    int32_t time = 0;
    // The request's "File" arguments: the login user's draft files.
    std::vector<uint32_t> draftFileIDs;
    std::vector<FollowUpload> uploads;
    // The request's "TUID" arguments.
    std::vector<uint32_t> mentioned;
};

// The new follow's id. HServerException 501 for an unknown message, 101
// without "UIDs", 10102 for a guest; the participation codes ("write");
// 13984 / 13983 for mentions; HQVException 14804 without text or file;
// the draft lookup's 501 for a draft file that is not the user's.
uint32_t AddDistributedMessageFollow(int32_t dbid, uint32_t messageID, const NewFollowText& follow);
// Sets (or with remove withdraws) the login user's reaction to the message
// (follow id 0) or to one of its follows: 1, or 0 for an unknown follow.
// HServerException 10103 when reactions are disabled, 10201 for an unknown
// mark, the participation codes ("write").
int SetDistributedSimpleReply(int32_t dbid, uint32_t messageID, uint32_t followID, const char* mark, bool remove);
// The text a reaction notice quotes: the target's "Data", or for a follow
// with only attachments the name of its first file.
std::string ReactionText(HObject* target, bool isFollow);
// Only tabs, line ends, spaces and ideographic spaces (U+3000).
bool IsBlankFollowText(const char* text);

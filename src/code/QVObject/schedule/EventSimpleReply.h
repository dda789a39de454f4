// EventSimpleReply: the logged-in user's simple reply mark on a schedule
// event or on one comment of it ("SimpleReplyUsers" in order of first
// reaction, "SimpleReplyValues" user id -> mark), and the notices of a new
// or withdrawn reaction for the owner of what was reacted to. Comment threads
// and the notification queue live in other subsystems and are reached
// through hooks; without the comment hook no comment is found.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;

struct HEventReactionHooks {
    // The comment of that id in the event's comment thread (made, with its
    // numbering, when missing); null when there is none.
    HObject* (*findComment)(HObject* event, uint32_t commentId) = nullptr;
    // A new reaction: key ("s-<event>" or "s-<event>-<comment No>"), the
    // comment id (0 for the event), the reacting users, the event's title,
    // the text of the comment, the owner to notify and the mark set's name.
    void (*queueAdd)(const std::string& key, uint32_t commentId, const std::vector<uint32_t>& users,
                     const std::string& subject, const std::string& text, uint32_t owner,
                     const std::string& replyName) = nullptr;
    // The last reaction was withdrawn.
    void (*queueDelete)(const std::string& key, uint32_t commentId, uint32_t owner) = nullptr;
};
void SetEventReactionHooks(const HEventReactionHooks& hooks);
const HEventReactionHooks& GetEventReactionHooks();

// Records, changes or (remove) withdraws the mark: 1, or 0 when the comment
// does not exist. HServerException 501 for an unknown event, 101 for one
// without its stored object, 10103 for a repeating or temporary event or one
// with reactions off, 10201 for an unknown mark; the answer right's refusal
// (14303). Nothing changes when a check fails.
int SetEventSimpleReply(uint32_t eventId, uint32_t commentId, const char* mark, bool remove);

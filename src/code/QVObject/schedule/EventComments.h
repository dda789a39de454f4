// Comments on schedule events: members write them into the event's comment
// thread (EventFollowThreads.h) with numbers, attached files and mentions,
// and the other people concerned are told through the notification queue.
// Every check (text, event, rights, mentioned users) runs before anything is
// written.
#pragma once

#include <cstdint>
#include <vector>

class HObject;
class HSharedCalendarMap;
class HValue;

// What the event modification code does for comments; bound at program
// start. Unbound, a comment on one date of a repeating event goes to the
// whole series.
struct HEventCommentHooks {
    // Takes the date out of the repeating event as a single event of its
    // own; the new event's id, or 0 when none was made.
    uint32_t (*detachRepeatingOccurrence)(HSharedCalendarMap* map, uint32_t eventId, const HValue& date) = nullptr;
};
void SetEventCommentHooks(const HEventCommentHooks& hooks);
const HEventCommentHooks& GetEventCommentHooks();

// Adds the logged-in user's comment to the event's occurrence on the date;
// the id of the event that took it (a new single event when a repeating one
// was detached). HQVException 14324 without text and files, 13984 for a
// mentioned id that is no user, 13983 (with "ErrorUID" noted) for mentioned
// users who may not read the event, the access codes of the event (14303);
// HServerException 501 without the occurrence, 101 without its event.
uint32_t AddEventFollow(uint32_t eventId, const HValue& date, const char* text, bool detach,
                        const std::vector<uint32_t>& mentioned, const std::vector<uint32_t>& fileIds);
// Deletes a comment; the writer flag marks the event read for the user.
// HQVException 14323 for an unknown comment, 14322 when it is not the
// user's own or the user may not change the event.
void RemoveEventFollow(uint32_t eventId, const HValue& date, uint32_t commentId, bool writer);
// The comments of the event's thread, or null; nothing is created.
HObject* GetEventFollows(HObject* event);
// Copies texts, times and writers of the old comments, oldest first, into
// the event's thread in the file dbid (no numbers, mentions or files).
void CopyEventFollows(HObject* oldComments, HObject* event, int32_t dbid);
void AddEventFollowMentions(HObject* event, const HValue& date, HObject* comment, const std::vector<uint32_t>& ids);
void RemoveEventFollowMentions(HObject* event, const HValue& date, HObject* comment);
// Tells the mentioned users who are not members of the event about the
// comment (subtype 1) or its removal (subtype 0).
void QueueMentionFollowAlert(int subtype, HObject* event, const HValue& date, const std::vector<uint32_t>& ids,
                             HObject* comment);
// Tells the members (not the logged-in user) about the newest comment or,
// when none is left, about the event's last change; with the writer flag
// the writer's own entry is hidden.
void QueueEventFollowAlert(HObject* event, const HValue& date, const HValue& stamp, bool writer, bool list);

// The comment threads of schedule events. They live in the numbered files of
// the distributed message store, below each file's root "Message"/"Calendar"
// in the set "EventFollows", so the schedule store does not grow with them.
// An event names its thread by "FollowDBID" (the file) and "EventFollowID";
// the candidates of a temporary event share one thread. Comment attachments
// are plain files below "<files>/Calendar/Comment/<DBID>/<entry id>".
#pragma once

#include <cstdint>
#include <vector>

class HObject;

// The file's "Calendar" object: the Find form answers null when the file or
// the object is missing and creates nothing; the Get form creates the object
// and lets the root lookup throw for an unknown file (401, 501 without a
// store manager).
HObject* FindEventCalendarObject(int32_t dbid);
HObject* GetEventCalendarObject(int32_t dbid);

// The event's thread, or null when it has none; nothing is created.
HObject* GetEventFollowThread(HObject* event);
// The event's thread, made when missing: in the file of the hint (0: the
// event's "FollowDBID"), else in a newly chosen file (102 busy, 401).
HObject* GetOrCreateEventFollowThread(HObject* event, int32_t dbidHint);
// The thread's comments ("Follows"), or null without it; GetFollowTree
// (MessageFollowTree.h) makes them, FollowNumbering.h numbers them.
HObject* GetEventThreadFollows(HObject* thread);

// True when there was no thread; otherwise whether it was removed. The
// attached files of its comments are queued for removal.
bool RemoveEventFollowThread(HObject* event);
// Queues the removal of the comment's attached files.
void RemoveEventCommentFiles(int32_t dbid, HObject* comment);
// Makes the logged-in user's draft files of those ids the comment's
// "AttachFiles"; the files are moved once the stores are committed and the
// draft entries stay. 501 for an id that is no draft file of the user,
// HQVException 14906 for one above the attachment size limit; both before
// anything is changed.
void AttachEventCommentFiles(int32_t dbid, HObject* comment, const std::vector<uint32_t>& draftIds);
// The checks of AttachEventCommentFiles alone, for callers that must not
// write anything before they pass.
void CheckEventCommentFiles(const std::vector<uint32_t>& draftIds);

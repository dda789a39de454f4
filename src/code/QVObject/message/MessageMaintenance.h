// The maintenance steps over the message stores that the request end, the
// batch jobs and the scheme upgrade run: committing and closing the
// ordinary stores, writing or dropping the pending status-file changes,
// cleaning the status folders of messages that are gone, converting follows
// of older releases, and emptying a user's message lists.
#pragma once

#include <cstdint>

// The store "Message" (isPrivate) or "Forum": committed when open for
// writing; a failed commit is logged with the store's file name and throws
// HServerException 403.
void CommitMessageStore(bool isPrivate);
void CloseMessageStore(bool isPrivate);
void FlushMessageStatusFiles();
void DiscardMessageStatusChanges();

// The status folders below <files>/Message/Confirmed/<DBID>/<id> and
// <files>/Message/<id>: those of existing messages are converted, those of
// messages that are gone removed with their contents (in the "Message"
// store only when the id names no object at all, since the attached-file
// folders of older releases share that folder). Folders not named by a
// number stay. Stops once the seconds have passed; the number of message
// folders looked at.
int32_t CleanMessageStatusFolders(int32_t seconds);
// Whether <files>/Message/<id> (store 0) is the attached-file folder of an
// older release, named by the id of another object of the "Message" store,
// rather than a message's status folder.
bool IsAttachmentFolderID(int32_t dbid, uint32_t id);

// Follows of older releases kept one cabinet file in "FileID"; it moves to
// "FileIDs" (in the bulletin store only a positive id).
void ConvertStoreFollowFiles();
void ConvertDistributedFollowFiles();

// Empties the login user's lists of the "Message" store and of the personal
// folders; HServerException 10102 for a guest.
void ClearUserMessageLists();

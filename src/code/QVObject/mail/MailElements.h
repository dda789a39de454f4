// The elements of a user's mail: the element map (every received mail, sent
// mail and draft, keyed by creation time), placing an element in a folder's
// indexes and taking it out again, moves between folders, Trash and its
// clean-up, deletion for good with its files and size counters, flags, read
// marks and the stripping of attachments. An element sits in exactly one
// folder: its "Folder", "WFolder" (and "SFolder") links name the same one.
// Files are only ever removed by queued file actions, after the commit.
#pragma once

#include <cstdint>
#include <vector>

class HFolder;
class HObject;
class HTarget;
class HTimeStampMap;

// The element map, made when missing; refuses a guest (10102).
HTimeStampMap* GetMailElementMap();
// The user's flagged mails (made when missing).
HTimeStampMap* GetMailFlagIndex();
// An element of the map's store (it has "ElementType"), or null.
HTarget* FindMailElement(uint32_t elementID);
// HServerException 501 when absent.
HTarget* GetMailElement(uint32_t elementID);

bool IsMailElement(HObject* element);
bool IsSentMailElement(HObject* element);
bool IsMailNoteElement(HObject* element);
bool IsStoredReceivedMail(HObject* element);
bool IsMailRead(HObject* element);
bool IsUnreadReceivedMail(HObject* element);
bool IsMailElementInTrash(HObject* element);
bool IsMailElementFlagged(HObject* element);

// HQVException 14714 when the map holds the server's "MailCount" already.
void CheckMailElementCount();
// A new element (class "MyFolderElement" when none is given) with
// "ElementType", "CTime" and "MTime", entered into the map under cTime.
HTarget* CreateMailElement(HTimeStampMap* map, const char* elementType, int32_t cTime, int32_t mTime,
                           const char* className, bool checkCount);

// HServerException 101 when an index refuses the element.
void AddMailToFolder(HTarget* element, HFolder* folder, bool countUnread);
void DetachMailFromFolder(HTarget* element, bool countUnread);
// A new mail, in no folder yet, into folder counting it unread; into Trash
// as if moved there from the Inbox.
void PlaceReceivedMail(HTarget* element, HFolder* folder);
// Into the folder the user's mail filters choose.
void FileReceivedMail(HTarget* element);
void MoveMailToTrash(uint32_t elementID);
// HServerException 501 when the element is not in Trash.
void RestoreMailFromTrash(uint32_t elementID, uint32_t folderID);
// false when the element is in the target already; HServerException 101
// when its links disagree.
bool MoveMailElement(HTarget* element, HFolder* folder);
bool MoveMailElements(const std::vector<uint32_t>& elementIDs, uint32_t folderID);

// true for an unknown id; false when the map refused, nothing else done.
bool DeleteMailElement(HTimeStampMap* map, uint32_t elementID);
// The user's delete: for good in Trash or without Trash, else into Trash;
// logged. asSpam, for a received mail: its sender joins the personal spam
// filter, and the mail goes for good from Trash, else into the spam folder.
bool DeleteMail(uint32_t elementID, bool asSpam);
// Adds the sender to the personal spam filter and moves the mail into its
// folder; HServerException 501 when the filter has no usable folder.
void MoveMailToSpamFolder(uint32_t elementID);
// Time-boxed by a deadline of its own: when it passes, the done ids are
// taken off the front of elementIDs and timedOut is set (cleared when none
// remain). false for an empty list; HServerException 101 when the stores
// of a removal are not open.
bool DeleteMailElements(std::vector<uint32_t>& elementIDs, bool* timedOut, bool asSpam);
class HRemovalDeadline;
HRemovalDeadline& GetMailElementDeadline();
// At most once per 300 seconds, at most the 100 oldest expired mails.
bool CleanMailTrash();

bool SetMailFlag(uint32_t elementID, bool on);
// An unread received mail only: read, counted, its sender in the history.
void MarkMailRead(HTarget* element);
void MarkMailRead(uint32_t elementID);
// A sent mail loses its kept files, a received mail its attachments (the
// text stays, the parts are named in "Files"); other elements keep theirs.
// false when the element does not exist; HServerException 501 for a
// received mail that is no stored "Mail".
bool StripMailAttachments(uint32_t elementID);

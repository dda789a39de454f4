// The folder tree of a user's mail: the special folders (Inbox, Sent,
// Unsent, Trash and the invisible root, made on first use), the folders the
// user makes below them, the subscribe set the notification list reads, and
// the emptying and deletion of folders against a per-process deadline, in
// portions of 101 mails between commits. Everything lives below the personal
// mail object of the login user, so another user's folders are not found.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TXTools/values/HValue.h"

class HContainerList;
class HFolder;
class HObject;
class HRemovalDeadline;
class HTarget;
class HTimeStampMap;
class HValues;

// Every lookup below refuses a guest with HServerException 10102 first.
HContainerList* GetMailFolderList();
// The relation of the personal mail object of that name ("Inbox", "Sent",
// "Unsent", "Trash", "Root"); a new nameless "MyFolder" is listed and linked
// (key "MailTop") when missing.
HFolder* GetSpecialMailFolder(const char* name);
// The same without making it: null when missing.
HFolder* FindSpecialMailFolder(const char* name);
HFolder* GetMailInboxFolder();
HFolder* GetMailSentFolder();
HFolder* GetMailUnsentFolder();
HFolder* GetMailTrashFolder();
HFolder* GetMailRootFolder();
// HServerException 501 when the id is not in the user's folder list.
HFolder* GetMailFolder(uint32_t folderID);
HFolder* FindMailFolder(uint32_t folderID);

// A folder without "Name" is special; the id 0 counts as special too.
bool IsSpecialMailFolder(HObject* folder);
bool IsSpecialMailFolderId(uint32_t folderID);
bool IsMailTrashFolder(uint32_t folderID);
bool IsMailTrashFolderObject(HObject* folder);
bool IsMailRootFolder(HObject* folder);
bool IsMailRootFolderId(uint32_t folderID);
// folderID is the folder itself or lies anywhere below it.
bool IsInMailFolderTree(uint32_t folderID, HFolder* folder);

// The folder's relations, made when missing.
HTimeStampMap* GetMailFolderElements(HObject* folder);
HTimeStampMap* GetMailFolderWhatsNew(HObject* folder);
HTimeStampMap* GetMailFolderFlagged(HObject* folder);
// The folder's "WhatsNew" index without making anything: null for an
// unknown folder or one that has none yet.
HTimeStampMap* FindMailFolderWhatsNew(uint32_t folderID);
HTimeStampMap* GetMailTrashDeletes();
// The size index of the folder when it has one (it is made on demand by the
// size accounting), else null.
HObject* FindMailFolderSizeIndex(HObject* folder);

HFolder* GetMailElementFolder(HObject* element);
// 0 when the element is unknown or in no folder.
uint32_t GetMailElementFolderId(uint32_t elementID);

// HServerException 10204 for a name that is not UTF-8, 501 for an unknown
// parent; nothing is made then. parentID 0: below the root.
uint32_t AddMailFolder(const char* name, const char* memo, uint32_t parentID);
void SetMailFolderNameMemo(HFolder* folder, const char* name, const char* memo);
// A special folder keeps its name: only "Memo" changes (true).
bool ModifyMailFolder(uint32_t folderID, const char* name, const char* memo, uint32_t parentID);
// false for a special folder, a folder without parent and a move into its
// own subtree; parentID 0 leaves the folder where it is.
bool MoveMailFolder(uint32_t folderID, uint32_t parentID);
// Both stop at the process's deadline when timedOut is given, set it and
// answer true with the rest left in place. false when refused (a special
// folder, a folder that is not empty afterwards, a mail that cannot go).
// HServerException 101 when the stores of a removal are not open.
bool DeleteMailFolder(uint32_t folderID, bool* timedOut);
bool EmptyMailFolder(uint32_t folderID, bool withSubfolders, bool keepSubfolders, bool* timedOut);
// Removes a folder of the user only while it holds neither mails nor
// subfolders; false (nothing changed) for a special folder or one that is
// not empty. HServerException 501 for an unknown id.
bool RemoveEmptyMailFolder(uint32_t folderID);
// The deadline of the two above, set by the first question in the process.
HRemovalDeadline& GetMailFolderDeadline();

// A non-zero integer is taken as the id; 0 or empty the Inbox; the special
// names (ASCII case ignored) those folders; any other text 0, or
// HServerException 501 when strict.
uint32_t ResolveMailFolder(const HValue& value, bool strict);
// The same as a folder; null for an unknown name.
HFolder* ResolveMailFolderObject(const HValue& value);

// Made holding "inbox" and "sent" when missing.
HValues* GetMailSubscribeSet();
// Trash and the root have no key: nothing changes for them.
void SetMailFolderSubscribe(HFolder* folder, bool on, bool withSubfolders);
void SetMailSubscribeSet(const std::vector<std::string>& specialKeys, const std::vector<uint32_t>& folderIDs);
bool IsMailFolderSubscribed(uint32_t folderID);
bool IsMailElementSubscribed(HObject* element);
bool IsMailElementSubscribed(uint32_t elementID);

// "UnreadCount" + 1 (at least 1) and - 1 (not below 0).
void IncrementMailUnreadCount(HFolder* folder);
void DecrementMailUnreadCount(HFolder* folder);

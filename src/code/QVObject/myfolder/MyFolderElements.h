// How elements enter, move between and leave the personal folders: placement
// in a folder's two time indexes (creation time and change time), moves, the
// Trash and its clean-up, removal for good with its consequences for the
// message an element stands for, unread counters, confirmation marks and the
// index of message elements by sender. An element lies in exactly one folder:
// its "Folder" and "WFolder" links point to the same folder.
#pragma once

#include <cstdint>
#include <vector>

class HFolder;
class HObject;
class HTarget;
class HTimeStampMap;

// A deadline taken at the first question in the process and then kept: a
// long job stops there and reports that it timed out. The clock is the
// program's own (TXTools/values/Clock.h), so tests can move it.
class HRemovalDeadline {
public:
    static constexpr int32_t kSeconds = 60;
    bool HasPassed();
    // Forgets the deadline, so that the next question starts a new one.
    void Reset() { m_deadline = 0; }

private:
    int32_t m_deadline = 0;
};
HRemovalDeadline& GetElementRemovalDeadline();

// Elements handled between two commits of a long removal.
inline constexpr int kRemovalPortion = 101;

// HServerException 101 when the element cannot enter either index.
void PutElementIntoFolder(HTarget* element, HFolder* folder, bool countUnread);
// HServerException 101 when a link cannot be removed.
void TakeElementOutOfFolder(HTarget* element, bool countUnread);
// 0 when the element lies in the target already; HServerException 101 when
// its two links disagree.
int MoveMyFolderElement(uint32_t id, HFolder* target);
int MoveMyFolderElements(const std::vector<uint32_t>& ids, uint32_t folderID);
int MoveElementToTrash(uint32_t id);
void AddElementToTrash(HTarget* element, uint32_t sourceFolderID, bool countUnread);
// HServerException 501 when the element is not in the Trash.
int RestoreElementFromTrash(uint32_t id, uint32_t folderID);

// 1 for an unknown id; moves into the Trash when it is used, else removes.
int DeleteMyFolderElement(uint32_t id, bool purgeOwn);
// Time-boxed: when the deadline passes the handled ids are taken off the
// front of ids and timedOut is set (cleared again when none remain). 0 for
// an empty list; HServerException 101 when the stores are not open.
int RemoveMessageElements(std::vector<uint32_t>& ids, bool purgeOwn, bool* timedOut);
// 1 when removed or unknown; 0 when the map refused.
int RemoveMyFolderElement(HTimeStampMap* map, uint32_t id, bool purgeOwn);
// 1 when the element was there and is removed; 0 for an unknown id.
int RemoveMyFolderElements(uint32_t id, bool purgeOwn);
// At most once per 300 seconds; at most 100 removals after 299 looks.
int CleanMyFolderTrash(bool includeMessages);
void RecordMessageDeletion(HTarget* element, bool removed, bool deleted);
uint32_t FindOtherOwnMessageElement(HTarget* element);

void MarkMyFolderElementRead(HTarget* element);
void SetOutMessageElement(HTarget* element, bool flag);
void SetUseConfirmMessageElement(HTarget* element, bool flag);
void SetUnconfirmedMessageElement(HTarget* element);
int ConfirmMyFolderElement(uint32_t id, uint32_t messageID, int32_t key);
void AddUnconfirmedElement(HTarget* element, int32_t key);
int ReKeyUnconfirmedElement(int32_t oldKey, uint32_t id, int32_t newKey);
void UnregisterUnconfirmedElement(HTarget* element);
int RegisterSenderElement(HTarget* element);

bool IsMyFolderTrashUsed();
int32_t GetTrashKeepDays();
// useTrash 0 switches the Trash off; dusts (when given) must lie in 1 to 10,
// else HServerException 10201 and nothing changes.
void SetMyFolderTrash(int32_t useTrash, const int32_t* dusts);

bool IsMyFolderElementRead(HObject* element);
bool IsSentMessageElement(HObject* element);
bool IsOutMessageElement(HObject* element);
bool IsConfirmedMessageElement(HObject* element);
bool IsUnreadMessageElement(HObject* element);


// Notes on this folder (QVObject/myfolder):
//
// What this folder holds: personal folders, memos, Trash, filters,
// subscriptions, the search of the signed-in user's messages, follow-ups and
// memos (`HMyFolderSearchCollection`), the one-time move of a user's mail
// into the mail application (`MyFolderConvert`), the check and rebuild of
// damaged folder indexes at each per-user upgrade (`MyFolderRepair`).
//
// Operations on the folders of a user's personal folders (create, rename,
// move, empty, delete) and on memos (create, change, attach files, size
// accounting and limits). Emptying works in portions against a deadline, so a
// large folder is finished by repeated requests and nothing is left half done:
// an element is either still in its folder or handled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HContainerList;
class HFolder;
class HObject;
class HTarget;

class HRemovalDeadline;
HRemovalDeadline& GetFolderEmptyingDeadline();

// HServerException 10204 for a name that is not UTF-8, 501 for an unknown
// parent; nothing is made then.
uint32_t AddMyFolder(const char* name, const char* memo, uint32_t parentID);
// parentID 0: no move. 0 when the move was refused.
int ModifyMyFolder(uint32_t id, const char* name, const char* memo, uint32_t parentID);
// 0 when the folder has no parent or the new parent lies in its subtree.
int MoveMyFolder(HFolder* folder, uint32_t newParentID);
// 1 when deleted or when time ran out (timedOut then says so); 0 when refused.
int DeleteMyFolder(uint32_t id, bool purge, bool* timedOut);
int DeleteAllElements(uint32_t id, bool purge, bool recurse, bool emptySubFolders, bool* timedOut);
int RemoveEmptyMyFolder(uint32_t id);

// The memo's request fields: "Subject", "Data", "HtmlData".
uint32_t AddMyFolderMemo(HObject* request, uint32_t folderID, const std::vector<uint32_t>& draftIDs,
                         const char* group);
uint32_t AddMemo(const char* subject, const char* text, uint32_t folderID, const char* html);
bool ModifyMyFolderMemo(uint32_t id, HObject* request, const std::vector<uint32_t>& draftIDs, const char* group);
int ModifyMemo(uint32_t id, const char* subject, const char* text, const char* html);
// The login user's draft files (P/"Draft"/"Files"), null when there are
// none, and the stored file of one of them.
HContainerList* FindDraftFiles();
std::string DraftFilePath(uint32_t draftID);
// Bytes of the stored draft file, or -1 when it cannot be examined.
int64_t DraftFileSize(uint32_t draftID);
// Drops from the owner's (a memo's or a message's) "FileIDs" every cabinet
// file that has been removed or lies in the cabinet's trash.
void DropRemovedFiles(HObject* owner);
// The user's draft files among draftIDs (other ids are passed over), once
// the hidden folder is ready and the limits allow them: the checks of
// AttachFilesToMemo, so that a caller can refuse before it makes the memo.
std::vector<HObject*> CheckMemoFiles(const std::vector<uint32_t>& draftIDs);
// draftIDs: the user's draft files (P/"Draft"/"Files") to copy into the
// memo. HQVException 14601 when the memo total after the copy would exceed
// the user's limit, 14906 when one draft exceeds the folder's file limit.
void AttachFilesToMemo(HTarget* memo, const std::vector<uint32_t>& draftIDs, const char* group);

int64_t GetElementTotalSize(uint32_t id);
int64_t GetMemoTotalSize();

// MiB. Another user's limit and every change need the administrator
// (HServerException 10104), and a change a posted form (RequireFormPost).
int32_t GetUserMemoLimit(uint32_t userID);
void SetMemoLimit(int32_t mebibytes);
void SetMemoUserLimit(uint32_t userID, int32_t mebibytes);
// limitBytes <= 0: the login user's limit. extraBytes are about to be added.
int IsMemoLimitExceeded(int64_t limitBytes, int64_t extraBytes = 0);
// Columns: user id, (skipped), limit in MiB.
void ImportMemoLimitRow(const std::vector<std::string>& columns);

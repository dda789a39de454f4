// Notes on this folder (QVObject/cabinet):
//
// What this folder holds: the shared file cabinet: folders (`HSharedFolder`:
// names, paths, top-level folders and the rights they resolve), file lists
// sorted five ways (`HFileList`), the file wrapper with its computed rights
// (`HSharedFile`), and `HCabinetLogic`: lookups, rights checks and logs, the
// folder tree with its loop repair and group folders, rights set by managers,
// subscriptions (own and forced) with the per-user changed-file lists, view
// settings and read times, the hidden application folders, the two size
// limits (64-bit), file names, locks and titles, files added from uploads,
// stored files and drafts with their versions, back copies and rollbacks, the
// trash with its retention and restore, "DeleteAll" in committed slices, and
// the 64-bit size totals of folders, the root and the trash.
//
// HCabinetLogic: the operations of the shared file cabinet, without state of
// their own. Everything hangs below the system child "Cabinet" (the root of
// the "Cabinet" store): the sets "Files" and "Folders", the per-user map
// "Users", the relations "Root", "HiddenRoot" and "Groups". Sets, maps and
// the three kinds of root folder are made the first time they are asked for.
// A lookup of an object that must exist throws HServerException 501.
#pragma once

#include <cstdint>
#include <vector>

#include "TXTools/strings/HBasicString.h"

class HAccess;
class HProperties;
class HUniqueDWordArray;
class HCollection;
class HMap;
class HObject;
class HSharedFile;
class HSharedFolder;
class HTarget;
class HUploadedFile;

class HCabinetLogic {
public:
    // --- Lookups.
    // The system child "Cabinet" (never made here).
    static HTarget* GetRoot();
    static HCollection* GetFiles();
    static HCollection* GetFoldersSet();
    static HTarget* GetFile(uint32_t fileID);
    // Null when there is no such file.
    static HTarget* FindFile(uint32_t fileID);
    // Id 0 is the root folder.
    static HSharedFolder* GetFolder(uint32_t folderID);
    static HSharedFolder* GetFolderFromSet(HCollection* folders, uint32_t folderID);
    static HSharedFolder* GetRootFolder();
    // Made with rights that name nobody (HServerException 101 when it cannot
    // be listed or linked).
    static HSharedFolder* GetHiddenRoot();
    // Made with "GID" when missing (HServerException 502 when it still is).
    static HSharedFolder* GetGroupFolder(uint32_t groupID);
    // The folder of folderID when not 0, else the group's folder when
    // groupID is not 0, else the root folder.
    static HSharedFolder* ResolveFolder(uint32_t groupID, uint32_t folderID);
    static uint32_t ResolveFolderID(uint32_t groupID, uint32_t folderID);
    static HMap* GetUsersMap();
    // Made (with "UID") when missing.
    static HTarget* GetUserEntry(uint32_t userID);
    // The acting user's "Personal"/"File"; HServerException 10102 for a guest.
    static HTarget* GetPersonalConfig();

    // --- The acting user's rights.
    // The process's file wrapper showing the file, for a user who may read
    // it: 10102 for a guest, 10103 when the file is denied, 501 when missing.
    static HSharedFile* GetSharedFileObject(uint32_t fileID);
    // HServerException 10102 for a guest, 10103 when the folder (or file) is
    // denied full control to the acting user.
    static void CheckFolderFullAccess(HSharedFolder* folder);
    static void CheckFileFullAccess(HObject* file);
    // The same for reading.
    static void CheckFolderReadAccess(HSharedFolder* folder);
    static void CheckFileReadAccess(HObject* file);
    static bool IsFolderReadable(HSharedFolder* folder);
    static bool IsFileReadable(HObject* file);
    // Whether the acting user may have the bytes of the file: by its read
    // right; in the trash only with full control, as for its restore.
    // False for a guest.
    static bool IsFileContentReadable(HObject* file);

    // --- Logs ("Logs", class "List", oldest first).
    // A "Create", "Update", "Rollback", "Rename" or "Text" entry of a file,
    // with the file's current "Subject", "FileName", "Size" and
    // "ExifOrientation"; comment and group only when not empty. 10102 for a
    // guest.
    static HTarget* AddFileLog(HObject* file, const char* command, const char* comment, const char* group);
    // A folder entry with the folder's shown name as "FolderName"; the user
    // only when one is signed in.
    static HTarget* AddFolderLog(HSharedFolder* folder, const char* command, const char* comment);
    // A folder entry about a file: its "Subject" and "FileName" instead of
    // the folder's name.
    static HTarget* AddFolderFileLog(HSharedFolder* folder, HObject* file, const char* command,
                                     const char* comment);

    // The file is not in "Files" or lies in the trash ("Trush").
    static bool IsFileRemoved(uint32_t fileID);
    // A file in the trash is no longer in its folder: changed there, it
    // would count in a folder that does not hold it (501).
    static HTarget* GetFileOutsideTrash(uint32_t fileID);
    // Below the hidden root ("IsHidden"); false for null.
    static bool IsHiddenFolder(HSharedFolder* folder);
    // Neither a sub-folder nor a file in it.
    static bool IsFolderEmpty(HSharedFolder* folder);
    // The folder of a file (relation "Folder"); null when it has none.
    static HSharedFolder* GetFileFolder(HObject* file);

    // --- Folders. Every change needs full control of the folder it changes
    // (and of a new parent): HServerException 10103, 10102 for a guest, 501
    // for an unknown id, 10204 for a name that is not UTF-8; nothing is
    // changed by a refusal.
    // The new folder's id; skipCheck (the system's own hidden folders)
    // leaves out the rights test of the parent (0: the root folder).
    static uint32_t CreateFolder(const char* name, const char* memo, uint32_t parentID, bool skipCheck);
    // 1, or 0 for an unnamed folder, a move into its own subtree or a move of
    // a folder without parent (newParentID 0: no move).
    static int ModifyFolder(uint32_t folderID, const char* name, const char* memo, uint32_t newParentID);
    // Also empties "Memo"; 0 for an unnamed folder.
    static int ModifyFolderName(uint32_t folderID, const char* name);
    static int ModifyFolderMemo(uint32_t folderID, const char* memo);
    static void SetFolderNameMemo(HSharedFolder* folder, const char* name, const char* memo);
    // Non-zero when deleted; the root folder and folders holding a folder or
    // a file are kept (0). A form post only (HQVException 14011).
    static int DeleteFolder(uint32_t folderID);
    static bool IsUnnamedFolder(HSharedFolder* folder);
    static bool IsUnnamedFolderID(uint32_t folderID);
    static bool IsInSubtree(uint32_t folderID, HSharedFolder* folder);
    // 1 when the shared tree holds a loop.
    static int CheckHierarchy();
    static bool CheckHierarchyToRoot(HSharedFolder* folder);
    // Moves every folder on a loop directly below the target: 1, or 0 when
    // "Folders" is no collection.
    static int RepairHierarchy(uint32_t targetID);
    // Shared folders that older versions let a user leave without a name
    // (or with a blank one), which the trees of DeleteAll and the totals
    // lost: each goes below the root folder under the last name its log
    // recorded (kUntitledFolderName without one), with rights that give
    // its creator (the user of its "Create" entry) full control and
    // nobody else. No rights check: the system's own repair of stored
    // data. The number of folders repaired.
    static int RepairUnnamedFolders();
    static constexpr const char* kUntitledFolderName = "無題のフォルダ";
    // 1 and the shown name of the file's folder ("（ルートフォルダ）" for the
    // root folder), or 0 for an unknown or unreadable file.
    static int GetFileFolderName(uint32_t fileID, HBasicString<>& text);
    static bool IsAvailableGroupFolder(uint32_t groupID);

    // --- Rights. Both need full control of the folder or file and a form
    // post; both answer 1. A file in the trash keeps its rights (501).
    static int SetFolderAccess(uint32_t folderID, const HProperties& parameters);
    static int SetFileAccess(uint32_t fileID, const HProperties& parameters);

    // --- Subscriptions and the changed-file lists.
    // For the acting user, who must be able to read the folder.
    static void SubscribeFolder(uint32_t folderID, bool subscribe, bool recursive);
    // 0 without administrator mode; else the integers of every "UID" (a
    // value that is no integer is left out).
    static int AdminSubscribeFolder(uint32_t groupID, uint32_t folderID, const HProperties& parameters);
    static void SetAdminSubscribes(HSharedFolder* folder, const std::vector<uint32_t>& ids);
    static bool IsForceSubscribed(HSharedFolder* folder, uint32_t userID);
    static bool IsSubscribedFolder(HSharedFolder* folder, uint32_t userID);
    static bool IsSubscribedFile(uint32_t fileID, uint32_t userID);
    static void CollectSubscribers(HSharedFolder* folder, HUniqueDWordArray& ids);
    // After a change of the file (or its removal) in its folder.
    static void NotifyFileChanged(HObject* file, bool removed);
    static void UpdateNotifyFiles(HObject* file, uint32_t userID, bool removed);
    static void ForgetNotifiedFile(HObject* file);
    static void RemoveNotifyFile(HObject* file, uint32_t userID);
    // Someone else changed the file, in a folder the acting user subscribes
    // to and may read, within the last 31 days.
    static bool IsFileUpdated(uint32_t fileID);

    // --- The acting user's view settings.
    static void SetViewOption(uint32_t folderID, const char* view, const char* iconSize);
    static void UpdateAccessTime(uint32_t fileID);

    static int CompareDWord(uint32_t a, uint32_t b);

    // --- Hidden application folders: below the hidden root one folder per
    // application ("Personal", "Forum", "Message"), below that one per key
    // (key 0: the application folder itself).
    // Null when missing; names compared without regard to ASCII case.
    static HSharedFolder* FindHiddenFolder(const char* name, uint32_t key);
    static HSharedFolder* GetOrCreateHiddenFolder(const char* name, uint32_t key);
    // The cabinet store and its hidden root exist; nothing is made.
    static bool HasHiddenArea();
    // The keys of the application's keyed folders in key order; none when
    // the application folder or its map is missing.
    static std::vector<uint32_t> GetHiddenFolderKeys(const char* name);
    // Non-zero when the hidden folder was empty and is deleted now.
    static int RemoveEmptyHiddenFolder(uint32_t folderID);
    static bool IsFileInHiddenFolder(uint32_t fileID);
    // The file when it exists outside the trash and has a folder, with that
    // folder's id and readable cleared when the folder denies reading; null
    // (outputs untouched) otherwise.
    static HTarget* GetReadableFile(uint32_t fileID, uint32_t& folderID, bool& readable);
    // The rights the owning application gives a hidden folder or file (the
    // acting user holds none there until they are set); 10103 for anything
    // outside the hidden area, 10102 for a guest.
    static void SetHiddenFolderAccess(HSharedFolder* folder, const HProperties& parameters);
    static void SetHiddenFileAccess(HObject* file, const HProperties& parameters);

    // --- Size limits (Config/"Cabinet", KiB; 0 for none).
    // In bytes: "AttachedFileLimit" for attachments, else "StandardFileLimit".
    static int64_t GetFileSizeLimit(bool attachments);
    static int64_t GetFolderFileSizeLimit(uint32_t folderID);
    // HQVException 14905 (shared folder) or 14906 (hidden folder) when the
    // folder's limit is set and below size.
    static void CheckFolderSizeLimit(HSharedFolder* folder, int64_t size);
    // The administrator's settings from the request parameters of the same
    // names: HServerException 10201 for a value that is no integer from 0 to
    // 2048000 or that would make the attachment limit the larger one.
    static void SetFileLimit(const HProperties& parameters);
    static void SetAttachFileLimit(const HProperties& parameters);
    // --- Files: names, locks and titles.
    // The first file of the list but the ignored one whose "Subject" (or
    // "FileName" when it has none) is the name byte for byte; null for none.
    static HTarget* FindFileByName(HObject* files, const char* name, uint32_t ignoredID);
    // The name is the subject, or the file name without one: HServerException
    // 10302 when both are empty, HQVException 14901 when another file has it.
    static void CheckDuplicateName(HObject* files, const char* subject, const char* fileName, uint32_t ignoredID);
    // "Create", "Update" and "Rollback" entries start a version.
    static bool IsVersionLog(HObject* entry);
    static int IsLockEnabled();
    static int IsBackEnabled();
    // The lock holder's id while that user exists, else 0.
    static uint32_t GetLockingEditor(HObject* file);
    // 1 when locked, 0 when locking is off; full control of the file, and
    // HQVException 14902 while anybody holds the lock.
    static int LockFile(uint32_t fileID);
    // Only the holder, or a user with full control of the file, may take
    // the lock away (10103); 501 for a file in the trash, which no
    // operation changes.
    static int UnlockFile(uint32_t fileID);
    // The new title, checked against the folder's other names outside the
    // hidden area, logged as "Rename"; the file's id. 501 for a file in the
    // trash.
    static uint32_t ModifyFileSubject(uint32_t fileID, const char* subject, const char* group);

    // The modifier information and the acting user's "Mail" as
    // "ModifierMail".
    static void StampFileModifier(HTarget* file, const char* group);
    // Queues the removal of the bytes stored under the object id ("Cabinet"
    // folder of the file area), run after the commit.
    static void QueueStoreFileRemoval(uint32_t id);

    // --- Adding and changing files. Every operation needs a signed-in user
    // (10102) and full control of the file and of a target folder (10103);
    // names must be free in a shared folder (14901, 10302 without any).
    // 14926 once "Files" holds the server's file count limit.
    static void CheckFileCount();
    // A new file of the folder (0: the root folder) with its "Create" log
    // entry, counted in the folder's size; 14905 or 14906 over the limit.
    static HTarget* CreateFile(const char* subject, const char* description, const char* group, int32_t backs,
                               const char* comment, const char* fileName, int64_t size, uint32_t folderID,
                               int orientation);
    // The new file's id; the upload is saved under it after the commit.
    static uint32_t AddFileFromUpload(const char* subject, const char* description, const char* group,
                                      int32_t backs, const char* comment, HUploadedFile* upload, uint32_t folderID);
    // Takes over another application's stored file application/id1[/id2]
    // (moved, not copied): the new id, or 0 when there is no such file.
    static uint32_t AddFileFromStoredFile(const char* subject, const char* description, const char* group,
                                          int32_t backs, const char* comment, const char* application, uint32_t id1,
                                          uint32_t id2, const char* fileName, uint32_t folderID);
    // A new file of the folder copied from a stored file the caller owns
    // (a draft, a saved upload; the path is the caller's, never a request's),
    // without subject or description: the new id, or 0 when there is no
    // such regular file. The copy runs after the commit.
    static uint32_t AddFileCopy(const char* group, const char* sourcePath, const char* fileName, uint32_t folderID);
    // One file per "File" parameter from the acting user's drafts: 10204
    // without any, 501 for an unknown draft, 101 without its "FILE_ID<id>"
    // prefix, 14901 for a name two drafts share.
    static void AddFilesFromDrafts(const HProperties& parameters, uint32_t folderID);
    // A new title and description, and a move when folderID (0: the root
    // folder) names another folder than the file's (the file's own rights
    // go with the move). 1.
    static int ModifyFile(uint32_t fileID, const char* subject, const char* description, const char* group,
                          int32_t backs, const char* comment, uint32_t folderID);
    // Moves the file with its size, no log; skipCheck for the system's own
    // moves. 1.
    static int MoveFile(uint32_t fileID, uint32_t folderID, bool skipCheck);
    // A new current version from the upload; with back copies on, the
    // replaced one is kept and copies beyond "Backs" go. While locking is on
    // the acting user must hold the lock (14903, 14902 for another's). 1.
    static int UploadNewVersion(uint32_t fileID, const char* group, const char* comment, HUploadedFile* upload);
    // The kept version of the log entry becomes current, the current one a
    // kept copy: 14904 for an entry without its bytes, 14902 while another
    // user holds the lock. 1.
    static int RollbackFile(uint32_t fileID, uint32_t entryID, const char* group);
    // The UTF-8 text of the stored plain-text file folder/id of at most
    // 10 MiB; false otherwise. A cabinet file needs what its download
    // needs (IsFileContentReadable, else 10103), another area the
    // administrator (10104).
    static bool GetTextContent(const char* folder, uint32_t id, const char* fileName, int64_t size,
                               HBasicString<>& text);

    // --- Trash, deletion and size totals. Sizes are 64-bit; a folder's own
    // size counts the files directly in it with their kept older versions,
    // the trash total lies on the root folder. No total goes below zero.
    // A removal: a shared file goes to the trash (files there longer than
    // "Dusts" days go first), a hidden one is destroyed at once. 10102 for a
    // guest unless allowed, 10103 without full control unless skipped,
    // 14902 for a shared file locked while locking is on. Answers 1.
    static int RemoveFile(uint32_t fileID, const char* comment, bool skipCheck, bool allowGuest);
    // Every file of the folder, without rights check (the system's own
    // clean-up of a user's folder).
    static void RemoveFolderFiles(uint32_t folderID);
    // Queues the removal of the file's bytes and kept older versions;
    // takes them off the trash total unless keepTrashTotal. The caller
    // takes the file out of "Files".
    static void DestroyFile(HObject* file, bool keepTrashTotal);
    // The trash entries whose time ran out are destroyed, oldest first.
    static void PurgeTrash();
    // Back into the folder it was removed from (501 otherwise), for a user
    // with full control of both; the name must still be free there. 1.
    static int RestoreFile(uint32_t folderID, uint32_t fileID, const char* comment);
    // The object's "TimeStamp" lies within the trash's retention.
    static bool CanRestore(HObject* object);
    // The administrator empties a folder (with recursion its subtree, with
    // deleteFolders also its named sub-folders) for at most 60 seconds: 1
    // when work remains, 0 when done. 14922 for a hidden or unknown folder,
    // and for the root folder with recursion.
    static int DeleteAllFiles(uint32_t folderID, bool recursive, bool deleteFolders);
    // 0 when emptied, -1 or -2 when the deadline (GetNow seconds) stopped it.
    static int DeleteFolderContents(uint32_t folderID, bool recursive, bool deleteFolders, int32_t deadline,
                                    int32_t& counter);
    // Destroys a file without the trash, with its folder's total.
    static void DestroyFolderFile(HObject* file);

    static uint64_t GetFileTotalSize(HObject* file);
    // The stored halves, or "TotalSize" while they are missing; a
    // "TotalSize" alone at its cap is recounted from the files and split.
    static uint64_t GetFolderOwnSize(HSharedFolder* folder);
    // The subtree's own sizes; for the root folder also the group folders
    // and the trash.
    static uint64_t GetFolderTotalSize(HSharedFolder* folder);
    // The stored total; counted from the trash while none is stored.
    static uint64_t GetTrashSize();
    static uint64_t CountTrashSize();
    static void SetFolderOwnSize(HSharedFolder* folder, uint64_t size);
    static void SetTrashSize(uint64_t size);
    static void AddFolderSize(HSharedFolder* folder, uint64_t amount, bool subtract);
    static void AddTrashSize(uint64_t amount, bool subtract);
    static bool IsTotalSizeNormalized(HSharedFolder* folder);
    // "%.2fGB" from 1 GiB up, else whole megabytes rounded up ("%ldMB").
    static HBasicString<> FormatSize(uint64_t size);
    static HBasicString<> GetFormattedFolderSize(uint32_t folderID, bool recursive);
    static HBasicString<> GetFormattedTrashSize();
    // Recounts every folder's own size and the trash total from the files
    // and commits the cabinet's store (HServerException 403 when it fails).
    static void NormalizeTotalSizeAll();
    static void RecomputeFolderSize(HSharedFolder* folder);
    static void RecomputeSubtreeSizes(HSharedFolder* folder);

    // A positive limit and one of the acting user's draft files
    // (Personal/"Draft"/"Files"; 501 for an unknown id) larger than it.
    static bool IsDraftFileOverLimit(const std::vector<uint32_t>& draftIDs, int64_t limit);
};

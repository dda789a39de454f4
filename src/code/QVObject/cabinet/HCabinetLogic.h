// HCabinetLogic: the operations of the shared file cabinet, without state of
// their own. Everything hangs below the system child "Cabinet" (the root of
// the "Cabinet" store): the sets "Files" and "Folders", the per-user map
// "Users", the relations "Root", "HiddenRoot" and "Groups". Sets, maps and
// the three kinds of root folder are made the first time they are asked for.
// A lookup of an object that must exist throws HServerException 501.
#pragma once

#include <cstdint>
#include <vector>

#include "TXTools/HBasicString.h"

class HAccess;
class HProperties;
class HUniqueDWordArray;
class HCollection;
class HMap;
class HObject;
class HSharedFile;
class HSharedFolder;
class HTarget;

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
    // 1 and the shown name of the file's folder ("（ルートフォルダ）" for the
    // root folder), or 0 for an unknown or unreadable file.
    static int GetFileFolderName(uint32_t fileID, HBasicString<>& text);
    static bool IsAvailableGroupFolder(uint32_t groupID);

    // --- Rights. Both need full control of the folder or file and a form
    // post; both answer 1.
    static int SetFolderAccess(uint32_t folderID, const HProperties& parameters);
    static int SetFileAccess(uint32_t fileID, const HProperties& parameters);

    // --- Subscriptions and the changed-file lists.
    // For the acting user, who must be able to read the folder.
    static void SubscribeFolder(uint32_t folderID, bool subscribe, bool recursive);
    // 0 without administrator mode; else the integers of every "UID".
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
    // the lock away (10103).
    static int UnlockFile(uint32_t fileID);
    // The new title, checked against the folder's other names outside the
    // hidden area, logged as "Rename"; the file's id.
    static uint32_t ModifyFileSubject(uint32_t fileID, const char* subject, const char* group);

    // A positive limit and one of the acting user's draft files
    // (Personal/"Draft"/"Files"; 501 for an unknown id) larger than it.
    static bool IsDraftFileOverLimit(const std::vector<uint32_t>& draftIDs, int64_t limit);
};

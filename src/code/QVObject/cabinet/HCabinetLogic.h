// HCabinetLogic: the operations of the shared file cabinet, without state of
// their own. Everything hangs below the system child "Cabinet" (the root of
// the "Cabinet" store): the sets "Files" and "Folders", the per-user map
// "Users", the relations "Root", "HiddenRoot" and "Groups". Sets, maps and
// the three kinds of root folder are made the first time they are asked for.
// A lookup of an object that must exist throws HServerException 501.
#pragma once

#include <cstdint>

class HAccess;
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

    // The folder of a file (relation "Folder"); null when it has none.
    static HSharedFolder* GetFileFolder(HObject* file);
};

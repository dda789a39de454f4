// HMyFolderShellServices: what the program shell offers the personal folders
// of their neighbours today: the session's administrator mode, the stores of
// a long removal, and the message store's record of a user's deletion and of
// who left a message, the confirmation of reading and the final deletion
// of a message, the message an element stands for, and the memos' files in
// the user's own hidden cabinet folder. For the rest of the message store
// the default answers stay.
#pragma once

#include "QVObject/myfolder/MyFolderServices.h"

class HMyFolderShellServices : public HMyFolderServices {
public:
    // The system object's administrator mode.
    bool IsAdministrator() override;
    // "Personal", "Message" and "Cabinet" are stores of this installation.
    bool AreRemovalStoresOpen() override;
    // Commits each of the three that is open for writing; HServerException
    // 403 when a commit fails. Loaded objects stay valid.
    void CommitRemovalPortion() override;
    // The private message of that store number (0: the "Message" store) and
    // id; null when it is gone.
    HObject* FindMessage(uint32_t dbid, uint32_t eid) override;
    // The login user's deletion, removal or restore of the message.
    void MarkMessageDeleted(HObject* message, int32_t now, bool removed, bool deleted) override;
    // The login user left the message of the element.
    bool IsOutReceiver(HObject* element) override;
    // The login user's confirmation of the message through the element.
    void ConfirmMessage(int storeKind, uint32_t dbid, uint32_t eid, int32_t ctime, uint32_t elementID,
                        uint32_t userID) override;
    // The final deletion of a message that every participant removed.
    void DeleteMessage(int storeKind, HObject* message) override;

    // The memos' files: the cabinet's files of the user's hidden folder
    // ("Personal", his id); sizes in 64 bits.
    bool IsFileRemoved(uint32_t fileID) override;
    bool IsFileInHiddenFolder(uint32_t fileID) override;
    int64_t GetFileSize(uint32_t fileID) override;
    // Only a file of a hidden folder: a shared folder's file stays.
    void RemoveFile(uint32_t fileID) override;
    bool PrepareHiddenFolder(uint32_t userID) override;
    int64_t GetHiddenFolderFileSizeLimit(uint32_t userID) override;
    // A copy of the draft's stored file in the user's hidden folder, made
    // after the commit.
    uint32_t AddFileFromStoredFile(uint32_t userID, const char* group, const char* sourcePath,
                                   const char* fileName) override;

    // Installs the one instance for the process.
    static void Install();
};

// HMyFolderShellServices: what the program shell offers the personal folders
// of their neighbours today: the session's administrator mode, the stores of
// a long removal, and the message store's record of a user's deletion and of
// who left a message, the confirmation of reading and the final deletion
// of a message. For the rest of the message store and the file cabinet
// the default answers (no message, no file) stay.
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
    // The login user's deletion, removal or restore of the message.
    void MarkMessageDeleted(HObject* message, int32_t now, bool removed, bool deleted) override;
    // The login user left the message of the element.
    bool IsOutReceiver(HObject* element) override;
    // The login user's confirmation of the message through the element.
    void ConfirmMessage(int storeKind, uint32_t dbid, uint32_t eid, int32_t ctime, uint32_t elementID,
                        uint32_t userID) override;
    // The final deletion of a message that every participant removed.
    void DeleteMessage(int storeKind, HObject* message) override;

    // Installs the one instance for the process.
    static void Install();
};

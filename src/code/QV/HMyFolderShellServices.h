// HMyFolderShellServices: what the program shell offers the personal folders
// of their neighbours today: the session's administrator mode and the stores
// of a long removal. The message store and the file cabinet are not part of
// the shell yet; for them the default answers (no message, no file) stay.
#pragma once

#include "QVObject/MyFolderServices.h"

class HMyFolderShellServices : public HMyFolderServices {
public:
    // The system object's administrator mode.
    bool IsAdministrator() override;
    // "Personal", "Message" and "Cabinet" are stores of this installation.
    bool AreRemovalStoresOpen() override;
    // Commits each of the three that is open for writing; HServerException
    // 403 when a commit fails. Loaded objects stay valid.
    void CommitRemovalPortion() override;

    // Installs the one instance for the process.
    static void Install();
};

// HBackupBatchCommand: the job "backup". It copies the data folder and the
// file folder into <backupDir>/txbackuptmp, renames that to txbackup<stamp>
// and keeps the newest maxRotation backups. The settings "backupDir" and
// "maxRotation" come from the job's scheduler entry. Object stores are
// copied through SQLite's backup API, so a store that a request is writing
// is copied as one committed state; everything the backup holds is readable
// by its owner only (folders 0700, files 0600).
#pragma once

#include "QV/batch/HBatchCommandBase.h"

class HBackupBatchCommand : public HBatchCommandBase {
public:
    HBackupBatchCommand(const char* name, int openWaitSeconds);

    bool OpenLog() override;
    bool Execute(HServer&, HCGIArgs&) override { return RunBackup(); }

    bool RunBackup();
    bool LoadBackupDir(HBasicString<>& out);
    bool LoadMaxRotation(int& out);
    // Copies the tree at source into target, which must not exist yet.
    bool CopyDirectoryTree(const char* source, const char* target);
    bool RotateBackups(const char* backupDir, int maxRotation);

    // An absolute path that is neither the data folder nor the file folder
    // nor inside either.
    static bool IsValidBackupDir(const char* path);

private:
    // One store file through the backup API; false with the reason logged.
    bool CopyStore(const char* source, const char* target);
};

// HFileCommand: the command object "File", through which the cabinet pages reach
// the cabinet logic: files, versions, locks, the trash, downloads singly and
// as a zip, folders, subscriptions, size limits and the folder-tree checks. It
// holds nothing between calls; each method checks who may act, calls one
// operation of the cabinet logic and answers a shared value.
#pragma once

#include "QV/command/HCommandBase.h"

class HFileCommand : public HCommandBase {
public:
    HFileCommand();
    ~HFileCommand() override;
    const HValue* Call(const char* method, HArgs& args) override;

    // Files, versions, the trash and downloads (HFileCommandFiles.cpp).
    const HValue* PersonalConfig(HArgs& args);
    const HValue* Add(HArgs& args);
    const HValue* Modify(HArgs& args);
    const HValue* Lock(HArgs& args);
    const HValue* Unlock(HArgs& args);
    const HValue* Upload(HArgs& args);
    const HValue* Delete(HArgs& args);
    const HValue* DeleteMulti(HArgs& args);
    const HValue* RollBack(HArgs& args);
    const HValue* Restore(HArgs& args);
    const HValue* GetSizeKB(HArgs& args);
    const HValue* CanRestore(HArgs& args);
    const HValue* IsInformed(HArgs& args);
    const HValue* GetSharedFile(HArgs& args);
    const HValue* DownloadZipFile(HArgs& args);
    const HValue* GetExportMaxFileSizeMB(HArgs& args);
    const HValue* GetTextContent(HArgs& args);
    const HValue* UpdateAccessTime(HArgs& args);
    const HValue* ModifyFileSubject(HArgs& args);

    // Folders, subscriptions, limits and tree checks (HFileCommandFolders.cpp).
    const HValue* AddFolder(HArgs& args);
    const HValue* ModifyFolder(HArgs& args);
    const HValue* ModifyFolderMemo(HArgs& args);
    const HValue* DeleteFolder(HArgs& args);
    const HValue* GetFolder(HArgs& args);
    const HValue* GetHiddenFolder(HArgs& args);
    const HValue* ConvertGroupID(HArgs& args);
    const HValue* IsAvailableGroupFolder(HArgs& args);
    const HValue* GetFormattedFolderTotalSize(HArgs& args);
    const HValue* GetFormattedTrushTotalSize(HArgs& args);
    const HValue* NormalizeTotalSizeAll(HArgs& args);
    const HValue* IsTotalSizeNormalized(HArgs& args);
    const HValue* SetViewOption(HArgs& args);
    const HValue* SubscribeFolder(HArgs& args);
    const HValue* UnsubscribeFolder(HArgs& args);
    const HValue* AdminSubscribeFolder(HArgs& args);
    const HValue* IsSubscribedFolder(HArgs& args);
    const HValue* IsForceSubscribedFolder(HArgs& args);
    const HValue* SetFolderAccess(HArgs& args);
    const HValue* SetFileLimit(HArgs& args);
    const HValue* SetAttachFileLimit(HArgs& args);
    const HValue* ModifyFolderName(HArgs& args);
    const HValue* DeleteAll(HArgs& args);
    const HValue* CheckHierarchy(HArgs& args);
    const HValue* CheckHierarchyToRoot(HArgs& args);
    const HValue* RepairHierarchy(HArgs& args);
};

// HMyFolderCommand: the command object "MyFolder", the signed-in user's
// personal folders: folders and their subscriptions, the elements filed in
// them (messages and memos), the sort filters, the Trash, and the memo size
// limits, which only the administrator sets. Every method works on the
// session user's own folders; ids from the request name nothing of anybody
// else's. Deletions and limit changes need the session's posted form.
#pragma once

#include "QV/command/HCommandBase.h"

class HMyFolderCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // Folders ("Name", "Memo", "PID", "FID" request parameters).
    const HValue* Add(HArgs& args);
    const HValue* Modify(HArgs& args);
    // Argument 0 the removal flag, argument 1 the request parameter that
    // says whether elements remain (time ran out).
    const HValue* Delete(HArgs& args);
    const HValue* Subscribe(HArgs& args);
    const HValue* SubscribeFolder(HArgs& args);
    const HValue* UnsubscribeFolder(HArgs& args);
    const HValue* IsSubscribedFolder(HArgs& args);
    const HValue* GetFolder(HArgs& args);
    // Folder, with subfolders, delete the subfolders, result parameter.
    const HValue* DeleteAllElements(HArgs& args);

    // Elements ("EID" request parameters).
    const HValue* MoveElements(HArgs& args);
    // Removal flag, result parameter, parameter of the remaining ids.
    const HValue* DeleteElements(HArgs& args);
    const HValue* RemoveElement(HArgs& args);
    const HValue* IsSubscribedElement(HArgs& args);

    // Memos: "Subject", "Data", "HtmlData", the draft files "File" and
    // "Group".
    const HValue* AddMemo(HArgs& args);
    const HValue* ModifyMemo(HArgs& args);
    const HValue* GetMemoSizeKB(HArgs& args);
    const HValue* GetMemoTotalSizeMB(HArgs& args);

    // Sort filters: "FID", "ID", "Name", "OR", "ConditionCount" and the
    // numbered "Type", "Text", "Expr".
    const HValue* AddFilter(HArgs& args);
    const HValue* ModifyFilter(HArgs& args);
    const HValue* DeleteFilter(HArgs& args);
    const HValue* TestFilter(HArgs& args);
    const HValue* GetSearch(HArgs& args);

    // Memo limits in MB.
    const HValue* GetMemoUserLimit(HArgs& args);
    const HValue* SetMemoLimit(HArgs& args);
    const HValue* SetMemoUserLimit(HArgs& args);
    const HValue* AddMemoUserLimit(HArgs& args);
    // 1 when the memos exceed argument 1 MB (the user's limit without it).
    const HValue* CheckMemoLimit(HArgs& args);
    const HValue* ImportCSV(HArgs& args);

    // "UseTrash" and "Dusts" (days the Trash keeps an element).
    const HValue* SetTrash(HArgs& args);
    const HValue* CanUseTrash(HArgs& args);
};

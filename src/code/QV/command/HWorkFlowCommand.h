// HWorkFlowCommand: the command object "WorkFlow", through which the workflow
// pages reach the workflow logic: form folders, forms, input items and routes,
// their managers, requests from draft through approval, and the request lists.
// It holds nothing between calls; each method checks who may act, calls one
// operation of the workflow logic and answers a shared value.
#pragma once

#include "QV/command/HCommandBase.h"

class HWorkFlowCommand : public HCommandBase {
public:
    HWorkFlowCommand();
    ~HWorkFlowCommand() override;
    const HValue* Call(const char* method, HArgs& args) override;

    // Form folders, forms, items, routes and managers (HWorkFlowCommandForms.cpp).
    const HValue* FolderAdd(HArgs& args);
    const HValue* FolderModify(HArgs& args);
    const HValue* FolderDelete(HArgs& args);
    const HValue* FormAdd(HArgs& args);
    const HValue* FormCopy(HArgs& args);
    const HValue* FormInfo(HArgs& args);
    const HValue* FormMemo(HArgs& args);
    const HValue* FormDelete(HArgs& args);
    const HValue* FormSubject(HArgs& args);
    const HValue* FormOrder(HArgs& args);
    const HValue* ItemAdd(HArgs& args);
    const HValue* ItemModify(HArgs& args);
    const HValue* ItemCopy(HArgs& args);
    const HValue* ItemMove(HArgs& args);
    const HValue* TitleDelete(HArgs& args);
    const HValue* Authorize(HArgs& args);
    const HValue* IsManager(HArgs& args);
    const HValue* IsFolderManager(HArgs& args);
    const HValue* SetManager(HArgs& args);
    const HValue* SetFolderManagerAll(HArgs& args);
    const HValue* ModifyManager(HArgs& args);
    const HValue* FormExportVer(HArgs& args);
    const HValue* FormExportItemsLabel(HArgs& args);
    const HValue* FormExportParallelType(HArgs& args);
    const HValue* ImportFormCSV(HArgs& args);
    const HValue* TitleAdd(HArgs& args);
    const HValue* TitleModify(HArgs& args);
    const HValue* IsDecisionTitle(HArgs& args);
    const HValue* ChangeTitleOrder(HArgs& args);
    const HValue* ManageChangeRouteOrder(HArgs& args);
    const HValue* GetTitleDefUsers(HArgs& args);

    // Requests and approvals (HWorkFlowCommandRequests.cpp).
    const HValue* WorkCreate(HArgs& args);
    const HValue* WorkDelete(HArgs& args);
    const HValue* WorkRemove(HArgs& args);
    const HValue* DraftWorkRemove(HArgs& args);
    const HValue* WorkCancel(HArgs& args);
    const HValue* WorkModify(HArgs& args);
    const HValue* WorkRouteAll(HArgs& args);
    const HValue* WorkCheck(HArgs& args);
    const HValue* WorkSend(HArgs& args);
    const HValue* WorkReSend(HArgs& args);
    const HValue* WorkDraft(HArgs& args);
    const HValue* WorkHandle(HArgs& args);
    const HValue* WorkFinish(HArgs& args);
    const HValue* WorkItemValue(HArgs& args);
    const HValue* DraftWorkItemValue(HArgs& args);
    const HValue* FilesClear(HArgs& args);
    const HValue* FileClear(HArgs& args);
    const HValue* AddWorkMember(HArgs& args);
    const HValue* ChangeWorkMember(HArgs& args);
    const HValue* WorkStop(HArgs& args);
    const HValue* GetCurrentTitle(HArgs& args);
    const HValue* GetCurrentMember(HArgs& args);
    const HValue* GetCurrentUserName(HArgs& args);
    const HValue* IsCurrentUserMyself(HArgs& args);
    const HValue* CheckWorkHandle(HArgs& args);
    const HValue* DeleteAllWork(HArgs& args);
    const HValue* TitlesContainsUser(HArgs& args);

    // Drafts, lists and helpers (HWorkFlowCommandDrafts.cpp).
    const HValue* ValueToString(HArgs& args);
    const HValue* DateCheck(HArgs& args);
    const HValue* GetDraftTop(HArgs& args);
    const HValue* GetWorkDraft(HArgs& args);
    const HValue* GetTitleDraft(HArgs& args);
    const HValue* CheckWorkDraft(HArgs& args);
    const HValue* ClearTitleDraft(HArgs& args);
    const HValue* FormDraftSetDefUser(HArgs& args);
    const HValue* SetFormDraft(HArgs& args);
    const HValue* CreateListSearchTemporary(HArgs& args);
    const HValue* CompareAsString(HArgs& args);
    const HValue* GetListIndex(HArgs& args);
    const HValue* CheckSpace(HArgs& args);
    const HValue* GetSearch(HArgs& args);
    const HValue* SetUserNotifyForward(HArgs& args);
};

// HProjectCommand: the command object "Project", the script face of the
// project application: projects with their themes, tasks, items, links and
// milestones, documents with comments and the writer's draft, the user's
// own view of a project's tree, and the helpers the project pages call
// while rendering. Every change goes through the project logic, which
// checks the acting user's right itself (HServerException 10102 for a
// guest, 10103 without the right). The command keeps only the search
// objects it made for the page (freed by DestroySearch or with the
// command) and the page's small object stack.
#pragma once

#include <memory>
#include <vector>

#include "QV/command/HCommandBase.h"

class HProjectCommand : public HCommandBase {
public:
    HProjectCommand();
    ~HProjectCommand() override;

    const HValue* Call(const char* method, HArgs& args) override;

    // Projects, themes, tasks, items, links, milestones and access.
    const HValue* CanModifyTaskState(HArgs& args);
    const HValue* Update(HArgs& args);
    const HValue* Entry(HArgs& args);
    const HValue* Modify(HArgs& args);
    const HValue* Delete(HArgs& args);
    const HValue* Finish(HArgs& args);
    const HValue* Resume(HArgs& args);
    const HValue* ModifyManager(HArgs& args);
    const HValue* EntryTheme(HArgs& args);
    const HValue* ModifyTheme(HArgs& args);
    const HValue* DeleteTheme(HArgs& args);
    const HValue* EntryTask(HArgs& args);
    const HValue* ModifyTask(HArgs& args);
    const HValue* DeleteTask(HArgs& args);
    const HValue* StartTask(HArgs& args);
    const HValue* FinishTask(HArgs& args);
    const HValue* SetTaskStatus(HArgs& args);
    const HValue* AddItem(HArgs& args);
    const HValue* ModifyItem(HArgs& args);
    const HValue* DeleteItem(HArgs& args);
    const HValue* AddLink(HArgs& args);
    const HValue* ModifyLink(HArgs& args);
    const HValue* DeleteLink(HArgs& args);
    const HValue* AddMilestone(HArgs& args);
    const HValue* ModifyMilestone(HArgs& args);
    const HValue* DeleteMilestone(HArgs& args);
    const HValue* SetLogo(HArgs& args);
    const HValue* SetMessage(HArgs& args);
    const HValue* SetUserMemo(HArgs& args);
    const HValue* IsAccessRead(HArgs& args);
    const HValue* IsAccessModify(HArgs& args);
    const HValue* IsAccessManage(HArgs& args);
    const HValue* ImportCSV(HArgs& args);
    const HValue* AdjustDate(HArgs& args);
    const HValue* DeleteAll(HArgs& args);

    // Documents, comments, drafts, views and page helpers.
    const HValue* AddComment(HArgs& args);
    const HValue* DeleteComment(HArgs& args);
    const HValue* AddDocument(HArgs& args);
    const HValue* ModifyDocument(HArgs& args);
    const HValue* DeleteDocument(HArgs& args);
    const HValue* SetDocumentNotify(HArgs& args);
    const HValue* LockDocument(HArgs& args);
    const HValue* ReleaseDocument(HArgs& args);
    const HValue* ClearDraft(HArgs& args);
    const HValue* SetDraft(HArgs& args);
    const HValue* CopyDraft(HArgs& args);
    const HValue* InitDraft(HArgs& args);
    const HValue* LimitPath(HArgs& args);
    const HValue* GetPathSelect(HArgs& args);
    const HValue* SetPersonalView(HArgs& args);
    const HValue* Read(HArgs& args);
    const HValue* CreateSearch(HArgs& args);
    const HValue* DestroySearch(HArgs& args);
    const HValue* GetPathString(HArgs& args);
    const HValue* GetParentProject(HArgs& args);
    const HValue* GetDocNotifyString(HArgs& args);
    const HValue* GetTaskMembersString(HArgs& args);
    const HValue* GetProjectSearch(HArgs& args);
    const HValue* PushObject(HArgs& args);
    const HValue* PopObject(HArgs& args);
    const HValue* IsModifiedContents(HArgs& args);
    const HValue* SortItems(HArgs& args);
    const HValue* EnumItems(HArgs& args);
    const HValue* ChangeMemberOrder(HArgs& args);
    const HValue* SimpleReply(HArgs& args);

private:
    // The searches made by CreateSearch and not yet destroyed.
    std::vector<std::unique_ptr<HObject>> m_searches;
    // PushObject's stack, top last; a destroyed search leaves it.
    std::vector<HObject*> m_stack;
};

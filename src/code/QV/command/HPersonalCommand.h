// HPersonalCommand: the command object of the module "Personal", what the
// personal settings pages and the top page ask of the logged-in user's own
// data: the top page's layout and portlets, the start and header menus,
// personal groups, the profile and password, draft files and the request's
// drafts, marks, saved searches, the top page's notification lists and
// small display switches. The personal logic (HPersonalLogic) acts on the
// session's user alone and refuses a guest; every change of the profile,
// the groups or the password also needs the session's posted form.
#pragma once

#include "QV/command/HCommandBase.h"

class HPersonalCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // Top page, menus, groups and profile.
    const HValue* Config(HArgs& args);
    // HServerException 101 for an unset name other than "SubjectCols".
    const HValue* ConfigValue(HArgs& args);
    const HValue* PersonalConfig(HArgs& args);
    const HValue* TopPageConfig(HArgs& args);
    const HValue* GetTopPageLayoutInUse(HArgs& args);
    const HValue* ClearTopPageLayout(HArgs& args);
    // The layout changes: HQVException 14208 while the user has no layout
    // of his own.
    const HValue* AddPortlet(HArgs& args);
    const HValue* RemovePortlet(HArgs& args);
    const HValue* MovePortlet(HArgs& args);
    const HValue* SetPortletLayout(HArgs& args);
    const HValue* ResetPortletLayout(HArgs& args);
    const HValue* GetPortlet(HArgs& args);
    const HValue* GetPortletPart(HArgs& args);
    const HValue* GetPortletOrder(HArgs& args);
    const HValue* CopyTopPageLayoutFromDefault(HArgs& args);
    const HValue* GetTopPageSystemDefaultLayout(HArgs& args);
    // Null unless exactly one argument is given.
    const HValue* IsRequiredPortletLibrary(HArgs& args);
    const HValue* IsLayoutCustomizeEnabled(HArgs& args);
    const HValue* ModifyUser(HArgs& args);
    const HValue* ModifyUserGroup(HArgs& args);
    const HValue* AddGroup(HArgs& args);
    const HValue* ModifyGroup(HArgs& args);
    const HValue* DeleteGroup(HArgs& args);
    const HValue* SetLinkView(HArgs& args);
    const HValue* InitMenu(HArgs& args);
    const HValue* AddStartMenu(HArgs& args);
    const HValue* ModifyStartMenu(HArgs& args);
    const HValue* DeleteStartMenu(HArgs& args);
    const HValue* AddHeaderMenu(HArgs& args);
    const HValue* ModifyHeaderMenu(HArgs& args);
    const HValue* UpdateToolMenuTimestamp(HArgs& args);
    // The page's mode (argument 0) decides whether the change must happen
    // (see HQVSystem::ChangePassword); outside the login's password-age
    // pages the request must give the current password ("Current").
    const HValue* ChangePassword(HArgs& args);

    // Drafts, marks, searches, lists and switches.
    // HServerException 10302 without an uploaded "File".
    const HValue* AttachFile(HArgs& args);
    // HServerException 10103 for a file the user may not read.
    const HValue* ReuseFile(HArgs& args);
    const HValue* ReuseDBFieldFile(HArgs& args);
    const HValue* GetPrivateMessages(HArgs& args);
    const HValue* GetPublicMessages(HArgs& args);
    const HValue* GetNotifiedMail(HArgs& args);
    const HValue* GetNotifiedReportIdMap(HArgs& args);
    const HValue* GetNotifiedProjectIds(HArgs& args);
    const HValue* GetMessageDraft(HArgs& args);
    // 0 without an argument, nothing changed.
    const HValue* SetIDDraft(HArgs& args);
    const HValue* GetIDDraft(HArgs& args);
    const HValue* SetBackPageParameter(HArgs& args);
    // HServerException 301 with fewer than two arguments.
    const HValue* SetSearchCondition(HArgs& args);
    const HValue* RemoveSearchCondition(HArgs& args);
    const HValue* GetSearchConfig(HArgs& args);
    const HValue* SaveScheduleSearchCondition(HArgs& args);
    const HValue* RemoveScheduleSearchCondition(HArgs& args);
    // An object value without object when there is no such mark.
    const HValue* GetMark(HArgs& args);
    const HValue* SetMark(HArgs& args);
    const HValue* ResetMark(HArgs& args);
    const HValue* ResetMarks(HArgs& args);
    const HValue* ResetAllMarks(HArgs& args);
    const HValue* SetCSVItem(HArgs& args);
    const HValue* GetCSVDraft(HArgs& args);
    const HValue* SetMemoVisible(HArgs& args);
    const HValue* IsMemoVisible(HArgs& args);
    const HValue* AccessTaskDatabase(HArgs& args);
    const HValue* GetSmartViewField(HArgs& args);
    const HValue* SetTouchViewFields(HArgs& args);
    const HValue* IsVisibleWelcomePage(HArgs& args);
    const HValue* ReadWelcomePage(HArgs& args);
    const HValue* SetDatabaseDisplay(HArgs& args);
    const HValue* IsVisibleTaskList(HArgs& args);
    const HValue* SetTaskListComplete(HArgs& args);
    // HServerException 10201 unless the name is ASCII letters and digits.
    const HValue* SetTaskRead(HArgs& args);
};

// HSystemCommand: the command object "System", what the administration
// pages ask of the installation: its settings (company and support facts,
// the maintenance window, the system mail account, the login URL), the
// administrators, passwords and the shared login cookie, the start menus,
// links, bookmarks and portal layout, and the administration's CSV imports
// and uploads. It holds nothing between calls; every method that changes
// the installation checks by itself that the administrator asks.
#pragma once

#include "QV/command/HCommandBase.h"

class HSystemCommand : public HCommandBase {
public:
    HSystemCommand();
    ~HSystemCommand() override;
    const HValue* Call(const char* method, HArgs& args) override;

    // The installation's settings (HSystemCommandSettings.cpp).
    const HValue* SetCompanyInformation(HArgs& args);
    const HValue* SetMaintenanceTime(HArgs& args);
    const HValue* InitMaintenanceTime(HArgs& args);
    const HValue* SetSupportUser(HArgs& args);
    const HValue* SetSupportInformation(HArgs& args);
    const HValue* SetInternetConnection(HArgs& args);
    const HValue* SetFrameView(HArgs& args);
    const HValue* SwitchPersonal(HArgs& args);
    const HValue* CloseDatabase(HArgs& args);
    const HValue* ReopenQuadenDatabaseInMemory(HArgs& args);
    const HValue* GetSystemMailConfig(HArgs& args);
    const HValue* SetSystemMailAccount(HArgs& args);
    const HValue* SetSystemMailAvailable(HArgs& args);
    const HValue* GetSystemMailAccountCode(HArgs& args);
    const HValue* SetLoginURL(HArgs& args);
    const HValue* IsOdd(HArgs& args);
    const HValue* FileExist(HArgs& args);
    const HValue* IsBatchMaintenance(HArgs& args);
    const HValue* SetCustomizeJS(HArgs& args);
    const HValue* SetLibraryMode(HArgs& args);
    const HValue* SetSimpleReplyConfiguration(HArgs& args);
    const HValue* GetSimpleReplyName(HArgs& args);
    const HValue* IsAllowedMIMEType(HArgs& args);

    // Administrators, passwords and the shared login cookie (HSystemCommandAdmins.cpp).
    const HValue* SetAdminUser(HArgs& args);
    const HValue* SetCommonAuth(HArgs& args);
    const HValue* GetCommonAuthCookieName(HArgs& args);
    const HValue* GetCommonAuthDomain(HArgs& args);
    const HValue* IsCommonAuthVersionUp(HArgs& args);
    const HValue* SetPasswordConstraint(HArgs& args);
    const HValue* GetPasswordPeriod(HArgs& args);
    const HValue* GetPasswordStatus(HArgs& args);
    const HValue* IsEnableOpenAuthV2(HArgs& args);
    const HValue* IsPosvelarOnPremiseAvail(HArgs& args);
    const HValue* SetPosvelarURL(HArgs& args);
    const HValue* ChangeAdminPassword(HArgs& args);

    // Start menus, links, bookmarks, portal layout and icons (HSystemCommandMenus.cpp).
    const HValue* GetIconName(HArgs& args);
    const HValue* AddLink(HArgs& args);
    const HValue* ModifyLink(HArgs& args);
    const HValue* InitStartMenu(HArgs& args);
    const HValue* AddStartMenu(HArgs& args);
    const HValue* ModifyStartMenu(HArgs& args);
    const HValue* DeleteStartMenu(HArgs& args);
    const HValue* UpdateToolMenuTimestamp(HArgs& args);
    const HValue* ClearTopPageLayout(HArgs& args);
    const HValue* AddPortlet(HArgs& args);
    const HValue* RemovePortlet(HArgs& args);
    const HValue* GetTopPageInfo(HArgs& args);
    const HValue* GetIconFullName(HArgs& args);
    const HValue* GetLoginPageInfo(HArgs& args);
    const HValue* GetLoginPage(HArgs& args);
    const HValue* GetBookmark(HArgs& args);
    const HValue* GetSortBookmark(HArgs& args);
    const HValue* MovePortlet(HArgs& args);
    const HValue* ResetPortletLayout(HArgs& args);
    const HValue* InitializePortletLayout(HArgs& args);
    const HValue* IsValidUrl(HArgs& args);

    // CSV imports, uploads and request-parameter helpers (HSystemCommandImports.cpp).
    const HValue* ImportLinkCSV(HArgs& args);
    const HValue* ImportUserData(HArgs& args);
    const HValue* ImportMailAccount(HArgs& args);
    const HValue* ParseParameter(HArgs& args);
    const HValue* Upload(HArgs& args);
    const HValue* SetIDDraft(HArgs& args);
    const HValue* GetIDDraft(HArgs& args);
    const HValue* SetCSVItem(HArgs& args);
    const HValue* GetCSVDraft(HArgs& args);
    const HValue* GetQueryString(HArgs& args);
};

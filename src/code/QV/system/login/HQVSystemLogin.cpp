// The product's login around the generic one (see HQVSystem.h): the login
// cookie of the shared-login settings, the login-id cookie, the post-login
// work of the first page after a login, the password-age pages and methods,
// and the key that the site's other products verify with the shared secret.
#include <cstdlib>
#include <cstring>

#include "QV/server/Cookies.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HResourceNode.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/login/HSession.h"
#include "QV/system/settings/CommonAuthSettings.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QV/system/login/LoginCookie.h"
#include "QV/system/login/NewMailCountHook.h"
#include "QV/system/login/OpenAuthCookie.h"
#include "QVObject/admin/SampleDataConvert.h"
#include "QVObject/admin/SampleDataTemplates.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/schedule/TimeCardLogic.h"
#include "TXTools/process/HException.h"
#include "TXTools/logs/HLogger.h"
#include "TXTools/crypto/PasswordDigest.h"
#include "TXTools/crypto/SecretCompare.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNoSession = 101;
constexpr int kLoginFailed = 10101;
constexpr int kGuestRefused = 10102;
constexpr int kNoSharedLoginKey = 101;
constexpr int kAdministratorOnly = 10104;
constexpr int kWrongAdminPassword = 10202;
constexpr int kAdminPasswordTooShort = 14144;
constexpr int kAdminPasswordChangeFailed = 14145;
constexpr int kPasswordTooShort = 14201;
constexpr int kPasswordChangeDenied = 14202;
constexpr int kPasswordChangeFailed = 14203;
constexpr int32_t kLoginIDCookieSeconds = 432000;
constexpr int kMinuteSeconds = 60;
constexpr const char* kIndexPage = "QVIndex";
constexpr const char* kRedirectPage = "QVRedirect";

const HValue& Parameter(const char* name)
{
    return GetRequestArgs().GetValue(name);
}

// A present parameter whose integer value is not 0.
bool IsParameterSet(const char* name)
{
    return HasRequestParameter(name) && Parameter(name).GetInt() != 0;
}

// A hosted installation is handed over with its sample data still as
// templates: the first user to sign in gets the placeholder's part of them,
// and they become real data once.
void AddCloudSampleData(HQVSystem& system)
{
    HObject* config = system.GetObject("Config");
    if (!config || config->GetProperty("ToAddCloudSampleData")->GetInt() == 0)
        return;
    system.ReopenForWriting("Quaden");
    config = system.GetObject("Config");
    if (!config)
        return;
    config->RemoveProperty("ToAddCloudSampleData");
    ReplaceCloudLoginUser();
    ConvertSampleDataForCloudUser();
}

HObject* SessionRoot()
{
    HSession* session = HSystem::GetInstance().GetSession();
    return session ? session->GetRoot() : nullptr;
}

HObject* RequireSessionRoot()
{
    HObject* root = SessionRoot();
    if (!root)
        HTHROW(HServerException, kNoSession);
    return root;
}

bool SessionTextIs(HObject* root, const char* name, const char* text)
{
    return std::strcmp(root->GetProperty(name)->GetString(), text) == 0;
}

// True while the user has not yet answered the password-age page in this
// session.
bool IsAgeCheckPending(HObject* root, const char* resultName)
{
    return !SessionTextIs(root, resultName, "Cancel") && !SessionTextIs(root, resultName, "Update");
}

// One operation-log line of the login, labelled with the resource text of
// "Logger.<category>.<event>"; logger.ini decides whether it is written.
void SystemLog(const char* category, const char* event)
{
    HLogger::GetInstance().Write(HLogger::kNotify, category, event,
                                 GetResourceText("%s.%s.%s", "Logger", category, event));
}

bool IsOpenAuthMode(HObject* settings)
{
    return settings->GetProperty("Mode")->GetInt() != 0;
}

// The shared-login cookie's logins with the settings' plain secret, domain,
// lifetime and cookie name.
HOpenAuthLogin OpenAuth(HGeneralSystemLayer& system, HObject* settings)
{
    HBasicString<> domain = settings->GetProperty("Domain")->GetString();
    domain.Trim();
    // A secret that does not open (another installation's key) signs
    // nothing and verifies nothing.
    HBasicString<> secret;
    ReadCommonAuthSecret(settings, secret);
    return HOpenAuthLogin(system, secret.GetText(), domain.GetText(),
                          settings->GetProperty("Expire")->GetInt() * kMinuteSeconds,
                          settings->GetProperty("CookieName")->GetString());
}

} // namespace

bool HQVSystem::IsSessionLogin(const char* loginText)
{
    HBasicString<> held, heldDigest, digest;
    uint32_t heldID = 0, id = 0;
    return GetSessionLogin(held) && ParseLoginText(held.GetText(), heldID, heldDigest) &&
           ParseLoginText(loginText, id, digest) && heldID == id && SameSecret(heldDigest.GetText(), digest.GetText());
}

bool HQVSystem::GetSessionValue(const char* name, HBasicString<>& value)
{
    HObject* root = SessionRoot();
    value = root ? root->GetProperty(name)->GetString() : "";
    return root != nullptr;
}

HObject* HQVSystem::GetCommonAuthConfig()
{
    return FindCommonAuthSettings();
}

bool HQVSystem::IsCommonAuthEnabled()
{
    return ::IsCommonAuthEnabled();
}

bool HQVSystem::IsUserSyncCredential(const char* auth)
{
    if (!auth || !IsCommonAuthEnabled())
        return false;
    HObject* settings = GetCommonAuthConfig();
    return IsOpenAuthMode(settings) && OpenAuth(*this, settings).IsUserSyncValue(auth);
}

bool HQVSystem::InitLogin()
{
    // The main store is read-only for pages; the password-age pages store
    // the new password, so their form opens it for writing.
    const char* page = Parameter("page").GetString();
    if (Server().GetRequestMethod() == HServer::kPost &&
        (StrICmp(page, "PersonalPasswordExpired") == 0 || StrICmp(page, "PersonalPasswordAlert") == 0))
        GetMainStore().mode = kWriteMode;
    HGeneralSystemLayer::RestoreLogin();
    if (Server().IsCommandLine() || !IsCommonAuthEnabled())
        return IsLoggedIn();
    HObject* settings = GetCommonAuthConfig();
    if (IsOpenAuthMode(settings))
        LoginFromOpenAuthCookie(settings);
    else
        LoginFromLoginCookie(settings);
    return IsLoggedIn();
}

void HQVSystem::LoginFromOpenAuthCookie(HObject* settings)
{
    HOpenAuthLogin openAuth = OpenAuth(*this, settings);
    if (IsLoggedIn()) {
        openAuth.Refresh();
        return;
    }
    PrepareLogin();
    const bool hasCookie = openAuth.HasCookie();
    bool userMissing = false;
    if (openAuth.LoginFromCookie(userMissing)) {
        HBasicString<> digest;
        GetPasswordHash(GetLoginUser(), digest);
        RenewSession();
        SaveLogin(digest.GetText(), true);
        openAuth.WriteLogin();
        RequireSessionRoot()->SetProperty("_LoginCommand", "_Login");
        OnLogin(true);
    } else if (hasCookie) {
        OnLogin(false);
    }
}

void HQVSystem::LoginFromLoginCookie(HObject* settings)
{
    const HBasicString<> context = settings->GetProperty("_md5")->GetString();
    const HBasicString<> domain = settings->GetProperty("Domain")->GetString();
    const int32_t lifetime = settings->GetProperty("Expire")->GetInt() * kMinuteSeconds;
    if (IsLoggedIn()) {
        RefreshLoginCookie(context.GetText(), domain.GetText(), lifetime);
        return;
    }
    PrepareLogin();
    HBasicString<> account;
    HObject* user = nullptr;
    if (CheckLoginCookie(context.GetText(), account) && !account.IsEmpty())
        user = FindItemByProperty(GetUsers(), account.GetText(), "Account", 0);
    HBasicString<> digest;
    if (user && GetPasswordHash(user, digest) && LoginUser(user->GetID(), digest.GetText())) {
        SaveLogin(digest.GetText(), false);
        RefreshLoginCookie(context.GetText(), domain.GetText(), lifetime);
        OnLogin(true);
    } else {
        OnLogin(false);
    }
}

void HQVSystem::StoreLoginInSession(uint32_t userID, const char* loginText, bool keepSession)
{
    const bool sameLogin = userID != 0 && IsSessionLogin(loginText);
    HGeneralSystemLayer::StoreLoginInSession(userID, loginText, keepSession);
    if (userID == 0)
        return;
    if (HasRequestParameter("LoginMethod") && Parameter("LoginMethod").GetInt() != 2) {
        HBasicString<> id;
        id.Format("%lu", static_cast<unsigned long>(userID));
        SetCookie("QVLOGINID", id.GetText(), static_cast<time_t>(GetRequestTime()) + kLoginIDCookieSeconds, "",
                  nullptr, false);
    }
    if (!sameLogin)
        SystemLog("BaseSystem", "UserLogin");
}

void HQVSystem::OnLogin(bool done)
{
    if (done)
        AddCloudSampleData(*this);
    if (!done || Server().IsCommandLine() || Server().IsJsonApi() || IsParameterSet("nopostlogin"))
        return;
    const bool login = HasRequestParameter("_Login");
    if (login && IsCommonAuthEnabled()) {
        HObject* settings = GetCommonAuthConfig();
        if (IsOpenAuthMode(settings))
            OpenAuth(*this, settings).WriteLogin();
        else
            WriteCurrentLoginCookie(settings->GetProperty("_md5")->GetString(),
                                    settings->GetProperty("Domain")->GetString(),
                                    settings->GetProperty("Expire")->GetInt() * kMinuteSeconds);
    }
    HObject* root = RequireSessionRoot();
    if (login)
        root->SetProperty("_LoginCommand", "_Login");
    else if (HasRequestParameter("_Update"))
        root->SetProperty("_LoginCommand", "_Update");
    if (!login)
        return;
    // The redirect page runs as the request's page, so that the request
    // still commits the fresh session.
    const char* page = Parameter("Page").GetString();
    if (!*page || StrICmp(page, kIndexPage) == 0)
        GetRequestArgs().FindOrAdd("page")->GetValue().SetString(kRedirectPage);
}

void HQVSystem::HandleLogout()
{
    // The login cookies' key holds the last logout, so none issued before
    // logs in again; stored now, as the page after a logout may commit
    // nothing.
    if (RecordLogoutTime())
        Commit();
    if (IsLoggedIn() && IsCommonAuthEnabled()) {
        HObject* settings = GetCommonAuthConfig();
        if (IsOpenAuthMode(settings))
            OpenAuth(*this, settings).WriteLogout();
        else
            DeleteLoginCookie(settings->GetProperty("Domain")->GetString());
    }
    Logout();
}

void HQVSystem::Logout()
{
    if (IsLoggedIn()) {
        SystemLog("BaseSystem", "UserLogout");
        if (!Server().IsCommandLine())
            SetCookie("QVINDEXSTATE", "", 0, "", nullptr, false);
    }
    HGeneralSystemLayer::Logout();
}

void HQVSystem::CountNewMailAtLogin(bool ignoreMailErrors)
{
    CountNewMailForLogin(ignoreMailErrors);
}

void HQVSystem::RequireLogin()
{
    HGeneralSystemLayer::RequireLogin();
    // The work still due after a login is kept in the session; without
    // one nothing is due.
    HObject* root = SessionRoot();
    if (!root)
        return;
    const bool pending = IsAgeCheckPending(root, "UserPasswordResult");
    if (pending && !SessionTextIs(root, "_SwitchPage", "") && !CheckUserPasswordAge(true))
        return;
    if (SessionTextIs(root, "_LoginCommand", "_Login")) {
        if (pending)
            CheckUserPasswordAge(false);
        if (IsModuleAvailable("Mail"))
            CountNewMailAtLogin(true);
        if (!HasRequestParameter("sync") && !HasRequestParameter("notimecard"))
            StampTimeCardAtLogin();
        root->RemoveProperty("_LoginCommand");
    } else if (SessionTextIs(root, "_LoginCommand", "_Update")) {
        if (IsModuleAvailable("Mail"))
            CountNewMailAtLogin(false);
        root->RemoveProperty("_LoginCommand");
    }
}

namespace {

bool AsksForAdministrator(HArgs& args)
{
    return args.GetCount() > 0 && StrICmp(args.GetAt(0)->GetString(), "Admin") == 0;
}

enum class PasswordAge { kFine, kAlert, kExpired };

// The age of a password set at setTime by the password constraint.
PasswordAge AgeOfPassword(int32_t setTime, bool honourDeny)
{
    if (HSystemLogic::IsPasswordExpired(setTime, honourDeny))
        return PasswordAge::kExpired;
    if (HSystemLogic::IsPasswordAlertDue(setTime, honourDeny))
        return PasswordAge::kAlert;
    return PasswordAge::kFine;
}

struct HPasswordAgePages {
    const char* expired;
    const char* alert;
};
constexpr HPasswordAgePages kUserAgePages{"PersonalPasswordExpired", "PersonalPasswordAlert"};
constexpr HPasswordAgePages kAdminAgePages{"SystemPasswordExpired", "SystemPasswordAlert"};
constexpr HPasswordAgePages kAgeStatusTexts{"Expired", "Alert"};

// The password-age page due, else null.
const char* PasswordAgePage(const HPasswordAgePages& pages, int32_t setTime, bool honourDeny)
{
    switch (AgeOfPassword(setTime, honourDeny)) {
    case PasswordAge::kExpired:
        return pages.expired;
    case PasswordAge::kAlert:
        return pages.alert;
    case PasswordAge::kFine:
        break;
    }
    return nullptr;
}

// The change on the password-age page that the login itself led to: the
// user has just given the password, so the current one is not asked again.
bool IsAgePageOfLogin(HObject* root, const HPasswordAgePages& pages, bool alert, bool final)
{
    return final && SessionTextIs(root, "_SwitchPage", alert ? pages.alert : pages.expired);
}

} // namespace

const HValue* HQVSystem::CallGetPasswordPeriod(HArgs& args)
{
    if (AsksForAdministrator(args)) {
        if (!IsAdmin())
            return &HValue::GetNullValue();
        return &Result().SetInt(HSystemLogic::GetPasswordDaysLeft(m_admin.GetPasswordTime()));
    }
    if (!IsLoggedIn())
        return &Result().SetInt(-1);
    return &Result().SetInt(HSystemLogic::GetPasswordDaysLeft(GetPasswordTimeStamp(GetLoginUser())));
}

const HValue* HQVSystem::CallGetPasswordStatus(HArgs& args)
{
    const char* status = nullptr;
    if (AsksForAdministrator(args)) {
        if (IsAdmin())
            status = PasswordAgePage(kAgeStatusTexts, m_admin.GetPasswordTime(), false);
    } else if (IsLoggedIn()) {
        status = PasswordAgePage(kAgeStatusTexts, GetPasswordTimeStamp(GetLoginUser()), true);
    }
    return status ? &Result().SetString(status) : &HValue::GetNullValue();
}

// A key for the site's other products; a guest has no summary to ask for.
const HValue* HQVSystem::CallGetPVConnectJsonpKey(HArgs&)
{
    if (!IsLoggedIn())
        HTHROW(HServerException, kGuestRefused);
    HBasicString<> key;
    if (!IsCommonAuthEnabled() || !OpenAuth(*this, GetCommonAuthConfig()).MakeNotificationSummaryKey(key))
        HTHROW(HServerException, kNoSharedLoginKey);
    return &Result().SetString(key);
}

bool HQVSystem::CheckUserPasswordAge(bool quiet)
{
    if (!IsLoggedIn())
        HTHROW(HServerException, kLoginFailed);
    return ShowPasswordAgePage(PasswordAgePage(kUserAgePages, GetPasswordTimeStamp(GetLoginUser()), true), quiet);
}

// The administrator's password is not bound by the rule that forbids users
// to change theirs.
bool HQVSystem::CheckAdminPasswordAge(bool quiet)
{
    if (!IsAdmin())
        HTHROW(HServerException, kAdministratorOnly);
    return ShowPasswordAgePage(PasswordAgePage(kAdminAgePages, m_admin.GetPasswordTime(), false), quiet);
}

bool HQVSystem::ShowPasswordAgePage(const char* page, bool quiet)
{
    HObject* root = RequireSessionRoot();
    if (!page) {
        root->RemoveProperty("_SwitchPage");
        return true;
    }
    if (quiet)
        return false;
    root->SetProperty("_SwitchPage", page);
    // The page is shown in place of the request's, which then commits
    // nothing: what the login stored (the session, a renewed digest) and the
    // page in progress are committed here.
    Commit();
    throw page;
}

void HQVSystem::StampTimeCardAtLogin()
{
    ::StampTimeCardAtLogin();
}

bool HQVSystem::SetPassword(HObject* user, const char* password, const char* retype, const char* current)
{
    if (!HGeneralSystemLayer::SetPassword(user, password, retype, current))
        return false;
    if (!HSystemLogic::IsPasswordLengthOK(password))
        HTHROW(HQVException, kPasswordTooShort);
    return true;
}

bool HQVSystem::ChangePassword(const char* page)
{
    RequireFormPost();
    if (GetMainStore().mode == kReadMode)
        HTHROW(HServerException, kNoSession);
    if (!IsLoggedIn())
        throw "Login";
    if (HSystemLogic::IsPasswordModifyDenied())
        HTHROW(HQVException, kPasswordChangeDenied);
    HObject* root = RequireSessionRoot();
    const bool alert = StrICmp(page, "UserPasswordAlert") == 0;
    const bool final = alert || StrICmp(page, "UserPasswordExpired") == 0;
    if (IsPasswordChangeCancelled(root, "UserPasswordResult", alert, final))
        return false;
    HBasicString<> password, retype, digest;
    const bool hasPassword = GetRequestParameterText("Password", password);
    const bool hasRetype = GetRequestParameterText("Retype", retype);
    const bool checked = CheckNewPassword(GetLoginUser(), hasPassword ? password.GetText() : nullptr,
                                          hasRetype ? retype.GetText() : nullptr, digest);
    if (checked && !HSystemLogic::IsPasswordLengthOK(password.GetText()))
        HTHROW(HQVException, kPasswordTooShort);
    if (!checked && final)
        HTHROW(HQVException, kPasswordChangeFailed);
    // A "Cancel" that did not put the change off changes nothing.
    const bool changed = IsAgePageOfLogin(root, kUserAgePages, alert, final)
                             ? !HasRequestParameter("Cancel") &&
                                   SetPassword(GetLoginUser(), password.GetText(), retype.GetText(), nullptr)
                             : HGeneralSystemLayer::ChangePassword(nullptr);
    if (!changed) {
        if (final)
            HTHROW(HQVException, kPasswordChangeFailed);
        return false;
    }
    SystemLog("Personal", "UserPassword");
    if (final)
        EndPasswordAgePage(root, "UserPasswordResult", "Update");
    return true;
}

bool HQVSystem::ChangeAdminPassword(const char* page)
{
    RequireFormPost();
    RequireAdmin();
    HObject* root = RequireSessionRoot();
    const bool alert = StrICmp(page, "AdminPasswordAlert") == 0;
    const bool final = alert || StrICmp(page, "AdminPasswordExpired") == 0;
    if (IsPasswordChangeCancelled(root, "AdminPasswordResult", alert, final))
        return false;
    HBasicString<> password, retype, current, digest;
    if (!IsAgePageOfLogin(root, kAdminAgePages, alert, final) &&
        (!GetRequestParameterText("Current", current) ||
         !VerifyPasswordDigest(current.GetText(), m_admin.GetPasswordDigest().GetText())))
        HTHROW(HServerException, kWrongAdminPassword);
    const bool hasPassword = GetRequestParameterText("Password", password);
    const bool hasRetype = GetRequestParameterText("Retype", retype);
    if (CheckNewPassword(nullptr, hasPassword ? password.GetText() : nullptr, hasRetype ? retype.GetText() : nullptr,
                         digest) &&
        !VerifyPasswordDigest(password.GetText(), m_admin.GetPasswordDigest().GetText())) {
        if (!HSystemLogic::IsPasswordLengthOK(password.GetText()))
            HTHROW(HQVException, kAdminPasswordTooShort);
        if (m_admin.ChangePassword(password.GetText())) {
            SystemLog("System", "AdminPassword");
            if (final)
                EndPasswordAgePage(root, "AdminPasswordResult", "Update");
            return true;
        }
    }
    if (final)
        HTHROW(HQVException, kAdminPasswordChangeFailed);
    return false;
}

// "Cancel" puts off the alert page's change for the session; the expired
// page cannot be put off; elsewhere it just changes nothing.
bool HQVSystem::IsPasswordChangeCancelled(HObject* root, const char* resultName, bool alert, bool final)
{
    if (!HasRequestParameter("Cancel") || (final && !alert))
        return false;
    if (alert)
        EndPasswordAgePage(root, resultName, "Cancel");
    return true;
}

void HQVSystem::EndPasswordAgePage(HObject* root, const char* resultName, const char* result)
{
    root->RemoveProperty("_SwitchPage");
    root->SetProperty(resultName, result);
}

void HQVSystem::HandleAdminLogin()
{
    RequirePasswordForm();
    m_admin.Login();
    SystemLog("BaseSystem", "AdminLogin");
    RequireSessionRoot()->SetProperty("_AdminCommand", "Admin");
}

void HQVSystem::RequireAdmin()
{
    SetAdminPage();
    if (m_admin.IsDenied() || !IsAdmin()) {
        // A guest's session holds nothing worth keeping.
        if (!IsLoggedIn())
            DeleteSession(false);
        if (m_admin.IsDenied())
            HTHROW(HServerException, kAdministratorOnly);
        throw "LoginAdmin";
    }
    // The age check and the login's pending work are kept in the session;
    // without one nothing is due.
    HObject* root = SessionRoot();
    if (!root)
        return;
    const bool pending = IsAgeCheckPending(root, "AdminPasswordResult");
    if (pending && !SessionTextIs(root, "_SwitchPage", "") && !CheckAdminPasswordAge(true))
        return;
    if (!SessionTextIs(root, "_AdminCommand", "Admin"))
        return;
    if (pending)
        CheckAdminPasswordAge(false);
    root->RemoveProperty("_AdminCommand");
}

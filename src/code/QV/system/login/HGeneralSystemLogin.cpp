// The login of the user and store layer of the system object (see
// HGeneralSystemLayer.h): login requests, the login kept in the session, and
// password checks and changes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "QV/server/Cookies.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HGeneralSystemLayer.h"
#include "QV/system/login/HSession.h"
#include "QV/system/login/LoginThrottle.h"
#include "QVObject/common/FormPost.h"
#include "TXTools/files/Environment.h"
#include "TXTools/process/HException.h"
#include "TXTools/crypto/PasswordDigest.h"
#include "TXTools/crypto/SecretCompare.h"
#include "TXTools/crypto/TextScrambler.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNoSession = 101;
constexpr int kLoginFailed = 10101;
constexpr int kNotLoggedIn = 10102;
constexpr int kSuspended = 10107;
constexpr int kBadNewPassword = 10201;
constexpr int kWrongCurrentPassword = 10202;
constexpr int kRetypeDiffers = 10203;
constexpr int kTicketMismatch = 14011;
constexpr int kMaxPasswordBytes = 64;
constexpr int kOpenForWriting = 3;
constexpr int32_t kAccountCookieSeconds = 432000;
constexpr const char* kDigestProperty = "_md5";
constexpr const char* kLogoutTimeProperty = "_LogoutTime";
constexpr const char* kLoginPage = "Login";

const char* Parameter(const char* name)
{
    return GetRequestArgs().GetValue(name).GetString();
}

int32_t TimeStampProperty(HObject* object, const char* name)
{
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    return value && value->GetTag() == HValue::kTimeStamp ? value->GetTimeStamp() : 0;
}

HObject* UserByID(HObject* users, uint32_t id)
{
    HCollection* members = InterfaceOf<HCollection>(users);
    return members && id != 0 ? members->GetByID(id) : nullptr;
}

// A digest of the stored form that no password gives (its key is all
// zeros), checked in place of a missing user's at the same cost.
const HBasicString<>& UnmatchableDigest()
{
    static const HBasicString<> digest = [] {
        HBasicString<> text;
        text.Format("pbkdf2-sha256$%d$%032d$%064d", kPasswordDigestIterations, 0, 0);
        return text;
    }();
    return digest;
}

} // namespace

bool HGeneralSystemLayer::HandleLoginRequest(const char* kind)
{
    if (StrICmp(kind, "Login") == 0)
        HandleUserLogin();
    else if (StrICmp(kind, "Admin") == 0)
        HandleAdminLogin();
    else
        return false;
    return true;
}

void HGeneralSystemLayer::HandleUserLogin()
{
    if (HasRequestParameter("_Login") && !HasRequestParameter("Change") && !HasRequestParameter("_Change")) {
        RequirePasswordForm();
        const uint32_t id = GetLoginUserID();
        if (!HasRequestParameter("Password"))
            HTHROW(HServerException, kLoginFailed);
        PrepareLogin();
        HBasicString<> password;
        GetRequestParameterText("Password", password);
        if (TryPassword(id, Parameter("_Account"), password.GetText(), true)) {
            RememberAccount();
            HBasicString<> digest;
            GetPasswordHash(GetLoginUser(), digest);
            SaveLogin(digest.GetText(), false);
            OnLogin(true);
            return;
        }
        OnLogin(false);
        if (!IsLoggedIn())
            HTHROW(HServerException, kLoginFailed);
    } else if (HasRequestParameter("_Logout")) {
        HandleLogout();
    } else if (HasRequestParameter("_Update")) {
        PrepareLogin();
        OnLogin(true);
    }
}

void HGeneralSystemLayer::RequirePasswordForm()
{
    if (Server().GetQueryArgs().Find("Password"))
        HTHROW(HServerException, kLoginFailed);
    if (Server().IsCommandLine())
        return;
    if (!IsPost() || !HasLoginToken())
        HTHROW(HQVException, kTicketMismatch);
}

bool HGeneralSystemLayer::IsApiLoginRequest()
{
    if (Server().IsCommandLine())
        return true;
    if (!IsPost())
        return false;
    return Server().IsJsonRequest() || Server().IsSoapRequest() || HasLoginToken();
}

bool HGeneralSystemLayer::IsPost()
{
    HBasicString<> method;
    return GetEnv("REQUEST_METHOD", method) && StrICmp(method.GetText(), "POST") == 0;
}

bool HGeneralSystemLayer::HasLoginToken()
{
    HBasicString<> token;
    return GetLoginToken(token) && SameSecret(token.GetText(), GetRequestArgs().GetValue("csrf_ticket").GetString());
}

uint32_t HGeneralSystemLayer::GetLoginUserID()
{
    if (HasRequestParameter("_ID"))
        return static_cast<uint32_t>(std::strtoul(Parameter("_ID"), nullptr, 10));
    const HBasicString<> account = Parameter("_Account");
    if (account.IsEmpty())
        HTHROW(HServerException, kLoginFailed);
    HObject* users = GetUsers();
    if (const uint32_t groupID = GetRequestArgs().GetValue("_GID").GetDWord()) {
        auto* groups = InterfaceOf<HCollection>(GetObject("Groups"));
        if (HTarget* group = groups ? InterfaceOf<HTarget>(groups->GetByID(groupID)) : nullptr)
            users = group->GetRelation("Users");
    }
    HBasicString<> property;
    if (!GetRequestParameterText("_PropName", property))
        property = "Account";
    HObject* user = FindItemByProperty(users, account.GetText(), property.GetText(), 0);
    return user ? user->GetID() : 0;
}

// Written only once the password was right, so that the answer to a wrong
// one does not tell whether the account exists.
void HGeneralSystemLayer::RememberAccount()
{
    const HBasicString<> account = Parameter("_Account");
    if (HasRequestParameter("_ID") || account.IsEmpty())
        return;
    if (HasRequestParameter("SaveAccount"))
        SetCookie("TXAccount", account.GetText(), std::time(nullptr) + kAccountCookieSeconds, nullptr, nullptr, false);
    else
        SetCookie("TXAccount", "", 0, nullptr, nullptr, false);
}

bool HGeneralSystemLayer::TryPassword(uint32_t userID, const char* account, const char* password, bool mayReopen)
{
    HBasicString<> name;
    if (userID != 0)
        name.Format("#%lu", static_cast<unsigned long>(userID));
    else
        name = account ? account : "";
    return ThrottledPasswordCheck(name.GetText(),
                                  [&] { return LoginWithPassword(userID, password, mayReopen); });
}

bool HGeneralSystemLayer::ThrottledPasswordCheck(const char* account, const std::function<bool()>& check)
{
    HBasicString<> address;
    dynamic_cast<HServer&>(*GetServer()).GetRemoteAddress(address);
    HLoginThrottle throttle(GetTempDirectory(), account, address.GetText(), GetRequestTime());
    if (!throttle.MayTry())
        return false;
    if (!check()) {
        throttle.RecordFailure();
        return false;
    }
    throttle.RecordSuccess();
    return true;
}

bool HGeneralSystemLayer::LoginUser(uint32_t userID, const char* digest)
{
    SetLoginUser(nullptr);
    HObject* user = UserByID(GetUsers(), userID);
    if (!user || !CheckPasswordHash(user, digest))
        return false;
    // Only after the password: a stranger learns nothing of the account.
    if (user->GetProperty("Suspend")->GetInt() != 0)
        HTHROW(HServerException, kSuspended);
    SetLoginUser(user);
    if (HasRequestParameter("_ReSend"))
        SaveLogin(digest, true);
    return true;
}

bool HGeneralSystemLayer::LoginWithPassword(uint32_t userID, const char* password, bool mayReopen)
{
    SetLoginUser(nullptr);
    HObject* user = UserByID(GetUsers(), userID);
    HBasicString<> stored;
    if (!GetPasswordHash(user, stored)) {
        // An unknown user costs what a known one does.
        VerifyPasswordDigest(password, UnmatchableDigest().GetText());
        return false;
    }
    // A user the administration left without a password logs in without one.
    const bool noPassword = stored.IsEmpty() && !*password;
    if (!noPassword && !VerifyPasswordDigest(password, stored.GetText()))
        return false;
    const bool writable = GetMainStore().store.GetOpenMode() == kOpenForWriting;
    if (IsLegacyPasswordDigest(stored.GetText()) && (writable || (mayReopen && ReopenMainStoreForWriting()))) {
        user = UserByID(GetUsers(), userID);
        HBasicString<> upgraded;
        if (user && HashPassword(password, upgraded))
            user->SetProperty(kDigestProperty, upgraded);
        GetPasswordHash(user, stored);
    }
    return LoginUser(userID, stored.GetText());
}

bool HGeneralSystemLayer::ReopenMainStoreForWriting()
{
    StoreEntry& main = GetMainStore();
    if (IsReadOnly())
        return false;
    main.store.Close(nullptr);
    main.mode = kWriteMode;
    return OpenMainStore();
}

bool HGeneralSystemLayer::LoginApiSession(const char* account, const char* password, bool setCookie,
                                          HBasicString<>& sessionId)
{
    if (!IsApiLoginRequest())
        return false;
    Logout();
    HObject* user = FindItemByProperty(GetUsers(), account, "Account", 0);
    if (!TryPassword(user ? user->GetID() : 0, account, password, false))
        return false;
    HBasicString<> digest, text;
    if (!GetOrCreateSession(setCookie) || !GetPasswordHash(user, digest) ||
        !MakeLoginText(user->GetID(), digest.GetText(), text))
        return false;
    StoreLoginInSession(user->GetID(), text.GetText(), true);
    sessionId = GetSession()->GetID();
    return true;
}

bool HGeneralSystemLayer::RestoreLogin()
{
    if (IsLoggedIn())
        return true;
    HBasicString<> text;
    if (!GetSessionLogin(text))
        return LoginWithoutSession();
    uint32_t id = 0;
    HBasicString<> digest;
    return ParseLoginText(text.GetText(), id, digest) && LoginUser(id, digest.GetText());
}

void HGeneralSystemLayer::SaveLogin(const char* digest, bool keepSession)
{
    if (!IsLoggedIn())
        HTHROW(HServerException, kNotLoggedIn);
    const uint32_t id = GetLoginUser()->GetID();
    HBasicString<> text;
    if (!MakeLoginText(id, digest, text))
        HTHROW(HServerException, kNoSession);
    StoreLoginInSession(id, text.GetText(), keepSession);
}

void HGeneralSystemLayer::StoreLoginInSession(uint32_t userID, const char* loginText, bool keepSession)
{
    if (userID == 0) {
        DeleteSession(true);
        return;
    }
    if (GetSession() && !keepSession)
        DeleteSession(false);
    HSession* session = GetOrCreateSession(true);
    HObject* root = session ? session->GetRoot() : nullptr;
    if (!root)
        HTHROW(HServerException, kLoginFailed);
    root->SetProperty("_UID", userID);
    root->SetProperty("_Login", loginText);
}

bool HGeneralSystemLayer::GetSessionLogin(HBasicString<>& out)
{
    HSession* session = GetSession();
    HObject* root = session ? session->GetRoot() : nullptr;
    out = root ? root->GetProperty("_Login")->GetString() : "";
    return !out.IsEmpty();
}

void HGeneralSystemLayer::Logout()
{
    StoreLoginInSession(0, nullptr, false);
    if (IsLoggedIn())
        OnLogout();
    SetLoginUser(nullptr);
}

void HGeneralSystemLayer::SwitchUser(HObject* user)
{
    if (IsLoggedIn())
        Logout();
    HBasicString<> digest;
    if (user && GetPasswordHash(user, digest) && LoginUser(user->GetID(), digest.GetText()))
        SaveLogin(digest.GetText(), false);
}

bool HGeneralSystemLayer::HashPassword(const char* password, HBasicString<>& out)
{
    return MakePasswordDigest(out, password);
}

bool HGeneralSystemLayer::GetPasswordHash(HObject* user, HBasicString<>& out)
{
    out = user ? user->GetProperty(kDigestProperty)->GetString() : "";
    return user != nullptr;
}

bool HGeneralSystemLayer::CheckPasswordHash(HObject* user, const char* digest)
{
    HBasicString<> stored;
    return GetPasswordHash(user, stored) && SameSecret(stored.GetText(), digest ? digest : "");
}

int32_t HGeneralSystemLayer::GetPasswordTimeStamp(HObject* user)
{
    return TimeStampProperty(user, "_PasswordTimeStamp");
}

int32_t HGeneralSystemLayer::GetModifiedTime(HObject* object)
{
    return TimeStampProperty(object, "MTime");
}

int32_t HGeneralSystemLayer::GetLogoutTime(HObject* user)
{
    return TimeStampProperty(user, kLogoutTimeProperty);
}

bool HGeneralSystemLayer::RecordLogoutTime()
{
    if (!IsLoggedIn())
        return false;
    const uint32_t id = GetLoginUser()->GetID();
    if (GetMainStore().store.GetOpenMode() != kOpenForWriting) {
        if (!ReopenMainStoreForWriting())
            return false;
        SetLoginUser(UserByID(GetUsers(), id));
        if (!IsLoggedIn())
            return false;
    }
    StampLogoutTime(GetLoginUser());
    return true;
}

void HGeneralSystemLayer::StampLogoutTime(HObject* user)
{
    const int32_t last = GetLogoutTime(user);
    user->SetProperty(kLogoutTimeProperty, static_cast<time_t>(std::max(GetRequestTime(), last + 1)));
}

bool HGeneralSystemLayer::CheckNewPassword(HObject* user, const char* password, const char* retype,
                                           HBasicString<>& out)
{
    out = "";
    if (!password || !retype)
        HTHROW(HServerException, kBadNewPassword);
    if (std::strcmp(password, "***************") == 0 && std::strcmp(retype, "---------------") == 0)
        return false;
    if (std::strcmp(password, retype) != 0)
        HTHROW(HServerException, kRetypeDiffers);
    if (std::strlen(password) > kMaxPasswordBytes)
        HTHROW(HServerException, kBadNewPassword);
    HBasicString<> stored;
    if (user && GetPasswordHash(user, stored) && VerifyPasswordDigest(password, stored.GetText()))
        return false;
    if (*password && !HashPassword(password, out))
        HTHROW(HServerException, kBadNewPassword);
    return true;
}

bool HGeneralSystemLayer::SetPassword(HObject* user, const char* password, const char* retype, const char* current)
{
    HBasicString<> digest;
    if (!CheckNewPassword(user, password, retype, digest))
        return false;
    if (current && !IsCurrentPassword(user, current))
        HTHROW(HServerException, kWrongCurrentPassword);
    StorePassword(user, digest.GetText());
    if (user == GetLoginUser())
        SaveLogin(digest.GetText(), true);
    return true;
}

bool HGeneralSystemLayer::IsCurrentPassword(HObject* user, const char* password)
{
    HBasicString<> stored;
    if (!GetPasswordHash(user, stored))
        return false;
    // As at the login: a user left without a password has the empty one.
    return stored.IsEmpty() ? !*password : VerifyPasswordDigest(password, stored.GetText());
}

bool HGeneralSystemLayer::ChangePassword(const char* current)
{
    RequireFormPost();
    if (GetMainStore().mode == kReadMode)
        HTHROW(HServerException, kNoSession);
    if (!IsLoggedIn())
        throw kLoginPage;
    if (HasRequestParameter("Cancel"))
        return false;
    HBasicString<> password, retype, given = current ? current : "";
    const bool hasPassword = GetRequestParameterText("Password", password);
    const bool hasRetype = GetRequestParameterText("Retype", retype);
    // Without the current password nothing changes: a request made in the
    // user's name by somebody else does not know it.
    if (given.IsEmpty())
        GetRequestParameterText("Current", given);
    return SetPassword(GetLoginUser(), hasPassword ? password.GetText() : nullptr,
                       hasRetype ? retype.GetText() : nullptr, given.GetText());
}

void HGeneralSystemLayer::StorePassword(HObject* user, const char* digest)
{
    user->SetProperty(kDigestProperty, digest);
    user->SetProperty("_PasswordTimeStamp", static_cast<time_t>(GetRequestTime()));
}

bool HGeneralSystemLayer::MakeLoginText(uint32_t userID, const char* digest, HBasicString<>& out)
{
    HBasicString<> plain;
    if (digest && *digest)
        plain.Format("%lu:%s:", static_cast<unsigned long>(userID), digest);
    else
        plain.Format("%lu:", static_cast<unsigned long>(userID));
    return ScrambleText(out, plain.GetText(), -1) != 0;
}

bool HGeneralSystemLayer::ParseLoginText(const char* text, uint32_t& userID, HBasicString<>& digest)
{
    userID = 0;
    digest = "";
    HBasicString<> plain;
    if (!text || !UnscrambleText(plain, text, nullptr))
        return false;
    const char* colon = std::strchr(plain.GetText(), ':');
    if (!colon)
        return false;
    userID = static_cast<uint32_t>(std::strtoul(plain.GetText(), nullptr, 10));
    if (!colon[1])
        return true;
    const char* end = std::strchr(colon + 1, ':');
    if (!end)
        return false;
    digest = HBasicString<>(colon + 1, static_cast<int>(end - colon - 1));
    return true;
}

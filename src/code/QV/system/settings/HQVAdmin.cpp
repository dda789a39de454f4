// The system administrator's login and access checks (see HQVAdmin.h).
#include "QV/system/settings/HQVAdmin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HGeneralSystemLayer.h"
#include "QV/system/login/HSession.h"
#include "QV/system/login/HSessionManager.h"
#include "TXTools/process/HException.h"
#include "TXTools/crypto/PasswordDigest.h"
#include "TXTools/crypto/SecretCompare.h"
#include "TXTools/crypto/TextScrambler.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HTarget.h"
#include "objects/model/SharedValues.h"

namespace {

// Decides who may enter the administration and whether the current session is the administrator's.
// The answers are worked out at first use and kept in the Tri members: IsAdmin rests on IsDenied
// and CheckPassword, IsDenied on IsValid, and IsValid on the access list in m_data. Login checks
// the password under the throttle and leaves a scrambled token in the session's root object, by
// which CheckPassword knows the login again in later requests. Code that changes the list, the
// digest or the session must also bring the kept answers up to date, as Reset and Login do.
constexpr int kNoSession = 101;
constexpr int kAdministratorOnly = 10104;
constexpr int kWrongPassword = 10202;
constexpr int32_t kListedRights = 100;
// The administrator password is slowed as an account of its own. Users are
// counted as "#" and their id; an unknown account typed as this name only
// adds failures an attacker could make at this login anyway.
constexpr const char* kThrottleAccount = "#admin";

HCollection* Collection(HObject* object)
{
    return InterfaceOf<HCollection>(object);
}

HObject* SessionRoot(HGeneralSystemLayer& system, bool create)
{
    // Without create a visitor who has no session gets null, so merely asking for the login state
    // starts no session.
    HSession* session = create ? system.GetOrCreateSession(true) : system.GetSession();
    return session ? session->GetRoot() : nullptr;
}

const HValue* TrueOrNull(bool value)
{
    // A "no" is the null value, not a false one.
    return value ? &GetTrueValue() : &HValue::GetNullValue();
}

bool IsDigits(const char* text)
{
    // The test of *text is needed because all_of is true for an empty range: an empty name would
    // otherwise be looked up as id 0.
    return *text && std::all_of(text, text + std::strlen(text), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

const HValue* HQVAdmin::GetProperty(const char* name)
{
    // These three are answered before the IsAdmin test, since a visitor who has not logged in yet
    // needs them too.
    if (StrICmp(name, "Deny") == 0)
        return TrueOrNull(IsDenied());
    if (StrICmp(name, "IsValid") == 0)
        return TrueOrNull(IsValid());
    if (StrICmp(name, "CheckPassword") == 0)
        return TrueOrNull(CheckPassword() == kPasswordGiven);
    // Who may enter the administration is the administrator's to know.
    if (!IsAdmin())
        return &HValue::GetNullValue();
    bool listed = false;
    if (StrICmp(name, "All") == 0)
        listed = m_data.IsAll();
    else if (StrICmp(name, "User") == 0)
        listed = m_data.IsUser();
    else if (StrICmp(name, "Guest") == 0)
        listed = m_data.IsGuest();
    else if (IsDigits(name))
        listed = IsIdListed(static_cast<uint32_t>(std::strtoul(name, nullptr, 10)));
    return listed ? &m_result.SetInt(kListedRights) : &HValue::GetNullValue();
}

HObject* HQVAdmin::GetObject(const char* name)
{
    return StrICmp(name, "IDs") == 0 && IsAdmin() ? &m_ids : nullptr;
}

void HQVAdmin::Reset()
{
    m_data.Reset();
    // Every answer derived from the list goes with it, so that the list
    // filled anew decides again within the same request.
    m_valid = kUnknown;
    m_denied = kUnknown;
    m_password = kUnknown;
    m_admin = kUnknown;
}

bool HQVAdmin::IsListedUserOrGroup(uint32_t id)
{
    HCollection* users = Collection(m_system.GetUsers());
    HCollection* groups = Collection(m_system.GetObject("Groups"));
    if (!users || !groups)
        return false;
    if (users->GetByID(id))
        return true;
    auto* group = InterfaceOf<HTarget>(groups->GetByID(id));
    HCollection* members = group ? Collection(group->GetRelation("Users")) : nullptr;
    // A group without members lets nobody in and does not count. If the list names only such a
    // group, IsValid is false, IsDenied then turns nobody away, and the password alone decides.
    return members && !members->IsEmpty();
}

bool HQVAdmin::IsValid()
{
    if (m_valid == kUnknown) {
        HCollection* users = Collection(m_system.GetUsers());
        bool valid = m_data.IsAll() || m_data.IsGuest();
        // A list that relies on user accounts cannot be valid while there are none; "all" and
        // "guest" need no accounts and were settled above.
        if (!valid && users && Collection(m_system.GetObject("Groups")) && !users->IsEmpty()) {
            const auto& ids = m_data.GetIDs();
            valid = m_data.IsUser() ||
                    std::any_of(ids.begin(), ids.end(), [&](uint32_t id) { return IsListedUserOrGroup(id); });
        }
        m_valid = valid ? kYes : kNo;
    }
    return m_valid == kYes;
}

bool HQVAdmin::IsDenied()
{
    if (m_denied == kUnknown) {
        bool denied = false;
        // A list that is not valid denies nobody. With a valid list of just id 12, user 12 passes,
        // a user neither listed nor in a listed group is denied, and so is a visitor without a
        // login.
        if (IsValid() && !m_data.IsAll()) {
            if (HObject* user = m_system.GetLoginUser()) {
                denied = !m_data.IsUser() && !IsListed(user);
            } else {
                HCollection* users = Collection(m_system.GetUsers());
                denied = !m_data.IsGuest() && users && !users->IsEmpty();
            }
        }
        m_denied = denied ? kYes : kNo;
    }
    return m_denied == kYes;
}

bool HQVAdmin::IsListed(HObject* user)
{
    auto* target = InterfaceOf<HTarget>(user);
    HCollection* groups = target ? Collection(target->GetRelation("Groups")) : nullptr;
    // For user 12 in group 3 and a list of just 3, the ids differ but the user's groups contain 3,
    // so he is listed.
    const auto listed = [&](uint32_t id) { return id == user->GetID() || (groups && groups->ContainsID(id)); };
    const auto& ids = m_data.GetIDs();
    return std::any_of(ids.begin(), ids.end(), listed);
}

// The session's login time must lie between the longest idle time of a
// session ago and now: a token of the future or of long ago is no login.
bool HQVAdmin::IsTokenCurrent(const char* token)
{
    const char* colon = std::strchr(token, ':');
    // Both sides of the first colon must be present, and the time may hold digits only, which also
    // rules out a minus sign.
    if (!colon || !colon[1] || colon == token || !std::all_of(token, colon, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const long long loginTime = std::atoll(token);
    const long long now = m_system.GetRequestTime();
    const long long longest = HSessionManager::GetSessionManager().GetExpiry();
    // With now 1000 and a longest idle time of 300, login times 700 to 1000 pass, while 699 and
    // 1001 fail. Comparing with the stored digest is what makes a token worthless after a password
    // change.
    return loginTime <= now && now - loginTime <= longest && SameSecret(colon + 1, m_data.GetPasswordDigest().GetText());
}

HQVAdmin::PasswordCheck HQVAdmin::CheckPassword()
{
    if (m_password == kUnknown) {
        PasswordCheck check = kPasswordNotGiven;
        HBasicString<> token;
        // Settled before the session is looked at, so no token can count while no password is
        // stored.
        if (m_data.GetPasswordDigest().IsEmpty()) {
            check = kNoPassword;
        } else if (HObject* root = SessionRoot(m_system, false);
                   root && UnscrambleText(token, root->GetProperty("_Admin")->GetString(), nullptr) &&
                   IsTokenCurrent(token.GetText())) {
            check = kPasswordGiven;
        }
        m_password = check;
    }
    return static_cast<PasswordCheck>(m_password);
}

bool HQVAdmin::IsAdmin()
{
    // The denial is tested first: a visitor the list shuts out is not administrator even with a
    // current token in his session.
    if (m_admin == kUnknown)
        m_admin = !IsDenied() && CheckPassword() == kPasswordGiven ? kYes : kNo;
    return m_admin == kYes;
}

void HQVAdmin::Login()
{
    // Forgets an answer from earlier in the request, so that IsAdmin decides again even when this
    // login throws.
    m_admin = kUnknown;
    if (IsDenied())
        HTHROW(HServerException, kAdministratorOnly);
    HBasicString<> password;
    const HBasicString<>& stored = m_data.GetPasswordDigest();
    const bool right = m_system.ThrottledPasswordCheck(kThrottleAccount, [&] {
        // A missing password and a missing stored digest both count as a failed check, so they end
        // in the same 10202 as a wrong password. The text is kept outside the lambda because
        // ReplaceLegacyDigest needs it afterwards.
        return GetRequestParameterText("Password", password) && !stored.IsEmpty() &&
               VerifyPasswordDigest(password.GetText(), stored.GetText());
    });
    if (!right)
        HTHROW(HServerException, kWrongPassword);
    // Only here is the plain password at hand and known to be right. This has to come before
    // SetSessionToken, because the token carries the digest and one made with the old digest would
    // no longer match.
    if (IsLegacyPasswordDigest(stored.GetText()))
        ReplaceLegacyDigest(password.GetText());
    // Renewed before the token is written, so that a session id known from before the login does
    // not become the administrator's.
    m_system.RenewSession();
    SetSessionToken();
    // Set by hand, because CheckPassword may already have kept a "not given" earlier in this
    // request.
    m_password = kPasswordGiven;
    m_admin = kYes;
}

// Once per installation, at the first login that can write the file; a
// file that cannot be written keeps the older digest and lets the login go on.
void HQVAdmin::ReplaceLegacyDigest(const char* password)
{
    HBasicString<> salted;
    if (!MakePasswordDigest(salted, password))
        return;
    const HBasicString<> legacy = m_data.GetPasswordDigest();
    // The set time stays, since only the form of the digest changes and not the password.
    m_data.SetPassword(salted.GetText(), m_data.GetPasswordTime());
    try {
        m_data.Save();
    } catch (const HToolsException&) {
        // Puts the old digest back, so that the token made next matches what the file still holds
        // when a later request reads it.
        m_data.SetPassword(legacy.GetText(), m_data.GetPasswordTime());
    }
}

void HQVAdmin::SetSessionToken()
{
    HBasicString<> plain, scrambled;
    // IsTokenCurrent takes this form apart again: time 1000 and digest "abc" give "1000:abc". The
    // two have to change together.
    plain.Format("%ld:%s", static_cast<long>(m_system.GetRequestTime()), m_data.GetPasswordDigest().GetText());
    HObject* root = ScrambleText(scrambled, plain.GetText(), -1) ? SessionRoot(m_system, true) : nullptr;
    if (!root)
        HTHROW(HServerException, kNoSession);
    root->SetProperty("_Admin", scrambled.GetText());
}

// A refused password, or one no digest can be made for, returns false with nothing stored. The new
// token at the end depends on the kept m_admin and not on IsAdmin(), which, if worked out anew by
// then, would compare the session's old token with the new digest and say no.
bool HQVAdmin::ChangePassword(const char* password)
{
    const HBasicString<>& stored = m_data.GetPasswordDigest();
    if (!stored.IsEmpty() && VerifyPasswordDigest(password, stored.GetText()))
        return false;
    HBasicString<> digest;
    if (!MakePasswordDigest(digest, password))
        return false;
    // A copy, because stored is a reference to the digest that SetPassword is about to replace.
    const HBasicString<> oldDigest = stored;
    const int32_t oldTime = m_data.GetPasswordTime();
    m_data.SetPassword(digest.GetText(), m_system.GetRequestTime());
    try {
        m_data.Save();
    } catch (const HToolsException&) {
        // After a failed write the memory goes back to what the file holds, so existing
        // administrator sessions go on matching.
        m_data.SetPassword(oldDigest.GetText(), oldTime);
        throw;
    }
    // The changing session stays the administrator's; every other one ends.
    if (m_admin == kYes)
        SetSessionToken();
    return true;
}

// The signed login cookie (see LoginCookie.h).
#include "QV/system/login/LoginCookie.h"

#include <cstdlib>
#include <cstring>

#include "QV/server/Cookies.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HGeneralSystemLayer.h"
#include "QV/system/root/HSystem.h"
#include "TXTools/strings/HexDigits.h"
#include "TXTools/crypto/SecretCompare.h"
#include "TXTools/crypto/Sha256.h"
#include "TXTools/crypto/TextScrambler.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Issues, checks, renews and deletes a cookie that stands in for a password. Writing goes from the
// account to its user, to SigningKeyOf, to MakeLoginCookieValue and then to SetLoginCookie.
// Reading goes the other way with one twist: the key depends on the user, so the account is taken
// from the value before the signature is checked, and serves only to pick the key. No list of
// issued cookies is kept here; a digest matches only while the key computed anew is the one it was
// made with.
constexpr char kLoginCookieName[] = "TX_CLOGIN";

// HMAC-SHA-256 under the installation's key; only servers holding that key
// read the cookie.
HBasicString<> Digest(const char* account, const char* context, const char* expires, const char* key)
{
    HBasicString<> signedText;
    // The expiry goes in as text, so the reader can sign the very characters it received without
    // converting them to a number first.
    signedText.Format("%s:%s:%s", account, context, expires);
    unsigned char mac[kSha256DigestSize];
    HmacSha256(signedText.GetText(), signedText.GetLength(), key, static_cast<int>(std::strlen(key)), mac);
    HBasicString<> digest;
    AssignHexDigits(digest, mac, sizeof mac, false);
    return digest;
}

HGeneralSystemLayer& System()
{
    return dynamic_cast<HGeneralSystemLayer&>(HSystem::GetInstance());
}

// The key of one user's cookies: the installation's key with the user's
// stored password digest and last logout, so that a password change or a
// logout ends every cookie issued before. Empty without an installation key
// or a user.
HBasicString<> SigningKeyOf(HObject* user)
{
    const HBasicString<>& installation = dynamic_cast<HServer&>(*GetServer()).GetSettings().loginCookieKey;
    HBasicString<> digest, key;
    // The empty key is the signal for failure: WriteLoginCookie then sets nothing and
    // ReadLoginCookieValue refuses the value.
    if (installation.IsEmpty() || !System().GetPasswordHash(user, digest))
        return key;
    key.Format("%s:%s:%ld", installation.GetText(), digest.GetText(),
               static_cast<long>(HGeneralSystemLayer::GetLogoutTime(user)));
    return key;
}

HObject* UserOfAccount(const char* account)
{
    // An empty name is not looked up, so it cannot match a user whose account is empty.
    return account && *account ? FindItemByProperty(System().GetUsers(), account, "Account", 0) : nullptr;
}

// The account a cookie value names, before its signature is checked.
HBasicString<> AccountNamed(const char* value)
{
    HBasicString<> plain;
    if (!UnscrambleText(plain, value, nullptr))
        return {};
    // "anna:ctx:1600:ab12" gives "anna"; a text without a colon gives an empty account, which
    // leads to no user and so to an empty key.
    const int colon = plain.Find(":");
    return colon < 0 ? HBasicString<>() : plain.Left(colon);
}

// The logged-in user's account; empty for a guest.
HBasicString<> CurrentAccount()
{
    HObject* user = HSystem::GetInstance().GetLoginUser();
    const HValue* account = user ? user->GetProperty("Account") : nullptr;
    return account ? HBasicString<>(account->GetString()) : HBasicString<>();
}

} // namespace

HBasicString<> MakeLoginCookieValue(const char* account, const char* context, time_t expires, const char* key)
{
    HBasicString<> expiry;
    expiry.Format("%ld", static_cast<long>(expires));
    const HBasicString<> digest = Digest(account, context, expiry.GetText(), key);
    HBasicString<> plain;
    plain.Format("%s:%s:%s:%s", account, context, expiry.GetText(), digest.GetText());
    HBasicString<> value;
    ScrambleText(value, plain.GetText(), -1);
    return value;
}

// Splits at the first three colons, recomputes the digest over those fields and fills cookie only
// after it matched; on false the caller's cookie is unchanged.
bool ReadLoginCookieValue(const char* value, const char* key, HLoginCookie& cookie)
{
    HBasicString<> plain;
    // An empty key must fail here, because a digest made under it would prove nothing.
    if (!key || !*key || !value || !*value || !UnscrambleText(plain, value, nullptr))
        return false;
    const char* fields[3];
    const char* p = plain.GetText();
    // After the loop p stands at the digest. For "bo:c:99:ab" the fields start at 0, 3 and 5 and p
    // is at 8; the "- 1" in the lengths below drops the colon, giving 2, 1 and 2 characters.
    for (const char*& field : fields) {
        field = p;
        p = std::strchr(p, ':');
        if (!p)
            return false;
        ++p;
    }
    const HBasicString<> account(fields[0], static_cast<int>(fields[1] - fields[0] - 1));
    const HBasicString<> context(fields[1], static_cast<int>(fields[2] - fields[1] - 1));
    const HBasicString<> expiry(fields[2], static_cast<int>(p - fields[2] - 1));
    if (!SameSecret(Digest(account.GetText(), context.GetText(), expiry.GetText(), key).GetText(), p))
        return false;
    cookie.account = account;
    cookie.context = context;
    cookie.expires = std::strtoll(expiry.GetText(), nullptr, 10);
    return true;
}

bool CheckLoginCookieValue(const char* value, const HLoginCookieKeys& keyOf, int64_t now, const char* expectedContext,
                           HBasicString<>& account)
{
    HLoginCookie cookie;
    // Naming another account gains nothing: keyOf then yields that account's key, under which the
    // digest must match as well.
    if (!value || !*value || !ReadLoginCookieValue(value, keyOf(AccountNamed(value).GetText()).GetText(), cookie))
        return false;
    // The second of expiry itself still counts: a cookie expiring at 1600 passes at 1600 and fails
    // at 1601. A null expected context matches only an empty one.
    if (now > cookie.expires || std::strcmp(cookie.context.GetText(), expectedContext ? expectedContext : "") != 0)
        return false;
    account = cookie.account;
    return true;
}

bool CheckLoginCookie(const char* expectedContext, HBasicString<>& account)
{
    HBasicString<> value;
    return GetCookie(kLoginCookieName, value) &&
           CheckLoginCookieValue(
               value.GetText(), [](const char* name) { return SigningKeyOf(UserOfAccount(name)); },
               HSystem::GetInstance().GetRequestTime(), expectedContext, account);
}

int WriteLoginCookie(const char* account, const char* context, const char* attributes, time_t expires)
{
    const HBasicString<> key = SigningKeyOf(UserOfAccount(account));
    // Without this test a cookie would be signed with an empty key, which reading refuses.
    if (key.IsEmpty())
        return 0;
    SetLoginCookie(MakeLoginCookieValue(account, context, expires, key.GetText()).GetText(), attributes);
    return 1;
}

void SetLoginCookie(const char* value, const char* attributes)
{
    // Only "path" and "domain" are taken from the attribute text; other entries in it have no
    // effect.
    HCookieMap pairs;
    ParseCookies(attributes, pairs);
    const auto path = pairs.find("path");
    const auto domain = pairs.find("domain");
    SetCookie(kLoginCookieName, value, 0, path != pairs.end() ? path->second.c_str() : "",
              domain != pairs.end() ? domain->second.c_str() : nullptr, true);
}

bool WriteCurrentLoginCookie(const char* context, const char* attributes, int32_t lifetime)
{
    const HBasicString<> account = CurrentAccount();
    if (account.IsEmpty())
        return false;
    // The lifetime counts from the request time, the same clock CheckLoginCookie compares with: a
    // request at 1000 with lifetime 600 signs 1600.
    WriteLoginCookie(account.GetText(), context,
                     attributes, static_cast<time_t>(HSystem::GetInstance().GetRequestTime()) + lifetime);
    return true;
}

bool DeleteLoginCookie(const char* attributes)
{
    if (!attributes)
        return false;
    // Deletion needs the same path and domain as the cookie was set with, since browsers tell
    // cookies of one name apart by them.
    SetLoginCookie("", attributes);
    return true;
}

bool RefreshLoginCookie(const char* context, const char* attributes, int32_t lifetime)
{
    HBasicString<> value;
    // A browser that sent no login cookie gets none here, so renewing never turns a plain session
    // into a remembered one.
    if (CurrentAccount().IsEmpty() || !GetCookie(kLoginCookieName, value) || value.IsEmpty())
        return false;
    HLoginCookie cookie;
    // The key is that of the logged-in user, not of the account in the cookie, so another user's
    // cookie already fails on its digest and is deleted.
    if (!ReadLoginCookieValue(value.GetText(), SigningKeyOf(HSystem::GetInstance().GetLoginUser()).GetText(), cookie) ||
        std::strcmp(cookie.context.GetText(), context ? context : "") != 0 ||
        CurrentAccount().Compare(cookie.account) != 0) {
        DeleteLoginCookie(attributes);
        return false;
    }
    return WriteCurrentLoginCookie(context, attributes, lifetime);
}

// The shared-login cookie (see OpenAuthCookie.h).
#include "QV/system/login/OpenAuthCookie.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "QV/server/Cookies.h"
#include "QV/system/root/HGeneralSystemLayer.h"
#include "TXTools/collections/ByteBuffer.h"
#include "TXTools/charset/ByteEncodings.h"
#include "TXTools/strings/HStringList.h"
#include "TXTools/strings/HexDigits.h"
#include "TXTools/charset/MailTransferEncoding.h"
#include "TXTools/crypto/PasswordDigest.h"
#include "TXTools/crypto/SecretCompare.h"
#include "TXTools/crypto/Sha256.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Makes, verifies and acts on a signed cookie through which servers sharing a secret and a domain
// share one login. A payload of account, domain, kind and time is signed, encoded and set by
// Write; ParseOpenAuthCookie undoes these steps and checks the signature before it splits the
// fields. HOpenAuthLogin builds on both: LoginFromCookie logs a guest in, while Refresh brings an
// existing session into line with the cookie. Both walk through the values sent under the cookie's
// name, and domainMatched tells them whether a value was meant for this domain.
constexpr char kDefaultCookieName[] = "TX_OPENAUTH";

HBasicString<> Base64(const char* text)
{
    const size_t length = std::strlen(text);
    // Base64 turns each started group of 3 bytes into 4 characters: 4 bytes need 8, and one more
    // is kept in reserve.
    std::vector<char> out(4 * ((length + 2) / 3) + 1);
    const size_t written =
        Base64EncodeInto(out.data(), reinterpret_cast<const unsigned char*>(text), length, true);
    return HBasicString<>(out.data(), static_cast<int>(written));
}

HBasicString<> Unbase64(const char* text, size_t length)
{
    HByteBuffer bytes;
    Base64Decode(bytes, text, static_cast<uint32_t>(length));
    return HBasicString<>(bytes.length ? bytes.Text() : "", static_cast<int>(bytes.length));
}

bool IsAsciiAlphanumeric(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

HBasicString<> FormEncode(const HBasicString<>& text)
{
    // In the worst case each byte becomes "%XX", three characters.
    std::vector<char> out(3 * static_cast<size_t>(text.GetLength()) + 1);
    const size_t written = PercentEncodeInto(out.data(), text.GetText(), static_cast<size_t>(text.GetLength()),
                                             IsAsciiAlphanumeric, true);
    return HBasicString<>(out.data(), static_cast<int>(written));
}

HBasicString<> FormDecode(const char* text)
{
    HBasicString<> plus = text;
    // This must come before the percent decoding, or an encoded plus would turn into a space as
    // well: "a%2Bb+c" has to become "a+b c".
    plus.ReplaceChar('+', ' ');
    HByteBuffer bytes;
    PercentDecode(bytes, plus.GetText(), static_cast<uint32_t>(plus.GetLength()));
    return HBasicString<>(bytes.length ? bytes.Text() : "", static_cast<int>(bytes.length));
}

// The text between from and the next ':' (or the end); from moves past it.
// False when no ':' follows and requireColon is set.
bool NextField(const char*& from, HBasicString<>& field, bool requireColon)
{
    const char* colon = std::strchr(from, ':');
    if (!colon && requireColon)
        return false;
    const char* end = colon ? colon : from + std::strlen(from);
    field = HBasicString<>(from, static_cast<int>(end - from));
    // Without a colon, from stops at the terminator, so a further call yields an empty field
    // instead of running past the text.
    from = colon ? colon + 1 : end;
    return true;
}

} // namespace

// An empty message or key fails with out cleared, so without a secret nothing can be signed and no
// cookie verifies.
bool HmacSha256Hex(const char* message, const char* key, HBasicString<>& out)
{
    out = "";
    if (!message || !*message || !key || !*key)
        return false;
    unsigned char digest[kSha256DigestSize];
    HmacSha256(message, static_cast<int>(std::strlen(message)), key, static_cast<int>(std::strlen(key)), digest);
    AssignHexDigits(out, digest, kSha256DigestSize, false);
    return true;
}

// Accepts attribute text or a bare domain and returns it with a leading dot: "domain=a.test;
// path=/x" and "a.test" both give ".a.test". Writing and parsing both use this form, so their
// domains compare equal.
HBasicString<> GetOpenAuthDomain(const char* domainText)
{
    HCookieMap pairs;
    HBasicString<> domain;
    if (domainText && ParseCookies(domainText, pairs) && pairs.count("domain")) {
        domain = pairs["domain"].c_str();
    } else {
        domain = domainText ? domainText : "";
        domain.Trim();
        const int semicolon = domain.Find(";");
        if (semicolon >= 0)
            domain.Truncate(semicolon);
        domain.Trim();
        // An equals sign left here means attributes without a domain, such as "path=/x"; these
        // must not be taken for a domain name.
        if (domain.Find("=") >= 0)
            domain = "";
    }
    if (!domain.IsEmpty() && domain.GetText()[0] != '.') {
        HBasicString<> dotted = ".";
        dotted += domain;
        domain = dotted;
    }
    return domain;
}

void GetOpenAuthDomainAndPath(const char* domainText, HBasicString<>& domain, HBasicString<>& path)
{
    domain = GetOpenAuthDomain(domainText);
    HCookieMap pairs;
    // Without a path the cookie is set for "/", the whole site.
    path = domainText && ParseCookies(domainText, pairs) && pairs.count("path") ? pairs["path"].c_str() : "/";
}

bool MakeOpenAuthPayload(const char* account, const char* domain, const char* kind, int64_t time,
                         HBasicString<>& out)
{
    if (!account || !*account)
        return false;
    // The account is encoded because it may contain a colon, which Base64 never produces. Account
    // "bob", domain ".a.test", kind "login" and time 1000 give "Ym9i:.a.test:login:1000".
    out.Format("%s:%s:%s:%ld", Base64(account).GetText(), domain ? domain : "", kind, static_cast<long>(time));
    return true;
}

bool SignOpenAuthPayload(const char* payload, const char* secret, HBasicString<>& out)
{
    HBasicString<> signature;
    if (!HmacSha256Hex(payload, secret, signature))
        return false;
    HBasicString<> plain;
    // The signature covers the payload before its encoding, so the reader has to decode it first
    // and then recompute. The outer form encoding escapes the colon and the Base64 signs.
    plain.Format("%s:%s", Base64(payload).GetText(), signature.GetText());
    out = FormEncode(plain);
    return true;
}

bool MakeOpenAuthValue(const char* account, const char* secret, const char* domain, const char* kind, int64_t time,
                       HBasicString<>& out)
{
    HBasicString<> payload;
    return MakeOpenAuthPayload(account, domain, kind, time, payload) &&
           SignOpenAuthPayload(payload.GetText(), secret, out);
}

// The signature comes first, then the fields, the account and last the domain. domainMatched
// becomes true only when all of them pass; on false, cookie may already be partly filled and must
// not be used.
bool ParseOpenAuthCookie(const char* value, const char* secret, const char* domainText, HOpenAuthCookie& cookie,
                         bool& domainMatched, bool allowEmptyAccount)
{
    domainMatched = false;
    const HBasicString<> decoded = FormDecode(value ? value : "");
    const char* colon = std::strchr(decoded.GetText(), ':');
    if (!colon)
        return false;
    const HBasicString<> payload = Unbase64(decoded.GetText(), static_cast<size_t>(colon - decoded.GetText()));
    HBasicString<> expected;
    if (!HmacSha256Hex(payload.GetText(), secret, expected) || !SameSecret(expected.GetText(), colon + 1))
        return false;
    const char* field = payload.GetText();
    HBasicString<> account, expiry;
    if (!NextField(field, account, true) || !NextField(field, cookie.domain, true))
        return false;
    // Looked up before the kind is taken, since only a colon after the kind shows that an expiry
    // follows. "Ym9i:.a.test:login" has none, and its expires becomes 0.
    cookie.hasExpiry = std::strchr(field, ':') != nullptr;
    NextField(field, cookie.kind, false);
    NextField(field, expiry, false);
    cookie.account = Unbase64(account.GetText(), static_cast<size_t>(account.GetLength()));
    cookie.expires = std::strtoll(expiry.GetText(), nullptr, 10);
    if (cookie.account.IsEmpty() && !allowEmptyAccount)
        return false;
    if (StrICmp(cookie.domain.GetText(), GetOpenAuthDomain(domainText).GetText()) != 0)
        return false;
    domainMatched = true;
    return true;
}

// The account here is the fixed kUserSyncAccount, compared exactly; no user is looked up. The
// cookie is still good in the second it expires.
bool IsUserSyncCookie(const char* value, const char* secret, const char* domainText, int64_t now)
{
    HOpenAuthCookie cookie;
    bool domainMatched = false;
    return ParseOpenAuthCookie(value, secret, domainText, cookie, domainMatched) && cookie.hasExpiry &&
           std::strcmp(cookie.kind.GetText(), "login") == 0 && cookie.expires >= now &&
           std::strcmp(cookie.account.GetText(), kUserSyncAccount) == 0;
}

// Null texts become empty. An empty secret then makes both signing and parsing fail through
// HmacSha256Hex.
HOpenAuthLogin::HOpenAuthLogin(HGeneralSystemLayer& system, const char* secret, const char* domainText,
                               int32_t lifetime, const char* cookieName)
    : m_system(system), m_secret(secret ? secret : ""), m_domainText(domainText ? domainText : ""),
      m_lifetime(lifetime), m_cookieName(cookieName && *cookieName ? cookieName : kDefaultCookieName)
{
}

int64_t HOpenAuthLogin::Now() const
{
    return m_system.GetRequestTime();
}

bool HOpenAuthLogin::IsUserSyncValue(const char* value) const
{
    return IsUserSyncCookie(value, m_secret.GetText(), m_domainText.GetText(), Now());
}

bool HOpenAuthLogin::MakeNotificationSummaryKey(HBasicString<>& out) const
{
    HBasicString<> message;
    // This text has a single colon, while a login payload needs at least two, so
    // ParseOpenAuthCookie rejects the key even though its signature is valid.
    message.Format("ApiNotificationSummary:%ld", static_cast<long>(Now() + m_lifetime));
    return SignOpenAuthPayload(message.GetText(), m_secret.GetText(), out);
}

bool HOpenAuthLogin::Write(const char* kind)
{
    HObject* user = m_system.GetLoginUser();
    const HBasicString<> account = user ? user->GetProperty("Account")->GetString() : "";
    HBasicString<> domain, path, value;
    GetOpenAuthDomainAndPath(m_domainText.GetText(), domain, path);
    // The stored time is the end of validity, not the moment of issue; FindUser and Refresh
    // subtract m_lifetime to get back to the latter.
    if (account.IsEmpty() ||
        !MakeOpenAuthValue(account.GetText(), m_secret.GetText(), domain.GetText(), kind, Now() + m_lifetime, value))
        return false;
    SetCookie(m_cookieName.GetText(), value.GetText(), 0, path.GetText(), domain.GetText(), true);
    return true;
}

HObject* HOpenAuthLogin::FindAccount(const char* account)
{
    return FindItemByProperty(m_system.GetUsers(), account, "Account", 0);
}

// Returns the user of a valid, unexpired login cookie. With a lifetime of 600, a cookie expiring
// at 1600 was issued at 1000, and a user modified at 1000 or later is refused. This holds only if
// the issuing server used the same lifetime. userMissing is set only when the cookie itself was
// good but its account has no user.
HObject* HOpenAuthLogin::FindUser(const char* value, bool& domainMatched, bool& userMissing)
{
    userMissing = false;
    HOpenAuthCookie cookie;
    if (!ParseOpenAuthCookie(value, m_secret.GetText(), m_domainText.GetText(), cookie, domainMatched) ||
        !cookie.hasExpiry || std::strcmp(cookie.kind.GetText(), "login") != 0 || cookie.expires < Now())
        return nullptr;
    HObject* user = FindAccount(cookie.account.GetText());
    userMissing = user == nullptr;
    // A user changed after the cookie was issued must log in again.
    if (user && HGeneralSystemLayer::GetModifiedTime(user) >= cookie.expires - m_lifetime)
        return nullptr;
    return user;
}

// Tells only that a cookie of this name was sent, not that it is valid.
bool HOpenAuthLogin::HasCookie()
{
    HStringList values;
    return GetCookieValues(m_cookieName.GetText(), values) > 0;
}

bool HOpenAuthLogin::LoginFromCookie(bool& userMissing)
{
    userMissing = false;
    HStringList values;
    // An existing session is left alone here; Refresh deals with those.
    if (m_system.IsLoggedIn() || GetCookieValues(m_cookieName.GetText(), values) == 0)
        return false;
    // A browser may send several cookies of one name, set for different domains or paths, so each
    // value is tried in turn.
    for (auto* position = values.GetHeadPosition(); position;) {
        const HBasicString<> value = values.GetNext(position);
        bool domainMatched = false;
        HObject* user = FindUser(value.GetText(), domainMatched, userMissing);
        if (!user) {
            // A value signed for this domain settles the matter even if it is expired or its user
            // is missing or changed; only foreign or unreadable ones are passed over.
            if (domainMatched)
                return false;
            continue;
        }
        HBasicString<> digest;
        // The cookie replaces the typed password, so the stored digest is handed to LoginUser.
        m_system.GetPasswordHash(user, digest);
        if (m_system.LoginUser(user->GetID(), digest.GetText()))
            return true;
    }
    return false;
}

// The first value that parses decides: it ends the session, switches the user or leaves the user
// as is. Leaving the loop leads to WriteLogin, which issues a new cookie; returning true inside it
// means the session was changed and no cookie is written. False for a guest.
bool HOpenAuthLogin::Refresh()
{
    HObject* current = m_system.GetLoginUser();
    const HBasicString<> account = current ? current->GetProperty("Account")->GetString() : "";
    if (account.IsEmpty())
        return false;
    HStringList values;
    GetCookieValues(m_cookieName.GetText(), values);
    for (auto* position = values.GetHeadPosition(); position;) {
        const HBasicString<> value = values.GetNext(position);
        HOpenAuthCookie cookie;
        bool domainMatched = false;
        // An empty account is allowed here, so that a logout cookie naming nobody is still obeyed.
        if (!ParseOpenAuthCookie(value.GetText(), m_secret.GetText(), m_domainText.GetText(), cookie, domainMatched,
                                 true))
            continue;
        const bool login = std::strcmp(cookie.kind.GetText(), "login") == 0;
        if (!cookie.hasExpiry || (!login && std::strcmp(cookie.kind.GetText(), "logout") != 0))
            break;
        if (!login) {
            m_system.HandleLogout();
            return true;
        }
        // The cookie already names the current user, so it only needs renewing, whatever its
        // expiry.
        if (std::strcmp(cookie.account.GetText(), account.GetText()) == 0)
            break;
        // An expired login of another account ends the current session instead of taking that
        // account over.
        if (cookie.expires < Now()) {
            m_system.SwitchUser(nullptr);
            return true;
        }
        // A user changed since the cookie was issued is not switched to; the current one stays and
        // gets a new cookie.
        HObject* other = FindAccount(cookie.account.GetText());
        if (other && HGeneralSystemLayer::GetModifiedTime(other) >= cookie.expires - m_lifetime)
            break;
        // If the account has no user, other is null and the switch is made to nobody, as for an
        // expired cookie. After a switch that leaves someone logged in, the loop ends so that a
        // new cookie is written.
        m_system.SwitchUser(other);
        if (m_system.IsLoggedIn())
            break;
        return true;
    }
    return WriteLogin();
}

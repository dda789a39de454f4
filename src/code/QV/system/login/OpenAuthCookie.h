// The shared-login cookie with which the web applications of one site share
// their logins (default name "TX_OPENAUTH"). Its value is the form-encoded
// text base64(payload) ":" signature, where the payload is
// base64(account) ":" cookie domain ":" "login" or "logout" ":" expiry, and
// the signature the lower-case hexadecimal HMAC-SHA-256 of the payload under
// the site's shared secret. Every other application of the site reads and
// writes the same form, so it is kept byte for byte.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HGeneralSystemLayer;
class HObject;

// The account the user-sync client of another product of the maker signs in
// as.
constexpr char kUserSyncAccount[] = "qd_wstsync";

// The fields of a value whose signature matched.
struct HOpenAuthCookie {
    HBasicString<> account;
    HBasicString<> domain;
    HBasicString<> kind;
    int64_t expires = 0;
    bool hasExpiry = false;
};

// 64 lower-case hexadecimal digits of HMAC-SHA-256; false (out empty) for an
// empty message or key.
bool HmacSha256Hex(const char* message, const char* key, HBasicString<>& out);
// The cookie domain of the configured domain text: its "domain" pair, or the
// text up to its first ";" (none when it holds "="); with a leading ".".
HBasicString<> GetOpenAuthDomain(const char* domainText);
// The domain as above and the text's "path" pair, else "/".
void GetOpenAuthDomainAndPath(const char* domainText, HBasicString<>& domain, HBasicString<>& path);
// "%s:%s:%s:%ld" of base64(account), domain, kind and time; false for an
// empty account.
bool MakeOpenAuthPayload(const char* account, const char* domain, const char* kind, int64_t time,
                         HBasicString<>& out);
// The form-encoded base64(payload) ":" signature; false for an empty
// payload or secret.
bool SignOpenAuthPayload(const char* payload, const char* secret, HBasicString<>& out);
// The signed, form-encoded cookie value; false for an empty account or
// secret.
bool MakeOpenAuthValue(const char* account, const char* secret, const char* domain, const char* kind, int64_t time,
                       HBasicString<>& out);
// Form-decodes, splits and checks the signature (in constant time) and the
// domain; domainMatched tells whether the value was made for this domain.
// An empty account passes only with allowEmptyAccount.
bool ParseOpenAuthCookie(const char* value, const char* secret, const char* domainText, HOpenAuthCookie& cookie,
                         bool& domainMatched, bool allowEmptyAccount = false);
// A valid login value of the user-sync account.
bool IsUserSyncCookie(const char* value, const char* secret, const char* domainText, int64_t now);

// The logins of the shared cookie for the system object's request.
class HOpenAuthLogin {
public:
    HOpenAuthLogin(HGeneralSystemLayer& system, const char* secret, const char* domainText, int32_t lifetime,
                   const char* cookieName);

    // For the logged-in user with an account: a login (logout) cookie that
    // expires lifetime seconds after the request time.
    bool WriteLogin() { return Write("login"); }
    bool WriteLogout() { return Write("logout"); }
    // The user of one valid, unexpired login value issued after the user's
    // last change; null otherwise (userMissing: the account is unknown).
    HObject* FindUser(const char* value, bool& domainMatched, bool& userMissing);
    // The key with which the site's other products ask for this user's
    // notification summary: "ApiNotificationSummary:<expiry>" signed as a
    // cookie value is, expiring lifetime seconds after the request time.
    bool MakeNotificationSummaryKey(HBasicString<>& out) const;
    // A valid login value of the user-sync account under these settings.
    bool IsUserSyncValue(const char* value) const;
    // True when the request carries the cookie.
    bool HasCookie();
    // A guest logs in from the first value of the request's cookies that
    // leads to a login; a value made for this domain that does not stops
    // the search. True when logged in.
    bool LoginFromCookie(bool& userMissing);
    // A logged-in request follows a logout or another account's login made
    // elsewhere, else renews the cookie.
    bool Refresh();

private:
    bool Write(const char* kind);
    HObject* FindAccount(const char* account);
    int64_t Now() const;

    HGeneralSystemLayer& m_system;
    HBasicString<> m_secret;
    HBasicString<> m_domainText;
    int32_t m_lifetime;
    HBasicString<> m_cookieName;
};

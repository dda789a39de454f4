// The signed login cookie "TX_CLOGIN", with which a browser that once logged
// in is recognised again without a password until the cookie expires. Its
// plain form is account ":" context ":" expiry ":" digest, where the digest
// is the HMAC-SHA-256 of the first three fields under the key of the
// account's user: the installation's signing key, the user's stored password
// digest and last logout time (none of which leaves the server); the plain
// form travels scrambled. Changing the context (the shared-login secret's
// digest), the installation's key or the user's password, or a logout,
// invalidates every cookie issued before.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

#include "TXTools/strings/HBasicString.h"

// The fields of a login cookie whose digest matched.
struct HLoginCookie {
    HBasicString<> account;
    HBasicString<> context;
    int64_t expires = 0;
};

// The scrambled cookie value for the fields, signed with key.
HBasicString<> MakeLoginCookieValue(const char* account, const char* context, time_t expires, const char* key);
// Unscrambles and splits a cookie value and checks its digest against key;
// false for anything that does not unscramble, has too few fields or a
// wrong digest.
bool ReadLoginCookieValue(const char* value, const char* key, HLoginCookie& cookie);

// The signing key of an account's cookies; empty when it has none.
using HLoginCookieKeys = std::function<HBasicString<>(const char* account)>;
// A cookie value signed with the key of the account it names, unexpired at
// now and made for exactly this context; its account in account.
bool CheckLoginCookieValue(const char* value, const HLoginCookieKeys& keyOf, int64_t now, const char* expectedContext,
                           HBasicString<>& account);
// The request's login cookie, signed correctly for its user, unexpired at
// the request time and made for exactly this context; its account in
// account.
bool CheckLoginCookie(const char* expectedContext, HBasicString<>& account);
// Signs, scrambles and sets the cookie for the account; 1, or 0 (nothing
// set) while the installation has no signing key or no user has the
// account.
int WriteLoginCookie(const char* account, const char* context, const char* attributes, time_t expires);
// Sets TX_CLOGIN (HttpOnly) with the "path" and "domain" of the attribute
// text (a cookie-style text); no path when it names none.
void SetLoginCookie(const char* value, const char* attributes);
// For a logged-in user with an account: a cookie valid for lifetime seconds.
bool WriteCurrentLoginCookie(const char* context, const char* attributes, int32_t lifetime);
// False for null attributes; else the cookie is deleted.
bool DeleteLoginCookie(const char* attributes);
// For a logged-in user whose request carries a login cookie: a cookie of
// this context and user is renewed for lifetime seconds (true); any other is
// deleted.
bool RefreshLoginCookie(const char* context, const char* attributes, int32_t lifetime);

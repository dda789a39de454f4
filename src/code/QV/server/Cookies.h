// Request cookies and Set-Cookie lines for the whole program. The request's
// HTTP_COOKIE is never parsed into a table: each lookup scans it, since a
// request asks for few cookies. A ';' inside double quotes does not split.
// Every text written into a Set-Cookie line has CR, LF and ';' turned into
// blanks, so no value can end the header line early or add an attribute;
// every line carries SameSite=Lax.
#pragma once

#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/strings/HStringList.h"

// Cookie names compared without regard to ASCII letter case.
struct CookieNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using HCookieMap = std::map<std::string, std::string, CookieNameLess>;

// The first request cookie of that name; false (value empty) when there is
// none, the name is empty or the request has no cookies. True also for an
// empty value.
bool GetCookie(const char* name, HBasicString<>& value);
// Appends the value of every request cookie of that name, in header order;
// the number appended.
int GetCookieValues(const char* name, HStringList& values);
// Every pair of text with a non-empty name (a later pair replaces an earlier
// one of the same name); false for an empty text or when nothing was stored.
bool ParseCookies(const char* text, HCookieMap& pairs);
// The same pairs in the order of the text, names compared exactly (a later
// pair of the same name replaces the value in the earlier one's place), for
// settings whose attribute names count letter case.
using HCookiePairs = std::vector<std::pair<std::string, std::string>>;
bool ParseCookiePairs(const char* text, HCookiePairs& pairs);

// Writes one Set-Cookie line to the response headers; nothing for an empty
// name. expires 0 means a browser-session cookie; an empty value always
// expires at 1970-01-01 and so deletes the cookie. A null path takes
// qv.ini's DefaultCookiePath, else the script's folder; an empty path adds
// none. A null or empty domain adds none. "secure" when the request came
// over HTTPS or the base URL is https, unless the front end relayed it
// over plain HTTP.
void SetCookie(const char* name, const char* value, time_t expires, const char* path, const char* domain,
               bool httpOnly);
// The Set-Cookie line SetCookie writes (with its CR LF).
HBasicString<> FormatSetCookie(const char* name, const char* value, time_t expires, const char* path,
                               const char* domain, bool httpOnly);
// HTTP_X_TARVEX_REMOTE_ID set and HTTP_X_TARVEX_REMOTE_SSL unset: a request
// relayed by the front end over plain HTTP.
bool IsFrontEndWithoutTLS();

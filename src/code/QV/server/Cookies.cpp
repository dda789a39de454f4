// Request cookies and Set-Cookie lines (see Cookies.h).
#include "QV/server/Cookies.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "QV/server/CgiEnvironment.h"
#include "QV/server/HServer.h"
#include "TXTools/files/Environment.h"
#include "TXTools/process/HPageOutput.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

bool IsCookieBlank(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// The result is a view into the caller's text, so that text must outlive it.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsCookieBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsCookieBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A piece's pair: the name before the first '=', the value after it, both
// trimmed, a value's enclosing double quotes removed. False without '='.
bool SplitPair(std::string_view piece, std::string_view& name, std::string_view& value)
{
    // The first '=' splits, so "a=b=c" is the name "a" with the value "b=c".
    const size_t equals = piece.find('=');
    if (equals == std::string_view::npos)
        return false;
    name = Trimmed(piece.substr(0, equals));
    value = Trimmed(piece.substr(equals + 1));
    // The length test keeps a single quote character from counting as both the opening and the
    // closing one. Blanks just inside the quotes are trimmed as well.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = Trimmed(value.substr(1, value.size() - 2));
    return true;
}

// Calls visit(name, value) for each pair of a cookie text until it answers
// false. A piece ends at a ';' outside double quotes; a last piece left
// inside an open quote is dropped.
template <class Visit>
void ForEachCookie(std::string_view text, Visit visit)
{
    bool quoted = false;
    size_t start = 0;
    // The index runs one past the last character, so a final piece without a ';' is still visited.
    // In a="1;2";b=3 the first ';' lies inside quotes and is passed over, which leaves the pieces
    // a="1;2" and b=3.
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        if (!atEnd && text[i] == '"')
            quoted = !quoted;
        if ((atEnd && quoted) || (!atEnd && (quoted || text[i] != ';')))
            continue;
        std::string_view name;
        std::string_view value;
        // A piece without '=' is skipped and the walk goes on; a false answer from visit ends it.
        if (SplitPair(text.substr(start, i - start), name, value) && !visit(name, value))
            return;
        start = i + 1;
    }
}

// The lengths are compared first because the view need not end in a zero: "sid" must not match the
// start of "sid2".
bool SameName(std::string_view a, const char* b)
{
    return a.size() == std::strlen(b) && StrNICmp(a.data(), b, static_cast<int>(a.size())) == 0;
}

// The request's cookie header; false when it is unset or empty.
bool RequestCookies(HBasicString<>& header)
{
    return GetEnv("HTTP_COOKIE", header) && !header.IsEmpty();
}

// A text in the line cannot end it early nor add an attribute of its own: a
// line break or a ';' becomes a blank.
void AppendInert(HBasicString<>& line, const char* text)
{
    // A null text is written as an empty one.
    HBasicString<> clean = text ? text : "";
    for (const char c : {'\r', '\n', ';'})
        clean.ReplaceChar(c, ' ');
    line += clean;
}

void AppendExpiry(HBasicString<>& line, time_t when)
{
    // The names are spelled out here so that the date does not depend on the process's locale.
    // Time 0 gives "Thu, 01-Jan-1970 00:00:00 GMT".
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    tm parts{};
    gmtime_r(&when, &parts);
    HBasicString<> text;
    text.Format("; expires=%s, %02d-%s-%04d %02d:%02d:%02d GMT", kDays[parts.tm_wday], parts.tm_mday,
                kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    line += text;
}

// The reference cast throws std::bad_cast if the current server is not an HServer, and a server
// must exist before the call.
HServer& Server()
{
    return dynamic_cast<HServer&>(*GetServer());
}

void AppendPath(HBasicString<>& line, const char* path)
{
    // Null and empty differ: null goes on to the configured path and then the script's folder,
    // while "" ends here with no path attribute.
    if (path) {
        if (*path) {
            line += "; path=";
            AppendInert(line, path);
        }
        return;
    }
    const HBasicString<>& configured = Server().GetSettings().defaultCookiePath;
    if (!configured.IsEmpty()) {
        line += "; path=";
        AppendInert(line, configured.GetText());
        return;
    }
    HBasicString<> folder;
    // The uncached reader is used, so a changed SCRIPT_NAME counts. For a request relayed over
    // plain HTTP no path is written, and the browser then derives one from the request's URL.
    if (ReadScriptDirectory(folder) && !IsFrontEndWithoutTLS()) {
        line += "; path=";
        AppendInert(line, folder.GetText());
    }
}

// Taken once per process: the request came over HTTPS or the base URL is
// https, and it did not come through the front end over plain HTTP.
bool IsSecureCookie()
{
    static const bool secure = [] {
        HBasicString<> base, https;
        Server().GetBaseURL(base);
        // HTTPS has to read "on", in any case; another value such as "1" does not count. The base
        // URL can still make the cookie secure, but the plain HTTP relay overrules both.
        const bool overTLS = GetEnv("HTTPS", https) && StrICmp(https.GetText(), "on") == 0;
        return (overTLS || std::strncmp(base.GetText(), "https://", 8) == 0) && !IsFrontEndWithoutTLS();
    }();
    return secure;
}

} // namespace

// In an HCookieMap "SID" and "sid" are therefore one entry.
bool CookieNameLess::operator()(const std::string& a, const std::string& b) const
{
    return StrICmp(a.c_str(), b.c_str()) < 0;
}

bool IsFrontEndWithoutTLS()
{
    HBasicString<> value;
    // The text read is of no interest; value is a scratch buffer, and GetEnv's two answers decide.
    return GetEnv("HTTP_X_TARVEX_REMOTE_ID", value) && !GetEnv("HTTP_X_TARVEX_REMOTE_SSL", value);
}

bool GetCookie(const char* name, HBasicString<>& value)
{
    // The output is emptied before any check, so a failed lookup leaves no earlier text behind.
    value.Empty();
    HBasicString<> header;
    if (!name || !*name || !RequestCookies(header))
        return false;
    bool found = false;
    ForEachCookie(header.GetText(), [&](std::string_view pairName, std::string_view pairValue) {
        if (!SameName(pairName, name))
            return true;
        value = HBasicString<>(pairValue.data(), static_cast<int>(pairValue.size()));
        found = true;
        // False stops the scan, so a later cookie of the same name is not looked at.
        return false;
    });
    return found;
}

// Unlike GetCookie, this runs through the whole header, because a browser may send one name
// several times, for example for different paths. The list is not emptied first, so the count
// returned can be smaller than its size.
int GetCookieValues(const char* name, HStringList& values)
{
    HBasicString<> header;
    if (!name || !*name || !RequestCookies(header))
        return 0;
    int count = 0;
    ForEachCookie(header.GetText(), [&](std::string_view pairName, std::string_view pairValue) {
        if (SameName(pairName, name)) {
            values.AddTail(pairValue.data(), static_cast<int32_t>(pairValue.size()));
            ++count;
        }
        return true;
    });
    return count;
}

bool ParseCookies(const char* text, HCookieMap& pairs)
{
    if (!text || !*text)
        return false;
    bool stored = false;
    ForEachCookie(text, [&](std::string_view name, std::string_view value) {
        if (!name.empty()) {
            // A later pair replaces the value but not the stored spelling of the name: "SID=1;
            // sid=2" leaves "SID" with "2". Entries already in the map stay unless they are named
            // again.
            pairs.insert_or_assign(std::string(name), std::string(value));
            stored = true;
        }
        return true;
    });
    return stored;
}

bool ParseCookiePairs(const char* text, HCookiePairs& pairs)
{
    if (!text || !*text)
        return false;
    bool stored = false;
    ForEachCookie(text, [&](std::string_view name, std::string_view value) {
        if (name.empty())
            return true;
        // A linear search over a vector keeps the order of the text, which a map would lose: "a=1;
        // b=2; a=3" gives a=3, then b=2. "Domain" and "domain" remain two entries.
        auto same = std::find_if(pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.first == name; });
        if (same != pairs.end())
            same->second = std::string(value);
        else
            pairs.emplace_back(std::string(name), std::string(value));
        stored = true;
        return true;
    });
    return stored;
}

// The line is built from the pair, then expiry, path, domain and flags. Name, value, path and
// domain each pass through AppendInert, and a new piece of outside text must do the same, or it
// could add attributes or end the line.
HBasicString<> FormatSetCookie(const char* name, const char* value, time_t expires, const char* path,
                               const char* domain, bool httpOnly)
{
    HBasicString<> line = "Set-Cookie: ";
    AppendInert(line, name);
    line += '=';
    AppendInert(line, value);
    // A ';' or line break at the end of the value has become a blank by now and is removed here.
    line.TrimRight();
    if (!line.IsEmpty() && line.GetText()[line.GetLength() - 1] == ';')
        line = line.Left(line.GetLength() - 1);
    // An empty value overrides the caller's expires: even with a future time the line carries the
    // 1970 date. A non-empty value with expires 0 gets no expires attribute and lasts for the
    // browser session.
    const bool deleting = !value || !*value;
    if (expires != 0 || deleting)
        AppendExpiry(line, deleting ? 0 : expires);
    AppendPath(line, path);
    if (domain && *domain) {
        line += "; domain=";
        AppendInert(line, domain);
    }
    if (IsSecureCookie())
        line += "; secure";
    if (httpOnly)
        line += "; HttpOnly";
    // No cookie of the program rides along on another site's POST.
    line += "; SameSite=Lax\r\n";
    return line;
}

void SetCookie(const char* name, const char* value, time_t expires, const char* path, const char* domain,
               bool httpOnly)
{
    if (!name || !*name)
        return;
    const HBasicString<> line = FormatSetCookie(name, value, expires, path, domain, httpOnly);
    // The line already ends in CR LF, so it goes out as it is, and each call adds a line of its
    // own.
    GetPageOutput().WriteHead(line.GetText(), line.GetLength());
}

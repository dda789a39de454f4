// Response headers: the security lines, the Content-Type line that ends the
// block, caching lines, the output charset and the redirect. CR and LF in a
// value become blanks, so no value can end a header line early.
#include <cstdio>
#include <ctime>

#include "QV/server/HServer.h"
#include "TXTools/process/HPageOutput.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"
#include "script/OutputCharsets.h"

namespace {

HBasicString<> WithoutLineBreaks(const char* text)
{
    HBasicString<> out = text ? text : "";
    out.ReplaceChar('\r', ' ');
    out.ReplaceChar('\n', ' ');
    return out;
}

bool HasSuffixNoCase(const HBasicString<>& name, const char* suffix)
{
    // The text is found anywhere in the name, not just at its end, so "UTF-8;BOM;NCR" counts as
    // having ";BOM".
    return name.FindNoCase(suffix) >= 0;
}

// The charset name without its ";BOM" and ";NCR" options.
HBasicString<> CharsetBaseName(const HBasicString<>& name)
{
    // "Shift_JIS;NCR" gives "Shift_JIS"; a name without a semicolon is returned whole.
    const int semicolon = name.FindChar(';');
    return semicolon >= 0 ? name.Left(semicolon) : name;
}

bool HasNCRSwitch(const HBasicString<>& name)
{
    return name.FindNoCase(";NCR") >= 0;
}

} // namespace

// The first caller decides the value, and later calls for the same flag do nothing. This lets a
// page send its own value early, while WriteContentType still calls with null to fill in whatever
// has not been sent.
void HServer::WriteHeaderOnce(bool& written, const char* name, const char* value, const char* fallback)
{
    if (written)
        return;
    written = true;
    HBasicString<> line;
    // The temporary string lives until the whole statement ends, so its text is still valid while
    // Format reads it. A null or empty value selects the fallback.
    line.Format("%s: %s\n", name, value && *value ? WithoutLineBreaks(value).GetText() : fallback);
    WriteHeadLine(line.GetText());
}

void HServer::WriteContentTypeOptions(const char* value)
{
    WriteHeaderOnce(m_contentTypeOptionsWritten, "X-Content-Type-Options", value, "nosniff");
}

void HServer::WriteFrameOptions()
{
    if (m_frameOptionsWritten)
        return;
    // Set before the setting is looked at: an empty xFrameOptions means no such line at all, and
    // that counts as settled as well.
    m_frameOptionsWritten = true;
    if (m_settings.xFrameOptions.IsEmpty())
        return;
    HBasicString<> line;
    line.Format("X-Frame-Options: %s\n", WithoutLineBreaks(m_settings.xFrameOptions.GetText()).GetText());
    WriteHeadLine(line.GetText());
}

void HServer::WriteXSSProtection()
{
    if (m_xssProtectionWritten)
        return;
    m_xssProtectionWritten = true;
    WriteHeadLine("X-XSS-Protection: 1; mode=block\n");
}

void HServer::WriteUACompatible(const char* value)
{
    WriteHeaderOnce(m_uaCompatibleWritten, "X-UA-Compatible", value, "IE=Edge");
}

void HServer::WriteSecurityHeaders(const char* contentTypeOptions)
{
    // Each of the three keeps its own flag, so this may run early with a value and again from
    // WriteContentType without doubling a line.
    WriteContentTypeOptions(contentTypeOptions);
    WriteFrameOptions();
    WriteXSSProtection();
}

void HServer::WriteContentType(const char* type)
{
    if (m_headerWritten)
        return;
    // These lines must come before the Content-Type line, whose second line feed closes the header
    // block.
    WriteSecurityHeaders(nullptr);
    WriteUACompatible(nullptr);
    HBasicString<> line;
    // No type means the default HTML page, which is also recorded in m_defaultHtmlHeader; a type
    // given by the caller leaves that flag alone.
    if (!type) {
        line.Format("Content-Type: text/html; charset=%s\n\n", m_charset.GetText());
        m_contentType = "text/html";
        m_defaultHtmlHeader = true;
    } else {
        line.Format("Content-Type:%s", WithoutLineBreaks(type).GetText());
        // Only text types carry the output charset: with UTF-8, "text/css" becomes
        // "Content-Type:text/css; charset=UTF-8", while "image/png" is sent as it is.
        if (StrNICmp(type, "text/", 5) == 0) {
            line += "; charset=";
            line += WithoutLineBreaks(m_charset.GetText());
        }
        line += "\n\n";
        m_contentType = type;
        // m_contentType keeps the bare type, so "application/json; version=1" is remembered as
        // "application/json".
        const int semicolon = m_contentType.FindChar(';');
        if (semicolon >= 0)
            m_contentType.Truncate(semicolon);
    }
    WriteHeadLine(line.GetText());
    m_headerWritten = true;
    // The mark belongs to the body, so it waits until the header block is complete. When a
    // redirect has already closed the block, the early return above means no mark is written.
    if (m_bomPending) {
        m_bomPending = false;
        // The first body bytes, ahead of any page text held back so far.
        GetPageOutput().WriteHead("\xEF\xBB\xBF", 3);
    }
}

time_t HServer::GetRequestTime()
{
    return GetGeneralSystem()->GetRequestTime();
}

void HServer::WriteCacheHeaders(bool cacheable, uint32_t maxAge)
{
    if (m_cacheHeadersWritten)
        return;
    // The first call decides between cached and uncached; a later call with other arguments has no
    // effect.
    m_cacheHeadersWritten = true;
    if (!cacheable) {
        WriteHeadLine("Cache-Control: no-cache\nPragma: no-cache\nExpires: -1\n");
        return;
    }
    // The date in the header needs English names whatever the locale of the process. The tables
    // follow struct tm, where tm_wday 0 is Sunday and tm_mon 0 is January.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Counted from the request time, not from the moment of writing. A request time of 0 with
    // maxAge 3600 gives "max-age=3600" and "Thu, 01-Jan-1970 01:00:00 GMT".
    const time_t expires = GetRequestTime() + static_cast<time_t>(maxAge);
    struct tm fields {};
    gmtime_r(&expires, &fields);
    HBasicString<> lines;
    lines.Format("Cache-Control: max-age=%lu\nExpires: %s, %02d-%s-%04d %02d:%02d:%02d GMT\n",
                 static_cast<unsigned long>(maxAge), kDays[fields.tm_wday], fields.tm_mday, kMonths[fields.tm_mon],
                 fields.tm_year + 1900, fields.tm_hour, fields.tm_min, fields.tm_sec);
    WriteHeadLine(lines.GetText());
}

void HServer::SetCharset(const char* name)
{
    // The name may carry options: "UTF-8;BOM;NCR" sets m_bomPending, leaves "UTF-8" in m_charset
    // and passes true for the NCR switch. WriteContentType reads both members, so this has to run
    // before the header is written to show there.
    const HBasicString<> full = name ? name : "UTF-8";
    if (HasSuffixNoCase(full, ";BOM"))
        m_bomPending = true;
    m_charset = CharsetBaseName(full);
    // A name made only of options, such as ";BOM", leaves nothing before the semicolon and falls
    // back to UTF-8.
    if (m_charset.IsEmpty())
        m_charset = "UTF-8";
    SetOutputEncoding(m_charset.GetText(), HasNCRSwitch(full));
}

void HServer::SetPreOutputEncoding(const char* name)
{
    const HBasicString<> full = name ? name : "";
    m_preOutputEncoding = CharsetBaseName(full);
    // A null or empty name is handed on as a null converter name.
    SetPreOutputConverter(m_preOutputEncoding.IsEmpty() ? nullptr : m_preOutputEncoding.GetText(), HasNCRSwitch(full));
}

void HServer::WriteRedirect()
{
    HBasicString<> target;
    if (m_redirectURL.Find("http://") == 0 || m_redirectURL.Find("https://") == 0) {
        target = WithoutLineBreaks(m_redirectURL.GetText());
    } else {
        GetBaseURL(target);
        if (!m_redirectURL.IsEmpty()) {
            // Without a redirect URL the browser is sent to the program itself with an empty
            // query, or to the base URL alone when there is no program name.
            target += WithoutLineBreaks(m_redirectURL.GetText());
        } else if (GetProgramFileName()) {
            target += GetProgramFileName();
            target += "?";
        }
    }
    HBasicString<> line;
    // The empty line closes the header block, and the flag set below keeps WriteContentType from
    // adding a second one.
    line.Format("Location: %s\r\n\r\n", target.GetText());
    WriteHeadLine(line.GetText());
    m_headerWritten = true;
}

// The held page output keeps header lines ahead of the page text, so these
// lines need no flush to reach the header block first.
void HServer::WriteUserHeaders()
{
    if (m_userHeadersWritten)
        return;
    m_userHeadersWritten = true;
    // On the command line there is no browser to read these lines, and after a closed header block
    // they would land in the body.
    if (m_commandLine || m_headerWritten)
        return;
    HGeneralSystem* system = GetGeneralSystem();
    // Stays null both when nobody is logged in and when the system object is absent, and either
    // case gives the login line instead of a user number.
    HObject* user = system && system->IsLoggedIn() ? system->GetLoginUser() : nullptr;
    HBasicString<> line;
    if (user)
        line.Format("X-Tarvex-User: %lu\n", static_cast<unsigned long>(user->GetID()));
    else
        line = "X-TarvexLogin: 1\n";
    line += "X-Tarvex-Forward: 1\n";
    WriteHeadLine(line.GetText());
}

// The environment object's properties: a table of the browser tests, then
// the folders, then the variables themselves.
#include "QV/system/root/HEnv.h"

#include <string>

#include "QV/server/CgiEnvironment.h"
#include "QV/server/HBrowserDetection.h"
#include "QV/server/HServer.h"
#include "QV/server/RequestPairs.h"
#include "TXTools/files/Environment.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/SharedValues.h"

namespace {

using BrowserTest = bool (HBrowserDetection::*)() const;

struct BrowserTestEntry {
    const char* name;
    BrowserTest test;
};

constexpr BrowserTestEntry kBrowserTests[] = {
    {"IsMSIE", &HBrowserDetection::IsMSIE},
    {"IsMSIE5", &HBrowserDetection::IsMSIE5},
    {"IsMSIE55", &HBrowserDetection::IsMSIE55},
    {"IsMSIE6", &HBrowserDetection::IsMSIE6},
    {"IsMSIE7", &HBrowserDetection::IsMSIE7},
    {"IsMSIE8", &HBrowserDetection::IsMSIE8},
    {"IsMSIE9", &HBrowserDetection::IsMSIE9},
    {"IsMSIE10", &HBrowserDetection::IsMSIE10},
    {"IsMSIE11", &HBrowserDetection::IsMSIE11},
    {"IsNS4", &HBrowserDetection::IsNS4},
    {"IsNS6", &HBrowserDetection::IsNS6},
    {"IsNS7", &HBrowserDetection::IsNS7},
    {"IsFF", &HBrowserDetection::IsFF},
    {"IsFF15", &HBrowserDetection::IsFF15},
    {"IsFF2", &HBrowserDetection::IsFF2},
    {"IsFF3", &HBrowserDetection::IsFF3},
    {"IsFF35", &HBrowserDetection::IsFF35},
    {"IsFF36", &HBrowserDetection::IsFF36},
    {"IsFF4", &HBrowserDetection::IsFF4},
    {"IsFF5", &HBrowserDetection::IsFF5},
    {"IsSafari", &HBrowserDetection::IsSafari},
    {"IsSafari1", &HBrowserDetection::IsSafari1},
    {"IsSafari2", &HBrowserDetection::IsSafari2},
    {"IsSafari3", &HBrowserDetection::IsSafari3},
    {"IsSafari4", &HBrowserDetection::IsSafari4},
    {"IsSafari5", &HBrowserDetection::IsSafari5},
    {"IsMac", &HBrowserDetection::IsMac},
    {"IsIPhone", &HBrowserDetection::IsIPhone},
    {"IsIPad", &HBrowserDetection::IsIPad},
    {"IsIPhoneIPad", &HBrowserDetection::IsIPhoneIPad},
    {"IsIOS", &HBrowserDetection::IsIOS},
    {"IsAndroid", &HBrowserDetection::IsAndroid},
    {"IsWebKit", &HBrowserDetection::IsWebKit},
    {"IsChrome", &HBrowserDetection::IsChrome},
    {"IsEdge", &HBrowserDetection::IsEdge},
    {"IsQuadenMobile", &HBrowserDetection::IsQuadenMobile},
};

const HValue* Truth(bool holds)
{
    return holds ? &GetTrueValue() : &HValue::GetNullValue();
}

// The desktop client announces itself by this cookie, with or without a
// value.
bool HasZerikCookie()
{
    HBasicString<> header;
    if (!GetEnv("HTTP_COOKIE", header))
        return false;
    for (const HRawPair& cookie : ReadCookiePairs(header.GetText()))
        if (cookie.name == "TX_ZERIK_INFO")
            return true;
    return false;
}

// Texts a page commonly writes back into HTML attributes.
std::string EscapeMarkup(const char* text)
{
    std::string escaped;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += *p;
        }
    }
    return escaped;
}

} // namespace

const HValue* HEnv::GetProperty(const char* name)
{
    m_result = HValue();
    HBasicString<> text;
    if (StrICmp(name, "DocumentRoot") == 0)
        return GetDocumentRoot(text) ? &m_result.SetString(text) : &HValue::GetNullValue();
    const HBrowserDetection& browser = HBrowserDetection::ForRequest();
    for (const BrowserTestEntry& entry : kBrowserTests)
        if (StrICmp(name, entry.name) == 0)
            return Truth((browser.*entry.test)());
    if (StrICmp(name, "IsZerik") == 0)
        return Truth(HasZerikCookie() || browser.IsZerik());
    if (StrICmp(name, "Dir") == 0)
        return &m_result.SetString(HServer::GetProgramDirectory());
    if (StrICmp(name, "UserDir") == 0)
        return &m_result.SetString(GetUserDirectory());
    for (const char* escaped : {"QUERY_STRING", "HTTP_REFERER"}) {
        if (StrICmp(name, escaped) == 0) {
            GetEnv(escaped, text);
            return &m_result.SetString(EscapeMarkup(text.GetText()).c_str());
        }
    }
    GetEnv(name, text);
    return &m_result.SetString(text);
}

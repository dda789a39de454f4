// The server's request as the page templates see it.
#include "QV/system/root/HQVScriptHost.h"

#include <cstdlib>

#include "QV/server/HBrowserDetection.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HResourceNode.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/root/HSystem.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/shell/HServerServices.h"
#include "objects/shell/HSystemServices.h"

// Carries the template language's questions to the running server, the request arguments, the
// browser detection and the system object. The host itself keeps only the template folder and
// today's date, both made on first use. Answers from the server go through the one cast here,
// which throws std::bad_cast when the registered server is not an HServer. Services of the
// product's system object use a pointer cast instead: with another kind of system object they
// answer false or do nothing.
HServer& HQVScriptHost::Server()
{
    return dynamic_cast<HServer&>(*GetServer());
}

HProperties& HQVScriptHost::GetRequestParameters()
{
    return GetRequestArgs();
}

HObject* HQVScriptHost::GetSystemObject()
{
    return GetSystem();
}

HTemplateLoader& HQVScriptHost::GetTemplateLoader()
{
    // Both folder paths are fixed at the first call; a user folder or server setting that changes
    // later does not reach this loader.
    if (!m_loader) {
        HBasicString<> folder;
        HBasicString<> compiled;
        folder.Format("%s%s", GetUserDirectory().GetText(), Server().GetPageFolder());
        compiled.Format("%s%s", GetUserDirectory().GetText(), Server().GetCompiledPageFolder());
        m_loader.emplace(folder.GetText(), compiled.GetText());
    }
    return *m_loader;
}

HDate HQVScriptHost::GetToday()
{
    // The date is read once and kept, so a page that runs across midnight sees the same day
    // throughout.
    if (!m_today) {
        HDate today;
        today.SetToday();
        m_today = today;
    }
    return *m_today;
}

void HQVScriptHost::SetErrorLine(int line)
{
    Server().SetErrorLine(line);
}

const picojson::value* HQVScriptHost::GetJsonRequestBody()
{
    // The pointer leads into the server's own body value, so the caller does not own it. Null
    // tells a request without a JSON body from one whose JSON value is empty.
    return Server().IsJsonRequest() ? &Server().GetJsonBody() : nullptr;
}

HBasicString<> HQVScriptHost::GetResourceText(const char* key)
{
    return HBasicString<>(::GetResourceText("%s", key));
}

int HQVScriptHost::GetDownloadNameLimit(const char* name)
{
    // Android's Chrome cuts longer non-ASCII download names on its own.
    const HBrowserDetection& browser = HBrowserDetection::ForRequest();
    bool nonAscii = false;
    // The cast is needed where char is signed: a byte such as 0xC3 would be negative there and
    // never exceed 0x7F. The scan ends at the first such byte. A name holding it gets 60 in Chrome
    // on Android and 200 elsewhere; a pure ASCII name gets 200 everywhere.
    for (const char* p = name; *p && !nonAscii; ++p)
        nonAscii = static_cast<unsigned char>(*p) > 0x7F;
    return browser.IsAndroid() && browser.IsChrome() && nonAscii ? 60 : 200;
}

bool HQVScriptHost::IsHolidayColouringOn()
{
    return HSystem::GetInstance().IsHolidayColouring();
}

bool HQVScriptHost::PutRawLineBreak()
{
    auto* system = dynamic_cast<HQVSystem*>(GetSystem());
    return system && system->PutRawLineBreak();
}

bool HQVScriptHost::MakeMailLink(const char* address, HBasicString<>& link)
{
    auto* system = dynamic_cast<HQVSystem*>(GetSystem());
    return system && system->MakeMailLink(address, link);
}

bool HQVScriptHost::IsInternetExplorer()
{
    return HBrowserDetection::ForRequest().IsMSIE();
}

bool HQVScriptHost::IsNS3()
{
    return HBrowserDetection::ForRequest().IsNS3();
}

const char* const* HQVScriptHost::GetProgramNames()
{
    return Server().GetProgramNames();
}

void HQVScriptHost::WritePageEnd()
{
    Server().WriteFooter();
    Server().WriteMobileLink();
}

bool HQVScriptHost::HasDefaultHtmlHeader()
{
    return Server().HasDefaultHtmlHeader();
}

bool HQVScriptHost::LoginApiSession(const char* account, const char* password, bool setCookie,
                                    HBasicString<>& sessionId)
{
    auto* system = dynamic_cast<HQVSystem*>(GetSystem());
    return system && system->LoginApiSession(account, password, setCookie, sessionId);
}

void HQVScriptHost::Logout()
{
    if (auto* system = dynamic_cast<HQVSystem*>(GetSystem()))
        system->Logout();
}

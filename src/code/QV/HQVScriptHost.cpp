// The server's request as the page templates see it.
#include "QV/HQVScriptHost.h"

#include "QV/HCGIArgs.h"
#include "QV/HServer.h"
#include "TXTools/UserDirectory.h"
#include "objects/HServerServices.h"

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
    if (!m_system)
        m_system.emplace(Server());
    return &*m_system;
}

HTemplateLoader& HQVScriptHost::GetTemplateLoader()
{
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

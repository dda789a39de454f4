// The server's request as the page templates see it.
#include "QV/HQVScriptHost.h"

#include "QV/HCGIArgs.h"
#include "QV/HServer.h"
#include "QV/HSystem.h"
#include "TXTools/UserDirectory.h"
#include "objects/HServerServices.h"
#include "objects/HSystemServices.h"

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
    if (!m_loader) {
        HBasicString<> folder;
        folder.Format("%s%s", GetUserDirectory().GetText(), Server().GetPageFolder());
        m_loader.emplace(folder.GetText());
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

bool HQVScriptHost::IsHolidayColouringOn()
{
    return HSystem::GetInstance().IsHolidayColouring();
}

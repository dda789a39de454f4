// HQVScriptHost: the page templates' view of the running server: its request
// parameters, the system object, the templates of the installation's page
// folder and the request's date. The folder is opened on first use, after
// the server has found its user folder, so that start-up costs nothing for
// requests that run no template.
#pragma once

#include <optional>

#include "script/HScriptHost.h"
#include "script/HTemplateFolder.h"

class HServer;

class HQVScriptHost : public HScriptHost {
public:
    HProperties& GetRequestParameters() override;
    HObject* GetSystemObject() override;
    HTemplateLoader& GetTemplateLoader() override;
    HDate GetToday() override;
    void SetErrorLine(int line) override;
    const picojson::value* GetJsonRequestBody() override;
    HBasicString<> GetResourceText(const char* key) override;
    int GetDownloadNameLimit(const char* name) override;
    // Off while a template has set "System.Holiday" to 0.
    bool IsHolidayColouringOn() override;
    bool PutRawLineBreak() override;
    bool MakeMailLink(const char* address, HBasicString<>& link) override;
    // From the request's user agent.
    bool IsInternetExplorer() override;
    bool IsNS3() override;
    const char* const* GetProgramNames() override;
    // The server's footer, then its mobile link.
    void WritePageEnd() override;
    bool HasDefaultHtmlHeader() override;
    bool LoginApiSession(const char* account, const char* password, bool setCookie,
                         HBasicString<>& sessionId) override;
    void Logout() override;

private:
    // The process's server (it exists for as long as a page can run).
    static HServer& Server();

    std::optional<HTemplateFolder> m_loader;
    std::optional<HDate> m_today;
};

// Notes on this folder (QV/server):
//
// What this folder holds: the generic CGI server: request reading (query
// strings, forms, uploads), response and headers, error pages, cookies, file
// actions, settings, the maintenance window, the batch job table, the
// resource texts.
//
// Error pages reach the browser with status 200 and the error code in
// "X-Tarvex-Error"; only requests that cannot be read (400) and failures of
// the set-up (500) carry a "Status:" line. A GET without "ct" writes its
// headers before the page runs, so a page error there follows the text
// already sent, without "X-Tarvex-Error", and the page cannot redirect. The
// error template depends on the request: "QVError", "TouchError" (smartphone
// pages), "JsonError" (JSON API), "PApiError" (SOAP fault), "DBErrorXml"
// ("ViewXML") and "DBWistarUserSyncError" (user sync); a new installation
// gets plain default versions of them. SOAP requests are answered but nobody
// is logged in through them yet, and user-sync requests are refused (their
// credential check exists, the user-sync command does not). Pages get no
// footer line; a logged-in smartphone user gets the mobile-view link on the
// top page.
//
// HServer: the generic CGI server, the process's one server object. It reads
// the settings and one request (a CGI request or a command line), passes the
// request through its stages, runs the page or job, commits and closes, and
// writes the response headers and error pages. The virtual operations are
// the points where the general layer and the application server add their
// behaviour; the run itself (Run) is not virtual.
#pragma once

#include <cstdint>
#include <ctime>

#include <picojson.h>

#include "QV/server/HCGIArgs.h"
#include "QV/server/HServerSettings.h"
#include "QV/server/RequestPairs.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/strings/HStringList.h"
#include "objects/shell/HServerServices.h"

class HConfigFile;
class HSwitchPageException;

class HServer : public virtual HServerServices {
public:
    enum RequestMethod { kNoMethod = 0, kPost = 1, kGet = 2, kHead = 3 };

    HServer();
    ~HServer() override;
    HServer(const HServer&) = delete;
    HServer& operator=(const HServer&) = delete;

    // One request from start to end; the outcome is on standard output and
    // in GetExitCode.
    void Run(int argc, char** argv);
    int GetExitCode() const { return m_exitCode; }
    void SetExitCode(int code) { m_exitCode = code; }

    // --- Stages and hooks of the run.
    virtual const char* GetDefaultPage() { return nullptr; }
    // Writes the end of the header block once: the default HTML block
    // without a type, else the type's Content-Type line.
    virtual void WriteContentType(const char* type = nullptr);
    virtual bool CheckUserDirectory() { return true; }
    virtual void ApplyConfig(HConfigFile& file);
    // A missing file applies nothing and leaves every value as it was;
    // false when the file is there but cannot be read (nothing is applied).
    virtual bool LoadConfig(const char* path);
    virtual void ApplyDebugConfig(HConfigFile& file);
    virtual bool LoadDebugConfig(const char* path);
    virtual void ReadRequest(int argc, char** argv);
    virtual void ReadQueryString();
    virtual void ReadArguments(int argc, char** argv);
    // Converts raw pairs from the encoding (empty: UTF-8) and appends them to
    // the request parameters; query pairs also to the query list.
    virtual void AddRequestArgs(const HRawPairs& pairs, bool fromQuery, const char* encoding);
    virtual void Maintenance() {}
    virtual void InitLogin() {}
    virtual void InitPage();
    virtual void InitInstance() {}
    virtual void Execute();
    virtual void WriteError(const char* pageName);
    virtual void WriteErrorPage();
    virtual void ReportError(int code);
    virtual void LogError(const char* text) { WriteErrorLog(text); }
    virtual void WriteErrorLog(const char*) {}
    virtual void GetErrorQuery(HBasicString<>&) {}
    virtual void PostScript() {}
    // The stores of the request are committed and closed by the system
    // object of the application server.
    virtual void Commit() {}
    virtual void Close() {}
    virtual void SetupUserDirectory();
    virtual void OnCgiRequest() {}
    virtual void SetParameterText(HProperty& item, const char* text);
    virtual void SetParameterText(HProperty& item, const HBasicString<>& text);
    // A charset that the page must be read and written in, or null.
    virtual const char* GetPageEncoding(const char*, bool) { return nullptr; }
    virtual bool RunPage(const char* page);
    virtual void AfterErrorPage(const char*) {}
    // The page-end hooks, written once just before a page's "</body".
    virtual void WriteFooter() {}
    virtual void WriteMobileLink() {}
    // Whether the request is the user-sync interface's.
    virtual bool IsUserSyncRequest() const { return false; }
    virtual const char* GetPageFolder() { return "page/"; }
    virtual const char* GetCompiledPageFolder() { return "binary/"; }

    // The charset of a form: the last "encoding" value, else the forced
    // charset of the first "page", else the output charset.
    void ChooseEncoding(const HRawPairs& pairs, bool isPost, HBasicString<>& encoding);

    // --- Pages.
    bool FindPageFile(const char* page, HBasicString<>& path, bool allowDefault);
    const HBasicString<>& GetPageName() const { return m_pageName; }
    void SetPageName(const char* page) { m_pageName = page ? page : ""; }

    // --- Response.
    void GetContentType(HBasicString<>& out) const { out = m_contentType; }
    void SetRedirectURL(const char* url) { m_redirectURL = url ? url : ""; }
    bool IsHeaderWritten() const { return m_headerWritten; }
    // The header block went out as the default HTML one (no type given).
    bool HasDefaultHtmlHeader() const { return m_defaultHtmlHeader; }
    // For a response whose headers its writer sent itself.
    void MarkHeaderWritten() { m_headerWritten = true; }
    // No caching headers go out with this response.
    void MarkCacheHeadersWritten() { m_cacheHeadersWritten = true; }
    void SetCharset(const char* name);
    const HBasicString<>& GetCharset() const { return m_charset; }
    void SetPreOutputEncoding(const char* name);
    const HBasicString<>& GetPreOutputEncoding() const { return m_preOutputEncoding; }
    void WriteSecurityHeaders(const char* contentTypeOptions);
    void WriteContentTypeOptions(const char* value);
    void WriteFrameOptions();
    void WriteXSSProtection();
    void WriteUACompatible(const char* value);
    void WriteCacheHeaders(bool cacheable, uint32_t maxAge);
    void WriteRedirect();
    // The login-state lines, at most once per process, only in a CGI
    // request whose header block is still open.
    void WriteUserHeaders();
    // The user-sync interface's XML error answer with that code.
    void WriteUserSyncError(int code);
    // HServerException 10112 unless the request is the user-sync
    // interface's and auth is the shared login of its account.
    void CheckUserSyncRequest(const char* auth);

    // --- CGI environment and URLs.
    bool GetRemoteAddress(HBasicString<>& out) const;
    // The configured BaseURL, else the script's folder ("/gw/"); false
    // without either. No request header takes part.
    bool GetBaseURL(HBasicString<>& out) const;
    const HBasicString<>& GetResourceBaseURL() const { return m_settings.resourceBaseURL; }
    const HBasicString<>& GetNetServiceApiBaseURL() const;

    // --- Request state.
    int GetRequestMethod() const { return m_requestMethod; }
    bool IsCommandLine() const { return m_commandLine; }
    bool IsMultipart() const { return m_multipart; }
    bool IsSoapRequest() const { return m_soap; }
    bool IsJsonRequest() const { return m_json; }
    bool IsJsonApi() const { return m_jsonApi; }
    bool IsOAuth() const { return m_oauth; }
    // A "WSDL" query: the service description is asked for.
    bool IsWsdlRequest() const { return m_wsdl; }
    const HBasicString<0, char>& GetSoapBody() const { return m_soapBody; }
    const picojson::value& GetJsonBody() const { return m_jsonBody; }
    const HCGIArgs& GetQueryArgs() const { return m_queryArgs; }
    int GetErrorCode() const { return m_errorCode; }
    void SetErrorCode(int code) { m_errorCode = code; }
    // The template line of the request's last template syntax error; -1
    // when there was none.
    int GetErrorLine() const { return m_errorLine; }
    void SetErrorLine(int line) { m_errorLine = line; }
    // The system object's request time, which the debug setting
    // "TimeStamp" may have moved; one time for every part of the request.
    static time_t GetRequestTime();
    const char* GetProgramFileName() const { return m_programNames[0]; }
    // The file name, then the other names the program is installed under,
    // null-terminated: plain text links to another name go to the file name.
    const char* const* GetProgramNames() const { return m_programNames; }
    const HServerSettings& GetSettings() const { return m_settings; }
    HServerSettings& GetSettings() { return m_settings; }

    // The folder of the executable and the folder every data path starts
    // from, both ending in "/".
    static const HBasicString<>& GetProgramDirectory();
    static void SetProgramDirectory(const char* programPath);

protected:
    void SetRequestMethodValue(int method) { m_requestMethod = method; }
    void SetProgramFileName(const char* name) { m_programNames[0] = name; }
    // At most kMaxOtherProgramNames; names must outlive the server.
    void AddOtherProgramName(const char* name);
    void SetDefaultPageName(const char* name) { m_defaultPageName = name; }
    const char* GetDefaultPageName() const { return m_defaultPageName; }
    void SetWsdlRequest() { m_wsdl = true; }
    // Whether auth is a shared-login value of the user-sync account; no
    // value is while the shared login does not exist.
    virtual bool IsUserSyncCredential(const char* /*auth*/) { return false; }
    // Runs the stage unless the debug stop names it.
    void RunStage(const char* name, void (HServer::*stage)());
    // The response of a request that cannot be served at all (settings or
    // folders missing): a status line, the error header and a short page.
    void WriteFatalError(int code, const char* status, const char* text);
    // The error code's header lines, once, while the header block is open;
    // an error answer with its own Content-Type writes them first.
    void WriteErrorHeader();

private:
    bool LoadAndApply(const char* path, void (HServer::*apply)(HConfigFile&));
    void WriteHeaderOnce(bool& written, const char* name, const char* value, const char* fallback);
    void ThrowIfDebugStop(const char* stage, bool emptyMatches);
    void RunGuarded(int argc, char** argv);
    // Reads the request and passes its stages; true for a HEAD request,
    // whose answer is its header block alone.
    bool ReadAndStageRequest(int argc, char** argv);
    // Takes the switch when it names a page and the limit allows one more;
    // switches counts the switches taken.
    bool SwitchPage(const HSwitchPageException& request, int& switches);
    void RunFromExecute();
    void SelectEncodingFromParameters();
    // The query string and the POST body of a CGI request.
    void ReadCgiRequest();
    void ReadBody(int64_t length, const char* contentType);
    // Page text, and header lines (ahead of page text held back).
    void WriteLine(const char* text);
    void WriteHeadLine(const char* text);
    // Page output is held back while no header block has gone out, so the
    // page can still choose its headers, redirect, or fail with an error
    // header; the end of the run writes what the page decided.
    void HoldPageOutput();
    void ReportFailure(int code);
    void DropHeldOutput();
    void FinishResponse();

    HServerSettings m_settings;
    HCGIArgs m_queryArgs;
    HBasicString<> m_contentType;
    HBasicString<> m_charset = "UTF-8";
    HBasicString<> m_preOutputEncoding;
    HBasicString<> m_pageName;
    HBasicString<> m_redirectURL;
    HBasicString<0, char> m_soapBody;
    picojson::value m_jsonBody;
    static constexpr int kMaxOtherProgramNames = 3;
    const char* m_programNames[kMaxOtherProgramNames + 2] = {};
    const char* m_defaultPageName = "index";
    int m_requestMethod = kNoMethod;
    int m_errorCode = 0;
    int m_errorLine = -1;
    int m_exitCode = 0;
    bool m_commandLine = false;
    bool m_multipart = false;
    bool m_soap = false;
    bool m_json = false;
    bool m_jsonApi = false;
    bool m_oauth = false;
    bool m_wsdl = false;
    bool m_userHeadersWritten = false;
    bool m_errorHeaderWritten = false;
    bool m_defaultHtmlHeader = false;
    bool m_headerWritten = false;
    bool m_pageOutputHeld = false;
    bool m_bomPending = false;
    bool m_cacheHeadersWritten = false;
    bool m_contentTypeOptionsWritten = false;
    bool m_frameOptionsWritten = false;
    bool m_xssProtectionWritten = false;
    bool m_uaCompatibleWritten = false;
};

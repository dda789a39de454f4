// HGeneralServerLayer: the groupware-wide layer between the generic CGI server
// and the product's server. It is the object model's HGeneralServer, so code
// below the shell reaches it through GetGeneralServer, and it adds the
// request's "Date", debug.ini's settings of the system object, the
// maintenance window, the "_System" request handling, the error query of
// error pages and the path of a mail conversation log.
#pragma once

#include "QV/server/HServer.h"
#include "objects/shell/HGeneralServer.h"

class HGeneralServerLayer : public HServer, public HGeneralServer {
public:
    int32_t GetMessageCountLimit() override { return GetSettings().messageCount; }
    int32_t GetBulletinCountLimit() override { return GetSettings().bulletinCount; }
    int32_t GetWorkFlowCountLimit() override { return GetSettings().workFlowCount; }
    int32_t GetImportUnit() override { return GetSettings().importUnit; }
    int32_t GetMailCountLimit() override { return GetSettings().mailCount; }
    int32_t GetServerMailCountLimit() override { return GetSettings().serverMailCount; }
    int32_t GetReportCountLimit() override { return GetSettings().reportCount; }
    int32_t GetFileCountLimit() override { return GetSettings().fileCount; }
    int32_t GetMailSendAndReceiveMaxMB() override { return GetSettings().mailSendAndReceiveMaxMB; }
    const char* GetConfiguredBaseURL() override { return GetSettings().baseURL.GetText(); }
    const char* GetScriptFileName() override { return GetProgramFileName() ? GetProgramFileName() : ""; }
    const char* GetMailSecretKey() override { return GetSettings().mailSecretKey.GetText(); }
    bool IsCloudMode() const override { return GetSettings().cloud; }
    bool IsAutoReceiveDisabled() override { return GetSettings().autoReceiveDisabled; }
    int32_t GetAutoReceiveInterval() override { return GetSettings().autoReceiveInterval; }
    // Adds "Date" (the request's date) to a CGI request that sent none; a
    // parameter "backup" makes the system read-only (no store is opened for
    // writing).
    void ReadRequest(int argc, char** argv) override;
    // Also debug.ini's [System] settings and [MIME] content types, for the
    // system object.
    void ApplyDebugConfig(HConfigFile& file) override;
    // Refuses the request with HServerException 10105 while the data
    // folder's maintenance window holds the request's time of day; the
    // window goes into the request parameters for the error page.
    void Maintenance() override;
    // The login of the request: the system object's, or, for a request
    // handed over with "_System", the session's login and then the login
    // request it names ("Login", "Admin"); such a request counts as a GET
    // unless "_SystemMethod" says "post".
    void InitLogin() override;
    // The requested page, unless the session holds a page in progress
    // ("_SwitchPage", a password-age page) which replaces it.
    void InitPage() override;
    // "error=<code>", then "&method=", "&page=" and "&odb=" where known.
    void GetErrorQuery(HBasicString<>& out) override;
    // With qv.ini's MailConversationLog on: the log file of a mail
    // conversation, "<log folder>/mail/u<user id>-<session id>.log"; user
    // 0 is the logged-in user (false without one).
    bool GetMailLogPath(HBasicString<>& out, uint32_t userID) override;
    void SetRequestMethod(int method) { SetRequestMethodValue(method); }
};

// HGeneralServer: the general layer of the program shell's server object as
// the object model sees it. The shell's server class derives from it; code
// below the shell reaches it through GetGeneralServer (ObjectLookup.h).
// Operations are added here as the layers below the shell come to need them.
#pragma once

#include "objects/shell/HServerServices.h"

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HGeneralServer : public virtual HServerServices {
public:
    // qv.ini [UpperLimit] "MessageCount": messages the distributed message
    // store may hold in all.
    static constexpr int32_t kDefaultMessageCount = 1500000;
    virtual int32_t GetMessageCountLimit() { return kDefaultMessageCount; }
    // qv.ini [UpperLimit] "BulletinCount": threads the bulletin store may
    // hold.
    static constexpr int32_t kDefaultBulletinCount = 500000;
    virtual int32_t GetBulletinCountLimit() { return kDefaultBulletinCount; }
    // qv.ini [UpperLimit] "WorkFlowCount": sent requests the workflow store
    // may hold.
    static constexpr int32_t kDefaultWorkFlowCount = 500000;
    virtual int32_t GetWorkFlowCountLimit() { return kDefaultWorkFlowCount; }
    // debug.ini [Limit] "IMPORT_UNIT": rows an import applies between two
    // commits of its store.
    static constexpr int32_t kDefaultImportUnit = 1000;
    virtual int32_t GetImportUnit() { return kDefaultImportUnit; }
    // qv.ini [UpperLimit] "MailCount": mails one user may keep stored.
    static constexpr int32_t kDefaultMailCount = 1500000;
    virtual int32_t GetMailCountLimit() { return kDefaultMailCount; }
    // qv.ini [UpperLimit] "ServerMailCount": messages left on a POP3 server
    // that receiving keeps track of.
    static constexpr int32_t kDefaultServerMailCount = 500000;
    virtual int32_t GetServerMailCountLimit() { return kDefaultServerMailCount; }
    // qv.ini [UpperLimit] "ReportCount": reports the report store may hold.
    static constexpr int32_t kDefaultReportCount = 500000;
    virtual int32_t GetReportCountLimit() { return kDefaultReportCount; }
    // qv.ini [UpperLimit] "FileCount": files the cabinet may hold.
    static constexpr int32_t kDefaultFileCount = 1500000;
    virtual int32_t GetFileCountLimit() { return kDefaultFileCount; }
    // qv.ini [Server] "MailSendAndReceiveMaxSize" in megabytes: the server's
    // cap on the mail sizes users set; 0 without one.
    virtual int32_t GetMailSendAndReceiveMaxMB() { return 0; }
    // qv.ini [Server] "BaseURL", ending in "/"; empty without one. Links in
    // mails and redirect addresses come from here, never from the request's
    // Host header.
    virtual const char* GetConfiguredBaseURL() { return ""; }
    // The program's script file name as the web server runs it ("qv.cgi"),
    // the part of a link between the base URL and a request path.
    virtual const char* GetScriptFileName() { return ""; }
    // The file a mail client logs its conversation with a mail server to,
    // for that user (0: the logged-in one); false when no log is kept.
    virtual bool GetMailLogPath(HBasicString<>&, uint32_t) { return false; }
    // qv.ini [Server] "MailSecretKey": the 64 hexadecimal digits of the key
    // that seals the mail passwords and tokens at rest; empty without one.
    virtual const char* GetMailSecretKey() { return ""; }
    // debug.ini [AutoReceive] "Disable" (1) and "Interval" (minutes, 0
    // when not set): the automatic receiving of every user's mail.
    virtual bool IsAutoReceiveDisabled() { return false; }
    virtual int32_t GetAutoReceiveInterval() { return 0; }
    // In cloud mode, whether mails go out through the service's mail queue
    // instead of a session of their own.
    virtual bool IsMailQueueOn() { return false; }
};

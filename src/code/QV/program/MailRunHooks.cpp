// The mail runs' bindings (see MailRunHooks.h).
#include "QV/program/MailRunHooks.h"

#include "QV/server/BatchDispatch.h"
#include "QV/system/NewMailCountHook.h"
#include "QVObject/mail/MailAutoReceive.h"
#include "QVObject/mail/MailNewCount.h"
#include "QVObject/mail/MailSettings.h"
#include "objects/HGeneralSystem.h"
#include "objects/HObject.h"
#include "objects/ObjectLookup.h"

void InstallMailRunHooks()
{
    GetNewMailCountHooks().count = &GetNewMailCount;
    GetNewMailCountHooks().isDeniedAtLogin = [] {
        return GetMailConfigObject()->GetProperty("DenyMailCheckAtLogin")->GetInt() != 0;
    };
    SetRemoveAutoReceiveFileHook(&RemoveAutoReceiveFile);
    RegisterBatchJob("MailAutoReceive", [](HServer&, HCGIArgs&, const char*) {
        RunMailAutoReceiveTask([] { return static_cast<time_t>(GetGeneralSystem()->GetRequestTime()); });
        return true;
    });
}

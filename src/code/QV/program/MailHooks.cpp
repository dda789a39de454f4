// The mail application's hooks into the shell (see MailHooks.h).
#include "QV/program/MailHooks.h"

#include "QV/server/BatchDispatch.h"
#include "QV/server/HServer.h"
#include "QV/server/HMimeTypeTable.h"
#include "QV/system/root/HQVDataSystemLayer.h"
#include "QV/system/settings/HSmartLogic.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QV/system/login/NewMailCountHook.h"
#include "QVObject/mail/HMailCabinetHooks.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailAutoReceive.h"
#include "QVObject/mail/MailNewCount.h"
#include "QVObject/mail/MailReceiveLock.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/MailSmtpAccounts.h"
#include "QVObject/mailclient/SystemMail.h"
#include "QVObject/notify/HNotifyMailPersonal.h"
#include "QVObject/todo/ToDoLogic.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/shell/HServerServices.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNoSystemObject = 501;

HQVDataSystemLayer& DataSystem()
{
    auto* system = dynamic_cast<HQVDataSystemLayer*>(&HSystem::GetInstance());
    if (!system)
        HTHROW(HServerException, kNoSystemObject);
    return *system;
}

bool ContentTypeOfExtension(const char* extension, std::string& mainType, std::string& subType)
{
    HBasicString<> type;
    HBasicString<> subtype;
    if (!HSystem::GetInstance().GetMimeTypes().GetMimeTypeByExtension(extension, type, subtype))
        return false;
    mainType = type.GetText() ? type.GetText() : "";
    subType = subtype.GetText() ? subtype.GetText() : "";
    return true;
}

// Receiving runs read the notification mails of the signed-in user.
void BindNotifyMailReader()
{
    SetNotifyMailMaker([] {
        auto* server = dynamic_cast<HServer*>(GetServer());
        const char* key = server != nullptr ? server->GetSettings().notifyMailDigestKey.GetText() : nullptr;
        return MakePersonalNotifyMailReader(key != nullptr ? key : "");
    });
}

// A sent mail finishes the user's to-do it names; one gone by then leaves
// the send as it went.
void BindToDoFinish()
{
    GetMailCabinetHooks().setToDoFinish = [](uint32_t toDoID, bool finish) {
        HDWordArray ids;
        ids.Add(toDoID);
        HToDoLogic::SetFinishToDos(ids, finish);
    };
}

// The system account's fields are filled as any account's; the mobile
// client's mails go through the user's default account when the system's
// account may not send them.
void BindSystemSettingsMail()
{
    SetSystemMailAccountFiller([](HObject* mailConfig, const HProperties& values) {
        SetMailAccount(mailConfig, 0, values, true, false);
    });
    SetSmartAccountSenderLookup([](HObject* user, HSmartAccountSender& sender) {
        HObject* account = FindDefaultMailAccount(user);
        if (!account || !PrepareAccountSmtp(account, user->GetID(), sender.server.host, sender.server.port,
                                            sender.server.encryption))
            return false;
        GetSmtpAuthSettings(account, user->GetID(), sender.auth, false);
        const char* from = account->GetProperty("Mail")->GetText();
        sender.from = from ? from : "";
        return true;
    });
}

} // namespace

void InstallMailHooks()
{
    BindNotifyMailReader();
    BindSystemSettingsMail();
    BindToDoFinish();
    HMailStoreHooks& stores = GetMailStoreHooks();
    stores.releaseStores = [] { DataSystem().ReleaseStores(); };
    stores.releaseMainStore = [] { DataSystem().ReleaseMainStore(); };
    stores.reopenStores = [](uint32_t userID) { DataSystem().ReopenStoresAs(userID); };
    stores.dropStores = [] { DataSystem().DropStores(); };
    stores.checkDiskSpace = [] { HSystem::GetInstance().CheckDiskFreeSpace(); };
    HMailTokenStoreHooks& tokens = GetMailTokenStoreHooks();
    tokens.storesClosed = [] { return DataSystem().IsMainStoreReleased(); };
    tokens.inOwnStore = [](uint32_t userID, const std::function<void()>& set) {
        return DataSystem().WorkInOwnMainStore(userID, set);
    };
    SetMailContentTypeLookup(&ContentTypeOfExtension);
    // The runs the program starts for mail: the new-mail count after a
    // login and the scheduled task's batch job.
    GetNewMailCountHooks().count = &GetNewMailCount;
    // Read without making the settings: the page after a login may run on
    // a main store opened for reading.
    GetNewMailCountHooks().isDeniedAtLogin = [] {
        HObject* settings = FindMailConfigObject();
        return settings && settings->GetProperty("DenyMailCheckAtLogin")->GetInt() != 0;
    };
    SetRemoveAutoReceiveFileHook(&RemoveAutoReceiveFile);
    RegisterBatchJob("MailAutoReceive", [](HServer&, HCGIArgs&, const char*) {
        RunMailAutoReceiveTask([] { return static_cast<time_t>(GetGeneralSystem()->GetRequestTime()); });
        return true;
    });
}

// Binds the hooks the applications call for notifications to the notify
// library; each group of hooks has its own binding function below.
#include "QV/program/NotifyHooks.h"

#include <string>
#include <vector>

#include "QV/system/AdministrationHooks.h"
#include "QV/system/HQVDataSystemLayer.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/notify/AlertQueueFiles.h"
#include "QVObject/notify/AlertQueueProcessing.h"
#include "QVObject/notify/MentionEvents.h"
#include "QVObject/notify/MentionList.h"
#include "QVObject/notify/MentionStore.h"
#include "QVObject/schedule/PhoneMemos.h"
#include "objects/HPersist.h"
#include "objects/ObjectLookup.h"

namespace {

int QueueAlertEventHook(int kind, int subtype, const HInternalAlertData& alert, const std::vector<uint32_t>& recipients)
{
    return HAlertLogic::QueueAlertEvent(kind, subtype, alert, recipients) ? static_cast<int>(recipients.size()) : 0;
}

void CloseDatabaseStore(uint32_t databaseKey)
{
    if (auto* system = dynamic_cast<HQVDataSystemLayer*>(GetQVDataSystem()))
        system->CloseDatabase(databaseKey);
}

// The queue files: written and removed by the commit, drained by the
// recipients' requests; a deleted user's folder goes with the user.
void BindAlertQueueHooks()
{
    HAlertQueueHooks& queue = GetAlertQueueHooks();
    queue.queueAlertEvent = &QueueAlertEventHook;
    queue.flushAlertQueue = &FlushAlertQueue;
    GetUserDataHooks().removeAlertQueue = &HAlertLogic::RemoveUserQueueFolder;
    GetAlertProcessingHooks().closeDatabaseStore = &CloseDatabaseStore;
}

// The acting user's list and history exist only with a login; without one
// the hooks that touch them do nothing and find nothing.
void UpdateOwnMentionHistory(const std::vector<uint32_t>& users)
{
    if (LoginUserID() != 0)
        HAlertLogic::UpdateMentionHistory(users);
}

void QueueFollowMentions(const char* key, HObject* message, HObject* follow, const uint32_t* ids, int32_t count)
{
    const std::vector<uint32_t> users(ids, ids + count);
    HInternalAlertData event;
    HAlertLogic::SetMessageAlertId(event, key, message, InterfaceOf<HPersist>(follow)->GetID(), follow);
    HAlertLogic::QueueMentionAdd(event, users);
    UpdateOwnMentionHistory(users);
}

void InstallMentionHooks()
{
    HAlertQueueHooks& queue = GetAlertQueueHooks();
    queue.queueMentionAdd = [](const HInternalAlertData& alert, const std::vector<uint32_t>& ids) {
        HInternalAlertData event = alert;
        HAlertLogic::StampProducedMention(event);
        HAlertLogic::QueueMentionAdd(event, ids);
    };
    queue.queueMentionDelete = [](const char* key, uint32_t objectId, const std::vector<uint32_t>& ids) {
        HAlertLogic::QueueMentionDelete(key ? key : "", objectId, ids);
    };
    queue.updateMentionHistory = &UpdateOwnMentionHistory;
    queue.getNotificationMap = [](const char* application) -> HObject* {
        return LoginUserID() != 0 && application ? HAlertLogic::GetNotificationMap(application) : nullptr;
    };
    queue.removeItemNotifications = [](const char* kind, uint32_t itemId, uint32_t subId) {
        if (LoginUserID() != 0)
            HAlertLogic::RemoveItemNotifications(kind, itemId, subId);
    };
    queue.removeWorkFlowNotifications = [](uint32_t requestId) {
        if (LoginUserID() != 0)
            HAlertLogic::RemoveWorkflowNotifications(requestId);
    };
    MessageFollowHooks& follows = GetMessageFollowHooks();
    follows.queueMentions = &QueueFollowMentions;
    follows.withdrawMentions = [](const char* key, uint32_t followID, const uint32_t* ids, int32_t count) {
        HAlertLogic::QueueMentionDelete(key ? key : "", followID, std::vector<uint32_t>(ids, ids + count));
    };
    HPhoneMemoHooks memos = GetPhoneMemoHooks();
    memos.queueNotice = [](uint32_t recipient, uint32_t memoId, const std::string& subject, const std::string& body) {
        HInternalAlertData event;
        HAlertLogic::SetPhoneMemoAlertId(event, memoId, subject, body);
        HAlertLogic::QueueMentionAdd(event, {recipient});
    };
    SetPhoneMemoHooks(memos);
    HAlertLogic::RegisterMentionHandlers();
}

} // namespace

void InstallNotifyHooks()
{
    BindAlertQueueHooks();
    InstallMentionHooks();
}

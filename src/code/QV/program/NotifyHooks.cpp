// Binds the hooks the applications call for notifications to the notify
// library; each group of hooks has its own binding function below.
#include "QV/program/NotifyHooks.h"

#include <string>
#include <vector>

#include "QV/system/settings/AdministrationHooks.h"
#include "QV/system/root/HQVDataSystemLayer.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/notify/AlertQueueFiles.h"
#include "QVObject/notify/AlertQueueProcessing.h"
#include "QVObject/notify/AlertStore.h"
#include "QVObject/notify/HNoticeHistory.h"
#include "QVObject/notify/HistoryLogic.h"
#include "QVObject/notify/MentionEvents.h"
#include "QVObject/notify/MentionList.h"
#include "QVObject/notify/MentionStore.h"
#include "QVObject/notify/MessageEvents.h"
#include "QVObject/notify/MessageReadStatus.h"
#include "QVObject/notify/SimpleReplies.h"
#include "QVObject/schedule/EventSimpleReply.h"
#include "QVObject/schedule/PhoneMemos.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"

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

// The default step of the draining files an event that no handler took in
// the user's alert list, or takes a deleted item's entry out of it.
void BindAlertStoreHooks()
{
    HAlertProcessingHooks& processing = GetAlertProcessingHooks();
    processing.storeAlert = [](const HInternalAlertData& alert) {
        return HAlertLogic::StoreAlert(alert) != 0 ? 1 : 0;
    };
    processing.removeAlertForEvent = [](const HInternalAlertData& alert) {
        return HAlertLogic::RemoveAlertForEvent(alert, false) ? 1 : 0;
    };
}

// The reactions of reports, schedule events and messages reach the author's
// reaction list through the notification queue.
void BindSimpleReplyHooks()
{
    HAlertQueueHooks& queue = GetAlertQueueHooks();
    queue.queueSimpleReplyAdd = [](const char* key, uint32_t commentId, const std::vector<uint32_t>& users,
                                   const char* subject, const char* text, const char* url, uint32_t notifyUser,
                                   const char* label) {
        HAlertLogic::QueueSimpleReplyAdd(key, commentId, users, subject, text, url, notifyUser, label);
    };
    queue.queueSimpleReplyDelete = &HAlertLogic::QueueSimpleReplyDelete;

    HEventReactionHooks reaction = GetEventReactionHooks();
    reaction.queueAdd = [](const std::string& key, uint32_t commentId, const std::vector<uint32_t>& users,
                           const std::string& subject, const std::string& text, uint32_t owner,
                           const std::string& replyName) {
        HAlertLogic::QueueSimpleReplyAdd(key.c_str(), commentId, users, subject.c_str(), text.c_str(), "", owner,
                                         replyName.c_str());
    };
    reaction.queueDelete = [](const std::string& key, uint32_t commentId, uint32_t owner) {
        HAlertLogic::QueueSimpleReplyDelete(key.c_str(), commentId, owner);
    };
    SetEventReactionHooks(reaction);

    MessageFollowHooks& follow = GetMessageFollowHooks();
    follow.queueReaction = [](const ReactionNotice& notice) {
        HAlertLogic::QueueSimpleReplyAdd(notice.key.c_str(), notice.followID, notice.users, notice.subject.c_str(),
                                         notice.text.c_str(), notice.link.c_str(), notice.notified,
                                         notice.name.c_str());
    };
    follow.withdrawReaction = &HAlertLogic::QueueSimpleReplyDelete;

    RegisterSimpleReplyGroup();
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

void BindMentionHooks()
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

// The signed-in user's entry of a message under the key its notification
// was stored with: the message's store number (none for the private store)
// and its id.
HObject* FindMessageAlertEntry(const char* application, uint32_t messageID, int32_t dbid)
{
    HValue storeKey;
    if (dbid != 0)
        storeKey.SetInt(dbid);
    const std::string key = HAlertLogic::MakeUniqueId(storeKey, std::to_string(messageID).c_str());
    return HAlertLogic::FindAppAlert(application, key.c_str());
}

// The messages tell every concerned user, the sender included, through the
// queue; each user's own processing keeps that user's message elements.
void BindMessageEventHooks()
{
    GetMessageFollowHooks().findAlertEntry = &FindMessageAlertEntry;
    GetMessageHooks().queueMessageEvent = [](int kind, int subType, HObject* message, const uint32_t* ids,
                                             int32_t count) {
        HAlertLogic::QueueMessageEvent(kind, subType, message, ids, count);
    };
    HAlertLogic::RegisterMessageHandlers();
}

// A handled item (a workflow request) leaves an entry in the acting user's
// own notice history; a guest has none.
void BindNoticeHistoryHooks()
{
    GetAlertQueueHooks().addNoticeHistory = [](const char* kind, uint32_t itemId, int32_t time) -> HObject* {
        if (LoginUserID() == 0 || !kind)
            return nullptr;
        return HHistoryLogic::AddNoticeHistory(kind, itemId, 0, 0, HValue().SetTimeStamp(time));
    };
}

} // namespace

void InstallNotifyHooks()
{
    BindAlertQueueHooks();
    BindAlertStoreHooks();
    BindSimpleReplyHooks();
    BindMentionHooks();
    BindMessageStatusServices();
    BindMessageEventHooks();
    BindNoticeHistoryHooks();
}

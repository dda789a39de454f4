// Binds the hooks the applications call for notifications to the notify
// library; each group of hooks has its own binding function below.
#include "QV/program/NotifyHooks.h"

#include "QVObject/common/AlertQueue.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/notify/SimpleReplies.h"
#include "QVObject/schedule/EventSimpleReply.h"

namespace {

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

} // namespace

void InstallNotifyHooks()
{
    BindSimpleReplyHooks();
}

// The message events bound to the real notification queue for as long as a
// test fixture lives: a message operation queues its event files, which the
// acting request writes at its end, and a recipient's own processing of the
// "Message" group applies them to his personal folders. Everything is
// unbound again afterwards.
#pragma once

#include <vector>

#include "QVObject/common/AlertQueue.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/notify/AlertQueueFiles.h"
#include "QVObject/notify/AlertQueueProcessing.h"
#include "QVObject/notify/AlertStore.h"
#include "QVObject/notify/HAlertManager.h"
#include "QVObject/notify/MessageEvents.h"
#include "TXTools/files/UserDirectory.h"

struct BoundMessageQueue {
    // The queue folders go below the scratch folder (ending in "/").
    explicit BoundMessageQueue(const std::string& userDirectory)
    {
        using namespace HAlertLogic;
        SetUserDirectory(userDirectory.c_str());
        GetAlertManager().Flush(true);
        GetAlertQueueHooks().queueAlertEvent = [](int kind, int subtype, const HInternalAlertData& alert,
                                                  const std::vector<uint32_t>& ids) {
            return QueueAlertEvent(kind, subtype, alert, ids) ? static_cast<int>(ids.size()) : 0;
        };
        GetMessageHooks().queueMessageEvent = [](int kind, int subType, HObject* message, const uint32_t* ids,
                                                 int32_t count) { QueueMessageEvent(kind, subType, message, ids, count); };
        GetAlertProcessingHooks().storeAlert = [](const HInternalAlertData& alert) {
            return StoreAlert(alert) != 0 ? 1 : 0;
        };
        GetAlertProcessingHooks().removeAlertForEvent = [](const HInternalAlertData& alert) {
            return RemoveAlertForEvent(alert, false) ? 1 : 0;
        };
        RegisterMessageHandlers();
    }
    ~BoundMessageQueue()
    {
        for (int kind = 0; kind <= 3; ++kind)
            RegisterAlertHandler("Message", kind, nullptr);
        GetAlertManager().RestoreClaims();
        GetAlertManager().Flush(true);
        GetAlertQueueHooks() = {};
        GetAlertProcessingHooks() = {};
        SetUserDirectory(nullptr);
    }
    BoundMessageQueue(const BoundMessageQueue&) = delete;
    BoundMessageQueue& operator=(const BoundMessageQueue&) = delete;
};

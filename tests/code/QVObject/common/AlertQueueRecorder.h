// Test double of the notification queue: binds the queue's hooks to a
// record of every alert, notification-list entry, withdrawal and history
// update in the order queued, and of the "ErrorUID" request notes.
#pragma once

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/RequestNotes.h"

struct QueuedAlert {
    int kind;
    int subtype;
    HInternalAlertData alert;
    std::vector<uint32_t> recipients;
};

// One simple-reply notice queued (added) or withdrawn (no users, no texts).
struct QueuedSimpleReply {
    bool added;
    std::string key;
    uint32_t commentId;
    std::vector<uint32_t> users;
    std::string subject;
    std::string text;
    std::string extra;
    uint32_t notifyUser;
    std::string label;
};

struct AlertQueueRecord {
    std::vector<QueuedAlert> alerts;
    std::vector<QueuedAlert> listEntries;
    std::vector<std::pair<std::string, std::vector<uint32_t>>> withdrawn;
    std::vector<std::vector<uint32_t>> history;
    std::vector<uint32_t> errorIds;
    std::vector<QueuedSimpleReply> simpleReplies;

    // The (kind, subtype, recipients) of every queued alert, in order.
    using Kinds = std::vector<std::tuple<int, int, std::vector<uint32_t>>>;
    Kinds AlertKinds() const
    {
        Kinds kinds;
        for (const QueuedAlert& queued : alerts)
            kinds.emplace_back(queued.kind, queued.subtype, queued.recipients);
        return kinds;
    }
};

inline AlertQueueRecord g_queue;

// Binds the queue's hooks and the request-note writer to g_queue while it
// lives.
class AlertQueueRecorder {
public:
    AlertQueueRecorder()
    {
        g_queue = {};
        HAlertQueueHooks& hooks = GetAlertQueueHooks();
        hooks.queueAlertEvent = [](int kind, int subtype, const HInternalAlertData& alert,
                                   const std::vector<uint32_t>& ids) {
            g_queue.alerts.push_back({kind, subtype, alert, ids});
            return static_cast<int>(ids.size());
        };
        hooks.queueMentionAdd = [](const HInternalAlertData& alert, const std::vector<uint32_t>& ids) {
            g_queue.listEntries.push_back({16, 0, alert, ids});
        };
        hooks.queueMentionDelete = [](const char* key, uint32_t, const std::vector<uint32_t>& ids) {
            g_queue.withdrawn.emplace_back(key, ids);
        };
        hooks.updateMentionHistory = [](const std::vector<uint32_t>& ids) { g_queue.history.push_back(ids); };
        hooks.queueSimpleReplyAdd = [](const char* key, uint32_t commentId, const std::vector<uint32_t>& ids,
                                       const char* subject, const char* text, const char* extra, uint32_t notifyUser,
                                       const char* label) {
            g_queue.simpleReplies.push_back({true, key, commentId, ids, subject, text, extra, notifyUser, label});
        };
        hooks.queueSimpleReplyDelete = [](const char* key, uint32_t commentId, uint32_t notifyUser) {
            g_queue.simpleReplies.push_back({false, key, commentId, {}, "", "", "", notifyUser, ""});
        };
        SetRequestNoteWriter([](const char* name, uint32_t id, bool) {
            if (std::string(name) == "ErrorUID")
                g_queue.errorIds.push_back(id);
        });
    }
    ~AlertQueueRecorder()
    {
        GetAlertQueueHooks() = {};
        SetRequestNoteWriter(nullptr);
    }
    AlertQueueRecorder(const AlertQueueRecorder&) = delete;
    AlertQueueRecorder& operator=(const AlertQueueRecorder&) = delete;
};

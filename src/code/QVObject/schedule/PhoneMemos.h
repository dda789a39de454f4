// PhoneMemos: notes about missed calls left in the recipient's schedule
// entry ("Memos", "UnreadMemos"), the notice and the forwarding mail they
// raise, the read state others may see, and each user's forwarding
// settings. The writer is always the logged-in user, never a request value.
// The notification queue and the mail side (which account sends, the
// forwarding address, the transmission) belong to other subsystems and are
// reached through hooks they install; an unbound hook means the step does not
// happen, and a memo never fails because of it.
#pragma once

#include <cstdint>
#include <string>

class HObject;
class HProperties;

// How a forwarded memo can leave: through the system's mail account, through
// the recipient's own default account, or not at all.
struct HMemoMailRoute {
    enum Way { kNone, kSystem, kAccount };
    Way way = kNone;
    std::string sender;          // the sending account's address; empty when none
    bool accountUsable = false;  // kAccount: the default account exists and is not suspended
};

struct HMemoMail {
    uint32_t recipient = 0;
    bool system = false; // sent through the system account
    std::string sender;
    std::string address;
    std::string subject;
    std::string body;
    std::string replyTo;
};

struct HPhoneMemoHooks {
    // Queues the phone-memo notice of the memo for the recipient.
    void (*queueNotice)(uint32_t recipient, uint32_t memoId, const std::string& subject,
                        const std::string& body) = nullptr;
    // The route for the recipient's forwarded memos.
    HMemoMailRoute (*findRoute)(uint32_t recipient) = nullptr;
    // The forwarding address of the user's entry ("MemoForward",
    // "MemoForwardType", "MemoForwardAddress"); empty when none results.
    std::string (*forwardAddress)(uint32_t userId, HObject* entry) = nullptr;
    // Sends the plain text mail; false when it failed.
    bool (*sendMail)(const HMemoMail& mail) = nullptr;
};
void SetPhoneMemoHooks(const HPhoneMemoHooks& hooks);
const HPhoneMemoHooks& GetPhoneMemoHooks();

// Stores a memo for the recipient from the parameters "Whom", "Request",
// "Tel", "Memo", "Writer", "MemoDate" and "MemoTime"; the new memo's id, or
// 0 (nothing stored) when the recipient is no user. A guest gets 10102.
uint32_t AddPhoneMemo(uint32_t recipient, const HProperties& parameters);
// "Unread", "Read" or "None". Another user's memos count only when the
// asker wrote them, if that user keeps memos private. A guest gets 10102.
const char* GetMemoReadState(uint32_t userId);
bool IsPrivateMemoUser(uint32_t userId);
// Replaces the private memo users by the ids of every "UID" parameter that
// names a user. The administrator's (10102, 10104), from a posted form
// only (RequireFormPost).
int SetPrivateMemoUsers(const HProperties& parameters);
// The logged-in user's own switch, kind and address (10102 for a guest,
// 10201 for an address above 100 bytes); the entry's id.
uint32_t SetMemoForward(int32_t forward, const char* kind, const char* address);
// 1 when the user's memos can be forwarded now; 0 otherwise and on any
// failure on the way.
int CanForwardMemos(uint32_t userId);

// The subject and body of the memo's mail and notice, label texts taken from
// the parameters; full adds the call time, the caller and the writer.
struct HMemoText {
    std::string subject;
    std::string body;
};
HMemoText FormatMemoMail(const HProperties& parameters, HObject* memo, bool full);

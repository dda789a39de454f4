// Automatic forwarding: in cloud mode the mails a receive run filed in the
// Inbox are offered to the user's "AutoForward" rules; a mail that matches
// any rule goes out once, to the union of their targets, through the
// ordinary send from the account it came in on, never back to its sender.
// Each mail is committed on its own, so one failure undoes no other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/mail/ReceiveAccounts.h"
#include "objects/model/HItems.h"
#include "objects/store/HSQLiteDatabase.h"

class HMail;
class HObject;
class HProperties;

// A usable rule as a run keeps it: its conditions, and the addresses it
// forwards to.
struct AutoForwardRule {
    HObject* conditions = nullptr;  // a copy owned by the run's store
    std::vector<std::string> addresses;
};

// What one forwarding run took from the stores before it sends.
struct AutoForwardContext {
    uint32_t userID = 0;
    int64_t sendLimitBytes = 0;  // 0: none
    int32_t quotaMB = 0;         // 0: none
    HItems<HQVSendAccountItem> sendAccounts;
    HSQLiteDatabase privateStore;  // never opened: it owns the rule copies
    std::vector<AutoForwardRule> rules;
};

// Whether the user keeps any "AutoForward" rule (the list is not made).
bool HasAutoForwardRules(HObject* personalMail);
// Takes userID as login user again (HServerException 101 when that
// fails), then the send limit, the quota, the sending accounts and the
// usable rules: each target user's "Mail" and the address part of each
// target address; the stores are given up afterwards.
void LoadAutoForwardRules(AutoForwardContext& context);
// Forwards each of the user's mails in order; a mail that fails is logged
// ("AutoForward", its id and code), its store changes dropped, and the
// next one goes on. Only loading the rules throws.
void AutoForwardMails(uint32_t userID, const std::vector<uint32_t>& elementIDs);
// Sends the mail to the targets of every rule it matches, each address
// once, none equal to the sender's address (ASCII case ignored); nothing
// without targets. The quote of the original is the body; its parts other
// than the body texts go along as files.
void ForwardReceivedMail(AutoForwardContext& context, HMail* mail);

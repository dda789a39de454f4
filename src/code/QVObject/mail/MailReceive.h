// Receiving the login user's mail from his POP3 accounts. The order of a
// session keeps every message safe whenever the process dies: a message is
// downloaded under a name made from its UID, stored, and committed together
// with the UID lists that name it; only then is it deleted on the server.
// A file left by a run that died is stored by the next run before anything
// new is downloaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/mail/ReceiveAccounts.h"
#include "objects/HItems.h"

class HStringList;

// What a run needs while no store is open, copied at its start.
struct MailReceiveContext {
    uint32_t userID = 0;
    int32_t quotaMB = 0;      // GetUserMailLimit; 0: none
    uint64_t usedBytes = 0;   // the user's stored mail size
    int32_t elementCount = 0; // "Count" of the element map
    HItems<HQVAccountItem> accounts;
};

struct ReceiveCounts {
    int32_t newMails = 0;       // still waiting on the servers
    int32_t notifyMails = 0;
    int32_t downloaded = 0;
    uint32_t downloadedBytes = 0;
    bool overQuota = false;     // a mail was left on its server for the quota
};

// The places of a session where a test may stop the process: "downloaded"
// (a message is in its file), "stored" (it is a mail, not committed),
// "committing", "before-dele", "after-dele". The commit of the stores may
// name its own ("before-file-move"). Unset, nothing happens.
void SetMailReceiveFault(void (*fault)(const char* step));
void MailReceiveFault(const char* step);

// The whole run for the login user (10102 for a guest): the receive lock
// (11301 while another run holds it), then each account in turn; the first
// session that fails sets "MailAddress" to its address and ends the run.
// When a mail was left on its server because it would pass the user's
// quota, HQVException 14706 with "UserLimit" after what fitted was stored.
void ReceiveMails(int skipOversizeReport, int attachUser);
// One POP3 session of the account.
void ReceiveAccountMails(HQVAccountItem& account, MailReceiveContext& context, ReceiveCounts& counts,
                         int skipOversizeReport, std::vector<uint32_t>& forwardIds);
// Fills the context for the login user, his accounts through
// LoadReceiveAccounts (strict, full) with their UID maps.
void LoadReceiveContext(MailReceiveContext& context, int strict, int full);

// Stores the message file as a mail of the login user received through
// accountID, filed by his filters: 1 stored (its id into mailID, else 0), 2
// a duplicate (its file queued for removal), 3 a notification mail, 0
// refused because it would pass the user's quota (nothing stored).
int StoreDownloadedMail(MailReceiveContext& context, ReceiveCounts* counts, const char* path, uint32_t accountID,
                        HStringList& filterHeaders, uint32_t& mailID);

// Commits what the run did so far and gives up the stores (through
// HMailStoreHooks; once until ReopenPersonalStore); false when they are not
// bound, so that nothing was committed and the stores stay open.
bool CommitPersonalStore();
// Takes the stores back as userID after CommitPersonalStore.
void ReopenPersonalStore(uint32_t userID);

// The name of a download's file: the account id, "-" and the UID in hex,
// so that a later session cannot give it to another message and the next
// run knows which message a leftover file holds.
std::string DownloadFileName(uint32_t accountID, const char* uid);
// The UID of a download's file name of accountID; false for another name.
bool UidOfDownloadFile(const char* name, uint32_t accountID, std::string& uid);

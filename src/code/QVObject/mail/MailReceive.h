// Receiving the login user's mail from his POP3 accounts. The order of a
// session keeps every message safe whenever the process dies: a message is
// downloaded under a name made from its UID, stored, and committed together
// with the UID lists that name it; only then is it deleted on the server.
// A file left by a run that died is stored by the next run before anything
// new is downloaded.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QVObject/mail/HNotifyMail.h"
#include "QVObject/mail/ReceiveAccounts.h"
#include "objects/model/HItems.h"

class HContainerList;
class HPop3Client;
class HStringList;
struct Pop3Client;

// What a run needs while no store is open, copied at its start.
struct MailReceiveContext {
    uint32_t userID = 0;
    int32_t quotaMB = 0;      // GetUserMailLimit; 0: none
    uint64_t usedBytes = 0;   // the user's stored mail size
    int32_t elementCount = 0; // "Count" of the element map
    HItems<HQVAccountItem> accounts;
    // The "ErrMails" entries at the start of the run: ErrorMailKey to the
    // entry's id (the first entry of a key).
    std::map<std::string, uint32_t> errorKeys;
    // Reads notification mails of the run; null: none are.
    std::unique_ptr<HNotifyMail> notifyReader;
};

struct ReceiveCounts {
    int32_t newMails = 0;       // still waiting on the servers
    int32_t notifyMails = 0;
    int32_t downloaded = 0;
    uint32_t downloadedBytes = 0;
    bool overQuota = false;     // a mail was left on its server for the quota
    bool diskChecked = false;   // the free disk space was checked in this run
    // The ErrorMailKey of every oversized mail the sessions saw.
    std::vector<std::string> reportedKeys;
    // The mails filed in the Inbox, which automatic forwarding is offered.
    std::vector<uint32_t> inboxMails;
};

// The places of a session where a test may stop the process: "downloaded"
// (a message is in its file), "stored" (it is a mail, not committed),
// "committing", "before-dele", "after-dele". The commit of the stores may
// name its own ("before-file-move"). Unset, nothing happens.
void SetMailReceiveFault(void (*fault)(const char* step));
void MailReceiveFault(const char* step);

// The whole run for the login user (HQVException 14707 while the "Mail"
// module is off, 10102 for a guest): the receive lock (11301 while another
// run holds it); the files of mails an earlier run committed put in place;
// the receive states of accounts the user no longer has dropped; the
// pending mail files stored (when more than 100 waited, the run ends after
// 100 without contacting a server); then each account in turn; the first
// session that fails sets "MailAddress" to its address and ends the run.
// A session downloads nothing while the data folder has less free space
// than the system's minimum (HServerException 103). A received mail goes
// through the spam filters first, then the user's filters.
// When a mail was left on its server because it would pass the user's
// quota, HQVException 14706 with "UserLimit" after what fitted was stored.
// A mail over its account's receive limit stays on the server and gets an
// "ErrMails" entry (UID, Size, MailAccountID, From, Subject, TimeStamp)
// unless skipOversizeReport; an entry whose mail no session saw again (or
// every entry, with skipOversizeReport) is removed at the end of the run.
// In cloud mode the mails filed in the Inbox then go to the user's
// automatic forwarding.
void ReceiveMails(int skipOversizeReport, int attachUser);
// One POP3 session of the account.
void ReceiveAccountMails(HQVAccountItem& account, MailReceiveContext& context, ReceiveCounts& counts,
                         int skipOversizeReport, std::vector<uint32_t>& forwardIds);
// Readies the client for the account's server: the host check
// (HMailException 1124), an OAuth account's fresh token (1125, with
// "LastErrorOccurredAccountId"), the login (HToolsException 2).
void StartReceiveSession(HPop3Client& pop, HQVAccountItem& account, const MailReceiveContext& context);
// A failed connect or login: the server's reply as "ReplyString", then
// HMailException 1102 (no connection), 11102 (login refused) or otherCode.
[[noreturn]] void RaiseReceiveError(Pop3Client& pop, int otherCode);
// Fills the context for the login user, his accounts through
// LoadReceiveAccounts (strict, full), and drops the receive states of
// accounts he no longer has (their committed files put in place first, the
// rest of their downloads removed).
void LoadReceiveContext(MailReceiveContext& context, int strict, int full);

// The user's list of oversized mails ("ErrMails", class "List"), made
// when missing.
HContainerList* GetErrorMailList();
// "<account id>-<UID>": what names an oversized mail across runs.
std::string ErrorMailKey(uint32_t accountID, const char* uid);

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
// Gives up the stores without committing what is still open in them
// (HMailStoreHooks::dropStores; unbound, as CommitPersonalStore).
void DropPersonalStore();
// Takes the stores back as userID after CommitPersonalStore or
// DropPersonalStore.
void ReopenPersonalStore(uint32_t userID);

// Stores the files waiting in Personal/<user id>/mail/Temp (at most 100, in
// name order; the number before the first "-" of a name is the account id,
// 0 without one) as received mails; a file of 0 bytes is removed. The files
// not stored are counted into counts' new mails. -1 when the folder cannot
// be listed, 1 when more than 100 files were waiting, else 0.
int StorePendingMailFiles(MailReceiveContext& context, ReceiveCounts& counts, HStringList& filterHeaders);
// The files in that folder (made when missing); -1 when it cannot be had.
int CountPendingMailFiles(uint32_t userID);

// Once per process and user, the first time his mail store is opened: when
// a run died between a commit and the moves of its downloaded files, the
// files of the committed mails are put in place (skipped while a run of the
// user holds the receive lock; the run does it first). A receive run does
// it itself, whatever this remembers.
void PlaceReceivedMailFiles(uint32_t userID);
// Makes the next opening look again, as a new request would.
void ForgetPlacedMailFiles();

// The name of a download's file: the account id, "-" and the UID in hex,
// so that a later session cannot give it to another message and the next
// run knows which message a leftover file holds.
std::string DownloadFileName(uint32_t accountID, const char* uid);
// The account id and UID of a download's file name; false for another name.
bool ParseDownloadFileName(const char* name, uint32_t& accountID, std::string& uid);
// The UID of a download's file name of accountID; false for another name.
bool UidOfDownloadFile(const char* name, uint32_t accountID, std::string& uid);

// ReceiveAccounts: copies of the login user's mail accounts, taken once at
// the start of a receive, count or forwarding run, so that no store stays
// open while the POP3 and SMTP sessions run, and the records of the
// oversized-mail handling. The copies are the only place the opened
// passwords and tokens live; each item overwrites them when it is freed.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "QVObject/mailclient/SystemMail.h"
#include "TXTools/collections/HHashMapStringToValue.h"
#include "objects/model/HItems.h"

class HObject;
class HVector;

// How a receiving account logs in to its POP3 server.
struct ReceiveAccountSettings {
    ReceiveAccountSettings() = default;
    ReceiveAccountSettings(const ReceiveAccountSettings&) = default;
    ReceiveAccountSettings& operator=(const ReceiveAccountSettings&) = default;
    ~ReceiveAccountSettings();

    int32_t leaveOnServer = 0;  // 1: mails stay on the server after receiving
    int32_t leaveSpan = 0;      // days they stay (0: for ever)
    int32_t receiveLimitKB = 0; // largest mail a run takes (0: none)
    int32_t loginKind = 0;      // a Pop3Client::Method
    std::string host;
    std::string user;
    std::string password;  // an OAuth account's access token once refreshed
    int32_t encryption = 0;
    uint16_t port = 0;
    std::string mail;
    std::string provider;  // "google", "microsoft", or empty
    std::string refreshToken;
};

struct HQVAccountItem : ReceiveAccountSettings {
    uint32_t accountID = 0;
    // A UID on the server to the time stamp (tag 4) of its first receipt.
    HHashMapStringToValue uids{true, 37};
};

struct HQVSendAccountItem {
    HQVSendAccountItem() = default;
    HQVSendAccountItem(const HQVSendAccountItem&) = delete;
    HQVSendAccountItem& operator=(const HQVSendAccountItem&) = delete;
    ~HQVSendAccountItem();

    uint32_t accountID = 0;
    SmtpAuthSettings auth;
    std::string host;
    uint16_t port = 0;
    int32_t encryption = 0;
    std::string from;  // as MakeAccountFromAddress makes it
};

// An oversized mail seen in a receive session.
struct HMailErrorData {
    int32_t index = 0;  // in the POP3 session, from 0
    time_t date = 0;    // of its Date header; 0 when absent or unreadable
    std::string from;
    std::string subject;
};

// An "ErrMails" entry chosen for deletion on the server.
struct HMailErrorInfo {
    uint32_t entryID = 0;
    uint32_t accountID = 0;
    std::string uid;
    uint32_t size = 0;
    int32_t result = 0;  // 0 not yet handled, 1 deleted on the server, -1 refused there
};

// Overwrites a copy of a secret, then empties it.
void WipeMailSecret(std::string& secret);

// Fills out from the login user's account: 1 when it can receive, else 0,
// or with strict HMailException 11101 for a missing or suspended server or
// an ordinary server without POP3 host. An account without "Name" is 0 in
// both modes. With full also the receive limit and the leave settings
// (which the system's "DenyMailLeave" switches off). A provider other than
// "google" and "microsoft" is HServerException 101.
int ReadAccountReceiveSettings(HObject* account, ReceiveAccountSettings& out, int strict, int full);
// The same for an account of the user owner, who need not be logged in.
int ReadAccountReceiveSettings(HObject* account, uint32_t owner, ReceiveAccountSettings& out, int strict, int full);
// Appends an item per account of the login user's list, in its order, that
// is not suspended and can receive.
void LoadReceiveAccounts(HItems<HQVAccountItem>& items, int strict, int full);
// Appends an item per account of the login user's list that is not
// suspended and whose server names an SMTP target.
void LoadSendAccounts(HItems<HQVSendAccountItem>& items, int strict);

// An account's UID map from the parallel lists of its receive state:
// each UID of uids to the time stamp at the same place of stamps. Every UID
// gets now when the lists differ in length, and so does one whose stamp is
// no time stamp; a UID listed twice keeps its later stamp. Entries that are
// no text, or empty, are left out. The map is emptied first.
void FillReceivedUidMap(HVector& uids, HVector& stamps, int32_t now, HHashMapStringToValue& map);
// The same from "UIDs" and "ReceivedTimeStamps" of the account's receive
// state (GetMailAccountData), with the request time as now.
void LoadReceivedUids(HObject* personalMail, uint32_t accountID, HHashMapStringToValue& map);

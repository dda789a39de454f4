// Counting the mails that wait on the login user's POP3 servers, and
// deleting there the oversized mails that receiving listed in "ErrMails".
// Both run like a receive: under the user's receive lock, from copies of
// the accounts, with every store given up while a server is contacted.
#pragma once

#include <cstdint>

#include "QVObject/mail/ReceiveAccounts.h"
#include "objects/model/HItems.h"

struct MailReceiveContext;

// Seconds between periodic counts: 0 for a guest, while the system's
// "DenyMailCheck" is set or the user's "MailCheck" is off, else
// "MailCheckInterval" minutes.
int GetMailCheckInterval();

// The number of mails waiting on the user's servers (10102 for a guest).
// With useCache the stored "NewMails" answers while the interval since
// "MailCheckedTime" has not passed, or always without an interval.
// Otherwise every account is counted under the receive lock (lockWait
// seconds, 0: one try; HMailException 11301 when it stays held); a server
// that cannot be reached counts 0. "NewMails" is stored, and when the
// system allows checks and the user's "MailCheck" is on and a server was
// counted, "MailCheckedTime".
int GetNewMailCount(int useCache, int lockWait);
// Messages on the account's server whose UID the account's map does not
// hold; 0 when the server cannot be reached or is empty, -1 when the
// account cannot be set up (denied host, no OAuth token) or its UIDL fails.
int CountNewMailsOnServer(HQVAccountItem& account, MailReceiveContext& context);

// Deletes on their servers the "ErrMails" entries of those ids (ids
// without an entry are ignored; with none left nothing changes) that still
// match a message by UID and size, and removes the deleted ones from the
// list, or every one when every server is empty; 1. 10102 for a guest,
// 11301 while a receive of the user runs; the failures of
// DeleteAccountErrorMails end the whole deletion.
int DeleteErrorMails(const uint32_t* ids, int count);
// One server's part: each record of this account (a record of another
// account, or of none, is never matched here) whose UID and size a message
// has is deleted there; result 1 once QUIT confirmed it, -1 when the
// server refused. onServer and deleted grow by the server's messages and
// the deletions. HMailException 1124, 1125, 1102/11102/1104 as
// receiving; HQVException 14705 when UIDL or LIST fails.
int DeleteAccountErrorMails(HQVAccountItem& account, MailReceiveContext& context, HItems<HMailErrorInfo>& infos,
                            uint32_t& onServer, uint32_t& deleted);

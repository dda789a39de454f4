// Which SMTP server a user's mail account sends through and how it logs in:
// the account's server record (or an OAuth provider's fixed server), POP
// before SMTP with its wait, the authentication of the send and the sender
// as the header shows it. The account is the caller's (its owner's id binds
// the stored secrets); nothing here writes to the store.
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/mailclient/SystemMail.h"

class HObject;

// The SMTP target of an account on server serverID. A missing or suspended
// server, or one without SMTP host, is false, or with strict HMailException
// 11111. A provider's server is its preset (never POP before SMTP);
// otherwise, outside cloud mode, a "POPBeforeSMTP" server first gets
// LoginPopBeforeSmtp (failed: false, or 1113 with strict). Port 0 is 25.
bool ResolveAccountSmtpServer(HObject* account, uint32_t ownerUserID, uint32_t serverID, std::string& host,
                              uint16_t& port, int32_t& encryption, bool strict);
// One POP3 login (APOP when the server asks for it) and logout with the
// account's "Name" and "_Password" on its server's POP3 host. 11101 when the
// server is missing or suspended or has no POP3 host, 1124 for a denied host;
// false for an empty "Name" or a refused login (the server's reply goes to
// "ReplyString").
bool LoginPopBeforeSmtp(HObject* account, uint32_t ownerUserID);
// The authentication of a send from source: the system's mail settings with
// systemSettings (ownerUserID unused), else an account through its server
// record (XOAUTH2 for a provider's server). The result is auth.enabled.
bool GetSmtpAuthSettings(HObject* source, uint32_t ownerUserID, SmtpAuthSettings& auth, bool systemSettings);
// The SMTP target of the user's default account, after the wait of POP
// before SMTP: 501 without an account, 11111 without a usable server or
// host, false when the account has no "Name" (nothing is to be sent).
bool PrepareAccountSmtp(HObject* account, uint32_t ownerUserID, std::string& host, uint16_t& port,
                        int32_t& encryption);
// The header form of the account's sender: "Title" <address>, else the login
// user's "Name" <address>, else the bare address; an address stored with its
// brackets keeps exactly one pair. 10102 without a login user, 501 without
// an account, HQVException 14702 without "Mail".
void MakeAccountFromAddress(HObject* account, std::string& from);

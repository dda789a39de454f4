// MailAccounts: a user's mail accounts (the "MailAccounts" list of the user
// object, the first being the primary one) and the receive state kept per
// account in the personal mail object. Every call that names a target user
// checks that the actor is that user or an administrator before it reads or
// changes anything; changes that touch credentials also need a form post.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "TXTools/strings/HBasicString.h"

class HHttpService;
class HObject;
class HProperties;
struct HOAuthClientConfig;
struct MailSmtpSettings;

// Lookups. "user" is a stored element of the root's "Users" collection.

// The acting user's stored object; 10102 for a guest, 501 when not stored.
HObject* GetActingMailUser();
// The user's "MailAccounts" list, created (class "List") when missing.
HObject* GetMailAccountList(HObject* user);
// The same by user id (0: the actor); 10102/10103 per RequireMailSelfOrAdmin,
// 501 when there is no such user.
HObject* GetUserMailAccountList(uint32_t userID);
// The account of that id in the user's list, or null.
HObject* FindUserMailAccount(HObject* user, uint32_t accountID);
// The same; HServerException 501 when absent.
HObject* GetUserMailAccount(HObject* user, uint32_t accountID);
// The same for the acting user; 10102 for a guest.
HObject* FindMailAccount(uint32_t accountID);
HObject* GetMailAccount(uint32_t accountID);
// The first account of the user's list (null / 501).
HObject* FindDefaultMailAccount(HObject* user);
HObject* GetDefaultMailAccount(HObject* user);
// GetDefaultMailAccount of the acting user.
HObject* GetCurrentDefaultMailAccount();
bool IsMailAccountSuspended(HObject* account);
// Whether the acting user has an account that is not suspended and has a
// "Mail", a "MailServerID" and a "Name"; false for a guest.
bool HasUsableMailAccount();
// The receive state of accountID in the personal mail object's
// "MailAccounts" map, created ("MailAccountID" set) when missing.
HObject* GetMailAccountData(HObject* personalMail, uint32_t accountID);

// Changes.

// Appends an empty account to the user's list; its id. Self or
// administrator, with a form post.
uint32_t CreateUserMailAccount(uint32_t userID);
// Removes the account from the user's list, when there (its receive state
// and mails stay). Self or administrator, with a form post.
void DeleteMailAccount(uint32_t userID, uint32_t accountID);
// "Title" of the acting user's account; 501 when absent.
void SetMailAccountTitle(uint32_t accountID, const char* title);
// "Leave" from the argument "Leave"; while on, "LeaveSpan" from its
// argument, which must lie in 1 to 100 (10201, nothing changed). Switching
// "Leave" off keeps the old span.
void SetMailAccountLeave(HObject* account, const HProperties& args);
void SetMailAccountSuspend(HObject* account, int32_t value);

// Saves an account from a form's arguments (the script methods "AddAccount"
// and "SetAccount" come here): target is a user account of ownerUserID, or,
// with systemSettings, the system's "Config"/"MailConfig" (ownerUserID 0).
// Self or administrator (the system settings: administrator), with a form
// post. Every text is checked, and the server found, before anything is
// written: 10201 for a text over its limit or a "LeaveSpan" outside 1 to
// 100, 501 for a user account without a known server. Then the values are
// stored and, unless noCheck or a suspended user account, the POP3 login
// and the SMTP session are tried against the servers the deny list passed
// (1124/1123, 1102/11102, 1112/11112); an aborted request commits nothing.
// A password that equals the posted placeholder "Code" keeps the stored one.
// An OAuth account trades the posted "OAuthCode" for its tokens.
void SetMailAccount(HObject* target, uint32_t ownerUserID, const HProperties& args, bool systemSettings, bool noCheck);
// A new account of the user filled by SetMailAccount; its id.
uint32_t AddMailAccount(uint32_t userID, bool noCheck, const HProperties& args);
// SetMailAccount on the user's account of that id; nothing when the user
// has no such account.
void ModifyMailAccount(uint32_t userID, uint32_t accountID, bool noCheck, const HProperties& args);
// The acting user's own save ("SetUserAccount"; a form post): "MailAccountID"
// 0 makes a new account. While the mail settings allow changing accounts,
// the whole save of ModifyMailAccount; otherwise only the OAuth sign-in
// (checked: 11102 for a refused POP3 login), "Leave" and "Suspend".
void SetUserMailAccount(const HProperties& args);

// The SMTP settings of ownerUserID's account as sending uses them: its
// server's, or an OAuth provider's preset with XOAUTH2; 501 without the
// server. Port 0 is 25.
void GetAccountSmtpSettings(HObject* account, uint32_t ownerUserID, MailSmtpSettings& out);

// A fresh access token (into accessToken) for the refresh token of the
// user's account, before receiving or sending logs in to it (self or
// administrator). 0 when the provider refused; 1 otherwise. A rotated
// refresh token becomes token and the account's "_OAuthRefreshToken": in
// the request's open store, which the request's own commit writes, or,
// while a run has closed every store, through GetMailTokenStoreHooks. It
// never commits the request's other work. HServerException 101 when the
// token cannot be kept.
int SaveOAuthRefreshToken(const char* provider, uint32_t userID, uint32_t accountID, std::string& token,
                          std::string& accessToken);
// The same with the provider's client settings and HTTP client given.
int SaveOAuthRefreshToken(HHttpService& http, const HOAuthClientConfig& config, uint32_t userID, uint32_t accountID,
                          std::string& token, std::string& accessToken);

// What the accounts need for OAuth: the provider's client settings
// (oauth.json), the redirect address registered with the provider (from the
// configured base URL) and the HTTP client; bound to the real ones, so a
// test can put a loopback provider in their place. Without one, an OAuth
// sign-in fails with HServerException 101.
struct HMailOAuthHooks {
    void (*getClientSettings)(const char* provider, HOAuthClientConfig& config) = nullptr;
    std::string (*getRedirectURI)() = nullptr;
    HHttpService* (*getHttpService)() = nullptr;
};
HMailOAuthHooks& GetMailOAuthHooks();

// How a rotated refresh token reaches the store while a receive or send run
// has closed every store: storesClosed says whether that is so now;
// inOwnStore opens the main store with userID as login user, runs set,
// commits and closes it, and answers whether that succeeded. Unbound, the
// request's open store is used.
struct HMailTokenStoreHooks {
    bool (*storesClosed)() = nullptr;
    bool (*inOwnStore)(uint32_t userID, const std::function<void()>& set) = nullptr;
};
HMailTokenStoreHooks& GetMailTokenStoreHooks();

// The one-time move of the older single-account form (the user's child
// "MailAccount" and the personal mail object's "Title", "Signatures" and
// "UIDs") to the account list, for every stored user, each in that user's
// personal store (made when missing, committed per user). A user whose store
// cannot be opened is skipped; a failure inside one user commits nothing of
// that personal store and goes on with the next. For the scheme upgrade,
// which runs without a session.
void UpgradeSingleMailAccounts();

// The placeholder a form shows for the password of the account (userID 0:
// the actor); 1, or 0 with out empty when the user has no such account.
// The same text whatever the password, so it tells nothing of it.
int GetMailPasswordCode(uint32_t userID, uint32_t accountID, HBasicString<>& out);

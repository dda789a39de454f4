// MailAccounts: a user's mail accounts (the "MailAccounts" list of the user
// object, the first being the primary one) and the receive state kept per
// account in the personal mail object. Every call that names a target user
// checks that the actor is that user or an administrator before it reads or
// changes anything; changes that touch credentials also need a form post.
#pragma once

#include <cstdint>

#include "TXTools/HBasicString.h"

class HObject;
class HProperties;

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
void SetMailAccountLeave(HObject* account, HProperties& args);
void SetMailAccountSuspend(HObject* account, int32_t value);

// The placeholder a form shows for the password of the account (userID 0:
// the actor); 1, or 0 with out empty when the user has no such account.
// The same text whatever the password, so it tells nothing of it.
int GetMailPasswordCode(uint32_t userID, uint32_t accountID, HBasicString<>& out);

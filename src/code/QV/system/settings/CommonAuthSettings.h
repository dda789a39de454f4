// The shared-login settings ("Config" "CommonAuth"): whether the products of
// one site share a login cookie, its form (the newer "TX_OPENAUTH" or the
// older "TX_CLOGIN"), name, lifetime and domain attributes, and the site's
// shared secret. The secret signs cookies that the other products verify,
// so it must be given back and cannot be a one-way digest: it is kept sealed
// with the installation's key (qv.ini [Server] MailSecretKey), bound to its
// place, and only its salted digest ("_md5") serves as the login cookies'
// context. The readers answer "no settings" while "Config" has none; only
// the administrator's posted form changes them.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HObject;

// "Config" "CommonAuth", or null when there is none (never made here) or
// the installation has no main store.
HObject* FindCommonAuthSettings();
// "TX_OPENAUTH" in the newer form, else "TX_CLOGIN" (empty with noDefault),
// replaced by a stored name that is not empty.
void GetCommonAuthCookieName(HBasicString<>& out, bool noDefault);
// The stored domain text, trimmed; with resolve as a cookie's attributes
// ("domain=" taken off, or ResolveCommonAuthDomain).
void GetCommonAuthDomain(HBasicString<>& out, bool resolve);
// The lifetime in seconds; 0 without settings.
int32_t GetCommonAuthExpire();
// The newer cookie form is chosen.
bool IsCommonAuthMode();
// In use for this request: a request with "sync" set never is.
bool IsCommonAuthEnabled();
bool IsOpenAuthV2Enabled();
// A secret is stored (plain: the sealed secret itself; else its digest).
bool HasCommonAuthSecret(bool plain);
// The plain secret of the settings: a sealed one opened with the
// installation's key (false, out empty, when it does not open), a plain one
// of an older store as it is.
bool ReadCommonAuthSecret(HObject* settings, HBasicString<>& out);

// The administrator's change from the posted form's "Enable", "Mode",
// "Password", "Retype", "CookieName", "Expire" and "Domain" (a guest
// HServerException 10102, anybody else 10104, HQVException 14011 without
// the form). The password and retype go through the system's new-password
// check (10203 different, 10201 over 64 bytes; the two unchanged
// placeholders keep the secret); 10206 for an empty secret, or none stored
// for the newer form; 10201 for a cookie name that is one of the system's
// own; 10204 without lifetime; 501 when the installation has no key to seal
// the secret with. Every check runs before anything is stored.
void SetCommonAuth();

// MailSecrets: the mail passwords and tokens ("_Password", "_SMTPPassword",
// "_OAuthRefreshToken") as they lie in the store: sealed with the
// installation's key (qv.ini [Server] MailSecretKey) and bound to the
// property's name, its owner and its object, so a template that reads the
// property, or a value copied to another account, shows nothing usable.
#pragma once

#include <cstdint>
#include <string>

#include "TXTools/strings/HBasicString.h"

class HObject;

// What a form shows in place of a stored password, whatever it is.
constexpr const char kMailPasswordCode[] = "***************";

// out = the plain secret of object's property name; ownerUserID is the
// owning user, 0 for the system's mail settings. A sealed value that does
// not open (no key, another key, another place or a changed byte) gives
// false and out empty. A plain value of an older store is given as it is
// and, once a key is set, sealed in place, so the object's next save writes
// it encrypted.
bool ReadMailSecret(HObject* object, const char* name, uint32_t ownerUserID, HBasicString<>& out);
// The same as a text: empty when there is none or it does not open.
std::string ReadMailSecretText(HObject* object, const char* name, uint32_t ownerUserID);
// The passwords of the system's mail settings (owner 0), the reader the
// system's own mail account is bound to.
std::string ReadSystemMailSecret(HObject* mailConfig, const char* name);
// Stores plain sealed as property name (an empty text as it is); object
// must be stored already (have its id), which the seal is bound to.
// HServerException 501, nothing stored, without a valid key or an id; 101 when
// sealing fails.
void WriteMailSecret(HObject* object, const char* name, uint32_t ownerUserID, const HBasicString<>& plain);

// out = kMailPasswordCode.
void GetMailPasswordCode(HBasicString<>& out);
// True when posted is the placeholder, i.e. the form left the password
// unchanged; compared in constant time.
bool IsMailPasswordCode(const char* posted);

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

// The same for a secret whose place the caller names: a value outside the
// main store, whose object ids repeat from store to store, or one kept in a
// file. place must name where the value belongs, differently for each.
// Open: a sealed text that opens gives true with out its plain text; one
// that does not open gives false, out empty; a plain text of an older form
// is given as it is (true). Seal: out = the sealed form of plain (an empty
// text stays empty); HServerException 501 without a valid key, 101 when
// sealing fails.
// Whether the installation has a valid key to seal with.
bool HasMailSecretKey();
bool OpenPlacedMailSecret(const char* stored, const HBasicString<>& place, HBasicString<>& out);
void SealPlacedMailSecret(const HBasicString<>& plain, const HBasicString<>& place, HBasicString<>& out);

// out = kMailPasswordCode.
void GetMailPasswordCode(HBasicString<>& out);
// True when posted is the placeholder, i.e. the form left the password
// unchanged; compared in constant time.
bool IsMailPasswordCode(const char* posted);

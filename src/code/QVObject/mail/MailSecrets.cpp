// Mail secrets sealed at rest (see MailSecrets.h).
#include "QVObject/mail/MailSecrets.h"

#include <openssl/crypto.h>

#include "TXTools/process/HException.h"
#include "TXTools/crypto/SecretBox.h"
#include "TXTools/crypto/SecretCompare.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNoKey = 501;
constexpr int kSealFailed = 101;

// The installation's key, wiped when it goes out of scope.
class MailSecretKey {
public:
    // A key that does not parse throws nothing here; it only leaves IsValid false, and each user
    // of the key decides whether that is an error.
    MailSecretKey() { m_valid = ParseSecretKey(GetGeneralServer()->GetMailSecretKey(), m_key); }
    // OPENSSL_cleanse is used because a plain memset on memory about to go away may be optimized
    // out.
    ~MailSecretKey() { OPENSSL_cleanse(m_key, sizeof m_key); }
    // Without copies there is a single buffer to wipe for each object.
    MailSecretKey(const MailSecretKey&) = delete;
    MailSecretKey& operator=(const MailSecretKey&) = delete;

    bool IsValid() const { return m_valid; }
    const unsigned char* Bytes() const { return m_key; }

private:
    unsigned char m_key[kSecretKeyBytes] = {};
    bool m_valid = false;
};

// Where a value belongs: property, owner and object.
HBasicString<> Place(HObject* object, const char* name, uint32_t ownerUserID)
{
    // Property "X" of object 42 gives "X", "7" and "42" on three lines for owner 7, and "system"
    // in the middle for owner 0. The line breaks keep owner 1 with object 23 apart from owner 12
    // with object 3. Sealing and opening both pass this text, so a change of its format also
    // concerns values already stored.
    HBasicString<> place;
    if (ownerUserID == 0)
        place.Format("%s\n%s\n%lu", name, "system", static_cast<unsigned long>(object->GetID()));
    else
        place.Format("%s\n%lu\n%lu", name, static_cast<unsigned long>(ownerUserID),
                     static_cast<unsigned long>(object->GetID()));
    return place;
}

void SealFor(const MailSecretKey& key, const HBasicString<>& plain, const HBasicString<>& place, HBasicString<>& out)
{
    if (!key.IsValid())
        HTHROW(HServerException, kNoKey);
    if (!SealSecret(key.Bytes(), plain, place, out))
        HTHROW(HServerException, kSealFailed);
}

bool OpenFor(const MailSecretKey& key, const char* stored, const HBasicString<>& place, HBasicString<>& out)
{
    // A value stored unsealed is returned as it is and counts as success, even without a key.
    if (!IsSealedSecret(stored)) {
        out = stored;
        return true;
    }
    if (!key.IsValid()) {
        out = "";
        return false;
    }
    return OpenSecret(key.Bytes(), stored, place, out);
}

// Stores plain sealed under key as property name.
void Seal(const MailSecretKey& key, HObject* object, const char* name, uint32_t ownerUserID,
          const HBasicString<>& plain)
{
    // The object's id is part of the place, so an object that still has id 0 cannot have a secret
    // sealed for it.
    if (!key.IsValid() || object->GetID() == 0)
        HTHROW(HServerException, kNoKey);
    HBasicString<> sealed;
    SealFor(key, plain, Place(object, name, ownerUserID), sealed);
    object->SetProperty(name, sealed);
}

} // namespace

bool ReadMailSecret(HObject* object, const char* name, uint32_t ownerUserID, HBasicString<>& out)
{
    const MailSecretKey key;
    const char* stored = object->GetProperty(name)->GetString();
    if (!IsSealedSecret(stored)) {
        // The value is taken into out before Seal replaces the property it was read from. Reading
        // can thus write: a non-empty unsealed value is stored back sealed once a valid key
        // exists, and without one it stays as it was.
        out = stored;
        if (!out.IsEmpty() && key.IsValid())
            Seal(key, object, name, ownerUserID, out);
        return true;
    }
    return OpenFor(key, stored, Place(object, name, ownerUserID), out);
}

bool HasMailSecretKey()
{
    return MailSecretKey().IsValid();
}

bool OpenPlacedMailSecret(const char* stored, const HBasicString<>& place, HBasicString<>& out)
{
    // Only the text is given here, not its object, so unlike ReadMailSecret an unsealed value is
    // returned without being sealed in its place. A null stored is read as empty text.
    return OpenFor(MailSecretKey(), stored ? stored : "", place, out);
}

void SealPlacedMailSecret(const HBasicString<>& plain, const HBasicString<>& place, HBasicString<>& out)
{
    // Empty text stays empty instead of being sealed, so clearing a secret works without a key.
    if (plain.IsEmpty()) {
        out = "";
        return;
    }
    SealFor(MailSecretKey(), plain, place, out);
}

std::string ReadMailSecretText(HObject* object, const char* name, uint32_t ownerUserID)
{
    HBasicString<> plain;
    // The result is dropped here; a caller that must know whether the secret could be opened has
    // to use ReadMailSecret itself.
    ReadMailSecret(object, name, ownerUserID, plain);
    return std::string(plain.GetText(), plain.GetLength());
}

std::string ReadSystemMailSecret(HObject* mailConfig, const char* name)
{
    return ReadMailSecretText(mailConfig, name, 0);
}

void WriteMailSecret(HObject* object, const char* name, uint32_t ownerUserID, const HBasicString<>& plain)
{
    // Clearing skips Seal, so it needs neither a key nor an object id, while any other text throws
    // without them.
    if (plain.IsEmpty())
        object->SetProperty(name, "");
    else
        Seal(MailSecretKey(), object, name, ownerUserID, plain);
}

void GetMailPasswordCode(HBasicString<>& out)
{
    out = kMailPasswordCode;
}

bool IsMailPasswordCode(const char* posted)
{
    // This compares with the same constant that GetMailPasswordCode hands out, so a form that
    // posts it back unchanged is recognised.
    return SameSecret(posted, kMailPasswordCode);
}

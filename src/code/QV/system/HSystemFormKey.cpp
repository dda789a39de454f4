// The session's form key and redirect key (see HGeneralSystemLayer.h). Pages
// embed the form key in their forms and data-changing requests send it back,
// so a request forged on another site, which cannot read it, is refused.
// The key comes from the kernel's random source: a key derived from the
// time and the process id could be guessed. The redirect key is derived
// from it, so it is as unpredictable.
#include "QV/system/HGeneralSystemLayer.h"

#include "QV/server/HServer.h"
#include "QV/system/HSession.h"
#include "TXTools/HException.h"
#include "TXTools/HexDigits.h"
#include "TXTools/MD5.h"
#include "TXTools/SecretCompare.h"
#include "platform/SystemRandom.h"

namespace {

constexpr int kNoSession = 101;
constexpr int kRandomBytes = 16;
constexpr const char* kFormKeyName = "_FormKey";
constexpr const char* kRedirectKeyName = "RedirectKey";

// MD5 of the text followed by the salt, as 32 lower-case hexadecimal digits.
HBasicString<> SaltedDigest(const HBasicString<>& text, const HBasicString<>& salt)
{
    HBasicString<> salted = text;
    salted += salt;
    HBasicString<> digest;
    MD5Hex(digest, salted.GetText(), salted.GetLength());
    return digest;
}

} // namespace

bool HGeneralSystemLayer::GetFormKey(HBasicString<>& key, bool create)
{
    HSession* session = GetSession();
    if (!session) {
        if (!create)
            return false;
        session = GetOrCreateSession(true);
        if (!session)
            HTHROW(HServerException, kNoSession);
    }
    HObject* root = session->GetRoot();
    if (!root)
        HTHROW(HServerException, kNoSession);
    key = root->GetProperty(kFormKeyName)->GetString();
    if (!key.IsEmpty())
        return true;

    unsigned char bytes[kRandomBytes];
    if (!FillSystemRandom(bytes, sizeof bytes))
        HTHROW(HServerException, kNoSession);
    HBasicString<> random;
    AssignHexDigits(random, bytes, sizeof bytes, false);
    const HServerSettings& settings = Server().GetSettings();
    key = SaltedDigest(random, settings.formKeySalt);
    root->SetProperty(kFormKeyName, key);
    root->SetProperty(kRedirectKeyName, SaltedDigest(key, settings.redirectKeySalt));
    return true;
}

bool HGeneralSystemLayer::CheckFormKey(const char* key)
{
    if (!key || !*key)
        return false;
    HSession* session = GetSession();
    HObject* root = session ? session->GetRoot() : nullptr;
    return root && SameSecret(root->GetProperty(kFormKeyName)->GetString(), key);
}

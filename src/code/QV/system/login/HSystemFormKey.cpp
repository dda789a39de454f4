// The session's form key and redirect key (see HGeneralSystemLayer.h). Pages
// embed the form key in their forms and data-changing requests send it back,
// so a request forged on another site, which cannot read it, is refused.
// The key comes from the kernel's random source: a key derived from the
// time and the process id could be guessed. The redirect key is derived
// from it, so it is as unpredictable.
#include "QV/system/root/HGeneralSystemLayer.h"

#include "QV/server/HServer.h"
#include "QV/system/login/HSession.h"
#include "QV/server/Cookies.h"
#include "QV/server/HCGIArgs.h"
#include "TXTools/files/Environment.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HexDigits.h"
#include "TXTools/crypto/MD5.h"
#include "TXTools/crypto/SecretCompare.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "platform/SystemRandom.h"

namespace {

constexpr int kNoSession = 101;
constexpr int kRandomBytes = 16;
constexpr const char* kFormKeyName = "_FormKey";
constexpr const char* kRedirectKeyName = "RedirectKey";
constexpr const char* kLoginSeedCookie = "QVLOGINSEED";

// MD5 of the text followed by the salt, as 32 lower-case hexadecimal digits.
HBasicString<> SaltedDigest(const HBasicString<>& text, const HBasicString<>& salt)
{
    HBasicString<> salted = text;
    salted += salt;
    HBasicString<> digest;
    MD5Hex(digest, salted.GetText(), salted.GetLength());
    return digest;
}

// Random bytes as lower-case hexadecimal digits; false without randomness.
bool RandomHex(HBasicString<>& out)
{
    unsigned char bytes[kRandomBytes];
    if (!FillSystemRandom(bytes, sizeof bytes))
        return false;
    AssignHexDigits(out, bytes, sizeof bytes, false);
    return true;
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

    HBasicString<> random;
    if (!RandomHex(random))
        HTHROW(HServerException, kNoSession);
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

bool HGeneralSystemLayer::IsFormPost()
{
    if (Server().IsCommandLine())
        return true;
    return IsPost() && CheckFormKey(GetRequestArgs().GetValue("csrf_ticket").GetString());
}

void HGeneralSystemLayer::PrepareLoginToken()
{
    if ((GetCookie(kLoginSeedCookie, m_loginSeed) && !m_loginSeed.IsEmpty()) || GetSession())
        return;
    if (RandomHex(m_loginSeed))
        SetCookie(kLoginSeedCookie, m_loginSeed.GetText(), 0, nullptr, nullptr, true);
}

bool HGeneralSystemLayer::GetLoginToken(HBasicString<>& token)
{
    if (m_loginSeed.IsEmpty())
        return GetFormKey(token, false);
    HBasicString<> seed = m_loginSeed;
    seed += ":login";
    token = SaltedDigest(seed, Server().GetSettings().formKeySalt);
    return true;
}

// The shared-login settings (see CommonAuthSettings.h).
#include "QV/system/settings/CommonAuthSettings.h"

#include <openssl/crypto.h>

#include <cstring>
#include <string>

#include "QV/server/CommonAuthDomain.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HGeneralSystemLayer.h"
#include "QV/system/settings/SystemSettingsAccess.h"
#include "TXTools/crypto/SecretBox.h"
#include "TXTools/process/HException.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralServer.h"

namespace {

// Reads and changes the shared-login settings under the system's "Config" object and guards the
// secret stored with them. The readers look the settings object up anew on every call, and Text
// and Integer turn a missing object into an empty text or 0. The secret is sealed with a key
// parsed from the server's configuration and bound to the text from SecretPlace, so SetCommonAuth
// and ReadCommonAuthSecret have to agree on both. SetCommonAuth is the one writer here: it gathers
// and tests the posted values, seals the secret, and then sets the properties in one run at its
// end.
constexpr int kNoKey = 501;
constexpr int kSealFailed = 101;
constexpr int kBadText = 10201;
constexpr int kMissingValue = 10204;
constexpr int kNoSecret = 10206;
constexpr char kSecretProperty[] = "_Password";
constexpr char kNewCookieName[] = "TX_OPENAUTH";
constexpr char kOldCookieName[] = "TX_CLOGIN";
// The system's own cookies, which the shared cookie may not replace.
constexpr const char* kOwnCookies[] = {"TX_CLOGIN", "TX_PLOGIN", "QVSESSID", "QVLOGINID", "QVINDEXSTATE"};
constexpr int kMinuteSeconds = 60;

int Integer(HObject* settings, const char* name)
{
    return settings ? settings->GetProperty(name)->GetInt() : 0;
}

HBasicString<> Text(HObject* settings, const char* name)
{
    return settings ? settings->GetProperty(name)->GetString() : "";
}

// The installation's sealing key, wiped when it goes out of scope.
class SealingKey {
public:
    // A key text that does not parse only leaves m_valid false, so a user of this class has to ask
    // IsValid() before passing Bytes() on.
    SealingKey() { m_valid = ParseSecretKey(GetGeneralServer()->GetMailSecretKey(), m_key); }
    // OPENSSL_cleanse instead of memset, because a compiler may drop a memset on an object that is
    // about to die.
    ~SealingKey() { OPENSSL_cleanse(m_key, sizeof m_key); }
    // No copies, so that the key bytes stay in one place with one destructor to wipe them.
    SealingKey(const SealingKey&) = delete;
    SealingKey& operator=(const SealingKey&) = delete;
    bool IsValid() const { return m_valid; }
    const unsigned char* Bytes() const { return m_key; }

private:
    unsigned char m_key[kSecretKeyBytes] = {};
    bool m_valid = false;
};

// Where the sealed secret belongs, so that it opens nowhere else.
HBasicString<> SecretPlace(HObject* settings)
{
    // For id 12 the text is "_Password", "CommonAuth" and "12" on three lines. A changed format or
    // id would keep secrets that are already stored from opening. The settings must not be null
    // here, unlike in Text and Integer.
    HBasicString<> place;
    place.Format("%s\n%s\n%lu", kSecretProperty, "CommonAuth", static_cast<unsigned long>(settings->GetID()));
    return place;
}

HBasicString<> Trimmed(const HBasicString<>& text)
{
    HBasicString<> out = text;
    out.Trim();
    return out;
}

// The request parameter's text; null when the request has none.
const char* ParameterOrNull(const char* name, HBasicString<>& out)
{
    // The returned pointer belongs to out, so out has to outlive it and stay unchanged while it is
    // in use.
    return GetRequestParameterText(name, out) ? out.GetText() : nullptr;
}

} // namespace

HObject* FindCommonAuthSettings()
{
    // Asked before any login too, when an installation may have no store.
    auto* system = dynamic_cast<HGeneralSystemLayer*>(&HSystem::GetInstance());
    // A system that is not an HGeneralSystemLayer skips the store test and is asked for "Config"
    // directly.
    if (system && !system->HasMainStore())
        return nullptr;
    HObject* config = HSystem::GetInstance().GetObject("Config");
    return config ? config->GetObject("CommonAuth") : nullptr;
}

void GetCommonAuthCookieName(HBasicString<>& out, bool noDefault)
{
    out = noDefault ? "" : IsCommonAuthMode() ? kNewCookieName : kOldCookieName;
    const HBasicString<> stored = Text(FindCommonAuthSettings(), "CookieName");
    // A stored name wins in both modes and with noDefault. SetCommonAuth leaves "CookieName" alone
    // when Mode is 0, so a name stored earlier still applies after a change back to the older
    // form.
    if (!stored.IsEmpty())
        out = stored;
}

void GetCommonAuthDomain(HBasicString<>& out, bool resolve)
{
    const HBasicString<> stored = Trimmed(Text(FindCommonAuthSettings(), "Domain"));
    out = resolve ? HBasicString<>(ResolveCommonAuthDomain(stored.GetText()).c_str()) : stored;
}

int32_t GetCommonAuthExpire()
{
    // "Expire" is stored in minutes: 30 gives 1800 seconds.
    return Integer(FindCommonAuthSettings(), "Expire") * kMinuteSeconds;
}

bool IsCommonAuthMode()
{
    return Integer(FindCommonAuthSettings(), "Mode") != 0;
}

bool IsCommonAuthEnabled()
{
    if (GetRequestArgs().GetValue("sync").GetInt() != 0)
        return false;
    return Integer(FindCommonAuthSettings(), "Enable") != 0;
}

bool IsOpenAuthV2Enabled()
{
    // A request with "sync" set gets false here too, through IsCommonAuthEnabled, while
    // IsCommonAuthMode alone does not look at the request.
    return IsCommonAuthEnabled() && IsCommonAuthMode();
}

bool HasCommonAuthSecret(bool plain)
{
    return !Text(FindCommonAuthSettings(), plain ? kSecretProperty : "_md5").IsEmpty();
}

bool ReadCommonAuthSecret(HObject* settings, HBasicString<>& out)
{
    // Cleared first, so that a return for null settings or an invalid key leaves none of the
    // caller's earlier text in out.
    out = "";
    if (!settings)
        return false;
    const char* stored = settings->GetProperty(kSecretProperty)->GetString();
    if (!IsSealedSecret(stored)) {
        // This path needs no key, so it works even where the sealing key does not parse.
        out = stored;
        return true;
    }
    const SealingKey key;
    return key.IsValid() && OpenSecret(key.Bytes(), stored, SecretPlace(settings), out);
}

void SetCommonAuth()
{
    RequireAdministratorForm();
    auto* system = dynamic_cast<HGeneralSystemLayer*>(&HSystem::GetInstance());
    if (!system)
        HTHROW(HServerException, kNoKey);
    HObject* settings = GetConfigChild("CommonAuth");
    const HCGIArgs& args = GetRequestArgs();
    const bool enable = args.GetValue("Enable").GetInt() != 0;
    const bool mode = args.GetValue("Mode").GetInt() != 0;

    HBasicString<> password, retype, digest;
    const char* given = ParameterOrNull("Password", password);
    const char* givenRetype = ParameterOrNull("Retype", retype);
    // With nullptr there is no stored digest to compare with, so this pass tells only whether the
    // form brings a new secret. Its digest serves for the empty test alone; the one to store comes
    // from the second pass.
    const bool newSecret = system->CheckNewPassword(nullptr, given, givenRetype, digest);
    if (newSecret && digest.IsEmpty())
        HTHROW(HServerException, kNoSecret);
    // Keeping the old secret needs one to be there: Enable 1 and Mode 1 with nothing stored is
    // refused, while Enable 0 or Mode 0 passes without a secret.
    if (!newSecret && enable && mode && Text(settings, kSecretProperty).IsEmpty())
        HTHROW(HServerException, kNoSecret);
    // Against the stored digest: the same secret again keeps its digest
    // and the login cookies made with it.
    HBasicString<> newDigest;
    const bool digestChanged = newSecret && system->CheckNewPassword(settings, given, givenRetype, newDigest);

    HBasicString<> cookieName;
    if (mode) {
        GetRequestParameterText("CookieName", cookieName);
        cookieName.Trim();
        if (cookieName.IsEmpty())
            cookieName = kNewCookieName;
        // Compared after trimming and exactly in case, so " QVSESSID " is refused as well. The
        // default "TX_OPENAUTH" is not in the list and passes.
        for (const char* own : kOwnCookies)
            if (std::strcmp(cookieName.GetText(), own) == 0)
                HTHROW(HServerException, kBadText);
    }
    HBasicString<> expire;
    // Tested as text, because the number alone could not tell an empty field from a posted "0",
    // which is accepted.
    if (!GetRequestParameterText("Expire", expire) || expire.IsEmpty())
        HTHROW(HServerException, kMissingValue);
    HBasicString<> domain;
    GetRequestParameterText("Domain", domain);

    HBasicString<> sealed;
    if (newSecret) {
        // The key lives only in this block and is wiped at its end, also when one of the throws
        // leaves it. An id of 0 is refused because the id is part of the place the secret is bound
        // to.
        const SealingKey key;
        if (!key.IsValid() || settings->GetID() == 0)
            HTHROW(HServerException, kNoKey);
        if (!SealSecret(key.Bytes(), password, SecretPlace(settings), sealed))
            HTHROW(HServerException, kSealFailed);
    }
    // A secret typed in again is sealed and stored anew even when digestChanged is false; only the
    // digest stays as it was.
    if (newSecret)
        settings->SetProperty(kSecretProperty, sealed);
    if (digestChanged)
        system->StorePassword(settings, newDigest.GetText());
    settings->SetProperty("Mode", mode ? 1 : 0);
    if (mode)
        settings->SetProperty("CookieName", cookieName);
    settings->SetProperty("Expire", args.GetValue("Expire").GetInt());
    settings->SetProperty("Enable", enable ? 1 : 0);
    settings->SetProperty("Domain", NormalizeCommonAuthDomain(domain.GetText()).c_str());
}

// The session half of an OAuth sign-in (see MailOAuthSession.h).
#include "QVObject/mail/MailOAuthSession.h"

#include "QVObject/mailclient/OAuthClient.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/btree/HStringMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kServerError = 101;
constexpr int kBadState = 10201;

// The session's "OAuth" map; null without a session, unless create makes it.
HMap* SessionOAuthMap(bool create)
{
    HObject* session = GetGeneralSystem()->GetObject("Session");
    if (!session) {
        if (create)
            HTHROW(HServerException, kServerError);
        return nullptr;
    }
    if (!create && !session->GetObject("OAuth"))
        return nullptr;
    return InterfaceOf<HMap>(GetChildObject(session, "OAuth", IFACE_MAP, HUniqueStringMap::kClassName));
}

HValue TextKey(const std::string& text)
{
    HValue key;
    key.SetString(text.c_str());
    return key;
}

bool TakeSessionId(const std::string& id)
{
    HMap* ids = SessionOAuthMap(false);
    return ids && ids->Lookup(TextKey(id)) && ids->RemoveKey(TextKey(id));
}

std::string InstallationID()
{
    return GetGeneralSystem()->GetInstallationID();
}

}  // namespace

std::string CreateOAuthSession()
{
    HMap* ids = SessionOAuthMap(true);
    HObject* session = GetGeneralSystem()->GetObject("Session");
    const std::string id = MakeOAuthRandomID();
    if (!ids || !ids->Add(TextKey(id), CreateObjectByClassName(HTarget::kClassName, session)))
        HTHROW(HServerException, kServerError);
    return id;
}

std::string GetOAuthRedirectURI()
{
    HGeneralServer* server = GetGeneralServer();
    const std::string base = server->GetConfiguredBaseURL();
    if (server->IsCloudMode() || base.empty())
        HTHROW(HServerException, kServerError);
    return base + server->GetScriptFileName() + "/oauth";
}

std::string CreateOAuthAuthorizationURL(const char* provider, const char* sessionId, const char* loginHint)
{
    const char* hint = loginHint ? loginHint : "";
    CheckUTF8Input(hint);
    HOAuthClientConfig config;
    GetOAuthClientSettings(provider, config);
    const std::string redirectUri = GetOAuthRedirectURI();
    const std::string state = MakeOAuthState(sessionId ? sessionId : "", redirectUri, config.redirectorSharedKey,
                                             InstallationID(), GetGeneralSystem()->GetRequestTime());
    return MakeOAuthAuthorizationURL(config, redirectUri, state, hint);
}

std::string GetOAuthSessionId(const char* state)
{
    if (!state)
        HTHROW(HServerException, kBadState);
    return VerifyOAuthState(state, ReadOAuthRedirectorKey(), InstallationID(), GetGeneralSystem()->GetRequestTime(),
                            TakeSessionId);
}

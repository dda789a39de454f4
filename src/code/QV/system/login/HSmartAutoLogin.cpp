// The client's address, its settings file and the auto-login token (see
// HSmartLogic.h and AutoLoginToken.h).

#include "QV/server/HServer.h"
#include "QV/system/settings/HSmartLogic.h"
#include "QV/system/root/HSystem.h"
#include "QVObject/admin/AutoLoginToken.h"
#include <string>

#include "TXTools/process/HException.h"
#include "TXTools/crypto/SecretCompare.h"
#include "TXTools/crypto/Sha256.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/RandomToken.h"
#include "script/TextEscapes.h"

namespace {

// Builds the client's settings file and the auto-login URL, and finds the user again from the
// token that such a URL carries. Issuing a token stores the digest of its secret and its issue
// time on the user's smart object; the lookup must match both. Each new token overwrites the two
// values, so an earlier one stops working. The shared smart configuration supplies the client URL
// outside cloud mode and the token's lifetime in days.
constexpr int kMissing = 501;
constexpr int kNoToken = 16502;
constexpr int kNoClientURL = 16506;
constexpr int64_t kDaySeconds = 86400;

int64_t Now()
{
    return HSystem::GetInstance().GetRequestTime();
}

bool ServerBaseURL(HBasicString<>& out)
{
    auto* server = dynamic_cast<HServer*>(GetServer());
    return server && server->GetBaseURL(out);
}

HBasicString<> SecretDigest(const char* secret)
{
    HBasicString<> digest;
    Sha256HexString(digest, secret, -1, false);
    return digest;
}

} // namespace

bool HSmartLogic::BuildSettingsXML(HBasicString<>& out)
{
    HBasicString<> base;
    auto* server = dynamic_cast<HServer*>(GetServer());
    if (!server || !server->GetBaseURL(base))
        return false;
    HBasicString<> basicAuth;
    HObject* smart = GetSmartConfig(false);
    const char* id = smart ? smart->GetProperty("BasicAuthID")->GetText() : nullptr;
    if (id && *id) {
        HBasicString<> escaped(id);
        // The id is placed inside a quoted attribute, so it is escaped first; without an id the
        // whole attribute line is left out.
        EscapeXmlAttribute(escaped);
        basicAuth.Format("    basic_authentication_id=\"%s\"\n", escaped.GetText());
    }
    const char* program = server->GetProgramFileName();
    // The doubled percent sign survives this Format as a plain "%s" in the login_id attribute, the
    // place that BuildSettingsFile fills with the account.
    out.Format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<zerik_setting>\n"
               "  <connection\n"
               "    type=\"Direct\"\n"
               "    url=\"%s%s\"\n"
               "    verify_server_certificate=\"true\"\n"
               "%s"
               "    login_id=\"%%s\">\n"
               "  </connection>\n"
               "</zerik_setting>\n",
               base.GetText(), program ? program : "", basicAuth.GetText());
    return true;
}

bool HSmartLogic::BuildSettingsFile(const char* account, HBasicString<>& fileName, HBasicString<>& content)
{
    HBasicString<> xml;
    if (!BuildSettingsXML(xml))
        return false;
    HBasicString<> escaped(account ? account : "");
    EscapeXmlAttribute(escaped);
    fileName.Format("%s.zeriksetting", escaped.GetText());
    // The account goes in at the last "%s", the login id's: a "%s" in the
    // basic-auth id before it stays as it is.
    const std::string text = xml.GetText();
    // The search always succeeds, because BuildSettingsXML writes the login id's mark and puts
    // only fixed text after it.
    const size_t at = text.rfind("%s");
    // The text is cut and joined rather than formatted again, since percent signs in the URL or
    // the basic-auth id would be read as format marks. The 2 skips the mark itself.
    const std::string file = text.substr(0, at) + escaped.GetText() + text.substr(at + 2);
    content = file.c_str();
    return true;
}

bool HSmartLogic::GetClientURL(HBasicString<>& out, bool strict)
{
    if (GetGeneralServer()->IsCloudMode()) {
        // In cloud mode the smart configuration is not consulted, and strict has no effect: a
        // missing base URL gives false, not an exception.
        if (!ServerBaseURL(out))
            return false;
        out += "z.exe";
        return true;
    }
    HObject* smart = GetSmartConfig(false);
    if (!smart) {
        if (strict)
            HTHROW(HServerException, kMissing);
        return false;
    }
    const char* url = smart->GetProperty("URL")->GetText();
    out = url ? url : "";
    if (!out.IsEmpty())
        return true;
    if (strict)
        HTHROW(HSmartException, kNoClientURL);
    return false;
}

bool HSmartLogic::MakeAutoLoginToken(HObject* user, HBasicString<>& out)
{
    HObject* smart = GetUserSmart(user, false);
    const char* name = smart ? smart->GetProperty("Name")->GetText() : nullptr;
    // The name is written into the token and is what the lookup finds the user by, so no token can
    // be made without it.
    if (!name || !*name)
        return false;
    HBasicString<> secret;
    MakeRandomToken(secret);
    if (secret.IsEmpty())
        HTHROW(HSmartException, kNoToken);
    // The time is read once, because the lookup requires the token's time and the stored time to
    // be equal.
    const int64_t issued = Now();
    WriteAutoLoginToken(name, issued, secret.GetText(), out);
    // Only the digest is stored; the secret itself leaves this method solely inside the token.
    smart->SetProperty("AutoLoginDigest", SecretDigest(secret.GetText()));
    smart->SetProperty("AutoLoginTime", HValue().SetTimeStamp(static_cast<int32_t>(issued)));
    return true;
}

bool HSmartLogic::BuildAutoLoginURL(HObject* user, HBasicString<>& out, bool strict)
{
    HBasicString<> url;
    // The URL comes first because making a token replaces the stored one; when there is no URL, a
    // token issued earlier keeps working.
    if (!GetClientURL(url, strict))
        return false;
    HBasicString<> token;
    if (!MakeAutoLoginToken(user, token)) {
        if (strict)
            HTHROW(HSmartException, kNoToken);
        return false;
    }
    out.Format("%s?%s=%s", url.GetText(), "sa", token.GetText());
    return true;
}

HObject* HSmartLogic::FindUserByAutoLoginToken(const char* token)
{
    HBasicString<> name, secret;
    int64_t issued = 0;
    // The name, time and secret read here are only claims until the checks below have compared
    // them with the user's stored values.
    if (!ReadAutoLoginToken(token, name, issued, secret))
        return nullptr;
    HObject* user = FindUserBySmartName(name.GetText());
    HObject* smart = GetUserSmart(user, false);
    HObject* config = GetSmartConfig(false);
    if (!smart || !config || IsMobileForbidden(user->GetID()))
        return nullptr;
    const int64_t days = config->GetProperty("AutoLoginExpirationDays")->GetInt();
    const HValue* stored = smart->GetProperty("AutoLoginTime");
    const int64_t now = Now();
    // A lifetime of 0 days or less turns auto-login off. The tag is tested before the time stamp
    // is read, and a token dated in the future is refused. With 1 day, a token issued at 1000
    // works up to 87399 and is refused from 87400.
    if (days <= 0 || stored->GetTag() != HValue::kTimeStamp || stored->GetTimeStamp() != issued || issued > now ||
        now - issued >= days * kDaySeconds)
        return nullptr;
    // The secret was never stored, so the one from the token is hashed in the same way as at issue
    // and the digests are compared.
    return SameSecret(SecretDigest(secret.GetText()).GetText(), smart->GetProperty("AutoLoginDigest")->GetString())
               ? user
               : nullptr;
}

// The business-information access token (see BizAccessToken.h). picojson's
// object is an ordered map, so its compact form lists the members in
// ascending byte order of their names, as the service expects.
#include "QVObject/portal/BizAccessToken.h"

#include <picojson.h>

#include "TXTools/values/Clock.h"
#include "TXTools/files/Environment.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/model/ObjectLookup.h"
#include "script/TextEncodings.h"

namespace {

constexpr int64_t kTokenLifetime = 86400;
constexpr int64_t kTransitTokenLifetime = 300;

std::string Decimal(int64_t number)
{
    return std::to_string(number);
}

} // namespace

std::string MakeBizTokenJson(const HBizTokenFields& fields)
{
    picojson::object token;
    token["cloud"] = picojson::value(fields.cloud);
    token["expiration"] = picojson::value(Decimal(fields.expiration));
    token["product"] = picojson::value(std::string("quaden"));
    token["uniqueId"] = picojson::value(fields.uniqueId);
    token["userId"] = picojson::value(Decimal(fields.userId));
    token["version"] = picojson::value(std::string("1"));
    return picojson::value(token).serialize(false);
}

std::string MakeBizTokenText(const HBizTokenFields& fields)
{
    const std::string json = MakeBizTokenJson(fields);
    HBasicString<0, char> bytes;
    bytes.Assign(json.data(), static_cast<int>(json.size()));
    Base64EncodeByteString(bytes);
    return std::string(bytes.GetText() ? bytes.GetText() : "", bytes.GetLength());
}

namespace HBizLogic {

HBizTokenFields CurrentBizTokenFields()
{
    HBizTokenFields fields;
    fields.cloud = GetGeneralServer()->IsCloudMode();
    HGeneralSystem* system = GetGeneralSystem();
    if (fields.cloud) {
        HBasicString<> domain;
        GetEnv("HTTP_X_NORVEX_DOMAIN", domain);
        fields.uniqueId = domain.GetText() ? domain.GetText() : "";
    } else {
        const char* id = system->GetInstallationID();
        fields.uniqueId = id ? id : "";
    }
    HObject* user = system->IsLoggedIn() ? system->GetLoginUser() : nullptr;
    fields.userId = user ? user->GetID() : 0;
    fields.expiration = static_cast<int64_t>(GetNow()) + kTokenLifetime;
    return fields;
}

std::string MakeBizAccessToken()
{
    return MakeBizTokenText(CurrentBizTokenFields());
}

std::string MakeBizTransitToken()
{
    HBizTokenFields fields = CurrentBizTokenFields();
    fields.expiration = static_cast<int64_t>(GetNow()) + kTransitTokenLifetime;
    return MakeBizTokenText(fields);
}

} // namespace HBizLogic

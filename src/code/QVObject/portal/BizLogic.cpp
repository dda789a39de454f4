// The business-information client (see BizLogic.h). Fetching gives up the
// request's stores first because the answer may take long, and a writer
// holds its store for the whole wait otherwise.
#include "QVObject/portal/BizLogic.h"

#include <openssl/ssl.h>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/portal/BizAccessToken.h"
#include "QVObject/portal/BizServices.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"
#include "script/HHttpClient.h"
#include "script/HHttpResponse.h"
#include "script/HHttpService.h"
#include "script/TextEncodings.h"

namespace {

constexpr uint32_t kTlsBelow12 = SSL_OP_NO_SSLv3 | SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1;

[[noreturn]] void FetchFailed()
{
    HTHROW(HQVException, HBizLogic::kFetchFailed);
}

int32_t RequestTime()
{
    return GetGeneralSystem()->GetRequestTime();
}

bool IsTimeStamp(const HValue* value)
{
    return value && value->GetTag() == HValue::kTimeStamp;
}

// Another request took the lock less than the lock's lifetime ago.
bool IsLockHeld(HObject* root, int32_t now)
{
    const HValue* taken = root->GetProperty("LTime");
    if (!IsTimeStamp(taken))
        return false;
    const int64_t age = int64_t(now) - taken->GetTimeStamp();
    return age >= 0 && age < HBizLogic::kLockLifetime;
}

void SetConfigSwitch(const char* name, bool off)
{
    HObject* config = GetChildObject(GetSystem(), "Config", 0, nullptr);
    config->SetProperty(name, off ? GetTrueValue() : HValue::GetNullValue());
}

} // namespace

namespace HBizLogic {

HObject* GetBizRoot()
{
    return GetChildObject(GetSystem(), "Biz", 0, nullptr);
}

void FetchBizDocument(const char* path, HBasicString<>& body)
{
    const std::string token = MakeBizAccessToken();
    const HBizServices& services = GetBizServices();
    if (!services.closeStoresForFetch || !services.serviceBaseURL)
        FetchFailed();
    services.closeStoresForFetch();
    const std::string url = services.serviceBaseURL() + path;
    BizHttpGet(body, url.c_str(), token.c_str());
}

void BizHttpGet(HBasicString<>& body, const char* url, const char* token)
{
    const HBizServices& services = GetBizServices();
    HHttpService* service = services.httpService ? services.httpService() : nullptr;
    if (!service)
        FetchFailed();
    HHttpClient& client = service->GetClient();
    client.tlsOptions = kTlsBelow12;
    client.sendServerName = 1;
    client.Reset();
    if (!client.AddHeader("Cache-Control", "no-cache") || !client.AddHeader("Pragma", "no-cache") ||
        !client.AddHeader("Expires", "-1") || !client.AddHeader("AuthorizationToken", token) ||
        !client.AddHeader("Accept-Encoding", "gzip"))
        FetchFailed();
    HHttpResponse* response = nullptr;
    try {
        response = service->Request(HHttpClient::kGet, url, "", 0, HHttpClient::kHttp11);
    } catch (const HException&) {
        // a header that never came whole, an answer past the client's bounds
        FetchFailed();
    }
    if (!response)
        FetchFailed();
    if (response->GetStatusCode() != 200 || response->GetErrorCode() != 0) {
        if (services.recordHttpError)
            services.recordHttpError(*response);
        FetchFailed();
    }
    // A 200 whose body broke off is no document.
    if (!response->IsComplete())
        FetchFailed();
    const ByteBuffer& bytes = response->GetBody();
    body.Assign(reinterpret_cast<const char*>(bytes.data), static_cast<int>(bytes.length));
}

std::string GetTransitURL()
{
    const HBizServices& services = GetBizServices();
    HBasicString<> token = MakeBizTransitToken().c_str();
    UrlEncode(token);
    const std::string base = services.serviceBaseURL ? services.serviceBaseURL() : std::string();
    return base + "transit?token=" + (token.GetText() ? token.GetText() : "");
}

bool IsDistributeTime()
{
    const HValue* stored = GetBizRoot()->GetProperty("TimeStamp");
    if (!IsTimeStamp(stored))
        return true;
    const int64_t then = stored->GetTimeStamp();
    const int64_t now = RequestTime();
    return !(then + kDistributeInterval >= now && now + kFutureTolerance >= then);
}

bool TakeFetchLock()
{
    HObject* root = GetSystem()->GetObject("Biz");
    const HBizServices& services = GetBizServices();
    const int32_t now = RequestTime();
    if (!root || IsLockHeld(root, now) || !services.writeBizStoreNow)
        return false;
    // Looked at again under the write lock: another request may have taken
    // the lock since the first look.
    return services.writeBizStoreNow([now](HObject* lockedRoot) {
        if (IsLockHeld(lockedRoot, now))
            return false;
        lockedRoot->SetProperty("LTime", HValue().SetTimeStamp(now));
        return true;
    });
}

void SetHideBiz(bool visible)
{
    SetConfigSwitch("HideBiz", !visible);
}

void SetBizSuspend(bool active)
{
    SetConfigSwitch("BizSuspend", !active);
}

void SetGeneral(const char* level)
{
    RequireAdministratorID();
    RequireFormPost();
    const bool none = level && StrICmp(level, "None") == 0;
    const bool link = level && StrICmp(level, "Link") == 0;
    SetHideBiz(!none);
    SetBizSuspend(!none && !link);
}

} // namespace HBizLogic

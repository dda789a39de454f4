// The script side of the HTTP client: six settings as properties, four
// methods. The client is deleted after every request, also when the request
// throws, so no setting of one request leaks into the next.
#include "script/HHttpService.h"

#include <cstring>

#include "TXTools/net/SocketStartup.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "objects/model/SharedValues.h"

namespace {

enum Setting { kProxy, kTimeOut, kCookie, kUserAgent, kUserID, kPassword, kNoSetting };

Setting SettingNamed(const char* name)
{
    static const char* const kNames[] = {"Proxy", "TimeOut", "Cookie", "UserAgent", "UserID", "Password"};
    for (int index = 0; name && index < kNoSetting; ++index)
        if (StrICmp(name, kNames[index]) == 0)
            return Setting(index);
    return kNoSetting;
}

int MethodNamed(const char* name)
{
    static const char* const kNames[] = {"HEAD", "GET", "POST"};
    for (int index = 0; name && index < 3; ++index)
        if (StrICmp(name, kNames[index]) == 0)
            return HHttpClient::kHead + index;
    return 0;
}

// Deletes the service's client when a request ends, however it ends.
struct ClientDeleter {
    HHttpService& service;
    ~ClientDeleter() { service.DestroyClient(); }
};

}  // namespace

HHttpService::HHttpService() = default;
HHttpService::~HHttpService() = default;

HHttpClient& HHttpService::GetClient()
{
    if (!m_client) {
        m_client = std::make_unique<HHttpClient>();
        if (!m_configuredProxy.IsEmpty())
            m_client->SetProxy(m_configuredProxy.GetText());
    }
    return *m_client;
}

void HHttpService::SetProxy(const char* proxy)
{
    m_configuredProxy.Assign(proxy);
    if (m_client)
        m_client->SetProxy(proxy);
}

HHttpResponse* HHttpService::Request(int method, const char* url, const char* body, uint32_t length, int version)
{
    if (InitWinsock() != 1)
        return nullptr;
    ClientDeleter deleter{*this};
    m_response.Clear();
    HHttpClient& client = GetClient();
    m_response.SetComplete(client.Request(method, url, body, length, version, 0, m_response));
    m_response.SetErrorCode(client.GetErrorCode());
    return &m_response;
}

HHttpResponse* HHttpService::RequestString(int method, const char* url, const char* body, int version)
{
    return Request(method, url, body, body ? uint32_t(std::strlen(body)) : 0, version);
}

const HValue* HHttpService::GetProperty(const char* name)
{
    const Setting setting = SettingNamed(name);
    if (setting == kNoSetting)
        return &HValue::GetNullValue();
    HHttpClient& client = GetClient();
    switch (setting) {
    case kProxy: return &m_answer.SetString(client.GetProxy());
    case kTimeOut: return GetSharedIntegerValue(int32_t(client.TimeoutMs()));
    case kCookie: return &m_answer.SetString(client.GetCookie());
    case kUserAgent: return &m_answer.SetString(client.GetUserAgent());
    case kUserID: return &m_answer.SetString(client.GetUserID());
    case kPassword: return &m_answer.SetString(client.GetPassword());
    case kNoSetting: break;
    }
    return &HValue::GetNullValue();
}

int HHttpService::SetProperty(const char* name, const HValue& value)
{
    const Setting setting = SettingNamed(name);
    if (setting == kNoSetting)
        return 0;
    HHttpClient& client = GetClient();
    const char* text = value.GetString();
    switch (setting) {
    case kProxy: return client.SetProxy(text);
    case kTimeOut: client.SetTimeout(value.GetDWord()); return 1;
    case kCookie: return client.SetCookie(text);
    case kUserAgent: return client.SetUserAgent(text);
    case kUserID: return client.SetUserID(text);
    case kPassword: return client.SetPassword(text);
    case kNoSetting: break;
    }
    return 0;
}

const HValue* HHttpService::CallRequest(HArgs& args)
{
    if (args.GetCount() < 2)
        return &HValue::GetNullValue();
    const int method = MethodNamed(args.GetAt(0)->GetString());
    if (method == 0)
        return &HValue::GetNullValue();
    const HValue* url = args.GetAt(1);
    HBasicString<> urlText(url->GetString());
    const bool hasBody = args.GetCount() > 2;
    HBasicString<> body(hasBody ? args.GetAt(2)->GetString() : "");
    HHttpResponse* response =
        RequestString(method, urlText.GetText(), hasBody ? body.GetText() : nullptr, HHttpClient::kHttp10);
    if (!response)
        return &HValue::GetNullValue();
    return &m_answer.SetObject(response);
}

const HValue* HHttpService::Call(const char* method, HArgs& args)
{
    if (!method)
        return &HValue::GetNullValue();
    if (StrICmp(method, "Request") == 0)
        return CallRequest(args);
    const bool add = StrICmp(method, "AddHeader") == 0;
    if (add || StrICmp(method, "SetHeader") == 0) {
        if (args.GetCount() < 2)
            return &HValue::GetNullValue();
        HBasicString<> name(args.GetAt(0)->GetString());
        HBasicString<> value(args.GetAt(1)->GetString());
        HHttpClient& client = GetClient();
        const bool done = add ? client.AddHeader(name.GetText(), value.GetText())
                              : client.SetHeader(name.GetText(), value.GetText());
        return done ? &GetTrueValue() : &HValue::GetNullValue();
    }
    if (StrICmp(method, "ClearPrevious") == 0) {
        ClearPrevious();
        return &GetTrueValue();
    }
    return &HValue::GetNullValue();
}

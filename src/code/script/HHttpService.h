// HHttpService: the system object's child "HttpService", the one way page
// scripts and the program's own code make outgoing HTTP requests. Settings
// live in a client that exists from their first use until the end of the
// next request, so they apply to that request only; the configured proxy and
// the one response object live as long as the service.
#pragma once

#include <cstdint>
#include <memory>

#include "TXTools/strings/HBasicString.h"
#include "objects/model/HObject.h"
#include "script/HHttpClient.h"
#include "script/HHttpResponse.h"

class HHttpService : public HObject {
public:
    HHttpService();
    ~HHttpService() override;

    // The client, made (with the configured proxy) when there is none.
    HHttpClient& GetClient();
    // The installation's proxy, handed to every new client.
    void SetProxy(const char* proxy);
    // One request into the service's response, then the client is deleted;
    // null when sockets cannot be used. Exceptions of the client pass through.
    HHttpResponse* Request(int method, const char* url, const char* body, uint32_t length, int version);
    HHttpResponse* RequestString(int method, const char* url, const char* body, int version);
    void DestroyClient() { m_client.reset(); }
    void ClearPrevious() { GetClient().Reset(); }
    HHttpResponse& GetResponse() { return m_response; }

    // Proxy, TimeOut, Cookie, UserAgent, UserID, Password (ASCII case ignored).
    const HValue* GetProperty(const char* name) override;
    int SetProperty(const char* name, const HValue& value) override;
    using HObject::SetProperty;
    // Request, AddHeader, SetHeader, ClearPrevious.
    const HValue* Call(const char* method, HArgs& args) override;

private:
    const HValue* CallRequest(HArgs& args);

    std::unique_ptr<HHttpClient> m_client;
    HHttpResponse m_response;
    HBasicString<> m_configuredProxy;
    HValue m_answer;
};

// The script side of HTTP: settings that last one request, the header
// methods, the method names, and the configured proxy, against Python's
// http.server and a scripted proxy on loopback.
#include "script/HHttpService.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "HttpTestServers.h"
#include "ScriptCalls.h"

namespace {

class HttpServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server.Start())
            GTEST_SKIP() << server.Failure();
    }
    std::string URL(const std::string& path) const { return server.URL(path); }
    std::string Body() { return service.GetResponse().GetProperty("Body")->GetString(); }

    PythonHttpServer server;
    HHttpService service;
};

TEST_F(HttpServiceTest, SettingsLastOneRequest)
{
    HValue timeout;
    timeout.SetInt(5000);
    EXPECT_EQ(service.SetProperty("timeout", timeout), 1);
    EXPECT_EQ(service.GetProperty("TimeOut")->GetInt(), 5000);
    HValue agent;
    agent.SetString("Script/1");
    service.SetProperty("UserAgent", agent);
    const HValue* result = CallWithTexts(service, "Request", {"get", URL("/echo").c_str()});
    ASSERT_EQ(result->GetTag(), HValue::kObject);
    EXPECT_EQ(result->GetObject(), &service.GetResponse());
    EXPECT_EQ(service.GetResponse().GetProperty("Status")->GetInt(), 200);
    EXPECT_NE(Body().find("User-Agent: Script/1"), std::string::npos);
    EXPECT_EQ(service.GetProperty("TimeOut")->GetInt(), 60000);
    EXPECT_STREQ(service.GetProperty("UserAgent")->GetString(), "");
    EXPECT_EQ(service.GetProperty("NoSuchSetting")->GetTag(), HValue::kEmpty);
}

TEST_F(HttpServiceTest, AddHeaderKeepsAndSetHeaderReplacesTheFirst)
{
    EXPECT_EQ(CallWithTexts(service, "AddHeader", {"X-Test", "one"})->GetInt(), 1);
    EXPECT_EQ(CallWithTexts(service, "AddHeader", {"X-Test", "two"})->GetInt(), 1);
    EXPECT_EQ(CallWithTexts(service, "SetHeader", {"X-Test", "three"})->GetInt(), 1);
    EXPECT_EQ(CallWithTexts(service, "AddHeader", {"X-Test"})->GetTag(), HValue::kEmpty);
    EXPECT_EQ(CallWithTexts(service, "AddHeader", {"X-Bad", "a\r\nX-Injected: 1"})->GetTag(), HValue::kEmpty);
    CallWithTexts(service, "Request", {"POST", URL("/echo").c_str(), "body text"});
    const std::string echoed = Body();
    EXPECT_EQ(echoed.find("X-Test: one"), std::string::npos) << echoed;
    EXPECT_LT(echoed.find("X-Test: two"), echoed.find("X-Test: three")) << echoed;
    EXPECT_EQ(echoed.find("X-Injected"), std::string::npos);
    EXPECT_EQ(echoed.substr(echoed.size() - 9), "body text");
    EXPECT_EQ(echoed.rfind("POST /echo HTTP/1.0", 0), 0u);
}

TEST_F(HttpServiceTest, OtherMethodsAndTooFewArgumentsSendNothing)
{
    EXPECT_EQ(CallWithTexts(service, "Request", {"PUT", URL("/hello").c_str()})->GetTag(), HValue::kEmpty);
    EXPECT_EQ(CallWithTexts(service, "Request", {"GET"})->GetTag(), HValue::kEmpty);
    EXPECT_EQ(CallWithTexts(service, "NoSuchMethod", {})->GetTag(), HValue::kEmpty);
    EXPECT_EQ(service.GetResponse().GetStatusCode(), 0);
    EXPECT_EQ(CallWithTexts(service, "ClearPrevious", {})->GetInt(), 1);
}

TEST_F(HttpServiceTest, ErrorCodeReachesTheResponse)
{
    CallWithTexts(service, "Request", {"GET", URL("/status/404").c_str()});
    EXPECT_EQ(service.GetResponse().GetErrorCode(), 404);
    CallWithTexts(service, "Request", {"GET", URL("/hello").c_str()});
    EXPECT_EQ(service.GetResponse().GetErrorCode(), 0);
    EXPECT_EQ(Body(), "hello");
}

// The response is the same object for every request: one that cannot even
// connect keeps nothing of the one before.
TEST_F(HttpServiceTest, AFailedRequestKeepsNoEarlierAnswer)
{
    CallWithTexts(service, "Request", {"GET", URL("/hello").c_str()});
    ASSERT_EQ(Body(), "hello");
    const std::string closed = "http://127.0.0.1:" + std::to_string(FindFreePort()) + "/hello";
    CallWithTexts(service, "Request", {"GET", closed.c_str()});
    EXPECT_EQ(service.GetResponse().GetProperty("Status")->GetInt(), 0);
    EXPECT_EQ(Body(), "");
    EXPECT_STREQ(service.GetResponse().GetProperty("Header")->GetString(), "");
    EXPECT_EQ(service.GetResponse().GetErrorCode(), HHttpClient::kConnectFailed);
}

TEST_F(HttpServiceTest, ConfiguredProxyUntilAScriptClearsIt)
{
    std::string received;
    const auto proxy = AnsweringPeer(received, "HTTP/1.0 200 OK\r\n\r\nproxied");
    service.SetProxy(PeerAddress(*proxy).c_str());
    CallWithTexts(service, "Request", {"GET", URL("/hello").c_str()});
    EXPECT_EQ(Body(), "proxied");
    EXPECT_EQ(received.rfind("GET " + URL("/hello") + " HTTP/1.0\r\n", 0), 0u) << received;
    HValue empty;
    empty.SetString("");
    service.SetProperty("Proxy", empty);
    CallWithTexts(service, "Request", {"GET", URL("/hello").c_str()});
    EXPECT_EQ(Body(), "hello");
    EXPECT_STREQ(service.GetProperty("Proxy")->GetString(), PeerAddress(*proxy).c_str());
}

}  // namespace

// The system object's outgoing HTTP: the child "HttpService", the no-cache
// GET of the program's own callers and the page error it leaves in
// "ErrorCode", against Python's http.server and a scripted peer on loopback;
// and "IsPost", which says no with the integer 0.
#include <gtest/gtest.h>

#include <string>

#include "LoopbackServer.h"
#include "QV/program/HGeneralServerLayer.h"
#include "QV/system/root/HQVSystem.h"
#include "ScratchDirectory.h"
#include "ScriptCalls.h"
#include "ServerProcess.h"

namespace {

// Members are destroyed in reverse order, so the system goes before the server layer, and the
// Python process before the two directories it logs to and serves from.
class SystemHttp : public testing::Test {
protected:
    void SetUp() override
    {
        files.Write("hello.txt", "hello from python");
        port = FindFreePort();
        // A Python server that does not start skips the tests instead of failing them, because
        // nothing about the HTTP client has been tried yet.
        if (!python.Start({FindProgram("python3"), "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1",
                           "--directory", files.Path()},
                          port, scratch / "http.log"))
            GTEST_SKIP() << python.Failure();
    }
    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    std::string ErrorCode() { return system.GetProperty("ErrorCode")->GetString(); }

    ScratchDirectory scratch;
    ScratchDirectory files;
    ServerProcess python;
    uint16_t port = 0;
    HGeneralServerLayer server;
    HQVSystem system;
};

} // namespace

TEST_F(SystemHttp, TheServiceIsTheSystemsChild)
{
    HObject* service = system.GetObject("httpservice");
    // The addresses are compared, so the lower-case name must find the very object GetHttpService
    // returns, not another of the same kind.
    ASSERT_EQ(service, &system.GetHttpService());
    // A page's request through it reaches the server.
    const HValue* response = CallWithTexts(*service, "Request", {"GET", URL("/hello.txt").c_str()});
    ASSERT_EQ(response->GetTag(), HValue::kObject);
    EXPECT_EQ(response->GetObject()->GetProperty("Status")->GetInt(), 200);
    EXPECT_STREQ(response->GetObject()->GetProperty("Body")->GetString(), "hello from python");
}

TEST_F(SystemHttp, FailuresBecomeThePageError)
{
    // No server is started on this port, so the third case below gets no answer at all and its
    // status stays 0.
    const uint16_t closed = FindFreePort();
    // An answered request puts its HTTP status into the text, with a different prefix for 200 and
    // 404. Without an answer the status is 0 and a small client number takes its place: 3 for the
    // closed port, 9 for the ftp scheme.
    const struct {
        std::string url;
        int status;
        const char* error;
    } cases[] = {
        {URL("/hello.txt"), 200, "HTTP_STATUS_200"},
        {URL("/missing.txt"), 404, "HTTP_CLIENT_404"},
        {"http://127.0.0.1:" + std::to_string(closed) + "/", 0, "HTTP_CLIENT_3"},
        {"ftp://127.0.0.1/", 0, "HTTP_CLIENT_9"},
    };
    // The text is empty before the first SetHttpError; each round then replaces the text of the
    // round before.
    EXPECT_EQ(ErrorCode(), "");
    for (const auto& c : cases) {
        HHttpResponse& response = system.HttpGetNoCache(c.url.c_str());
        EXPECT_EQ(response.GetStatusCode(), c.status) << c.url;
        system.SetHttpError(response);
        EXPECT_EQ(ErrorCode(), c.error) << c.url;
    }
}

// The no-cache lines join what was set for this request, and go with it.
TEST_F(SystemHttp, NoCacheLinesLastOneRequest)
{
    // Makes a peer's handler that keeps the request head up to the blank line and answers with a
    // two-byte body. It holds the string by reference, so the string has to outlive the peer.
    const auto recording = [](std::string& head) {
        return [&head](int socket) {
            head = LoopbackServer::ReadUntil(socket, "\r\n\r\n");
            LoopbackServer::Write(socket, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
        };
    };
    const auto address = [](const LoopbackServer& peer) {
        return "http://127.0.0.1:" + std::to_string(peer.Port()) + "/fetch?a=1";
    };
    std::string first, second, firstHost, secondHost;
    {
        LoopbackServer peer(recording(first));
        firstHost = "Host: 127.0.0.1:" + std::to_string(peer.Port());
        // Set on the client the service shares between requests, so a header that stayed would
        // show up in the second head.
        system.GetHttpService().GetClient().AddHeader("X-Page", "set before");
        EXPECT_STREQ(system.HttpGetNoCache(address(peer).c_str()).GetProperty("Body")->GetString(), "ok");
    }
    {
        LoopbackServer peer(recording(second));
        secondHost = "Host: 127.0.0.1:" + std::to_string(peer.Port());
        system.GetHttpService().RequestString(HHttpClient::kGet, address(peer).c_str(), nullptr, HHttpClient::kHttp10);
    }
    // The whole head is compared, which fixes the order too: the page's own header first, then the
    // three no-cache lines.
    EXPECT_EQ(first, "GET /fetch?a=1 HTTP/1.0\r\n" + firstHost +
                         "\r\nX-Page: set before\r\n"
                         "Cache-Control: no-cache\r\nPragma: no-cache\r\nExpires: -1\r\n\r\n");
    EXPECT_EQ(second, "GET /fetch?a=1 HTTP/1.0\r\n" + secondHost + "\r\n\r\n");
}

TEST_F(SystemHttp, IsPostSaysNoWithZero)
{
    const struct {
        int method;
        int32_t value;
    } cases[] = {{HServer::kPost, 1}, {HServer::kGet, 0}, {HServer::kHead, 0}};
    for (const auto& c : cases) {
        server.SetRequestMethod(c.method);
        const HValue* isPost = system.GetProperty("IsPost");
        // The tag is checked as well as the number, since reading 0 alone would not show that the
        // property is an integer.
        EXPECT_EQ(isPost->GetTag(), HValue::kInteger) << c.method;
        EXPECT_EQ(isPost->GetInt(), c.value) << c.method;
    }
}

// The HTTP client against real servers on loopback: Python's http.server
// (plain and with TLS from a private test CA) and scripted one-connection
// peers for what no real server does (stalls, drops, proxies).
#include "script/HHttpClient.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "HttpTestServers.h"
#include "LighttpdServer.h"
#include "TXTools/process/HException.h"
#include "script/HHttpResponse.h"

namespace {

using Target = HHttpClient::Target;

std::string Body(const HHttpResponse& response)
{
    const ByteBuffer& body = response.GetBody();
    return body.length ? std::string(body.Text(), body.length) : std::string();
}

std::string RequestText(const HHttpClient& client, int method, const char* url, const char* body, int version,
                        bool withCredentials = true)
{
    Target target;
    int32_t error = -1;
    EXPECT_TRUE(HHttpClient::SplitURL(url, target, error)) << url;
    HBasicString<0, char> request;
    client.BuildRequest(method, url, target, body, body ? uint32_t(strlen(body)) : 0, version, withCredentials,
                        request);
    return std::string(request.GetText(), request.GetLength());
}

TEST(HttpClient, SplitURL)
{
    const struct {
        const char* url;
        bool split;
        int32_t error;
        const char* host;
        int port;
        bool tls;
        const char* path;
    } cases[] = {
        {"http://example.com", true, 0, "example.com", 80, false, "/"},
        {"https://example.com/a/b?c=d", true, 0, "example.com", 443, true, "/a/b?c=d"},
        {"HTTPS://example.com:8443/x", true, 0, "example.com", 8443, true, "/x"},
        {"http://10.1.2.3:65535/", true, 0, "10.1.2.3", 65535, false, "/"},
        {"", false, 8, "", 0, false, ""},
        {"example.com/path", false, 8, "", 0, false, ""},
        {"http://", false, 8, "", 0, false, ""},
        {"http:///path", false, 8, "", 0, false, ""},
        {"http://:80/", false, 8, "", 0, false, ""},
        {"http://host:/", false, 8, "", 0, false, ""},
        {"http://host:65536/", false, 8, "", 0, false, ""},
        {"http://host:8o/", false, 8, "", 0, false, ""},
        {"http://host:0/", false, 0, "", 0, false, ""},
        {"http://host/a b", false, 8, "", 0, false, ""},
        {"http://host/a\r\nX-Injected: 1", false, 8, "", 0, false, ""},
        {"ftp://host/file", false, 9, "", 0, false, ""},
        {"file:///etc/passwd", false, 8, "", 0, false, ""},
        {"gopher://host/", false, 9, "", 0, false, ""},
    };
    for (const auto& c : cases) {
        Target target;
        int32_t error = -1;
        EXPECT_EQ(HHttpClient::SplitURL(c.url, target, error), c.split) << c.url;
        EXPECT_EQ(error, c.error) << c.url;
        if (!c.split)
            continue;
        EXPECT_STREQ(target.host.GetText(), c.host) << c.url;
        EXPECT_EQ(target.port, c.port) << c.url;
        EXPECT_EQ(target.tls, c.tls) << c.url;
        EXPECT_STREQ(target.path.GetText(), c.path) << c.url;
    }
}

// The examples of RFC 3986, sections 5.4.1 and 5.4.2, and a base without a
// path.
TEST(HttpClient, ResolveLocation)
{
    const char* const base = "http://a/b/c/d;p?q";
    const struct {
        const char* base;
        const char* reference;
        const char* resolved;
    } cases[] = {
        {base, "g:h", "g:h"},
        {base, "g", "http://a/b/c/g"},
        {base, "./g", "http://a/b/c/g"},
        {base, "g/", "http://a/b/c/g/"},
        {base, "/g", "http://a/g"},
        {base, "//g", "http://g"},
        {base, "?y", "http://a/b/c/d;p?y"},
        {base, "g?y", "http://a/b/c/g?y"},
        {base, "#s", "http://a/b/c/d;p?q#s"},
        {base, "g#s", "http://a/b/c/g#s"},
        {base, "g?y#s", "http://a/b/c/g?y#s"},
        {base, ";x", "http://a/b/c/;x"},
        {base, "g;x", "http://a/b/c/g;x"},
        {base, "g;x?y#s", "http://a/b/c/g;x?y#s"},
        {base, "", "http://a/b/c/d;p?q"},
        {base, ".", "http://a/b/c/"},
        {base, "./", "http://a/b/c/"},
        {base, "..", "http://a/b/"},
        {base, "../", "http://a/b/"},
        {base, "../g", "http://a/b/g"},
        {base, "../..", "http://a/"},
        {base, "../../", "http://a/"},
        {base, "../../g", "http://a/g"},
        {base, "../../../g", "http://a/g"},
        {base, "../../../../g", "http://a/g"},
        {base, "/./g", "http://a/g"},
        {base, "/../g", "http://a/g"},
        {base, "g.", "http://a/b/c/g."},
        {base, ".g", "http://a/b/c/.g"},
        {base, "g..", "http://a/b/c/g.."},
        {base, "..g", "http://a/b/c/..g"},
        {base, "./../g", "http://a/b/g"},
        {base, "./g/.", "http://a/b/c/g/"},
        {base, "g/./h", "http://a/b/c/g/h"},
        {base, "g/../h", "http://a/b/c/h"},
        {base, "g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {base, "g;x=1/../y", "http://a/b/c/y"},
        {base, "g?y/./x", "http://a/b/c/g?y/./x"},
        {base, "g?y/../x", "http://a/b/c/g?y/../x"},
        {base, "g#s/./x", "http://a/b/c/g#s/./x"},
        {base, "g#s/../x", "http://a/b/c/g#s/../x"},
        {base, "http:g", "http:g"},
        {"https://a:8443", "g", "https://a:8443/g"},
        {"https://a:8443/x/y", "https://b/p/../q", "https://b/q"},
    };
    for (const auto& c : cases) {
        HBasicString<> resolved;
        HHttpClient::ResolveLocation(c.base, c.reference, resolved);
        EXPECT_STREQ(resolved.GetText(), c.resolved) << c.base << " + " << c.reference;
    }
}

TEST(HttpClient, RequestTextOfTheVersions)
{
    HHttpClient client;
    // RFC 9110 7.2: Host is the URL's authority, its port only where it is not the scheme's own.
    EXPECT_EQ(RequestText(client, HHttpClient::kGet, "http://example.com:8080/a/b", nullptr, 1),
              "GET /a/b HTTP/1.1\r\nHost: example.com:8080\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(RequestText(client, HHttpClient::kGet, "https://example.com:443/", nullptr, 1),
              "GET / HTTP/1.1\r\nHost: example.com\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(RequestText(client, HHttpClient::kGet, "https://example.com:80/", nullptr, 0),
              "GET / HTTP/1.0\r\nHost: example.com:80\r\n\r\n");
    EXPECT_EQ(RequestText(client, HHttpClient::kHead, "http://example.com/", nullptr, 0),
              "HEAD / HTTP/1.0\r\nHost: example.com\r\n\r\n");
    EXPECT_THROW(RequestText(client, HHttpClient::kGet, "http://example.com/", nullptr, 2), HServerException);
}

TEST(HttpClient, RequestTextWithSettings)
{
    HHttpClient client;
    ASSERT_TRUE(client.SetCookie("a=1; b=2"));
    ASSERT_TRUE(client.SetUserAgent("Agent/1.0"));
    ASSERT_TRUE(client.SetUserID("Aladdin"));
    ASSERT_TRUE(client.SetPassword("open sesame"));
    ASSERT_TRUE(client.AddHeader("Content-Type", "application/x-www-form-urlencoded"));
    // RFC 7617's example credentials
    EXPECT_EQ(RequestText(client, HHttpClient::kPost, "http://example.com/dir/page?q=/x", "k=v", 0),
              "POST /dir/page?q=/x HTTP/1.0\r\nHost: example.com\r\n"
              "Cookie: $Version=1; a=1; b=2; $Path=/dir;\r\n"
              "User-Agent: Agent/1.0\r\n"
              "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\n"
              "Content-Length: 3\r\n\r\nk=v");
    EXPECT_EQ(RequestText(client, HHttpClient::kGet, "http://other.example/top", nullptr, 0, false),
              "GET /top HTTP/1.0\r\nHost: other.example\r\nUser-Agent: Agent/1.0\r\n\r\n");
    ASSERT_TRUE(client.SetProxy("proxy.example:3128"));
    EXPECT_EQ(RequestText(client, HHttpClient::kGet, "https://example.com/", nullptr, 0).substr(0, 40),
              "GET https://example.com/ HTTP/1.0\r\nHost:");
}

TEST(HttpClient, SetHeaderReplacesTheFirstLineOfThatName)
{
    HHttpClient client;
    ASSERT_TRUE(client.AddHeader("X-A", "1"));
    ASSERT_TRUE(client.AddHeader("X-AB", "2"));
    ASSERT_TRUE(client.AddHeader("X-A", "3"));
    ASSERT_TRUE(client.SetHeader("X-A", "4"));
    EXPECT_STREQ(client.GetExtraHeaders().GetText(), "X-AB: 2\r\nX-A: 3\r\nX-A: 4\r\n");
    ASSERT_TRUE(client.SetHeader("x-ab", "5"));  // names are compared exactly
    EXPECT_STREQ(client.GetExtraHeaders().GetText(), "X-AB: 2\r\nX-A: 3\r\nX-A: 4\r\nx-ab: 5\r\n");
    client.Reset();
    EXPECT_TRUE(client.GetExtraHeaders().IsEmpty());
}

// CR or LF anywhere would let a caller's text add header lines of its own.
TEST(HttpClient, TextsThatWouldBreakTheHeaderBlockAreRefused)
{
    HHttpClient client;
    EXPECT_FALSE(client.AddHeader("X-A", "1\r\nX-Injected: 1"));
    EXPECT_FALSE(client.SetHeader("X-A", "1\nX"));
    EXPECT_FALSE(client.AddHeader("X-A\r\nX-Injected", "1"));
    EXPECT_FALSE(client.AddHeader("X A", "1"));
    EXPECT_FALSE(client.AddHeader("X:A", "1"));
    EXPECT_FALSE(client.AddHeader("", "1"));
    EXPECT_TRUE(client.GetExtraHeaders().IsEmpty());
    ASSERT_TRUE(client.SetCookie("kept"));
    EXPECT_FALSE(client.SetCookie("a=1\r\nX-Injected: 1"));
    EXPECT_STREQ(client.GetCookie().GetText(), "kept");
    EXPECT_FALSE(client.SetUserAgent("x\ry"));
    EXPECT_FALSE(client.SetProxy("proxy\n:3128"));
    EXPECT_FALSE(client.SetUserID("a\nb"));
    EXPECT_FALSE(client.SetPassword("a\rb"));
}

TEST(HttpClient, UnknownMethodAndRefusedConnection)
{
    HHttpClient client;
    client.SetTimeout(3000);
    HHttpResponse response;
    EXPECT_FALSE(client.RequestURL(7, "http://127.0.0.1/", nullptr, response, 0));
    EXPECT_EQ(client.GetErrorCode(), HHttpClient::kBadMethod);
    const std::string url = "http://127.0.0.1:" + std::to_string(FindFreePort()) + "/";
    EXPECT_FALSE(client.RequestURL(HHttpClient::kGet, url.c_str(), nullptr, response, 0));
    EXPECT_EQ(client.GetErrorCode(), HHttpClient::kConnectFailed);
    EXPECT_FALSE(client.RequestURL(HHttpClient::kGet, "http://127.0.0.1:0/", nullptr, response, 0));
    EXPECT_EQ(client.GetErrorCode(), 0);
}

// Python's http.server on loopback.
class HttpClientPython : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server.Start())
            GTEST_SKIP() << server.Failure();
        client.SetTimeout(10000);
    }
    std::string URL(const std::string& path) const { return server.URL(path); }
    bool Get(const std::string& path, int version = 0)
    {
        return client.RequestURL(HHttpClient::kGet, URL(path).c_str(), nullptr, response, version);
    }

    PythonHttpServer server;
    HHttpClient client;
    HHttpResponse response;
};

TEST_F(HttpClientPython, GetHeadAndPost)
{
    for (int version : {0, 1}) {
        ASSERT_TRUE(Get("/hello", version));
        EXPECT_EQ(response.GetStatusCode(), 200);
        EXPECT_EQ(Body(response), "hello");
        EXPECT_EQ(client.GetErrorCode(), 0);
    }
    ASSERT_TRUE(client.RequestURL(HHttpClient::kHead, URL("/hello").c_str(), nullptr, response, 1));
    EXPECT_EQ(response.GetStatusCode(), 200);
    EXPECT_EQ(Body(response), "");
    ASSERT_TRUE(client.AddHeader("Content-Type", "text/plain"));
    const std::string body("a\0b posted", 10);
    ASSERT_TRUE(client.RequestURL(HHttpClient::kPost, URL("/echo").c_str(), body.data(), uint32_t(body.size()),
                                  response, 1));
    const std::string echoed = Body(response);
    EXPECT_EQ(echoed.rfind("POST /echo HTTP/1.1\r\n", 0), 0u) << echoed;
    EXPECT_NE(echoed.find("Content-Type: text/plain"), std::string::npos);
    EXPECT_EQ(echoed.substr(echoed.size() - body.size()), body);
}

TEST_F(HttpClientPython, ChunkedAndGzipBodies)
{
    ASSERT_TRUE(Get("/chunked"));
    EXPECT_EQ(Body(response), "first second third");
    ASSERT_TRUE(Get("/gzip"));
    std::string expected;
    for (int i = 0; i < 1000; ++i)
        expected += "inflated ";
    EXPECT_EQ(Body(response), expected);
}

TEST_F(HttpClientPython, ErrorStatusesBecomeTheErrorCode)
{
    for (int status : {404, 500}) {
        EXPECT_FALSE(Get("/status/" + std::to_string(status)));
        EXPECT_EQ(client.GetErrorCode(), status);
        EXPECT_EQ(response.GetStatusCode(), status);
        EXPECT_EQ(Body(response), "status body");
    }
}

TEST_F(HttpClientPython, RedirectsAreBounded)
{
    ASSERT_TRUE(Get("/redirect/4"));
    EXPECT_EQ(Body(response), "arrived");
    EXPECT_FALSE(Get("/redirect/5"));
    EXPECT_EQ(client.GetErrorCode(), HHttpClient::kTooManyRedirects);
    ASSERT_TRUE(Get("/relative"));
    EXPECT_EQ(Body(response), "hello");
    ASSERT_TRUE(Get("/to?../hello"));
    EXPECT_EQ(Body(response), "hello");
    EXPECT_FALSE(Get("/nolocation"));
    EXPECT_EQ(client.GetErrorCode(), HHttpClient::kRedirectWithoutLocation);
    EXPECT_FALSE(Get("/to?ftp://127.0.0.1/"));
    EXPECT_EQ(client.GetErrorCode(), HHttpClient::kBadScheme);
}

// Cookie, password and added header lines go to the scheme, host and port
// that were asked, not to where they redirect: another host name, or the
// same host on another port.
TEST_F(HttpClientPython, CredentialsAndAddedHeadersStayWithTheFirstOrigin)
{
    PythonHttpServer otherPort;
    if (!otherPort.Start())
        GTEST_SKIP() << otherPort.Failure();
    ASSERT_TRUE(client.SetUserID("user"));
    ASSERT_TRUE(client.SetPassword("secret"));
    ASSERT_TRUE(client.SetCookie("session=1"));
    ASSERT_TRUE(client.AddHeader("Authorization", "Bearer token-1"));
    ASSERT_TRUE(client.SetHeader("X-Api-Key", "key-1"));
    const struct {
        std::string redirectTo;
        bool sent;
    } cases[] = {
        {URL("/echo"), true},
        {"/echo", true},
        {"http://localhost:" + std::to_string(server.Port()) + "/echo", false},
        {otherPort.URL("/echo"), false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Get("/to?" + c.redirectTo)) << c.redirectTo;
        const std::string head = Body(response);
        for (const char* line : {"Authorization: Basic", "Cookie: $Version=1; session=1",
                                 "Authorization: Bearer token-1", "X-Api-Key: key-1"})
            EXPECT_EQ(head.find(line) != std::string::npos, c.sent) << c.redirectTo << ": " << head;
    }
}

// Scripted peers.
TEST(HttpClientPeer, StalledServerEndsInTheTimeOut)
{
    LoopbackServer server([](int peer) {
        LoopbackServer::ReadUntil(peer, "\r\n\r\n");
        LoopbackServer::Write(peer, "HTTP/1.0 200 OK\r\n");
        LoopbackServer::ReadUntil(peer, "never");
    });
    HHttpClient client;
    client.SetTimeout(500);
    HHttpResponse response;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(client.RequestURL(HHttpClient::kGet, url.c_str(), nullptr, response, 1), HServerException);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(HttpClientPeer, DroppedConnectionKeepsWhatCameButFails)
{
    const struct {
        const char* reply;
        bool read;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\npartial", false},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7\r\npartial\r\n", false},
        {"HTTP/1.0 200 OK\r\n\r\npartial", true},  // no length announced: the close ends it
        {"HTTP/1.0 404 Not Found\r\nContent-Length: 100\r\n\r\npartial", false},
    };
    for (const auto& c : cases) {
        std::string received;
        const auto peer = AnsweringPeer(received, c.reply);
        HHttpClient client;
        client.SetTimeout(5000);
        HHttpResponse response;
        const std::string url = "http://" + PeerAddress(*peer) + "/";
        EXPECT_EQ(client.RequestURL(HHttpClient::kGet, url.c_str(), nullptr, response, 1), c.read) << c.reply;
        EXPECT_EQ(Body(response), "partial") << c.reply;
        EXPECT_EQ(client.GetErrorCode(), 0) << c.reply;  // an unread status is not recorded
    }
}

TEST(HttpClientPeer, EmptyReplyIsAnError)
{
    LoopbackServer server([](int peer) { LoopbackServer::ReadUntil(peer, "\r\n\r\n"); });
    HHttpClient client;
    client.SetTimeout(5000);
    HHttpResponse response;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
    EXPECT_THROW(client.RequestURL(HHttpClient::kGet, url.c_str(), nullptr, response, 1), HServerException);
}

TEST(HttpClientPeer, PlainRequestThroughProxyCarriesTheWholeURL)
{
    std::string received;
    const auto proxy = AnsweringPeer(received, "HTTP/1.0 200 OK\r\n\r\nvia proxy");
    HHttpClient client;
    client.SetTimeout(5000);
    ASSERT_TRUE(client.SetProxy(PeerAddress(*proxy).c_str()));
    HHttpResponse response;
    ASSERT_TRUE(client.RequestURL(HHttpClient::kGet, "http://www.example.com:8080/p?q", nullptr, response, 0));
    EXPECT_EQ(received, "GET http://www.example.com:8080/p?q HTTP/1.0\r\nHost: www.example.com:8080\r\n\r\n");
    EXPECT_EQ(Body(response), "via proxy");
}

TEST(HttpClientPeer, ProxyRefusingTheTunnelGivesItsStatus)
{
    std::string received;
    const auto proxy = AnsweringPeer(received, "HTTP/1.0 403 Forbidden\r\n\r\n", true);
    HHttpClient client;
    client.SetTimeout(5000);
    ASSERT_TRUE(client.SetProxy(PeerAddress(*proxy).c_str()));
    HHttpResponse response;
    EXPECT_FALSE(client.RequestURL(HHttpClient::kGet, "https://secure.example/", nullptr, response, 1));
    EXPECT_EQ(received, "CONNECT secure.example:443 HTTP/1.0\r\n\r\n");
    EXPECT_EQ(client.GetErrorCode(), 403);
}

// A CONNECT proxy: answers 200 and relays bytes both ways to 127.0.0.1 on
// the port named in the CONNECT line, until one side closes.
void RelayTunnel(int client, std::string& connectLine)
{
    connectLine = LoopbackServer::ReadUntil(client, "\r\n\r\n");
    const size_t colon = connectLine.find(':');
    const int port = colon == std::string::npos ? 0 : atoi(connectLine.c_str() + colon + 1);
    const int target = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(target, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        LoopbackServer::Write(client, "HTTP/1.0 200 Connection established\r\n\r\n");
        pollfd sides[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
        char chunk[16384];
        for (bool open = true; open && poll(sides, 2, 10000) > 0;) {
            for (int side = 0; side < 2 && open; ++side) {
                if (!sides[side].revents)
                    continue;
                const long got = ::recv(sides[side].fd, chunk, sizeof chunk, 0);
                open = got > 0 && ::send(sides[1 - side].fd, chunk, size_t(got), MSG_NOSIGNAL) == got;
            }
        }
    }
    close(target);
}

// HTTPS against Python's http.server with TLS, trusting only a private test CA.
class HttpClientTls : public ::testing::Test {
protected:
    void SetUp() override { setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1); }
    void TearDown() override { unsetenv("SSL_CERT_FILE"); }
    bool Serve(const TestCertificate& certificate) { return server.Start(&certificate); }
    std::string URL(const char* scheme, const std::string& path) const
    {
        return std::string(scheme) + "://localhost:" + std::to_string(server.Port()) + path;
    }

    ScratchDirectory scratch;
    TestCertificateAuthority authority{scratch.Path(), "trusted"};
    PythonHttpServer server;
    HHttpClient client;
    HHttpResponse response;
};

TEST_F(HttpClientTls, TrustedServerAnswersAndRedirects)
{
    if (!Serve(authority.Issue("good", "localhost")))
        GTEST_SKIP() << server.Failure();
    client.SetTimeout(10000);
    ASSERT_TRUE(client.RequestURL(HHttpClient::kGet, URL("HTTPS", "/hello").c_str(), nullptr, response, 1));
    EXPECT_EQ(Body(response), "hello");
    ASSERT_TRUE(client.RequestURL(HHttpClient::kGet, URL("https", "/redirect/2").c_str(), nullptr, response, 1));
    EXPECT_EQ(Body(response), "arrived");
    EXPECT_FALSE(client.RequestURL(HHttpClient::kGet, URL("https", "/status/503").c_str(), nullptr, response, 1));
    EXPECT_EQ(client.GetErrorCode(), 503);
    ASSERT_TRUE(client.RequestURL(HHttpClient::kGet, URL("https", "/chunked").c_str(), nullptr, response, 1));
    EXPECT_EQ(Body(response), "first second third");
}

// A redirect from https to http is not followed; one to https is.
TEST_F(HttpClientTls, RedirectDoesNotLeaveTls)
{
    if (!Serve(authority.Issue("good", "localhost")))
        GTEST_SKIP() << server.Failure();
    PythonHttpServer plain;
    if (!plain.Start())
        GTEST_SKIP() << plain.Failure();
    client.SetTimeout(10000);
    const std::string toPlain = URL("https", "/to?" + plain.URL("/hello"));
    EXPECT_FALSE(client.RequestURL(HHttpClient::kGet, toPlain.c_str(), nullptr, response, 1));
    EXPECT_EQ(client.GetErrorCode(), HHttpClient::kBadScheme);
    EXPECT_EQ(response.GetStatusCode(), 302);
    EXPECT_EQ(Body(response), "");
    const std::string toTls = URL("https", "/to?" + URL("https", "/hello"));
    ASSERT_TRUE(client.RequestURL(HHttpClient::kGet, toTls.c_str(), nullptr, response, 1));
    EXPECT_EQ(Body(response), "hello");
}

TEST_F(HttpClientTls, RefusesOtherHostExpiredAndUnknownAuthority)
{
    TestCertificateAuthority stranger(scratch.Path(), "stranger");
    const struct {
        const char* name;
        TestCertificate certificate;
    } cases[] = {
        {"other host name", authority.Issue("other", "www.example.com")},
        {"expired", authority.Issue("expired", "localhost", -30, -1)},
        {"unknown authority", stranger.Issue("unknown", "localhost")},
    };
    for (const auto& c : cases) {
        if (!Serve(c.certificate))
            GTEST_SKIP() << server.Failure();
        client.SetTimeout(10000);
        EXPECT_FALSE(client.RequestURL(HHttpClient::kGet, URL("https", "/hello").c_str(), nullptr, response, 1))
            << c.name;
        EXPECT_EQ(client.GetErrorCode(), 0) << c.name;
        EXPECT_EQ(Body(response), "") << c.name;
    }
}

}  // namespace

namespace {

TEST_F(HttpClientTls, TunnelThroughProxyCarriesTheWholeURL)
{
    if (!Serve(authority.Issue("tunnel", "localhost")))
        GTEST_SKIP() << server.Failure();
    std::string connectLine;
    LoopbackServer proxy([&](int peer) { RelayTunnel(peer, connectLine); });
    client.SetTimeout(10000);
    ASSERT_TRUE(client.SetProxy(PeerAddress(proxy).c_str()));
    const std::string url = URL("https", "/echo");
    ASSERT_TRUE(client.RequestURL(HHttpClient::kGet, url.c_str(), nullptr, response, 1));
    EXPECT_EQ(connectLine, "CONNECT localhost:" + std::to_string(server.Port()) + " HTTP/1.0\r\n\r\n");
    EXPECT_EQ(Body(response).rfind("GET " + url + " HTTP/1.1\r\n", 0), 0u) << Body(response);
}

}  // namespace

namespace {

// lighttpd, a real web server on loopback: a static file and the output of
// a CGI program arrive byte for byte over both versions.
TEST(HttpClientLighttpd, StaticFileAndCgiOutputArriveWhole)
{
    if (FindProgram("lighttpd").empty())
        GTEST_SKIP() << "lighttpd is not installed";
    // The installation serves its two programs only: the test's own files
    // are allowed beside them.
    LighttpdServer server(QV_TEST_SOURCE_DIR "/../../..", FindProgram("true"),
                          "$HTTP[\"url\"] =~ \"^/(static\\.txt|count\\.cgi|missing\\.txt)$\" { url.access-deny = () }");
    std::string file;
    for (int line = 0; file.size() < 300000; ++line)
        file += "line " + std::to_string(line * 7919) + "\n";
    std::ofstream(server.Home() + "/static.txt", std::ios::binary) << file;
    const std::string script = server.Home() + "/count.cgi";
    std::ofstream(script) << "#!/bin/sh\nprintf 'Content-Type: text/plain\\r\\n\\r\\n'\nseq 1 20000\n";
    chmod(script.c_str(), 0755);
    std::string counted;
    for (int number = 1; number <= 20000; ++number)
        counted += std::to_string(number) + "\n";

    HHttpClient client;
    client.SetTimeout(10000);
    HHttpResponse response;
    for (int version : {0, 1}) {
        ASSERT_TRUE(client.RequestURL(HHttpClient::kGet, (server.BaseURL() + "static.txt").c_str(), nullptr, response,
                                      version));
        EXPECT_TRUE(Body(response) == file) << version;
        ASSERT_TRUE(client.RequestURL(HHttpClient::kGet, (server.BaseURL() + "count.cgi").c_str(), nullptr, response,
                                      version))
            << std::string(response.GetHeaderText().GetText());
        EXPECT_TRUE(Body(response) == counted) << version << response.GetHeaderText().GetText();
    }
    ASSERT_TRUE(client.RequestURL(HHttpClient::kHead, (server.BaseURL() + "static.txt").c_str(), nullptr, response, 1));
    HBasicString<> length;
    ASSERT_TRUE(response.GetHeader("Content-Length", length));
    EXPECT_EQ(std::string(length.GetText()), std::to_string(file.size()));
    EXPECT_FALSE(client.RequestURL(HHttpClient::kGet, (server.BaseURL() + "missing.txt").c_str(), nullptr, response, 1));
    EXPECT_EQ(client.GetErrorCode(), 404);
}

}  // namespace

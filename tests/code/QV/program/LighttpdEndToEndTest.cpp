// qv under a real lighttpd, asked by Python's urllib: what a browser and a
// web server really hand the program (CGI variables, bodies, cookies), and
// what the client sees of the answers (status, headers, body).
#include <gtest/gtest.h>
#include <picojson.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "HttpFetch.h"
#include "LighttpdServer.h"
#include "PythonReference.h"
#include "QV/system/login/HSessionManager.h"

namespace {

class LighttpdEndToEnd : public testing::Test {
protected:
    static void SetUpTestSuite() { s_server = new LighttpdServer(QV_SOURCE_ROOT, QV_ECHO_EXECUTABLE); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override { std::ofstream(s_server->Home() + "/tx5/page/Echo.html") << "echo\n"; }

    static HttpAnswer Request(const std::string& method, const std::string& path,
                              const std::map<std::string, std::string>& headers = {}, const char* body = nullptr)
    {
        return Fetch(method, s_server->BaseURL() + path, headers, body);
    }
    static picojson::object Echo(const HttpAnswer& answer)
    {
        picojson::value value;
        EXPECT_EQ(picojson::parse(value, answer.body), "") << answer.body;
        return value.is<picojson::object>() ? value.get<picojson::object>() : picojson::object{};
    }
    static std::string Names(const picojson::object& echo)
    {
        std::string out;
        for (const picojson::value& item : echo.at("params").get<picojson::array>()) {
            const picojson::array& entry = item.get<picojson::array>();
            if (entry[0].get<std::string>() != "Date")
                out += (out.empty() ? "" : " ") + entry[0].get<std::string>() + "=" + entry[2].get<std::string>();
        }
        return out;
    }

    static LighttpdServer* s_server;
};

LighttpdServer* LighttpdEndToEnd::s_server = nullptr;

} // namespace

TEST_F(LighttpdEndToEnd, GetWithQueryAndCookie)
{
    HttpAnswer answer = Request("GET", "qv.cgi?page=Echo&n=5&q=a%20b", {{"Cookie", "QVSESSID=s1; x=2"}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.headers["Content-Type"], "text/html; charset=UTF-8");
    EXPECT_EQ(answer.headers["X-Frame-Options"], "SAMEORIGIN");
    const picojson::object echo = Echo(answer);
    EXPECT_EQ(Names(echo), "page=Echo n=5 q=a%20b");
    EXPECT_EQ(echo.at("cookie").get<std::string>(), "QVSESSID=s1; x=2");
    EXPECT_EQ(echo.at("base").get<std::string>(), s_server->BaseURL());
}

TEST_F(LighttpdEndToEnd, PostFormAndHead)
{
    HttpAnswer post = Request("POST", "qv.cgi?page=Echo", {{"Content-Type", "application/x-www-form-urlencoded"}},
                                    "name=%E5%B1%B1%E7%94%B0&Password=0012&memo=a+b%26c");
    EXPECT_EQ(Names(Echo(post)), "page=Echo name=\xE5\xB1\xB1\xE7\x94\xB0 Password=0012 memo=a b&c");

    const HttpAnswer sjis = Request("POST", "qv.cgi", {{"Content-Type", "application/x-www-form-urlencoded"}},
                                    "page=Echo&encoding=Shift_JIS&v=%8E%52%93%63");
    EXPECT_EQ(Names(Echo(sjis)), "page=Echo encoding=Shift_JIS v=\xE5\xB1\xB1\xE7\x94\xB0");

    HttpAnswer head = Request("HEAD", "qv.cgi?page=Echo");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(head.headers["Content-Type"], "text/html; charset=UTF-8");
}

TEST_F(LighttpdEndToEnd, JsonAndSoapBodies)
{
    const HttpAnswer json = Request("POST", "qv.cgi/v1/schedule?page=Echo", {{"Content-Type", "application/json"}},
                                    "{\"id\": 7}");
    EXPECT_EQ(Echo(json).at("json").get<std::string>(), "{\"id\":7}");
    const HttpAnswer soap = Request("POST", "qv.cgi?page=Echo", {{"Content-Type", "application/soap+xml"}},
                                    "<Envelope>x</Envelope>");
    EXPECT_EQ(Echo(soap).at("soap").get<std::string>(), "<Envelope>x</Envelope>");
}

TEST_F(LighttpdEndToEnd, ErrorAnswers)
{
    // 50,000 nested objects in 300 KB: refused, not a stack overflow.
    const std::string deepObjects = [] {
        std::string text;
        for (int level = 0; level < 50000; ++level)
            text += "{\"a\":";
        return text + "1" + std::string(50000, '}');
    }();
    const struct {
        const char* method;
        const char* path;
        const char* contentType;
        const char* body;
        int status;
        const char* errorCode;
    } cases[] = {
        // An error page keeps the status the web server gives a CGI answer.
        {"POST", "qv.cgi?page=Missing", "application/x-www-form-urlencoded", "a=1", 200, "302"},
        {"POST", "qv.cgi?page=Echo", "application/json", "{broken", 200, "10801"},
        {"POST", "qv.cgi/v1/schedule?page=Echo", "application/json", deepObjects.c_str(), 200, "10801"},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> headers;
        if (c.contentType)
            headers["Content-Type"] = c.contentType;
        HttpAnswer answer = Request(c.method, c.path, headers, c.body);
        EXPECT_EQ(answer.status, c.status) << c.path << " " << (c.body ? c.body : "");
        EXPECT_EQ(answer.headers["X-Tarvex-Error"], c.errorCode) << c.path;
    }
}

// Bad text in a form costs its own pair only, and dates sent as their
// parts are composed before the page runs.
TEST_F(LighttpdEndToEnd, BadTextCostsOnlyItsPair)
{
    const std::string longName(2000, 'n');
    const HttpAnswer post =
        Request("POST", "qv.cgi?page=Echo", {{"Content-Type", "application/x-www-form-urlencoded"}},
                ("encoding=Shift_JIS&a=%zz&bad=%82&v=%8E%52%93%63&d.Year=2024&d.Month=3&d.Day=5&" + longName + "=1")
                    .c_str());
    EXPECT_EQ(post.status, 200);
    EXPECT_EQ(post.headers.count("X-Tarvex-Error"), 0u);
    EXPECT_EQ(Names(Echo(post)), "page=Echo encoding=Shift_JIS a=%zz v=\xE5\xB1\xB1\xE7\x94\xB0 d.Year=2024 d.Month=3 "
                                 "d.Day=5 " + longName + "=1 d=da.2024.3.5");
    // A long name in the query string reaches the page too.
    const HttpAnswer get = Request("GET", "qv.cgi?page=Echo&" + longName + "=1");
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(Names(Echo(get)), "page=Echo " + longName + "=1");
}

// The body is built by Python's email package, as a mail client would build
// a form-data message, and sent through urllib; the file's name and bytes
// arrive as sent. A 20 MB upload with a Japanese name passes once the limits
// of qv.ini allow it (they are read on every request).
TEST_F(LighttpdEndToEnd, MultipartUploadFromPython)
{
    const struct {
        const char* filename;
        int size;  // -1: a small CSV text
        const char* storedName;
    } cases[] = {
        {"report 1.csv", -1, "report_1.csv"},
        {"\xE6\x9C\x88\xE6\xAC\xA1\xE5\xA0\xB1\xE5\x91\x8A.bin", 20 * 1024 * 1024,
         "\xE6\x9C\x88\xE6\xAC\xA1\xE5\xA0\xB1\xE5\x91\x8A.bin"},
    };
    const std::string settings = s_server->Home() + "/qv.ini";
    std::stringstream text;
    text << std::ifstream(settings).rdbuf();
    std::ofstream(settings) << std::regex_replace(text.str(), std::regex("=10M\n"), "=32M\n");
    for (const auto& c : cases) {
        picojson::object spec;
        spec["url"] = picojson::value(s_server->BaseURL() + "qv.cgi");
        spec["filename"] = picojson::value(std::string(c.filename));
        if (c.size >= 0)
            spec["size"] = picojson::value(static_cast<double>(c.size));
        const std::string output = RunPythonReference("multipart_upload.py", picojson::value(spec).serialize());
        picojson::value value;
        ASSERT_EQ(picojson::parse(value, output), "") << output;
        const picojson::object& sent = value.get<picojson::object>();
        const picojson::object& echo = sent.at("answer").get<picojson::object>();
        EXPECT_EQ(Names(echo), std::string("page=Echo memo=\xE6\x97\xA5\xE6\x9C\xAC upload=") + c.storedName);
        const picojson::object& file = echo.at("files").get<picojson::array>().at(0).get<picojson::object>();
        EXPECT_EQ(file.at("sha256").get<std::string>(), sent.at("sha256").get<std::string>()) << c.storedName;
        EXPECT_EQ(file.at("type").get<std::string>(), "text/csv");
        EXPECT_EQ(file.at("size").get<double>(), sent.at("size").get<double>());
        if (c.size >= 0)
            EXPECT_GT(file.at("size").get<double>(), 0.99 * c.size);
        else
            EXPECT_EQ(file.at("content").get<std::string>(), "a,b\n1,2\n");
    }
}

namespace {

// The real program with its default pages and the templates of
// fixtures/pages, which it runs with the template language.
class PageTemplates : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_real = new LighttpdServer(QV_SOURCE_ROOT, QV_EXECUTABLE);
        for (const auto& page : std::filesystem::directory_iterator(QV_SOURCE_ROOT "/tests/code/QV/fixtures/pages"))
            std::filesystem::copy_file(page.path(), s_real->Home() + "/tx5/page/" + page.path().filename().string());
        // A template outside the page folder, and a folder to climb out of.
        std::ofstream(s_real->Home() + "/tx5/Secret.html") << "secret-outside\n";
        std::filesystem::create_directory(s_real->Home() + "/tx5/page/sub");
    }
    static void TearDownTestSuite()
    {
        delete s_real;
        s_real = nullptr;
    }
    static HttpAnswer Get(const std::string& path) { return Fetch("GET", s_real->BaseURL() + path); }
    static std::string SessionFolder() { return s_real->Home() + "/tx5/session"; }
    // A session file made as the server makes one; its id, "" when none was made.
    static std::string NewSessionID()
    {
        auto session = HSessionManager(SessionFolder().c_str(), static_cast<int32_t>(time(nullptr)), 0).CreateSession();
        return session ? session->GetID().GetText() : "";
    }

    static LighttpdServer* s_real;
};

LighttpdServer* PageTemplates::s_real = nullptr;

} // namespace

TEST_F(PageTemplates, DefaultPageIsTheInstalledTemplate)
{
    for (const char* path : {"", "qv.cgi", "qv.cgi?page=", "db.cgi?page=QVIndex"}) {
        HttpAnswer answer = Get(path);
        EXPECT_EQ(answer.status, 200) << path;
        EXPECT_EQ(answer.headers["Content-Type"], "text/html; charset=UTF-8") << path;
        EXPECT_EQ(answer.headers.count("X-Tarvex-Error"), 0u) << path;
        EXPECT_NE(answer.body.find("<h1>Groupware</h1>"), std::string::npos) << path << answer.body;
        EXPECT_NE(answer.body.rfind("</html>\n"), std::string::npos) << path << answer.body;
    }
    EXPECT_NE(Get("qv.cgi?page=QVIndex").body.find("<p>Page: QVIndex</p>"), std::string::npos);
}

TEST_F(PageTemplates, ParametersAreWrittenHtmlEscaped)
{
    // A form body is decoded (a query string keeps its escapes).
    const HttpAnswer answer = Fetch("POST", s_real->BaseURL() + "qv.cgi?page=Echo", {},
                                    "word=%3Cscript%3Ealert(%22a%26b%22)%3C%2Fscript%3E");
    EXPECT_EQ(answer.status, 200);
    // The plain embed escapes; the underscore form is the template's own
    // request for the raw text.
    EXPECT_EQ(answer.body, "<p>[&lt;script&gt;alert(&quot;a&amp;b&quot;)&lt;/script&gt;]</p>\n"
                           "<p>[<script>alert(\"a&b\")</script>]</p>\n");
}

TEST_F(PageTemplates, BuiltInScriptObjectsAnswerAJsonRequest)
{
    const HttpAnswer answer = Fetch("POST", s_real->BaseURL() + "qv.cgi?page=Objects",
                                    {{"Content-Type", "application/json"}},
                                    "{\"name\": \"\\u3042\\u3044\", \"file\": \"photo.JPG\", \"word\": \"<b>1&2</b>\", "
                                    "\"skip\": null}");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "<p>3 6 34 image/jpeg JPG</p>\n"
                           "<p>&lt;b&gt;1&amp;2&lt;/b&gt;|&lt;b&gt;#&amp;#&lt;/b&gt;</p>\n");
}

TEST_F(PageTemplates, IncludeIsRunInPlace)
{
    const HttpAnswer answer = Get("qv.cgi?page=Include");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "<h1>Included</h1>\n<p>after</p>\n");
}

TEST_F(PageTemplates, SyntaxErrorGivesTheErrorPageWithItsLine)
{
    // A POST has written no header yet, so the error code reaches the header.
    HttpAnswer post = Fetch("POST", s_real->BaseURL() + "qv.cgi?page=Broken", {}, "x=1");
    EXPECT_EQ(post.headers["X-Tarvex-Error"], "301") << post.body;
    EXPECT_NE(post.body.find("<p>Template line: 5</p>"), std::string::npos) << post.body;
    EXPECT_EQ(post.body.find("line 3"), std::string::npos) << post.body;

    // A GET sent its header before the page ran; the error page still says
    // where the template broke.
    const HttpAnswer get = Get("qv.cgi?page=Broken");
    EXPECT_NE(get.body.find("<p>Template line: 5</p>"), std::string::npos) << get.body;
}

TEST_F(PageTemplates, UnsafeOrUnknownPageIsTheMissingPageError)
{
    for (const char* page : {"Nowhere", "..%2FSecret", "..%2FSecret.html", "sub%2F..%2FQVIndex",
                             "..%2F..%2Ftx5%2FSecret", "%2Fetc%2Fpasswd", "..%5CSecret"}) {
        HttpAnswer answer = Fetch("POST", s_real->BaseURL() + "db.cgi", {}, (std::string("page=") + page).c_str());
        EXPECT_EQ(answer.headers["X-Tarvex-Error"], "302") << page;
        EXPECT_NE(answer.body.find("<h1>Error</h1>"), std::string::npos) << page << answer.body;
        EXPECT_EQ(answer.body.find("Template line"), std::string::npos) << page << answer.body;
        EXPECT_EQ(answer.body.find("Groupware"), std::string::npos) << page << answer.body;
        EXPECT_EQ(answer.body.find("secret-outside"), std::string::npos) << page << answer.body;
    }
}

TEST_F(PageTemplates, SystemObjectAnswersThroughTheWebServer)
{
    EXPECT_EQ(Get("qv.cgi?page=SystemInfo").body, "[10.8]|[0]|[1]|[0]|[qv.cgi]\n");
    EXPECT_EQ(Fetch("POST", s_real->BaseURL() + "db.cgi?page=SystemInfo", {}, "x=1").body,
              "[10.8]|[1]|[1]|[0]|[db.cgi]\n");
}

TEST_F(PageTemplates, PagesRunFromTheirCompiledFilesWhileTheyAreCurrent)
{
    const std::string page = s_real->Home() + "/tx5/page/Cached.html";
    const std::string compiled = s_real->Home() + "/tx5/page/binary/Cached.txs";
    std::ofstream(page) << "'$n = 2 + 3\n<p>n=$n</p>\n<!--#include file=\"Included.html\"-->\n";
    std::ofstream(s_real->Home() + "/tx5/page/Included.html") << "<p>included</p>\n";
    const std::string expected = "<p>n=5</p>\n<p>included</p>\n";
    EXPECT_EQ(Get("qv.cgi?page=Cached").body, expected);
    ASSERT_TRUE(std::filesystem::exists(compiled));
    EXPECT_TRUE(std::filesystem::exists(s_real->Home() + "/tx5/page/binary/Included.txs"));
    const auto written = std::filesystem::last_write_time(compiled);
    EXPECT_EQ(Get("qv.cgi?page=Cached").body, expected);
    EXPECT_EQ(std::filesystem::last_write_time(compiled), written);

    // An edited template is parsed again, whatever its compiled file says.
    std::ofstream(page) << "<p>edited</p>\n";
    std::filesystem::last_write_time(page, std::filesystem::last_write_time(page) + std::chrono::seconds(10));
    EXPECT_EQ(Get("qv.cgi?page=Cached").body, "<p>edited</p>\n");
    EXPECT_EQ(Get("qv.cgi?page=Cached").body, "<p>edited</p>\n");
}

// The session named by the cookie keeps a value from one request to the
// next; a page's cookie assignment after the headers of a GET went out is
// dropped, and a cookie value that climbs out of the folder opens nothing.
TEST_F(PageTemplates, CookiesAndTheSessionThroughTheWebServer)
{
    const std::string id = NewSessionID();
    ASSERT_NE(id, "");
    signal(SIGTERM, SIG_DFL);
    const std::string cookies = "flavour=\"salt;pepper\"; count=42; QVSESSID=" + id;
    HttpAnswer write = Fetch("GET", s_real->BaseURL() + "qv.cgi?page=SessionNote&word=kept", {{"Cookie", cookies}});
    EXPECT_EQ(write.status, 200);
    EXPECT_EQ(write.body, "[kept]\n");
    EXPECT_EQ(write.headers.count("Set-Cookie"), 0u);
    HttpAnswer read = Fetch("GET", s_real->BaseURL() + "qv.cgi?page=Session", {{"Cookie", cookies}});
    EXPECT_EQ(read.body, "[salt;pepper]|[42]|[kept]\n");

    HttpAnswer outside = Fetch("GET", s_real->BaseURL() + "qv.cgi?page=SessionNote&word=x",
                               {{"Cookie", "QVSESSID=../session/" + id}});
    EXPECT_EQ(outside.body, "[]\n");
    EXPECT_EQ(Fetch("GET", s_real->BaseURL() + "qv.cgi?page=Session", {{"Cookie", "QVSESSID=" + id}}).body,
              "[]|[]|[kept]\n");
}

// A session untouched for longer than its expiry (a day by default) is gone:
// its cookie brings back nothing that was kept in it.
TEST_F(PageTemplates, AnExpiredSessionKeepsNothing)
{
    const std::string folder = SessionFolder();
    const std::string id = NewSessionID();
    ASSERT_NE(id, "");
    const std::map<std::string, std::string> cookie = {{"Cookie", "QVSESSID=" + id}};
    EXPECT_EQ(Fetch("GET", s_real->BaseURL() + "qv.cgi?page=SessionNote&word=kept", cookie).body, "[kept]\n");
    EXPECT_EQ(Fetch("GET", s_real->BaseURL() + "qv.cgi?page=Session", cookie).body, "[]|[]|[kept]\n");
    int aged = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().find(id) != std::string::npos) {
            std::filesystem::last_write_time(entry.path(),
                                             std::filesystem::last_write_time(entry.path()) - std::chrono::hours(25));
            ++aged;
        }
    }
    ASSERT_GT(aged, 0);
    EXPECT_EQ(Fetch("GET", s_real->BaseURL() + "qv.cgi?page=Session", cookie).body, "[]|[]|[]\n");
}

// The page sees the session's form key and the redirect key derived from it
// with the installation's own salt; both stay with the session.
TEST_F(PageTemplates, FormKeyOfTheSessionThroughTheWebServer)
{
    EXPECT_EQ(Get("qv.cgi?page=FormKey").body, "[]|[]\n") << "no session, no key";
    std::string id;
    {
        auto session = HSessionManager((s_real->Home() + "/tx5/session").c_str(), static_cast<int32_t>(time(nullptr)), 0)
                           .CreateSession();
        ASSERT_NE(session, nullptr);
        id = session->GetID().GetText();
    }
    signal(SIGTERM, SIG_DFL);
    std::string salt;
    std::ifstream ini(s_real->Home() + "/qv.ini");
    for (std::string line; std::getline(ini, line);) {
        if (line.rfind("RedirectKeySalt=", 0) == 0)
            salt = line.substr(16);
    }
    ASSERT_EQ(salt.size(), 31u) << "a new installation has its own salt";

    const std::string first = Fetch("GET", s_real->BaseURL() + "qv.cgi?page=FormKey", {{"Cookie", "QVSESSID=" + id}}).body;
    ASSERT_EQ(first.size(), 1 + 32 + 3 + 32 + 2) << first;
    const std::string key = first.substr(1, 32);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    EXPECT_EQ(first.substr(36, 32), RunPythonReference("md5_hex.py", key + salt));
    EXPECT_EQ(Fetch("GET", s_real->BaseURL() + "qv.cgi?page=FormKey", {{"Cookie", "QVSESSID=" + id}}).body, first);
}

namespace {

// One exchange through Python's http.client, which follows no redirect; the
// body comes back byte for byte.
HttpAnswer Exchange(int port, const std::string& method, const std::string& path, const char* body = nullptr,
                    const std::map<std::string, std::string>& headers = {})
{
    picojson::object spec;
    spec["port"] = picojson::value(static_cast<double>(port));
    spec["method"] = picojson::value(method);
    spec["path"] = picojson::value(path);
    if (body)
        spec["body"] = picojson::value(std::string(body));
    picojson::object headerObject;
    for (const auto& [name, value] : headers)
        headerObject[name] = picojson::value(value);
    spec["headers"] = picojson::value(headerObject);
    return ReadAnswer(RunPythonReference("http_exchange.py", picojson::value(spec).serialize()), true);
}

} // namespace

// A page decides its answer while it runs: a redirect replaces whatever it
// wrote. A GET without "ct" has had its header block before the page ran,
// so there the page's text stays and no redirect is possible.
TEST_F(PageTemplates, RedirectOfAPage)
{
    const struct {
        const char* method;
        const char* path;
        int status;
        const char* location;
        const char* body;
    } cases[] = {
        {"POST", "/qv.cgi?page=Redirect", 302, "qv.cgi?page=Top", ""},
        {"GET", "/qv.cgi?page=Redirect&ct=1", 302, "qv.cgi?page=Top", ""},
        {"GET", "/qv.cgi?page=Redirect", 200, nullptr, "before\n"},
        // A POST page that neither writes nor redirects goes back to the
        // program.
        {"POST", "/qv.cgi?page=Empty", 302, "qv.cgi?", ""},
    };
    std::ofstream(s_real->Home() + "/tx5/page/Empty.html") << "'$x = 1\n";
    for (const auto& c : cases) {
        HttpAnswer answer = Exchange(s_real->Port(), c.method, c.path, std::string(c.method) == "POST" ? "a=1" : nullptr);
        EXPECT_EQ(answer.status, c.status) << c.path;
        if (c.location) {
            EXPECT_EQ(answer.headers["Location"], s_real->BaseURL() + c.location) << c.path;
        } else {
            EXPECT_EQ(answer.headers.count("Location"), 0u) << c.path;
        }
        EXPECT_EQ(answer.body.find("before") != std::string::npos, std::string(c.body) == "before\n") << c.path;
        EXPECT_EQ(answer.headers.count("X-Tarvex-Error"), 0u) << c.path;
    }
}

// The installation names the address it is served at, and redirects go
// there whatever Host the request names; without a configured base they
// are relative, so they stay on the server the browser asked.
TEST_F(PageTemplates, RedirectsIgnoreTheHostHeader)
{
    const std::string settings = s_real->Home() + "/qv.ini";
    std::stringstream text;
    text << std::ifstream(settings).rdbuf();
    const std::string original = text.str();
    ASSERT_NE(original.find("\nBaseURL=" + s_real->BaseURL() + "\n"), std::string::npos) << original;
    std::ofstream(s_real->Home() + "/tx5/page/Empty.html") << "'$x = 1\n";
    const std::map<std::string, std::string> evil = {{"Host", "evil.example"}};
    HttpAnswer configured = Exchange(s_real->Port(), "POST", "/qv.cgi?page=Empty", "a=1", evil);
    EXPECT_EQ(configured.status, 302);
    EXPECT_EQ(configured.headers["Location"], s_real->BaseURL() + "qv.cgi?");

    std::ofstream(settings) << std::regex_replace(original, std::regex("BaseURL=[^\n]*\n"), "");
    for (const char* path : {"/qv.cgi?page=Empty", "/qv.cgi?page=Redirect"}) {
        HttpAnswer relative = Exchange(s_real->Port(), "POST", path, "a=1", evil);
        EXPECT_EQ(relative.status, 302) << path;
        EXPECT_EQ(relative.headers["Location"].rfind("/qv.cgi?", 0), 0u) << relative.headers["Location"];
    }
    std::ofstream(settings) << original;
}

// A guest's "System" page opens a session, but its file stays only when
// the page stored something in it.
TEST_F(PageTemplates, AGuestSystemPageLeavesNoEmptySession)
{
    const auto sessionFiles = [] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(SessionFolder()))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    };
    std::ofstream(s_real->Home() + "/tx5/page/SystemNote.html") << "'$System.Session.Note = $word\n[$System.Session.Note]\n";
    const int before = sessionFiles();
    HttpAnswer plain = Get("qv.cgi?page=SystemInfo");
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(sessionFiles(), before);

    HttpAnswer stored = Get("qv.cgi?page=SystemNote&word=kept");
    EXPECT_EQ(stored.body, "[kept]\n");
    ASSERT_EQ(sessionFiles(), before + 1);
    // The cookie the page got finds what it stored.
    const std::string cookie = stored.headers["Set-Cookie"];
    const std::string id = cookie.substr(9, cookie.find(';') - 9);
    EXPECT_EQ(Fetch("GET", s_real->BaseURL() + "qv.cgi?page=Session", {{"Cookie", "QVSESSID=" + id}}).body,
              "[]|[]|[kept]\n");
}

// Header lines a page asks for after writing text still reach the header
// block, ahead of that text; so does a byte-order mark.
TEST_F(PageTemplates, PageChoosesItsHeaders)
{
    for (const char* method : {"POST", "GET"}) {
        HttpAnswer answer =
            Exchange(s_real->Port(), method, "/qv.cgi?page=Typed&ct=1", std::string(method) == "POST" ? "a=1" : nullptr);
        EXPECT_EQ(answer.status, 200) << method;
        EXPECT_EQ(answer.headers["Content-Type"], "text/csv; charset=UTF-8") << method;
        EXPECT_EQ(answer.headers["Cache-Control"], "max-age=600") << method;
        EXPECT_EQ(answer.headers["Content-Disposition"], "attachment; filename*=UTF-8''report.csv") << method;
        EXPECT_EQ(answer.headers["X-Frame-Options"], "SAMEORIGIN") << method;
        EXPECT_EQ(answer.body, "a,b\n1,2\n") << method;
    }
    HttpAnswer bom = Exchange(s_real->Port(), "GET", "/qv.cgi?page=Typed&ct=1&oencoding=UTF-8%3BBOM");
    EXPECT_EQ(bom.headers["Content-Type"], "text/csv; charset=UTF-8");
    EXPECT_EQ(bom.body, "\xEF\xBB\xBF" "a,b\n1,2\n");
    // A typed header keeps the response charset for the text after it.
    HttpAnswer sjis = Exchange(s_real->Port(), "GET", "/qv.cgi?page=TypedJapanese&ct=1&oencoding=Shift_JIS");
    EXPECT_EQ(sjis.headers["Content-Type"], "text/plain; charset=Shift_JIS");
    EXPECT_EQ(sjis.body, "\x93\xFA\x96\x7B\n");
}

// A POST page's text is held back, so its failure still gets the error
// header and a clean error page; a GET page streamed its text after the
// header block, and the error page follows it under a rule.
TEST_F(PageTemplates, PageFailingAfterWritingText)
{
    HttpAnswer post = Exchange(s_real->Port(), "POST", "/qv.cgi?page=FailAfterText", "a=1");
    EXPECT_EQ(post.status, 200);
    EXPECT_EQ(post.headers["X-Tarvex-Error"], "9001");
    EXPECT_EQ(post.headers["Content-Type"], "text/html; charset=UTF-8");
    EXPECT_EQ(post.body.find("partial"), std::string::npos) << post.body;
    EXPECT_EQ(post.body.find("<hr>"), std::string::npos) << post.body;
    EXPECT_EQ(post.body.rfind("<!DOCTYPE html>", 0), 0u) << post.body;
    EXPECT_NE(post.body.find("<h1>Error</h1>"), std::string::npos) << post.body;

    HttpAnswer get = Exchange(s_real->Port(), "GET", "/qv.cgi?page=FailAfterText");
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(get.headers.count("X-Tarvex-Error"), 0u);
    EXPECT_EQ(get.body.rfind("<html><body>\n<p>partial</p>\n><hr>\n<!DOCTYPE html>", 0), 0u) << get.body;
    EXPECT_NE(get.body.find("<h1>Error</h1>"), std::string::npos) << get.body;
}

// The environment object reads what a real web server hands a CGI program.
TEST_F(PageTemplates, EnvironmentFromTheWebServer)
{
    const HttpAnswer answer =
        Fetch("GET", s_real->BaseURL() + "qv.cgi?page=Env&q=%3Cb%3E",
              {{"User-Agent", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0"},
               {"Cookie", "QVSESSID=s1; TX_ZERIK_INFO="},
               {"Referer", "http://x.example/?a=\"<i>\""}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "[" + s_real->Home() + "]|[GET]|[" + std::to_string(s_real->Port()) +
                               "]|[1]|[1]|[http://x.example/?a=&quot;&lt;i&gt;&quot;]|[page=Env&q=%3Cb%3E]\n");
}

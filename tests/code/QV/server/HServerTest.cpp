// The server object in this process: settings files, base URLs, header lines
// (caught through the page output) and the error query. Each test runs in a
// child process, because the server, the environment cache and the request
// parameters are process-wide.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

#include "CapturedOutput.h"
#include "ChildProcesses.h"
#include "LoopbackServer.h"
#include "QV/program/HGeneralServerLayer.h"
#include "QV/program/HQVServer.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"
#include "objects/model/ObjectLookup.h"
#include "QV/system/root/HSystem.h"
#include "ScratchDirectory.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/Environment.h"
#include "TXTools/process/HPageOutput.h"
#include "TXTools/logs/LogContext.h"
#include "objects/shell/HSystemServices.h"
#include "script/HHttpService.h"
#include "script/OutputCharsets.h"

namespace {

void SetEnvironment(const std::map<std::string, std::string>& variables)
{
    for (const auto& [name, value] : variables)
        PutEnv((name + "=" + value).c_str());
}

bool InChild(const std::function<bool()>& body)
{
    return RunInChildProcess(body);
}

} // namespace

TEST(HServerSettings, QvIniKeys)
{
    ScratchDirectory scratch;
    const struct {
        const char* lines;
        std::function<bool(const HServerSettings&)> check;
    } cases[] = {
        {"PostMaxSize=10M", [](const HServerSettings& s) { return s.postMaxBytes == 10485760; }},
        {"PostMaxSize=10", [](const HServerSettings& s) { return s.postMaxBytes == 10485760; }},
        {"PostMaxSize=abc", [](const HServerSettings& s) { return s.postMaxBytes == 0; }},
        {"ExportMaxFileSize=200M", [](const HServerSettings& s) { return s.exportMaxFileMB == 200; }},
        {"ExportMaxFileSize=x", [](const HServerSettings& s) { return s.exportMaxFileMB == 0; }},
        {"UseHttpHost=on", [](const HServerSettings& s) { return s.useHttpHost; }},
        {"UseHttpHost=1", [](const HServerSettings& s) { return !s.useHttpHost; }},
        {"usehttphost=On", [](const HServerSettings& s) { return s.useHttpHost; }},
        {"UsePush=0", [](const HServerSettings& s) { return !s.usePush; }},
        {"UsePush=yes", [](const HServerSettings& s) { return !s.usePush; }},
        {"", [](const HServerSettings& s) { return s.usePush && s.mailCount == 1500000 && s.locale.Compare("ja_JP") == 0; }},
        {"SharedFileDir=/srv/shared", [](const HServerSettings& s) { return s.sharedFileDir.Compare("/srv/shared/") == 0; }},
        {"UserDir=", [](const HServerSettings& s) { return s.userDir.IsEmpty(); }},
        {"BaseURL=https://groupware.example/qv", [](const HServerSettings& s) { return s.baseURL.Compare("https://groupware.example/qv/") == 0; }},
        {"SessionExpires=0", [](const HServerSettings& s) { return s.sessionExpires == 0; }},
        {"LoginCookieKey=ABCDEFGH12345678", [](const HServerSettings& s) { return s.loginCookieKey.Compare("ABCDEFGH12345678") == 0; }},
        {"", [](const HServerSettings& s) { return s.loginCookieKey.IsEmpty(); }},
        {"FormKeySalt=a!b~c", [](const HServerSettings& s) { return s.formKeySalt.Compare("a!b~c") == 0; }},
        {"RedirectKeySalt=Zz9", [](const HServerSettings& s) { return s.redirectKeySalt.Compare("Zz9") == 0; }},
        {"", [](const HServerSettings& s) { return s.formKeySalt.IsEmpty() && s.redirectKeySalt.IsEmpty(); }},
        {"MailSecretKey=00ff00ff", [](const HServerSettings& s) { return s.mailSecretKey.Compare("00ff00ff") == 0; }},
        {"TXApiKey=5c4b3a29", [](const HServerSettings& s) { return s.txApiKey.Compare("5c4b3a29") == 0; }},
        {"", [](const HServerSettings& s) { return s.txApiKey.IsEmpty(); }},
        {"NotifyMailDigestKey=k1", [](const HServerSettings& s) { return s.notifyMailDigestKey.Compare("k1") == 0; }},
        {"", [](const HServerSettings& s) { return s.mailSecretKey.IsEmpty() && !s.cloud; }},
        {"Cloud=1", [](const HServerSettings& s) { return s.cloud; }},
        {"Cloud=0", [](const HServerSettings& s) { return !s.cloud; }},
    };
    for (const auto& c : cases) {
        const std::string path = scratch.Write("qv.ini", std::string("[Server]\n") + c.lines + "\n[UpperLimit]\nBulletinCount=7\n");
        EXPECT_TRUE(InChild([&] {
            HQVServer server;
            return server.LoadConfig(path.c_str()) && c.check(server.GetSettings()) &&
                   server.GetSettings().bulletinCount == 7;
        })) << c.lines;
    }
}

// What the mail application reads of the settings, through the object
// model's view of the server; without the keys, the defaults. Cloud mode
// reads the same through the plainest view, which the user list asks.
TEST(HServerSettings, MailSettingsAsTheObjectModelSeesThem)
{
    ScratchDirectory scratch;
    const std::string set = scratch.Write("set.ini",
                                          "[Server]\nMailSecretKey=0a1b\nCloud=1\nMailSendAndReceiveMaxSize=25M\n"
                                          "BaseURL=https://mail.example/qv\n[UpperLimit]\nMailCount=900\nServerMailCount=40\n");
    const std::string empty = scratch.Write("empty.ini", "[Server]\n");
    EXPECT_TRUE(InChild([&] {
        HQVServer server;
        server.LoadConfig(set.c_str());
        HGeneralServer* general = GetGeneralServer();
        return std::string(general->GetMailSecretKey()) == "0a1b" && general->IsCloudMode() &&
               GetServer()->IsCloudMode() &&
               general->GetMailSendAndReceiveMaxMB() == 25 && general->GetMailCountLimit() == 900 &&
               general->GetServerMailCountLimit() == 40 &&
               std::string(general->GetConfiguredBaseURL()) == "https://mail.example/qv/";
    }));
    EXPECT_TRUE(InChild([&] {
        HQVServer server;
        server.LoadConfig(empty.c_str());
        HGeneralServer* general = GetGeneralServer();
        return *general->GetMailSecretKey() == 0 && !general->IsCloudMode() && !GetServer()->IsCloudMode() &&
               general->GetMailSendAndReceiveMaxMB() == 0 && general->GetMailCountLimit() == 1500000 &&
               general->GetServerMailCountLimit() == 500000 && *general->GetConfiguredBaseURL() == 0;
    }));
}

TEST(HServerSettings, LaterFileWinsButAnEmptySizeKeepsTheEarlier)
{
    ScratchDirectory scratch;
    const std::string first = scratch.Write("first.ini", "[Server]\nExportMaxFileSize=200M\nPostMaxSize=2\n");
    const std::string second = scratch.Write("second.ini", "[Server]\nExportMaxFileSize=\nPostMaxSize=3M\n");
    EXPECT_TRUE(InChild([&] {
        HQVServer server;
        server.LoadConfig(first.c_str());
        server.LoadConfig(second.c_str());
        return server.GetSettings().exportMaxFileMB == 200 && server.GetSettings().postMaxBytes == 3 << 20;
    }));
}

TEST(HServerSettings, DebugIniSections)
{
    ScratchDirectory scratch;
    const std::string path = scratch.Write("debug.ini",
                                           "[Server]\nXFrameOptions=  DENY  \nThrowPoint=PreScript\n"
                                           "[Env]\nQV_TEST_VARIABLE=set\n"
                                           "[Cookie]\nQVSESSID=abc\n"
                                           "[AutoReceive]\nDisable=2\n"
                                           "[Limit]\nIMPORT_UNIT=5\n");
    EXPECT_TRUE(InChild([&] {
        SetEnvironment({{"HTTP_COOKIE", "a=1; QVSESSID=old; b=2"}});
        HQVServer server;
        HBasicString<> value, cookie;
        GetEnv("QV_TEST_VARIABLE", value);
        GetEnv("HTTP_COOKIE", cookie);
        const HServerSettings& s = server.GetSettings();
        return server.LoadDebugConfig(path.c_str()) && GetEnv("QV_TEST_VARIABLE", value) &&
               value.Compare("set") == 0 && GetEnv("HTTP_COOKIE", cookie) &&
               cookie.Compare("a=1; b=2; QVSESSID=abc") == 0 && s.xFrameOptions.Compare("DENY") == 0 &&
               !s.autoReceiveDisabled && s.importUnit == 5 && s.throwPoint.Compare("PreScript") == 0;
    }));
}

// A missing settings file applies nothing and is no failure; one that is
// there but cannot be read (a folder in its place) is.
TEST(HServerSettings, MissingFileKeepsTheDefaults)
{
    ScratchDirectory scratch;
    std::filesystem::create_directory(scratch / "folder.ini");
    EXPECT_TRUE(InChild([&] {
        HQVServer server;
        const bool missing = server.LoadConfig((scratch / "missing.ini").c_str()) &&
                             server.LoadDebugConfig((scratch / "missing.ini").c_str());
        const bool folder = server.LoadConfig((scratch / "folder.ini").c_str());
        const HServerSettings& s = server.GetSettings();
        return missing && !folder && s.usePush && s.mailCount == 1500000 && s.xFrameOptions.Compare("SAMEORIGIN") == 0 &&
               s.makeIndexUnit == 1000;
    }));
}

// qv.ini's HttpProxy is the proxy of the system object's HTTP service: a
// request of the service goes to it with the whole URL.
TEST(HServerSettings, HttpProxyIsTheHttpServiceProxy)
{
    ScratchDirectory scratch;
    std::string received;
    LoopbackServer proxy([&received](int peer) {
        received = LoopbackServer::ReadUntil(peer, "\r\n\r\n");
        LoopbackServer::Write(peer, "HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nvia proxy");
    });
    const std::string path =
        scratch.Write("qv.ini", "[Server]\nHttpProxy=127.0.0.1:" + std::to_string(proxy.Port()) + "\n");
    EXPECT_TRUE(InChild([&] {
        HQVServer server;
        auto* service = dynamic_cast<HHttpService*>(GetSystem()->GetObject("HttpService"));
        if (!service || !server.LoadConfig(path.c_str()))
            return false;
        HHttpResponse* response = service->RequestString(HHttpClient::kGet, "http://www.example.com/page", nullptr, 0);
        return response && std::string(response->GetProperty("Body")->GetString()) == "via proxy";
    }));
    EXPECT_EQ(received.rfind("GET http://www.example.com/page HTTP/1.0\r\n", 0), 0u) << received;
}

TEST(HServerURLs, BaseURL)
{
    const struct {
        std::map<std::string, std::string> environment;
        const char* settings;
        const char* expected;  // null: no base URL
    } cases[] = {
        // What the client sends names no base: Host (even with UseHttpHost),
        // the SERVER_NAME a web server takes from it, a Referer. Without a
        // configured base, links are the script's folder alone.
        {{{"HTTPS", "on"}, {"HTTP_HOST", "h.example"}, {"SCRIPT_NAME", "/scripts/qv.cgi"}}, "UseHttpHost=On",
         "/scripts/"},
        {{{"SERVER_NAME", "s.example"}, {"SERVER_PORT", "8080"}, {"SCRIPT_NAME", "/scripts/qv.cgi"}}, "",
         "/scripts/"},
        {{{"SERVER_NAME", "s.example"}, {"SCRIPT_NAME", "qv.cgi"}}, "", nullptr},
        {{{"HTTP_HOST", "s.example"}, {"SERVER_NAME", "s.example"}, {"SCRIPT_NAME", "/a/qv.cgi"},
          {"HTTP_REFERER", "http://s.example/b/qv.cgi?page=x"}},
         "", "/a/"},
        {{{"HTTP_HOST", "evil.example"}, {"HTTP_REFERER", "http://evil.example/qv.cgi"}, {"SCRIPT_NAME", "/a/qv.cgi"}},
         "UseHttpHost=On\nBaseURL=https://gw.example/qv", "https://gw.example/qv/"},
        {{{"HTTP_HOST", "evil.example"}}, "BaseURL=http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
    };
    ScratchDirectory scratch;
    for (const auto& c : cases) {
        const std::string path = scratch.Write("qv.ini", std::string("[Server]\n") + c.settings + "\n");
        EXPECT_TRUE(InChild([&] {
            SetEnvironment(c.environment);
            HQVServer server;
            server.LoadConfig(path.c_str());
            HBasicString<> url;
            const bool built = server.GetBaseURL(url);
            return c.expected ? built && url.Compare(c.expected) == 0 : !built;
        })) << (c.expected ? c.expected : "none");
    }
    EXPECT_TRUE(InChild([] {
        HQVServer server;
        HBasicString<> address;
        return !server.GetRemoteAddress(address) && address.IsEmpty();
    }));
}

TEST(HServerHeaders, HeaderLines)
{
    EXPECT_TRUE(InChild([] {
        CapturedOutput output;
        HQVServer server;
        server.SetCharset("UTF-8;BOM");
        server.WriteContentType("text/calendar; charset=UTF-8\r\nX-Injected: 1");
        server.WriteContentType();
        return output.Text() ==
               "X-Content-Type-Options: nosniff\nX-Frame-Options: SAMEORIGIN\nX-XSS-Protection: 1; mode=block\n"
               "X-UA-Compatible: IE=Edge\nContent-Type:text/calendar; charset=UTF-8  X-Injected: 1; charset=UTF-8\n\n"
               "\xEF\xBB\xBF";
    }));
    EXPECT_TRUE(InChild([] {
        CapturedOutput output;
        HQVServer server;
        server.GetSettings().xFrameOptions = "";
        server.SetCharset("Shift_JIS;NCR");
        server.WriteContentType();
        server.WriteContentType();
        return output.Text() ==
               "X-Content-Type-Options: nosniff\nX-XSS-Protection: 1; mode=block\nX-UA-Compatible: IE=Edge\n"
               "Content-Type: text/html; charset=Shift_JIS\n\n";
    }));
}

TEST(HServerHeaders, CharsetsSelectTheOutputConverters)
{
    EXPECT_TRUE(InChild([] {
        HQVServer server;
        server.SetCharset("shift_jis;ncr");
        const bool shiftJis = GetOutputSlot().GetConverter() && GetOutputSlot().IsNCR();
        server.SetPreOutputEncoding("EUC-JP");
        const bool eucJp = GetPreOutputSlot().GetConverter() && !GetPreOutputSlot().IsNCR();
        server.SetCharset("UTF-8;BOM");
        server.SetPreOutputEncoding(nullptr);
        return shiftJis && eucJp && !GetOutputSlot().GetConverter() && !GetPreOutputSlot().GetConverter();
    }));
}

// Expires is the system object's request time plus the age, in Greenwich
// time whatever the zone. The time is set as debug.ini's "TimeStamp" sets
// it, so the real clock ticking on during the request cannot move it.
TEST(HServerHeaders, CacheHeadersAtRequestTime)
{
    const struct {
        int32_t requestTime;
        uint32_t maxAge;
        const char* expires;
    } cases[] = {
        {1709640000, 3600, "Tue, 05-Mar-2024 13:00:00 GMT"},  // 2024-03-05 12:00:00 UTC
        {1709249400, 3600, "Fri, 01-Mar-2024 00:30:00 GMT"},  // over a leap day's midnight
        {1767225599, 1, "Thu, 01-Jan-2026 00:00:00 GMT"},     // over a year's end
        {1709668800, 0, "Tue, 05-Mar-2024 20:00:00 GMT"},     // already the next day in Tokyo
        {2147483647, 3600, "Tue, 19-Jan-2038 04:14:07 GMT"},  // past the last 32-bit second
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(InChild([&] {
            CapturedOutput output;
            HQVServer server;
            HSystem::GetInstance().SetSetting("TimeStamp", HValue().SetTimeStamp(c.requestTime));
            server.WriteCacheHeaders(true, c.maxAge);
            server.WriteCacheHeaders(false, 0);  // once per response
            return output.Text() ==
                   "Cache-Control: max-age=" + std::to_string(c.maxAge) + "\nExpires: " + c.expires + "\n";
        })) << c.expires;
    }
    EXPECT_TRUE(InChild([] {
        CapturedOutput output;
        HQVServer server;
        server.WriteCacheHeaders(false, 0);
        return output.Text() == "Cache-Control: no-cache\nPragma: no-cache\nExpires: -1\n";
    }));
}

// The target of a relative redirect is the configured base, else a path on
// the server the browser asked; the Host header never names it.
TEST(HServerHeaders, Redirects)
{
    const struct {
        const char* target;
        const char* baseURL;
        const char* expected;
    } cases[] = {
        {"https://other.example/x", "", "Location: https://other.example/x\r\n\r\n"},
        {"qv.cgi?page=Top\r\nSet-Cookie: x", "", "Location: /a/qv.cgi?page=Top  Set-Cookie: x\r\n\r\n"},
        {"", "", "Location: /a/qv.cgi?\r\n\r\n"},
        {"qv.cgi?page=Top", "https://gw.example/a/", "Location: https://gw.example/a/qv.cgi?page=Top\r\n\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(InChild([&] {
            SetEnvironment({{"SERVER_NAME", "s.example"}, {"HTTP_HOST", "evil.example"}, {"SCRIPT_NAME", "/a/qv.cgi"}});
            CapturedOutput output;
            HQVServer server;
            server.GetSettings().baseURL = c.baseURL;
            server.SetRedirectURL(c.target);
            server.WriteRedirect();
            return output.Text() == c.expected;
        })) << c.target;
    }
}

// The method and page are the request's as it came in (the log context),
// not the environment's method or a page the request was switched to.
TEST(HServerErrors, ErrorQuery)
{
    const struct {
        int code;
        const char* method;
        const char* page;
        const char* odb;
        const char* expected;
    } cases[] = {
        {0, "", "", "db/sub\\data.dbmx", "error=&odb=data.dbmx"},
        {302, "POST", "Top", nullptr, "error=302&method=POST&page=Top"},
        {10105, "GET", "", "plain.odbx", "error=10105&method=GET&odb=plain.odbx"},
        {-1, "", "Top", nullptr, "error=-1&page=Top"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(InChild([&] {
            SetEnvironment({{"REQUEST_METHOD", "HEAD"}});
            HQVServer server;
            SetLogContext(0, "", c.method, c.page);
            server.SetPageName("Login");
            server.SetErrorCode(c.code);
            if (c.odb)
                GetRequestArgs().Add("ODBName")->GetValue().SetString(c.odb);
            HBasicString<> query;
            server.GetErrorQuery(query);
            return query.Compare(c.expected) == 0;
        })) << c.expected;
    }
}

TEST(HServerPages, PageFilesStayInsideThePageFolder)
{
    ScratchDirectory scratch;
    scratch.Write("qv.ini", "[Server]\n");
    std::system(("mkdir -p '" + scratch.Path() + "/tx5/page'").c_str());
    scratch.Write("tx5/page/Top.html", "x");
    scratch.Write("tx5/page/Top.html.bak", "x");
    scratch.Write("tx5/page/QVIndex.html", "x");
    EXPECT_TRUE(InChild([&] {
        SetEnvironment({{"X_TARVEX_QUADEN_USER_DIR", scratch.Path()}});
        HQVServer server;
        server.SetupUserDirectory();
        HBasicString<> path;
        return server.FindPageFile("Top", path, true) && path.Compare((scratch / "tx5/page/Top.html").c_str()) == 0 &&
               server.FindPageFile("Top.html.bak", path, true) && !server.FindPageFile("../tx5/page/Top", path, true) &&
               !server.FindPageFile("/etc/passwd", path, true) && server.FindPageFile("", path, true) &&
               !server.FindPageFile("", path, false) && !server.FindPageFile("Missing", path, true);
    }));
}

namespace {

// A page of the scripted server: the text it writes, then the switch it
// throws: none, one without a page (empty name), or one to the named page;
// or, with raise, whatever raise throws.
struct ScriptedPage {
    std::string text;
    std::optional<std::string> switchTo{};
    int code = 0;
    std::function<void()> raise{};
};
using ScriptedPages = std::map<std::string, ScriptedPage>;

// A server whose pages are scripted. It records the pages run and the codes
// reported; switchInStage makes the last stage before the page switch.
class ScriptedPagesServer : public HQVServer {
public:
    ScriptedPagesServer(ScriptedPages pages, const char* first, const char* switchInStage = nullptr)
        : m_pages(std::move(pages)), m_first(first), m_switchInStage(switchInStage)
    {
    }
    void InitPage() override { SetPageName(m_first); }
    void InitInstance() override
    {
        if (m_switchInStage)
            throw HSwitchPageException(m_switchInStage, 0, __FILE__, __LINE__);
    }
    void Execute() override
    {
        const std::string name = GetPageName().GetText();
        trace += (trace.empty() ? "" : " ") + name;
        const ScriptedPage& page = m_pages.at(name);
        GetPageOutput().Write(page.text.data(), int(page.text.size()));
        if (page.raise)
            page.raise();
        if (!page.switchTo)
            return;
        if (page.switchTo->empty())
            throw HSwitchPageException(page.code, __FILE__, __LINE__);
        throw HSwitchPageException(page.switchTo->c_str(), page.code, __FILE__, __LINE__);
    }
    void ReportError(int code) override { trace += " error " + std::to_string(code); }

    std::string trace;

private:
    ScriptedPages m_pages;
    const char* m_first;
    const char* m_switchInStage;
};

// Pages L0, L1, ... each switching to the next with the code.
ScriptedPages SwitchLoop(int code)
{
    ScriptedPages pages;
    for (int index = 0; index < 6; ++index)
        pages["L" + std::to_string(index)] = {"", "L" + std::to_string(index + 1), code};
    return pages;
}

// Page output that holds page text while buffering is on and lets header
// lines go ahead of it, as the program's does, so that text dropped before
// it went out is seen to go.
class HeldOutput : public HPageOutput {
public:
    HeldOutput() { SetPageOutput(this); }
    ~HeldOutput() override { SetPageOutput(nullptr); }
    void Write(const char* text, int length) override { (m_buffering ? m_held : sent).append(text, size_t(length)); }
    void WriteHead(const char* text, int length) override { sent.append(text, size_t(length)); }
    void SetBuffering(bool on, int) override
    {
        if (!on)
            Flush();
        m_buffering = on;
    }
    void Flush() override
    {
        sent += m_held;
        m_held.clear();
    }
    void DiscardBuffered() override { m_held.clear(); }
    bool HasBuffered() const override { return !m_held.empty(); }

    std::string sent;

private:
    std::string m_held;
    bool m_buffering = false;
};

// A user folder with the folders the run needs; the program path inside it.
std::string MakeInstallation(const ScratchDirectory& scratch)
{
    std::filesystem::create_directories(scratch / "tx5/data");
    std::filesystem::create_directories(scratch / "tx5/tmp");
    return scratch / "qv.cgi";
}

} // namespace

// A switch runs the named page in place of the running one, also one thrown
// by a stage before the page; after four switches the fifth is reported
// with its code (101 for none), and so is a switch that names no page.
TEST(HServerRun, PageSwitches)
{
    const struct {
        const char* label;
        ScriptedPages pages;
        const char* first;
        const char* switchInStage;
        const char* trace;
    } cases[] = {
        {"one switch", {{"A", {"", "B"}}, {"B", {}}}, "A", nullptr, "A B"},
        {"from a stage", {{"A", {}}, {"B", {}}}, "A", "B", "B"},
        {"no page named", {{"A", {"", "", 7}}}, "A", nullptr, "A error 7"},
        {"no page, no code", {{"A", {"", ""}}}, "A", nullptr, "A error 101"},
        {"a loop", SwitchLoop(0), "L0", nullptr, "L0 L1 L2 L3 L4 error 101"},
        {"a loop with a code", SwitchLoop(14146), "L0", nullptr, "L0 L1 L2 L3 L4 error 14146"},
    };
    for (const auto& c : cases) {
        ScratchDirectory scratch;
        const std::string program = MakeInstallation(scratch);
        EXPECT_TRUE(InChild([&] {
            ScriptedPagesServer server(c.pages, c.first, c.switchInStage);
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            server.Run(1, argv);
            if (server.trace != c.trace)
                std::fprintf(stderr, "%s\n", server.trace.c_str());
            return server.trace == c.trace;
        })) << c.label;
    }
}

// In a request whose text is held until its end, what the page before a
// switch wrote never goes out.
TEST(HServerRun, SwitchDropsTheHeldTextOfThePageBefore)
{
    ScratchDirectory scratch;
    const std::string program = MakeInstallation(scratch);
    EXPECT_TRUE(InChild([&] {
        SetEnvironment({{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "ct=1"}});
        HeldOutput output;
        ScriptedPagesServer server({{"A", {"first page\n", "B"}}, {"B", {"second page\n"}}}, "A");
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        server.Run(1, argv);
        const bool dropped = server.trace == "A B" && output.sent.find("first page") == std::string::npos &&
                             output.sent.size() > 12 && output.sent.substr(output.sent.size() - 12) == "second page\n";
        if (!dropped)
            std::fprintf(stderr, "%s\n%s\n", server.trace.c_str(), output.sent.c_str());
        return dropped;
    }));
}

// A page that chose its own header block and wrote its answer: when the
// commit after it fails, the answer never goes out, so a client does not
// read success and then the failure.
TEST(HServerRun, AFailedCommitDropsTheAnswerThePageWrote)
{
    class FailingCommit : public ScriptedPagesServer {
    public:
        using ScriptedPagesServer::ScriptedPagesServer;
        void Commit() override { HTHROW(HServerException, 403); }
    };
    for (const char* method : {"POST", "GET"}) {
        ScratchDirectory scratch;
        const std::string program = MakeInstallation(scratch);
        EXPECT_TRUE(InChild([&] {
            SetEnvironment({{"REQUEST_METHOD", method}, {"QUERY_STRING", "ct=1"}, {"CONTENT_LENGTH", "0"}});
            HeldOutput output;
            FailingCommit* self = nullptr;
            FailingCommit server(
                {{"A", {"<answer/>\n", std::nullopt, 0, [&] { self->WriteContentType("application/soap+xml"); }}}}, "A");
            self = &server;
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            server.Run(1, argv);
            const bool dropped = server.trace == "A error 403" && output.sent.find("<answer/>") == std::string::npos;
            if (!dropped)
                std::fprintf(stderr, "%s\n%s\n", server.trace.c_str(), output.sent.c_str());
            return dropped;
        })) << method;
    }
}

// Each kind of failure that reaches the run is reported with its code; a
// store that is busy or locked (cause 12 of the stores' exception) is the
// retryable 102, not a file error.
TEST(HServerRun, FailuresAreReportedWithTheirCodes)
{
    const struct {
        const char* label;
        std::function<void()> raise;
        int code;
    } cases[] = {
        {"busy store", [] { HTHROW(HDatabaseException, HFileException::lockViolation); }, 102},
        {"full disk store", [] { HTHROW(HDatabaseException, HFileException::diskFull); }, 3},
        {"store failure", [] { HTHROW(HDatabaseException, HFileException::genericException); }, 3},
        {"locked file", [] { HTHROW(HFileException, HFileException::lockViolation); }, 3},
        {"bad seek", [] { HTHROW(HFileException, HFileException::badSeek); }, 4},
        {"server code", [] { HTHROW(HServerException, 10105); }, 10105},
        {"application code", [] { HTHROW(HQVException, 14146); }, 14146},
        {"not found", [] { HTHROW(HNotFoundException); }, 101},
        {"invalid argument", [] { HTHROW(HInvalidArgumentException); }, 101},
        {"bad allocation", [] { HTHROW(HBadAllocException); }, 101},
        {"memory", [] { throw HMemoryException(); }, 2},
        {"standard allocation", [] { throw std::bad_alloc(); }, 2},
        {"integer", [] { throw 7; }, 7},
        {"anything else", [] { throw std::runtime_error("x"); }, 101},
    };
    for (const auto& c : cases) {
        ScratchDirectory scratch;
        const std::string program = MakeInstallation(scratch);
        const std::string expected = "A error " + std::to_string(c.code);
        EXPECT_TRUE(InChild([&] {
            ScriptedPagesServer server({{"A", {"", std::nullopt, 0, c.raise}}}, "A");
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            server.Run(1, argv);
            if (server.trace != expected)
                std::fprintf(stderr, "%s\n", server.trace.c_str());
            return server.trace == expected;
        })) << c.label;
    }
}

// The product server's decisions as a client of a real lighttpd sees them:
// the error page each kind of request gets (status line, X-Tarvex-Error,
// Content-Type, the installation's default error templates), the pages that
// may not be asked for, the sessions of administration pages, the
// maintenance window, the WSDL query and the pages' outgoing HTTP.
#include <gtest/gtest.h>
#include <picojson.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "HttpFetch.h"
#include "LighttpdServer.h"
#include "ScratchDirectory.h"
#include "ServerProcess.h"
#include "QV/system/login/HSessionManager.h"

namespace {

// The four agents serve the expectations of ErrorPageByRequestKind: for a Touch page, Android and
// iPhone get the mobile error page, iPad and desktop the ordinary one.
constexpr const char* kAndroid =
    "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36";
constexpr const char* kIPhone = "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 "
                                "(KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1";
// This text contains Mobile just as the phones' do, yet the ordinary error page is expected for
// it, so the word Mobile alone cannot decide which page is sent.
constexpr const char* kIPad = "Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X) AppleWebKit/605.1.15 "
                              "(KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1";
constexpr const char* kDesktop = "Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0";

// One server and its installation directory are shared by the tests of the suite. Pages written by
// one test stay for the next, and a test that changes settings or data files has to put them back.
class QVServerEndToEnd : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = new LighttpdServer(QV_SOURCE_ROOT, QV_EXECUTABLE);
        // These pages answer with their own name, so the text "page Plain" in an answer shows that
        // the page itself ran and not an error template.
        for (const char* page : {"ScriptletX", "Scriptletfoo", "ScriptletSystemUserDataExportX", "LibraryA",
                                 "TemplateA", "AjaxTemplateA", "AjaxXHRData", "Plain", "SystemMaintenance",
                                 "SystemUser", "EnvSettings", "Env", "Wsdl"})
            WritePage(page, std::string("page ") + page + "\n");
        // Lines that begin with an apostrophe are script. The word is stored in the session before
        // the error is thrown, so the Note page can later show whether the stored value survived
        // the failed request.
        WritePage("SystemNote", "'$System.Session.Note = $word\n'$x = $System.ThrowError $code\n");
        WritePage("SystemNoteDisable", "'$System.Session.Note = $word\n'$x = $System.ThrowError \"QVDisable\"\n");
        WritePage("SystemKeep", "'$System.Session.Note = $word\nkept\n");
        WritePage("QVDisable", "disabled\n");
        WritePage("Note", "[$System.Session.Note]\n");
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    static void WritePage(const std::string& name, const std::string& text)
    {
        std::ofstream(s_server->Home() + "/tx5/page/" + name + ".html") << text;
    }
    static HttpAnswer Post(const std::string& path, const std::string& body,
                           const std::map<std::string, std::string>& headers = {})
    {
        // The path is appended as it stands, so callers leave out the leading slash and may add a
        // query. The body is passed as a C string and would end at a NUL byte; the NUL in a page
        // name is sent as %00.
        return Fetch("POST", s_server->BaseURL() + path, headers, body.c_str());
    }
    static HttpAnswer Get(const std::string& path, const std::map<std::string, std::string>& headers = {})
    {
        return Fetch("GET", s_server->BaseURL() + path, headers);
    }

    static LighttpdServer* s_server;
};

LighttpdServer* QVServerEndToEnd::s_server = nullptr;

} // namespace

// POST requests: their header block is still open when the page fails, so
// the error answer chooses its own status line and Content-Type.
TEST_F(QVServerEndToEnd, ErrorPageByRequestKind)
{
    // The rows also show precedence: ViewXML=1 turns both the ordinary and the JSON answer into an
    // error element, but a user-sync page keeps its own XML form, and there the code changes from
    // 302 to 10113.
    const struct {
        const char* path;
        std::map<std::string, std::string> headers;
        const char* body;
        const char* error;
        const char* contentType;
        const char* page;  // text only that error template writes
    } cases[] = {
        {"qv.cgi", {}, "page=Nowhere", "302", "text/html; charset=UTF-8", "<p>Error code: 302</p>"},
        {"qv.cgi/v1/schedule", {}, "x=1", "302", "application/json; charset=utf-8", "{\"error\":{\"code\":302}}"},
        // The SOAP endpoint refuses a body that is no envelope before the
        // page is looked for.
        {"qv.cgi?page=Nowhere", {{"Content-Type", "application/soap+xml; charset=utf-8"}}, "<e/>", "19101",
         "application/soap+xml; charset=\"utf-8\"", "<soap:Detail><code>19101</code>"},
        {"qv.cgi", {{"User-Agent", kAndroid}}, "page=TouchSchedule", "302", "text/html; charset=UTF-8",
         "name=\"viewport\""},
        {"qv.cgi", {{"User-Agent", kIPhone}}, "page=touchschedule", "302", "text/html; charset=UTF-8",
         "name=\"viewport\""},
        {"qv.cgi", {{"User-Agent", kIPad}}, "page=TouchSchedule", "302", "text/html; charset=UTF-8",
         "<p>Error code: 302</p>"},
        {"qv.cgi", {{"User-Agent", kDesktop}}, "page=TouchSchedule", "302", "text/html; charset=UTF-8",
         "<p>Error code: 302</p>"},
        {"qv.cgi", {{"User-Agent", kAndroid}}, "page=Nowhere", "302", "text/html; charset=UTF-8",
         "<p>Error code: 302</p>"},
        {"qv.cgi", {}, "page=Nowhere&ViewXML=1", "302", "text/html; charset=UTF-8", "<error code=\"302\"/>"},
        {"qv.cgi/v1/schedule", {}, "ViewXML=1", "302", "text/html; charset=UTF-8", "<error code=\"302\"/>"},
        {"qv.cgi", {}, "page=DBWistarUserSync", "302", "application/xml", "<result status=\"error\" code=\"302\"/>"},
        // Any other error page of a user-sync request becomes its own XML
        // answer with 10113.
        {"qv.cgi", {}, "page=DBWistarUserSync&ViewXML=1", "10113", "application/xml",
         "<result status=\"error\" code=\"10113\"/>"},
    };
    for (const auto& c : cases) {
        HttpAnswer answer = Post(c.path, c.body, c.headers);
        const std::string label = std::string(c.path) + " " + c.body;
        // An error is still delivered with HTTP status 200; its code is in X-Tarvex-Error. Reading
        // a missing header with [] gives an empty string, which fails the comparison and lets the
        // remaining rows run.
        EXPECT_EQ(answer.status, 200) << label;
        EXPECT_EQ(answer.headers["X-Tarvex-Error"], c.error) << label;
        EXPECT_EQ(answer.headers["Content-Type"], c.contentType) << label;
        EXPECT_NE(answer.body.find(c.page), std::string::npos) << label << "\n" << answer.body;
    }
}

TEST_F(QVServerEndToEnd, JsonErrorIsJsonAndSoapFaultIsXml)
{
    // Python's json and xml.etree read what the clients of the two
    // interfaces would read.
    const HttpAnswer json = Post("qv.cgi/v1/schedule", "x=1");
    picojson::value value;
    ASSERT_EQ(picojson::parse(value, RunPythonReference("json_reformat.py", json.body)), "") << json.body;
    EXPECT_EQ(value.get("error").get("code").get<double>(), 302);

    const HttpAnswer soap = Post("qv.cgi?page=Nowhere", "<e/>", {{"Content-Type", "application/soap+xml"}});
    EXPECT_EQ(RunPythonReference("soap_fault.py", soap.body), "soap:Receiver 19101\n") << soap.body;
}

TEST_F(QVServerEndToEnd, PagesThatMayNotBeAskedFor)
{
    // Page names are sent percent-encoded: .%2FScriptletX stands for ./ScriptletX, and %5C is a
    // backslash. The refusal is expected for these spellings and for other letter case, while
    // ScriptletSystemUserDataExportX runs despite its prefix. AjaxXHRData is refused with its own
    // code, 10103, unless X-Requested-With is XMLHttpRequest, whose letter case does not matter.
    const struct {
        const char* page;
        const char* requestedWith;
        const char* error;  // empty: the page ran
    } cases[] = {
        {"Plain", nullptr, ""},
        {"Scriptletfoo", nullptr, "302"},
        {"scriptletFOO", nullptr, "302"},
        {"ScriptletX", nullptr, "302"},
        {".%2FScriptletX", nullptr, "302"},
        {".%2F.%2F%2FScriptletX", nullptr, "302"},
        {".%5CScriptletX", nullptr, "302"},
        {"ScriptletX%00", nullptr, "302"},
        {"ScriptletSystemUserDataExportX", nullptr, ""},
        {"LibraryA", nullptr, "302"},
        {"TemplateA", nullptr, "302"},
        {"AjaxTemplateA", nullptr, "302"},
        {"AjaxXHRData", nullptr, "10103"},
        {"AjaxXHRData", "XMLHttpRequest", ""},
        {"AjaxXHRData", "xmlhttprequest", ""},
        {"AjaxXHRData", "fetch", "10103"},
        {".%2FAjaxXHRData", nullptr, "10103"},
        {"sub%2F..%2FPlain", nullptr, "302"},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> headers;
        if (c.requestedWith)
            headers["X-Requested-With"] = c.requestedWith;
        HttpAnswer answer = Post("db.cgi", std::string("page=") + c.page, headers);
        const std::string label = std::string(c.page) + " " + (c.requestedWith ? c.requestedWith : "");
        // The generated pages begin with "page ", so that text must be missing from a refusal and
        // must open the answer of a page that ran.
        if (*c.error) {
            EXPECT_EQ(answer.headers["X-Tarvex-Error"], c.error) << label;
            EXPECT_EQ(answer.body.find("page "), std::string::npos) << label << answer.body;
        } else {
            EXPECT_EQ(answer.headers.count("X-Tarvex-Error"), 0u) << label;
            // With position 0, rfind tries only the start of the body, which makes this a prefix
            // test.
            EXPECT_EQ(answer.body.rfind("page ", 0), 0u) << label << answer.body;
        }
    }
}

TEST_F(QVServerEndToEnd, AdministrationPagesGetASession)
{
    // Env and EnvSettings together show that the name Env is matched whole and not as a prefix;
    // the lower-case rows show that case does not matter.
    const struct {
        const char* page;
        bool session;
    } cases[] = {
        {"SystemUser", true}, {"systemuser", true}, {"Env", true}, {"env", true}, {"EnvSettings", false},
        {"Plain", false},
    };
    for (const auto& c : cases) {
        HttpAnswer answer = Get(std::string("qv.cgi?page=") + c.page);
        const std::string cookie = answer.headers["Set-Cookie"];
        // Without a Set-Cookie header the text is empty, rfind gives npos and the comparison is
        // false, which is what the rows without a session expect.
        EXPECT_EQ(cookie.rfind("QVSESSID=", 0) == 0, c.session) << c.page << " " << cookie;
    }
    // A session the browser already has is used, not replaced (it lasts
    // once a page stored something in it).
    const std::string first = Get("qv.cgi?page=SystemKeep&word=x").headers["Set-Cookie"];
    // Cuts off the cookie's attributes: of "QVSESSID=abc; path=/" the part before the first
    // semicolon remains, which is the form a Cookie request header takes.
    const std::string id = first.substr(0, first.find(';'));
    EXPECT_EQ(Get("qv.cgi?page=SystemUser", {{"Cookie", id}}).headers.count("Set-Cookie"), 0u);
}

TEST_F(QVServerEndToEnd, AnAdministrationRequestKeepsItsSessionAfterA404OrTheDisabledPage)
{
    std::string id;
    {
        // The session is made by this process in the server's session folder, so its id is known
        // before the first request. The braces end the session object before the server is asked
        // to use it; the id is kept outside them.
        const std::string folder = s_server->Home() + "/tx5/session";
        auto session = HSessionManager(folder.c_str(), static_cast<int32_t>(time(nullptr)), 0).CreateSession();
        ASSERT_NE(session, nullptr);
        id = session->GetID().GetText();
    }
    signal(SIGTERM, SIG_DFL);
    const std::map<std::string, std::string> cookie = {{"Cookie", "QVSESSID=" + id}};
    // The rows run in order on one session, and kept is the note after each. Only the last two
    // combine _System=1 with a 404 or QVDisable error. Their words differ, so a failed save in the
    // last row would show first instead of second.
    const struct {
        const char* page;
        const char* form;
        const char* kept;
    } cases[] = {
        {"SystemNote", "word=lost&code=404", ""},  // not handed over with _System
        {"SystemNote", "word=lost&code=500&_System=1", ""},
        {"SystemNote", "word=first&code=404&_System=1", "first"},
        {"SystemNoteDisable", "word=second&_System=1", "second"},
    };
    for (const auto& c : cases) {
        Post(std::string("qv.cgi?page=") + c.page, c.form, cookie);
        EXPECT_EQ(Get("qv.cgi?page=Note", cookie).body, std::string("[") + c.kept + "]\n") << c.form;
    }
}

TEST_F(QVServerEndToEnd, MaintenanceWindowSparesTheMaintenancePages)
{
    // The file's presence puts the running server into maintenance; its third line is the notice
    // that the refusal repeats.
    const std::string maint = s_server->Home() + "/tx5/data/maint";
    // No window on line 2: the whole day.
    std::ofstream(maint) << "Maintenance : File\n\nback at noon\n";
    // The three answers are gathered while the file exists and compared after it is gone, because
    // a file left behind would have later tests refused as well.
    HttpAnswer refused = Post("qv.cgi", "page=Plain");
    const HttpAnswer spared = Post("qv.cgi", "page=SystemMaintenance");
    HttpAnswer lowerCase = Post("qv.cgi", "page=systemmaintenance");
    std::remove(maint.c_str());
    EXPECT_EQ(refused.headers["X-Tarvex-Error"], "10105");
    EXPECT_NE(refused.body.find("<p>Under maintenance: 0:0 - 0:0</p>"), std::string::npos) << refused.body;
    EXPECT_NE(refused.body.find("<p>back at noon</p>"), std::string::npos) << refused.body;
    EXPECT_EQ(spared.body, "page SystemMaintenance\n");
    EXPECT_NE(lowerCase.headers["X-Tarvex-Error"], "10105");
    EXPECT_EQ(Post("qv.cgi", "page=Plain").body, "page Plain\n");
}

TEST_F(QVServerEndToEnd, WsdlQueryAsksForTheServiceDescription)
{
    // WsdLx shows that the query is matched by its first four letters without regard to case; wsd
    // is too short to match.
    for (const char* query : {"wsdl", "WSDL", "WsdLx"})
        EXPECT_EQ(Get(std::string("qv.cgi?") + query).body, "page Wsdl\n") << query;
    EXPECT_NE(Get("qv.cgi?wsd").body, "page Wsdl\n");
}

TEST_F(QVServerEndToEnd, NoMobileViewLinkForAGuest)
{
    for (const char* agent : {kAndroid, kIPhone, kIPad}) {
        const HttpAnswer answer = Get("qv.cgi", {{"User-Agent", agent}});
        // Finding the heading shows that the ordinary page came back. An error page could lack the
        // mobile link too and pass the second check for the wrong reason.
        EXPECT_NE(answer.body.find("<h1>Groupware</h1>"), std::string::npos) << answer.body;
        EXPECT_EQ(answer.body.find("mobileview-link-form"), std::string::npos) << answer.body;
    }
}

// A page's resource texts come from the data root's tx5/res, where a key a
// node's file lacks is read from the file above it, and a file missing there
// from the tx5/res of SharedFileDir.
TEST_F(QVServerEndToEnd, PagesShowTheResourceTexts)
{
    const std::string res = s_server->Home() + "/tx5/res";
    std::filesystem::create_directories(res + "/notice");
    std::ofstream(res + "/notice.ini") << "; coding: utf-8\nTitle = \xE3\x81\x8A\xE7\x9F\xA5\xE3\x82\x89\xE3\x81\x9B\nFooter = end\n";
    // This file has Title but no Footer, so notice.mail.footer has to be found in notice.ini while
    // the title comes from here.
    std::ofstream(res + "/notice/mail.ini") << "; coding: utf-8\nTitle = \xE6\x96\xB0\xE7\x9D\x80\n";
    ScratchDirectory shared;
    std::filesystem::create_directories(shared / "tx5/res");
    shared.Write("tx5/res/shared.ini", "; coding: utf-8\nName = shared text\n");
    const std::string settings = s_server->Home() + "/qv.ini";
    const std::string installed = ScratchDirectory::Read(settings);
    // The line goes into the settings of the running server and must stay until the page has been
    // fetched; the saved text is written back before the answer is checked.
    std::ofstream(settings, std::ios::app) << "SharedFileDir=" << shared.Path() << "\n";
    // The four lookups cover a text in the node's own file, one from the file above it, one from
    // the shared directory and one that exists nowhere, which gives an empty string. The keys also
    // differ in letter case from the files.
    WritePage("Resources", "'$a = $System.Command.String.GetResource \"Notice.Mail.Title\"\n"
                           "'$b = $System.Command.String.GetResource \"notice.mail.footer\"\n"
                           "'$c = $System.Command.String.GetResource \"Shared.Name\"\n"
                           "'$d = $System.Command.String.GetResource \"Notice.Missing\"\n"
                           "[$a][$b][$c][$d]\n");
    const HttpAnswer answer = Get("qv.cgi?page=Resources");
    std::ofstream(settings, std::ios::trunc) << installed;
    EXPECT_EQ(answer.body, "[\xE6\x96\xB0\xE7\x9D\x80][end][shared text][]\n");
}

// A page fetches through the system's HTTP service from Python's
// http.server; an error status reaches the page in the response, and
// "IsPost" is 0 on a GET.
TEST_F(QVServerEndToEnd, PagesFetchThroughTheHttpService)
{
    ScratchDirectory files;
    files.Write("hello.txt", "hello from python");
    const uint16_t port = FindFreePort();
    ServerProcess python;
    if (!python.Start({FindProgram("python3"), "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1",
                       "--directory", files.Path()},
                      port, files / "http.log"))
        GTEST_SKIP() << python.Failure();
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    WritePage("HttpFetch", "'set $r = $System.HttpService.Request \"GET\" \"" + base +
                               "hello.txt\"\n[$r.Status]:[$r.Body]:[$System.IsPost]\n");
    WritePage("HttpMissing",
              "'set $r = $System.HttpService.Request \"get\" \"" + base + "missing.txt\"\n[$r.Status]\n");
    EXPECT_EQ(Get("qv.cgi?page=HttpFetch").body, "[200]:[hello from python]:[0]\n");
    // The page's own fetch is a GET both times, so IsPost follows the client's request and not the
    // outgoing one.
    EXPECT_EQ(Post("qv.cgi", "page=HttpFetch").body, "[200]:[hello from python]:[1]\n");
    EXPECT_EQ(Get("qv.cgi?page=HttpMissing").body, "[404]\n");
}

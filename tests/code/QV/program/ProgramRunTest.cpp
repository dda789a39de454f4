// qv run as a web server runs a CGI program (environment, standard input,
// standard output) and from the command line, in a scratch installation made
// by the project's installation script. The echo build answers every page
// with the parameters the server read, as JSON (Python's json reads it back
// through picojson here).
#include <gtest/gtest.h>
#include <picojson.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CgiProcess.h"
#include "ScratchDirectory.h"

using namespace std::string_literals;

namespace {

class ProgramRun : public testing::Test {
protected:
    void SetUp() override
    {
        m_home = m_scratch / "home";
        const std::string command = std::string(QV_SOURCE_ROOT "/scripts/new-installation.sh '") + m_home + "' '" +
                                    QV_ECHO_EXECUTABLE + "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ofstream(m_home + "/tx5/page/Echo.html") << "echo\n";
        // The echo build runs no templates: its error answers are the
        // server's own minimal page.
        std::remove((m_home + "/tx5/page/QVError.html").c_str());
    }

    void WriteFile(const std::string& name, const std::string& text) { std::ofstream(m_home + "/" + name) << text; }

    CgiResult Cgi(std::map<std::string, std::string> environment, const std::string& body = "",
                  const char* program = "qv.cgi")
    {
        if (!environment.count("REQUEST_METHOD"))
            environment["REQUEST_METHOD"] = "GET";
        // A browser that already holds its login-form seed: the header
        // blocks below are those of a returning guest.
        if (!environment.count("HTTP_COOKIE"))
            environment["HTTP_COOKIE"] = "QVLOGINSEED=0123456789abcdef0123456789abcdef";
        environment["SCRIPT_NAME"] = "/qv.cgi";
        return RunCgiProcess(m_home + "/" + program, {}, environment, body, m_home);
    }
    CgiResult Post(const std::string& body, std::map<std::string, std::string> environment = {})
    {
        environment["REQUEST_METHOD"] = "POST";
        if (!environment.count("CONTENT_LENGTH"))
            environment["CONTENT_LENGTH"] = std::to_string(body.size());
        if (!environment.count("QUERY_STRING"))
            environment["QUERY_STRING"] = "page=Echo";
        return Cgi(environment, body);
    }
    CgiResult Command(const std::vector<std::string>& arguments, std::map<std::string, std::string> environment = {})
    {
        return RunCgiProcess(m_home + "/qv.cgi", arguments, environment, "", m_home);
    }

    // The page's JSON answer after the header block.
    static picojson::object Answer(const CgiResult& result)
    {
        const size_t body = result.output.find("\n\n");
        picojson::value value;
        const std::string error =
            body == std::string::npos ? "no body" : picojson::parse(value, result.output.substr(body + 2));
        EXPECT_EQ(error, "") << result.output;
        return value.is<picojson::object>() ? value.get<picojson::object>() : picojson::object{};
    }
    // "name:tag:text" for each parameter, joined by blanks.
    static std::string Parameters(const picojson::object& answer, const char* list = "params")
    {
        std::string out;
        if (!answer.count(list))
            return out;
        for (const picojson::value& item : answer.at(list).get<picojson::array>()) {
            const picojson::array& entry = item.get<picojson::array>();
            if (entry[0].get<std::string>() == "Date")
                continue;
            out += (out.empty() ? "" : " ") + entry[0].get<std::string>() + ":" +
                   std::to_string(static_cast<int>(entry[1].get<double>())) + ":" + entry[2].get<std::string>();
        }
        return out;
    }

    ScratchDirectory m_scratch;
    std::string m_home;
};

// Every answer to a guest tells the web client the login state first.
constexpr const char* kGuestHeaders = "X-TarvexLogin: 1\nX-Tarvex-Forward: 1\n";
constexpr const char* kDefaultHeaders =
    "X-Content-Type-Options: nosniff\n"
    "X-Frame-Options: SAMEORIGIN\n"
    "X-XSS-Protection: 1; mode=block\n"
    "X-UA-Compatible: IE=Edge\n"
    "Content-Type: text/html; charset=UTF-8\n\n";

} // namespace

// Each installation gets a mail secret key and an API token key of its
// own: 64 hexadecimal digits each from the system's randomness, never the
// same twice.
TEST_F(ProgramRun, EachInstallationGetsItsOwnSecretKeys)
{
    const std::string other = m_scratch / "other";
    const std::string command = std::string(QV_SOURCE_ROOT "/scripts/new-installation.sh '") + other + "' '" +
                                QV_ECHO_EXECUTABLE + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const std::string name : {"MailSecretKey=", "TXApiKey="}) {
        std::vector<std::string> keys;
        for (const std::string& home : {m_home, other}) {
            std::ifstream ini(home + "/qv.ini");
            std::string line, key;
            while (std::getline(ini, line))
                if (line.rfind(name, 0) == 0)
                    key = line.substr(name.size());
            EXPECT_EQ(key.size(), 64u) << home << " " << name;
            EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
            keys.push_back(key);
        }
        EXPECT_NE(keys[0], keys[1]) << name;
    }
}

TEST_F(ProgramRun, VersionQuery)
{
    const struct {
        std::vector<std::string> arguments;
        bool printsBuild;
    } cases[] = {
        {{"-v"}, true},
        {{"-v", "extra"}, true},
        {{"-V"}, false},
        {{"--v"}, false},
        {{"x", "-v"}, false},
    };
    for (const auto& c : cases) {
        const CgiResult result = Command(c.arguments);
        EXPECT_EQ(result.output == "10851", c.printsBuild) << c.arguments[0] << ": " << result.output;
        EXPECT_EQ(result.exitCode, 0);
    }
    // With REQUEST_METHOD set, even empty, "-v" is a request parameter.
    const CgiResult cgi = RunCgiProcess(m_home + "/qv.cgi", {"-v"}, {{"REQUEST_METHOD", "GET"}}, "", m_home);
    EXPECT_NE(cgi.output, "10851");
}

TEST_F(ProgramRun, UnknownMethodAnswersNothing)
{
    const CgiResult result = Cgi({{"REQUEST_METHOD", "PUT"}});
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.exitCode, 0);
}

TEST_F(ProgramRun, MissingPageGivesTheErrorPage)
{
    const CgiResult get = Cgi({{"QUERY_STRING", "page=Nowhere"}});
    EXPECT_EQ(get.output, std::string(kGuestHeaders) + kDefaultHeaders + "<html><body>\nQVError</body></html>\n");
    EXPECT_EQ(get.exitCode, 0);

    const CgiResult post = Post("page=..%2FEcho", {{"QUERY_STRING", ""}});
    EXPECT_EQ(post.output,
              std::string(kGuestHeaders) + "X-Tarvex-Error: 302\r\n" + kDefaultHeaders +
                  "<html><body>\nQVError</body></html>\n");

    const CgiResult head = Cgi({{"REQUEST_METHOD", "head"}, {"QUERY_STRING", "page=Echo"}});
    EXPECT_EQ(head.output, std::string(kGuestHeaders) + kDefaultHeaders);
}

// Without qv.ini and debug.ini every setting keeps its default: the page
// runs with the default header block, and the job "task" reports the missing
// qv.ini by its exit code alone.
TEST_F(ProgramRun, MissingSettingsFilesLeaveTheDefaults)
{
    std::remove((m_home + "/qv.ini").c_str());
    std::remove((m_home + "/debug.ini").c_str());
    const CgiResult page = Cgi({{"QUERY_STRING", "page=Echo"}});
    EXPECT_EQ(page.output.rfind(std::string(kGuestHeaders) + kDefaultHeaders + "{", 0), 0u) << page.output;
    EXPECT_EQ(page.exitCode, 0);
    EXPECT_EQ(Parameters(Answer(page)), "page:3:Echo");
    const CgiResult task = Command({"-x", "task"});
    EXPECT_EQ(task.output, "");
    EXPECT_EQ(task.exitCode, 1);
}

TEST_F(ProgramRun, SetUpFailuresAnswerAndExitNonZero)
{
    // A qv.ini that is there but cannot be read, even by root: a folder in
    // its place.
    std::remove((m_home + "/qv.ini").c_str());
    std::filesystem::create_directory(m_home + "/qv.ini");
    const CgiResult noSettings = Cgi({{"QUERY_STRING", "page=Echo"}});
    EXPECT_EQ(noSettings.output.rfind("Status: 500 Internal Server Error\nX-Tarvex-Error: 501\r\n", 0), 0u)
        << noSettings.output;
    EXPECT_NE(noSettings.output.find("qv.ini cannot be read."), std::string::npos);
    EXPECT_EQ(noSettings.exitCode, 1);
    EXPECT_EQ(Command({"-x", "task"}).output, "Error : 501\n");
    std::filesystem::remove(m_home + "/qv.ini");

    WriteFile("qv.ini", "[Server]\n");
    std::system(("rm -rf '" + m_home + "/tx5'").c_str());
    const CgiResult noData = Cgi({{"QUERY_STRING", "page=Echo"}});
    EXPECT_NE(noData.output.find("User directory is not found."), std::string::npos);
    EXPECT_EQ(noData.exitCode, 1);
}

TEST_F(ProgramRun, TypedParametersFromQueryAndForm)
{
    const CgiResult result =
        Post("n=1234&z=0012&big=1234567890&Password=1234&text=%E6%97%A5&empty=&ts=ts.0",
             {{"QUERY_STRING", "page=Echo&a=1&a=2&q=%E6%97%A5&text=%E6%97%A5&x=&v=<b>&Retype=99"}});
    const picojson::object answer = Answer(result);
    EXPECT_EQ(Parameters(answer),
              "page:3:Echo a:1:1 a:1:2 q:3:%E6%97%A5 text:3:\xE6\x97\xA5 v:3:%3Cb%3E Retype:3:99 "
              "n:1:1234 z:3:0012 big:3:1234567890 Password:3:1234 text:3:\xE6\x97\xA5 empty:3: ts:4:ts.0");
    EXPECT_EQ(Parameters(answer, "query"),
              "page:3:Echo a:1:1 a:1:2 q:3:%E6%97%A5 text:3:\xE6\x97\xA5 v:3:%3Cb%3E Retype:3:99");
}

TEST_F(ProgramRun, DateIsAddedUnlessSent)
{
    const auto dateOf = [](const picojson::object& answer) {
        for (const picojson::value& item : answer.at("params").get<picojson::array>())
            if (item.get<picojson::array>()[0].get<std::string>() == "Date")
                return static_cast<int>(item.get<picojson::array>()[1].get<double>());
        return -1;
    };
    EXPECT_EQ(dateOf(Answer(Cgi({{"QUERY_STRING", "page=Echo"}}))), 5);
    EXPECT_EQ(dateOf(Answer(Cgi({{"QUERY_STRING", "page=Echo&date=7"}}))), -1);  // "date" matches "Date"
}

TEST_F(ProgramRun, CommandLineArguments)
{
    // A job name without a registered job runs nothing and ends with 0.
    const CgiResult result = Command({"-x", "nosuchjob", "a=b", "c="});
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(Command({"-x", "config"}).output, "UserDir=" + m_home + "/");
    EXPECT_EQ(Command({"-x", "TASK"}).exitCode, 0);

    ScratchDirectory otherUser;
    std::system(("mkdir -p '" + otherUser.Path() + "/tx5'").c_str());
    EXPECT_EQ(Command({"-x", "task"}, {{"X_TARVEX_QUADEN_USER_DIR", otherUser.Path()}}).exitCode, 1);
}

TEST_F(ProgramRun, DebugStopReportsItsCode)
{
    // A CGI request answers with the error header; the command line writes
    // the code alone on standard error and exits 1 for the codes an operator
    // can retry, 2 for any other.
    const struct {
        const char* debugIni;
        bool commandLine;
        std::string expected;  // start of standard output (CGI), standard error (command line)
        int exitCode;
    } cases[] = {
        {"[Server]\nThrowException=9999\nThrowPoint=initlogin\n", false, "X-Tarvex-Error: 9999\r\n", 0},
        {"[Server]\nThrowException=10105\nThrowPoint=\n", false, "X-Tarvex-Error: 10105\r\n", 0},
        {"[Server]\nThrowException=102\nThrowPoint=PreScript\n", true, "102", 1},
        {"[Server]\nThrowException=103\n", true, "103", 1},
        {"[Server]\nThrowException=10105\n", true, "10105", 1},
        {"[Server]\nThrowException=302\n", true, "302", 2},
        {"[Server]\nThrowException=9999\n", true, "9999", 2},
        {"[server]\nThrowException=9999\n", false, "", 0},  // section names are case-sensitive
    };
    for (const auto& c : cases) {
        WriteFile("debug.ini", c.debugIni);
        const CgiResult result = c.commandLine ? Command({"-x", "task"}) : Post("page=Echo");
        if (c.commandLine) {
            EXPECT_EQ(result.errorOutput, c.expected) << c.debugIni;
            EXPECT_EQ(result.output, "") << c.debugIni;
        } else if (c.expected.empty()) {
            EXPECT_EQ(result.output.find("X-Tarvex-Error"), std::string::npos) << c.debugIni;
        } else {
            EXPECT_EQ(result.output.rfind(kGuestHeaders + c.expected, 0), 0u) << c.debugIni << result.output;
        }
        EXPECT_EQ(result.exitCode, c.exitCode) << c.debugIni;
    }
    WriteFile("debug.ini", "[Server]\nThrowException=10105\nThrowPoint=\n");
    EXPECT_NE(Post("page=Echo").output.find("\nQVError</body>"), std::string::npos);
}

TEST_F(ProgramRun, BodiesAreReadToTheirLengthOrRefused)
{
    const struct {
        std::string body;
        std::string length;
        int errorCode;  // 0: the page ran
    } cases[] = {
        {"a=1", "3", 0},
        {"a=1&b=2", "100", 10600},  // the body ends early
        {"a=1", "-5", 10600},
        {"a=1&tail=ignored", "3", 0},  // bytes past the length are not read
    };
    for (const auto& c : cases) {
        const CgiResult result = Post(c.body, {{"CONTENT_LENGTH", c.length}});
        const bool ran = result.output.find("\"params\"") != std::string::npos;
        EXPECT_EQ(ran, c.errorCode == 0) << c.length << result.output;
        if (c.errorCode) {
            EXPECT_EQ(result.output.rfind(std::string(kGuestHeaders) + "Status: 400 Bad Request\nX-Tarvex-Error: 10600\r\n", 0), 0u) << c.length;
        }
    }
}

// Text that is not what it should be costs the pair it is in, never the
// request: broken escapes stay as sent, long names are names, a pair the
// charset reports malformed is dropped alone, and a zero byte never makes
// a name or value into another one.
TEST_F(ProgramRun, BadTextCostsOnlyItsPair)
{
    const std::string longName(2000, 'n');
    const struct {
        std::string query;
        std::string body;
        std::string expected;
    } cases[] = {
        {"page=Echo", "a=%zz&b=100%&c=%4", "page:3:Echo a:3:%zz b:3:100% c:3:%4"},
        {"page=Echo&q=%zz&text=%G0%41", "", "page:3:Echo q:3:%zz text:3:%G0A"},
        {"page=Echo", longName + "=1", "page:3:Echo " + longName + ":1:1"},
        {"page=Echo&" + longName + "=2", "", "page:3:Echo " + longName + ":1:2"},
        // Not UTF-8 in the UTF-8 output charset: U+FFFD, the pair stays.
        {"page=Echo", "v=%FF&w=1&\xC3=2", "page:3:Echo v:3:\xEF\xBF\xBD w:1:1 \xEF\xBF\xBD:1:2"},
        {"page=Echo&text=%FF&x=1", "", "page:3:Echo text:3:\xEF\xBF\xBD x:1:1"},
        // "\x82" alone is not Shift_JIS.
        {"", "v=%82%A0&bad=%82&encoding=Shift_JIS&page=Echo",
         "v:3:\xE3\x81\x82 encoding:3:Shift_JIS page:3:Echo"},
        // No converter (the escaped ";" names no charset): U+FFFD.
        {"page=Echo&text=%FF&encoding=Shift_JIS%3BNCR", "",
         "page:3:Echo text:3:\xEF\xBF\xBD encoding:3:Shift_JIS%3BNCR"},
        {"page=Echo", "encoding=&v=%FF", "page:3:Echo encoding:3: v:3:\xEF\xBF\xBD"},
        {"page=Echo", "x\0y=1&v=a\0b&w=2&\0=3"s, "page:3:Echo w:1:2"},
        // UTF-7 spells U+0000 without a zero byte.
        {"page=Echo", "encoding=UTF-7&v=%2BAAA-&w=%2BMEI-", "page:3:Echo encoding:3:UTF-7 w:3:\xE3\x81\x82"},
    };
    for (const auto& c : cases) {
        const CgiResult result = Post(c.body, {{"QUERY_STRING", c.query}});
        EXPECT_EQ(result.output.find("X-Tarvex-Error"), std::string::npos) << c.body << result.output;
        EXPECT_EQ(Parameters(Answer(result)), c.expected) << c.query << " " << c.body;
    }
}

// The dates and times sent as their parts are there before any page runs,
// whatever carried them.
TEST_F(ProgramRun, DatesAndTimesAreComposedFromTheirParts)
{
    const CgiResult query = Cgi({{"QUERY_STRING", "page=Echo&d.Year=2024&d.Month=3&d.Day=5"}});
    EXPECT_EQ(Parameters(Answer(query)), "page:3:Echo d.Year:1:2024 d.Month:1:3 d.Day:1:5 d:5:da.2024.3.5");
    EXPECT_EQ(Parameters(Answer(query), "query"), "page:3:Echo d.Year:1:2024 d.Month:1:3 d.Day:1:5");
    const CgiResult form = Post("t=x&t.Hour=24&t.Minute=30&s.Hour=9&s.Minute=5");
    EXPECT_EQ(Parameters(Answer(form)), "page:3:Echo t.Hour:1:24 t.Minute:1:30 s.Hour:1:9 s.Minute:1:5");
    const CgiResult upload =
        Post("--B0\r\nContent-Disposition: form-data; name=\"s.Hour\"\r\n\r\n9\r\n--B0--\r\n",
             {{"CONTENT_TYPE", "multipart/form-data; boundary=B0"}});
    EXPECT_EQ(Parameters(Answer(upload)), "page:3:Echo s.Hour:1:9 s:6:tm.9.0.0");
}

TEST_F(ProgramRun, PostMaxSizeBoundary)
{
    WriteFile("qv.ini", "[Server]\nPostMaxSize=1M\n");
    const std::string fits = "a=" + std::string(1048576 - 2, 'x');
    EXPECT_NE(Post(fits).output.find("\"params\""), std::string::npos);
    const CgiResult over = Post(fits + "x");
    EXPECT_EQ(over.output.rfind(std::string(kGuestHeaders) + "X-Tarvex-Error: 10601\r\n", 0), 0u);
}

TEST_F(ProgramRun, JsonAndSoapBodies)
{
    const picojson::object json =
        Answer(Post("{\"a\": [1, \"\xE6\x97\xA5\"]}", {{"CONTENT_TYPE", "application/json; charset=utf-8"}}));
    EXPECT_EQ(json.at("json").get<std::string>(), "{\"a\":[1,\"\xE6\x97\xA5\"]}");
    // Bytes that are not UTF-8 become U+FFFD before parsing.
    EXPECT_EQ(Answer(Post("[\"\xFF\"]", {{"CONTENT_TYPE", "application/json"}})).at("json").get<std::string>(),
              "[\"\xEF\xBF\xBD\"]");
    for (const char* broken : {"{\"a\":", "[1] trailing", "", "[1e400]"}) {
        const CgiResult result = Post(broken, {{"CONTENT_TYPE", "application/json"}});
        if (*broken) {
            EXPECT_EQ(result.output.rfind(std::string(kGuestHeaders) + "X-Tarvex-Error: 10801\r\n", 0), 0u) << broken;
        }
    }
    // The SOAP endpoint refuses an envelope without a body before any page;
    // the error page still sees the body kept, and no form in it.
    const std::string envelope = "<?xml version=\"1.0\"?><soap:Envelope/>";
    const CgiResult refused = Post(envelope, {{"CONTENT_TYPE", "application/soap+xml; charset=utf-8"}});
    EXPECT_NE(refused.output.find("X-Tarvex-Error: 19101\r\n"), std::string::npos) << refused.output;
    const picojson::object soap = Answer(refused);
    EXPECT_EQ(soap.at("soap").get<std::string>(), envelope);
    EXPECT_EQ(Parameters(soap).rfind("page:3:Echo", 0), 0u);  // a SOAP body is no form
    EXPECT_EQ(Parameters(soap).find("soap"), std::string::npos);
}

TEST_F(ProgramRun, EncodingOfFormParameters)
{
    // "\x82\xA0" is Shift_JIS for U+3042; "\x82" alone is not Shift_JIS.
    const struct {
        std::string body;
        std::string expected;
    } cases[] = {
        {"encoding=Shift_JIS&v=%82%A0", "encoding:3:Shift_JIS v:3:\xE3\x81\x82"},
        {"v=%82%A0&encoding=shift_jis", "v:3:\xE3\x81\x82 encoding:3:shift_jis"},
        {"encoding=Shift_JIS%3BNCR&v=%26%2312354%3B%26%2365%3B", "encoding:3:Shift_JIS;NCR v:3:\xE3\x81\x82" "A"},
        // A charset that cannot be opened: UTF-8 with U+FFFD for bad bytes.
        {"encoding=no-such-charset&v=%FF", "encoding:3:no-such-charset v:3:\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parameters(Answer(Post(c.body + "&page=Echo", {{"QUERY_STRING", ""}}))), c.expected + " page:3:Echo")
            << c.body;
}

namespace {

std::string FilePart(const std::string& name, const std::string& fileName, const std::string& type,
                     const std::string& content)
{
    return "--B0\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + fileName +
           "\"\r\nContent-Type: " + type + "\r\n\r\n" + content + "\r\n";
}

std::string FieldPart(const std::string& name, const std::string& value)
{
    return "--B0\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

} // namespace

TEST_F(ProgramRun, UploadsBecomeFileItemsAndParameters)
{
    const std::string body = FieldPart("page", "Echo") + FilePart("f", "C:\\dir\\my file.txt", "text/plain", "hello\r\n") +
                             FilePart("g", "photo", "application/octet-stream", std::string(70000, 'x')) +
                             FieldPart("t", ".type/image/png") + FieldPart("n", "42") + "--B0--\r\n";
    const CgiResult result = Post(body, {{"CONTENT_TYPE", "multipart/form-data; boundary=\"B0\""}, {"QUERY_STRING", ""}});
    const picojson::object answer = Answer(result);
    EXPECT_EQ(Parameters(answer), "page:3:Echo f:3:my_file.txt g:3:photo.type n:1:42");
    const picojson::array& files = answer.at("files").get<picojson::array>();
    ASSERT_EQ(files.size(), 2u);
    const picojson::object& f = files[0].get<picojson::object>();
    EXPECT_EQ(f.at("content").get<std::string>(), "hello\r\n");
    EXPECT_EQ(f.at("size").get<double>(), 7);
    EXPECT_EQ(f.at("type").get<std::string>(), "text/plain");
    const picojson::object& g = files[1].get<picojson::object>();
    EXPECT_EQ(g.at("content").get<std::string>().size(), 70000u);
    EXPECT_EQ(g.at("type").get<std::string>(), "image/png");
    // Files not moved away are deleted when the process ends.
    EXPECT_FALSE(std::ifstream(f.at("path").get<std::string>()).good());
    EXPECT_NE(f.at("path").get<std::string>().find("/tx5/tmp/"), std::string::npos);
}

TEST_F(ProgramRun, UploadLimitsAndBrokenBodies)
{
    WriteFile("qv.ini", "[Server]\nUploadMaxFileSize=1M\n");
    const auto upload = [this](const std::string& content, const std::string& tail = "--B0--\r\n") {
        const std::string body = FieldPart("page", "Echo") + FilePart("f", "a.bin", "x/y", content) + tail;
        return Post(body, {{"CONTENT_TYPE", "multipart/form-data; boundary=B0"}, {"QUERY_STRING", ""}});
    };
    EXPECT_NE(upload(std::string(1048576, 'a')).output.find("\"files\":[{"), std::string::npos);
    EXPECT_EQ(upload(std::string(1048577, 'a')).output.rfind(std::string(kGuestHeaders) + "X-Tarvex-Error: 10602\r\n", 0), 0u);
    EXPECT_EQ(upload("abc", "").output.rfind(std::string(kGuestHeaders) + "Status: 400 Bad Request\nX-Tarvex-Error: 10600\r\n", 0), 0u);
    // Nothing of a refused upload stays in the temporary folder.
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + m_home + "/tx5/tmp')\"").c_str()), 0);
}

// Parts whose name or value cannot be a parameter are dropped alone, their
// files with them (bad UTF-8 only becomes U+FFFD); a body whose parts use another boundary has no parts.
TEST_F(ProgramRun, UploadPartsThatCannotBeParametersAreDropped)
{
    const std::string body = FieldPart("page", "Echo") + FieldPart("x\0y"s, "1") +
                             FilePart("f", "a\0b.txt"s, "text/plain", "data") +
                             FieldPart("v", "4\0" "2"s) + FieldPart("bad", "\xFF") +
                             FilePart("g", "g.txt", "text/plain", "kept") + FieldPart("w", "2") + "--B0--\r\n";
    const picojson::object answer =
        Answer(Post(body, {{"CONTENT_TYPE", "multipart/form-data; boundary=B0"}, {"QUERY_STRING", ""}}));
    EXPECT_EQ(Parameters(answer), "page:3:Echo bad:3:\xEF\xBF\xBD g:3:g.txt w:1:2");
    ASSERT_EQ(answer.at("files").get<picojson::array>().size(), 1u);
    EXPECT_EQ(answer.at("files").get<picojson::array>()[0].get<picojson::object>().at("content").get<std::string>(),
              "kept");

    const std::string other = "--B1\r\nContent-Disposition: form-data; name=\"n\"\r\n\r\n1\r\n--B1--\r\n";
    const CgiResult result = Post(other, {{"CONTENT_TYPE", "multipart/form-data; boundary=B0"}});
    EXPECT_EQ(result.output.find("X-Tarvex-Error"), std::string::npos) << result.output;
    EXPECT_EQ(Parameters(Answer(result)), "page:3:Echo");
    EXPECT_EQ(Answer(result).at("files").get<picojson::array>().size(), 0u);
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + m_home + "/tx5/tmp')\"").c_str()), 0);
}

// A whole logged-in request through the real qv, started as a web server
// starts a CGI program: a page that needs the login, in a session made by a
// password login. The installation's main store holds 100,000 users; the
// baseline is the same request in an installation of 10 users, timed in
// turns, so "vs_plain" is what the number of users costs a request.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <string>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "BenchUsers.h"
#include "CgiProcess.h"
#include "PairedTiming.h"

namespace {

constexpr const char* kPassword = "bench-pw";

class Installation {
public:
    // A new installation whose users are user0 .. user<users - 1>; the one
    // in the middle logs in.
    Installation(const std::string& name, int users) : m_home(Folder().File(name))
    {
        const std::string command =
            std::string(QV_SOURCE_ROOT) + "/scripts/new-installation.sh '" + m_home + "' '" + QV_EXECUTABLE + "' >/dev/null";
        if (std::system(command.c_str()) != 0)
            return;
        std::ofstream(m_home + "/tx5/page/Members.html")
            << "'$x = $System.Access \"Login\"\nmember [$System.Login.Account]\n";
        m_account = "user" + std::to_string(users / 2);
        if (WriteBenchUsers(m_home + "/tx5/data/quaden.odbx", users, kPassword))
            LogIn();
    }

    bool IsReady() const { return !m_session.empty(); }

    // The members page in the session; its body.
    std::string Members() const
    {
        return Run("GET", "page=Members", "QVSESSID=" + m_session, "").output;
    }

    std::string Expected() const { return "member [" + m_account + "]"; }

private:
    // The login page's seed cookie and ticket, then the password login.
    void LogIn()
    {
        const CgiResult page = Run("GET", "page=Login", "", "");
        const std::string seed = Cookie(page.output, "QVLOGINSEED");
        const std::string ticket = FormTicket(page.output);
        if (seed.empty() || ticket.empty())
            return;
        const CgiResult login = Run("POST", "", "QVLOGINSEED=" + seed,
                                    "_System=Login&_Login=1&page=Members&_Account=" + m_account +
                                        "&Password=" + kPassword + "&csrf_ticket=" + ticket);
        m_session = Cookie(login.output, "QVSESSID");
    }

    // The value a Set-Cookie header of the answer gives the cookie.
    static std::string Cookie(const std::string& answer, const std::string& name)
    {
        const std::string header = "Set-Cookie: " + name + "=";
        const size_t at = answer.find(header);
        if (at == std::string::npos)
            return "";
        const size_t start = at + header.size();
        return answer.substr(start, answer.find_first_of(";\r\n", start) - start);
    }

    CgiResult Run(const std::string& method, const std::string& query, const std::string& cookie,
                  const std::string& body) const
    {
        std::map<std::string, std::string> environment = {
            {"PATH", "/usr/bin:/bin"}, {"GATEWAY_INTERFACE", "CGI/1.1"}, {"REQUEST_METHOD", method},
            {"SCRIPT_NAME", "/qv.cgi"}, {"SCRIPT_FILENAME", m_home + "/qv.cgi"}, {"QUERY_STRING", query},
            {"HTTP_HOST", "127.0.0.1"}, {"SERVER_PORT", "80"}, {"REMOTE_ADDR", "127.0.0.1"},
            {"TZ", "Asia/Tokyo"}};
        if (!cookie.empty())
            environment["HTTP_COOKIE"] = cookie;
        if (method == "POST") {
            environment["CONTENT_LENGTH"] = std::to_string(body.size());
            environment["CONTENT_TYPE"] = "application/x-www-form-urlencoded";
        }
        return RunCgiProcess(m_home + "/qv.cgi", {}, environment, body, m_home);
    }

    std::string m_home;
    std::string m_account;
    std::string m_session;
};

void BM_LoggedInRequestAmong100000Users(benchmark::State& state)
{
    static const Installation large("qv-users-large", BenchSize(100000, 1000));
    static const Installation small("qv-users-small", 10);
    if (!large.IsReady() || !small.IsReady()) {
        state.SkipWithError("the installation or its login failed");
        return;
    }
    // One untimed request of each: the pages are compiled, the first page
    // after the login has done its work.
    large.Members();
    small.Members();
    bool shown = true;
    ComparePaired(
        state, 1, [&] { shown = shown && large.Members().find(large.Expected()) != std::string::npos; },
        [&] { shown = shown && small.Members().find(small.Expected()) != std::string::npos; });
    if (!shown)
        state.SkipWithError("a request did not show the logged-in user");
}
BENCHMARK(BM_LoggedInRequestAmong100000Users)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The schedule's round trips through a real lighttpd: a day's events read
// and one event added through the SOAP API (ScheduleGetEvents,
// ScheduleAddEvents), each timed in turns with the same work through the
// shipped pages in a password login's session (ScheduleWeek's day view,
// ScheduleEntry's form), so "plain_ms" is the page's time and "vs_plain"
// what the API costs over it. An API request carries the user's password,
// so each one pays the check of the stored digest that a page's session
// paid once at its login. The work is done in the server's processes: the
// figures are wall times, the benchmark's own CPU time is the client's.
// One installation with one user and a day of events, served by one
// lighttpd for the whole process and stopped by its pid when it ends.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSize.h"
#include "BenchUsers.h"
#include "LighttpdServer.h"
#include "LoopbackHttp.h"
#include "PairedTiming.h"
#include "SoapEnvelope.h"

namespace {

constexpr const char* kAccount = "user0";
constexpr const char* kPassword = "bench-pw";
// The day read: its events lie from 09:00 in Tokyo on, on the same date in
// UTC, so the pages' day is that day whatever zone the server keeps.
constexpr int kYear = 2030;
constexpr int kMonth = 5;
constexpr int kDay = 14;

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::string TwoDigits(int value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// "2030-05-14T" for month 5, day 14.
std::string DateOf(int month, int day)
{
    return std::to_string(kYear) + "-" + TwoDigits(month) + "-" + TwoDigits(day) + "T";
}

class ScheduleInstallation {
public:
    explicit ScheduleInstallation(int events) : m_events(events)
    {
        try {
            m_server = std::make_unique<LighttpdServer>(QV_SOURCE_ROOT, QV_EXECUTABLE);
        } catch (const std::runtime_error&) {
            return;
        }
        const std::string home = m_server->Home();
        if (!WriteBenchUsers(home + "/tx5/data/quaden.odbx", 1, kPassword, &m_userId) || !SwitchScheduleOn(home))
            return;
        for (int i = 0; i < events; ++i) {
            const int minutes = 9 * 60 + 30 * i;
            const std::string date = DateOf(kMonth, kDay);
            if (!AddByApi(date + TwoDigits(minutes / 60) + ":" + TwoDigits(minutes % 60) + ":00+09:00",
                          date + TwoDigits((minutes + 30) / 60) + ":" + TwoDigits((minutes + 30) % 60) + ":00+09:00"))
                return;
        }
        m_ready = LogIn();
    }

    bool IsReady() const { return m_ready; }
    size_t Events() const { return static_cast<size_t>(m_events); }

    // The day's events as the API lists them: how many.
    size_t DayByApi() const
    {
        const LoopbackHttpAnswer answer = Api("ScheduleGetEvents",
                                              " start=\"" + DateOf(kMonth, kDay) + "00:00:00+09:00\" end=\"" +
                                                  DateOf(kMonth, kDay + 1) + "00:00:00+09:00\"",
                                              "");
        return answer.status == 200 ? Occurrences(answer.body, "<event key=\"") : 0;
    }

    // The same day on the day view of the schedule page: how many.
    size_t DayByPage() const
    {
        const LoopbackHttpAnswer answer = Page("GET",
                                               "/qv.cgi?page=ScheduleWeek&View=Day&Date.Year=" + std::to_string(kYear) +
                                                   "&Date.Month=" + std::to_string(kMonth) + "&Date.Day=" +
                                                   std::to_string(kDay) + "&Members=" + std::to_string(m_userId),
                                               "");
        return answer.status == 200 ? Occurrences(answer.body, "<div class=\"event\"") : 0;
    }

    // One more event through the API, in June, away from the day read.
    bool AddOneByApi()
    {
        const std::string date = DateOf(6, 1 + m_apiAdds++ % 28);
        return AddByApi(date + "10:00:00+09:00", date + "11:00:00+09:00");
    }

    // One more through the entry page's form, in July.
    bool AddOneByPage()
    {
        const std::string body = "page=ScheduleEntry&Do=Entry&Event=Bench-page-" + std::to_string(m_pageAdds) +
                                 "&SetDate.Year=" + std::to_string(kYear) + "&SetDate.Month=7&SetDate.Day=" +
                                 std::to_string(1 + m_pageAdds % 28) +
                                 "&SetTime.Hour=10&SetTime.Minute=0&EndTime.Hour=11&EndTime.Minute=0&sUID=" +
                                 std::to_string(m_userId) + "&csrf_ticket=" + m_formKey;
        ++m_pageAdds;
        const LoopbackHttpAnswer answer = Page("POST", "/qv.cgi", body);
        return answer.status == 200 && answer.body.find("id=\"event\"") != std::string::npos;
    }

private:
    // The module on and an empty schedule store that allows private
    // events, as a new installation's set-up leaves it.
    static bool SwitchScheduleOn(const std::string& home)
    {
        if (!(std::ofstream(home + "/tx5/module/Schedule") << ""))
            return false;
        HSQLiteDatabase store;
        if (!store.Create((home + "/tx5/data/calendar.odbx").c_str(), 3, nullptr))
            return false;
        HPersist* root = store.CreateObject("Object");
        root->SetProperty("Private", 1);
        return store.SetObject("Calendar", root) == 1 && store.Commit(1) && store.Close(nullptr);
    }

    bool AddByApi(const std::string& start, const std::string& end) const
    {
        const std::string event = "<schedule_event event_type=\"normal\" detail=\"Bench-api\"><members><member>"
                                  "<user id=\"" + std::to_string(m_userId) + "\"/></member></members><when>"
                                  "<datetime start=\"" + start + "\" end=\"" + end + "\"/></when></schedule_event>";
        const LoopbackHttpAnswer answer = Api("ScheduleAddEvents", "", event);
        return answer.status == 200 && answer.body.find("<event key=\"") != std::string::npos;
    }

    // A request of the user's, authenticated by the token in its header
    // with a fresh nonce; attributes go onto the parameters element.
    LoopbackHttpAnswer Api(const std::string& action, const std::string& attributes,
                           const std::string& parameters) const
    {
        soap_requests::Envelope envelope = soap_requests::AsUser(kAccount, kPassword, action);
        envelope.service = "schedule";
        envelope.parameters = parameters;
        std::string body = envelope.Text();
        body.replace(body.find("<parameters>"), 12, "<parameters" + attributes + ">");
        return LoopbackHttp(m_server->Port(), "POST", "/qv.cgi?page=PApiSchedule",
                            {"Content-Type: application/soap+xml; charset=utf-8"}, body);
    }

    LoopbackHttpAnswer Page(const std::string& method, const std::string& target, const std::string& body) const
    {
        std::vector<std::string> headers = {"Cookie: QVSESSID=" + m_session};
        if (method == "POST")
            headers.push_back("Content-Type: application/x-www-form-urlencoded");
        return LoopbackHttp(m_server->Port(), method, target, headers, body);
    }

    // The password login on the login page's form, then the session's form
    // key from the entry page.
    bool LogIn()
    {
        const LoopbackHttpAnswer page = LoopbackHttp(m_server->Port(), "GET", "/qv.cgi?page=Login");
        const std::string seed = page.Cookie("QVLOGINSEED");
        const std::string ticket = FormTicket(page.body);
        if (seed.empty() || ticket.empty())
            return false;
        const LoopbackHttpAnswer login =
            LoopbackHttp(m_server->Port(), "POST", "/qv.cgi",
                         {"Cookie: QVLOGINSEED=" + seed, "Content-Type: application/x-www-form-urlencoded"},
                         std::string("_System=Login&_Login=1&page=ScheduleEntry&_Account=") + kAccount +
                             "&Password=" + kPassword + "&csrf_ticket=" + ticket);
        m_session = login.Cookie("QVSESSID");
        if (m_session.empty())
            return false;
        m_formKey = FormTicket(Page("GET", "/qv.cgi?page=ScheduleEntry", "").body);
        return !m_formKey.empty();
    }

    int m_events;
    std::unique_ptr<LighttpdServer> m_server;
    uint32_t m_userId = 0;
    std::string m_session;
    std::string m_formKey;
    int m_apiAdds = 0;
    int m_pageAdds = 0;
    bool m_ready = false;
};

ScheduleInstallation* Installation(benchmark::State& state)
{
    static ScheduleInstallation installation(BenchSize(20, 5));
    if (installation.IsReady())
        return &installation;
    state.SkipWithError("the installation, its events or the login failed");
    return nullptr;
}

// The two sides timed in turns, without the CPU time ratio: our thread's
// CPU time is the client's alone, not the server's work.
template <class ApiWork, class PageWork>
void CompareWithPage(benchmark::State& state, ApiWork api, PageWork page)
{
    ComparePaired(state, 1, api, page);
    state.counters.erase("cpu_vs_plain");
}

void BM_SoapScheduleGetEventsRoundTrip(benchmark::State& state)
{
    ScheduleInstallation* installation = Installation(state);
    if (installation == nullptr)
        return;
    // Checked once, untimed: both sides list every event of the day.
    if (installation->DayByApi() != installation->Events() || installation->DayByPage() != installation->Events()) {
        state.SkipWithError("a side did not list the day's events");
        return;
    }
    CompareWithPage(
        state, [&] { benchmark::DoNotOptimize(installation->DayByApi()); },
        [&] { benchmark::DoNotOptimize(installation->DayByPage()); });
}
BENCHMARK(BM_SoapScheduleGetEventsRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SoapScheduleAddEventsRoundTrip(benchmark::State& state)
{
    ScheduleInstallation* installation = Installation(state);
    if (installation == nullptr)
        return;
    bool added = true;
    CompareWithPage(
        state, [&] { added = installation->AddOneByApi() && added; },
        [&] { added = installation->AddOneByPage() && added; });
    if (!added)
        state.SkipWithError("an event was not added");
}
BENCHMARK(BM_SoapScheduleAddEventsRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

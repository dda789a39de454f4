// qv's files and process state as another local account, the web server and
// a client see them, under a real lighttpd: what the installation keeps
// from other accounts (file modes, no core files), what lighttpd serves of
// the installation folder, what a client gets when qv dies in the middle of
// its answer, and how stores open while another process (Python's sqlite3)
// holds a lock on one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "HttpFetch.h"
#include "LighttpdServer.h"
#include "ScratchDirectory.h"

namespace {

// Another process holding a lock on a store file until the object goes.
class StoreLock {
public:
    // kind: "IMMEDIATE" (readers go on, writers wait) or "EXCLUSIVE".
    StoreLock(const std::string& store, const char* kind)
    {
        m_release = m_scratch / "release";
        const std::string command = "python3 '" QV_TEST_SOURCE_DIR "/fixtures/hold_store_lock.py' '" + store + "' " +
                                    kind + " '" + m_release + "'";
        m_pipe = popen(command.c_str(), "r");
        char line[16] = "";
        m_held = m_pipe && std::fgets(line, sizeof line, m_pipe) && std::string(line) == "locked\n";
    }
    ~StoreLock()
    {
        std::ofstream(m_release).close();
        if (m_pipe)
            pclose(m_pipe);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool IsHeld() const { return m_held; }

private:
    ScratchDirectory m_scratch;
    std::string m_release;
    FILE* m_pipe = nullptr;
    bool m_held = false;
};

std::string ReadText(const std::string& path)
{
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// The line of a /proc file that starts with name, "" when there is none.
std::string ProcLine(const std::string& path, const std::string& name)
{
    std::istringstream lines(ReadText(path));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(name, 0) == 0)
            return line;
    }
    return "";
}

// A process whose parent is parent, 0 when none appears within 5 s.
pid_t WaitForChildOf(pid_t parent)
{
    for (int attempt = 0; attempt < 250; ++attempt) {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            // pid (comm) state ppid ...: comm may hold blanks, so read after ')'.
            const std::string stat = ReadText(entry.path().string() + "/stat");
            const size_t close = stat.rfind(')');
            int ppid = 0;
            if (close != std::string::npos && std::sscanf(stat.c_str() + close + 1, " %*c %d", &ppid) == 1 &&
                ppid == parent)
                return static_cast<pid_t>(std::stoi(name));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

class ProcessStateEndToEnd : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = new LighttpdServer(QV_SOURCE_ROOT, QV_EXECUTABLE);
        WritePage("ReadMark", "mark [$System.Syslog.Mark]\n");
        WritePage("WriteMark", "'$System.Syslog.Mark = $mark\nmarked\n");
        // A System page: its session cookie starts the header block before
        // the page runs.
        WritePage("SystemReadMark", "mark [$System.Syslog.Mark]\n");
        // The first use of the log store makes it.
        Get("qv.cgi?page=ReadMark");
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    static std::string Home() { return s_server->Home(); }
    static std::string LogStore() { return Home() + "/tx5/data/syslog.odbx"; }
    static void WritePage(const std::string& name, const std::string& text)
    {
        std::ofstream(Home() + "/tx5/page/" + name + ".html") << text;
    }
    static HttpAnswer Get(const std::string& path) { return Fetch("GET", s_server->BaseURL() + path); }
    // A form, or a JSON document for the JSON API (a path below /v1/).
    static HttpAnswer Post(const std::string& path, const std::string& body)
    {
        const char* type = path.find("/v1/") != std::string::npos ? "application/json"
                                                                  : "application/x-www-form-urlencoded";
        return Fetch("POST", s_server->BaseURL() + path, {{"Content-Type", type}}, body.c_str());
    }

    static LighttpdServer* s_server;
};

LighttpdServer* ProcessStateEndToEnd::s_server = nullptr;

mode_t Permissions(const std::filesystem::path& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 07777;
}

} // namespace

// The settings hold the installation's secrets and tx5/ its data; what qv
// makes there (stores, journals, sessions) is its owner's only as well.
TEST_F(ProcessStateEndToEnd, InstallationFilesAreTheOwnersOnly)
{
    EXPECT_EQ(Permissions(Home() + "/qv.ini"), 0600u);
    EXPECT_EQ(Permissions(Home() + "/debug.ini"), 0600u);
    EXPECT_EQ(Permissions(Home() + "/tx5"), 0700u);
    EXPECT_EQ(Permissions(Home() + "/tx5/page/Login.html"), 0600u);
    ASSERT_EQ(Get("qv.cgi?page=SystemReadMark").status, 200);
    ASSERT_TRUE(std::filesystem::exists(LogStore()));
    int made = 0;
    for (const char* folder : {"/tx5/data", "/tx5/session", "/tx5/page/binary"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Home() + folder)) {
            EXPECT_EQ(Permissions(entry.path()) & 077, 0u) << entry.path();
            ++made;
        }
    }
    EXPECT_GE(made, 3);
}

// lighttpd hands out the two programs (and / through its index file) and
// nothing else of the folder, whatever an administrator leaves there.
TEST_F(ProcessStateEndToEnd, OnlyTheProgramsAreServed)
{
    std::ofstream(Home() + "/notes.txt") << "notes\n";
    std::filesystem::copy_file(Home() + "/qv.ini", Home() + "/qv.ini.bak",
                               std::filesystem::copy_options::overwrite_existing);
    const struct {
        const char* path;
        bool served;
    } cases[] = {
        {"qv.cgi?page=ReadMark", true},
        {"db.cgi?page=ReadMark", true},
        {"qv.cgi/v1/schedule?page=ReadMark", true},
        {"?page=ReadMark", true},
        {"qv.ini", false},
        {"qv.ini.bak", false},
        {"debug.ini", false},
        {"lighttpd.conf", false},
        {"notes.txt", false},
        {"tx5/page/ReadMark.html", false},
        {"tx5/data/syslog.odbx", false},
        {"tx5/log/lighttpd-error.log", false},
    };
    for (const auto& c : cases) {
        const HttpAnswer answer = Get(c.path);
        if (c.served) {
            EXPECT_EQ(answer.status, 200) << c.path;
            EXPECT_NE(answer.body.find("mark ["), std::string::npos) << c.path;
        } else {
            EXPECT_EQ(answer.status, 403) << c.path;
        }
    }
}

// qv waiting for a store that another process holds: its file mode mask
// and core file limit as the system shows them; killed while it waits, it
// leaves the client lighttpd's error answer, not a page.
TEST_F(ProcessStateEndToEnd, WaitingProcessKeepsItsFilesAndMemoryPrivate)
{
    StoreLock lock(LogStore(), "EXCLUSIVE");
    ASSERT_TRUE(lock.IsHeld());
    HttpAnswer answer;
    std::thread client([&] { answer = Get("qv.cgi?page=SystemReadMark"); });
    const pid_t server = std::stoi(ReadText(Home() + "/tx5/tmp/lighttpd.pid"));
    const pid_t qv = WaitForChildOf(server);
    ASSERT_GT(qv, 0);
    // The child is read once the program has started (its mask set), which
    // a loaded machine may delay, and long before the store wait ends.
    const std::string proc = "/proc/" + std::to_string(qv);
    std::string umask;
    for (int attempt = 0; attempt < 500 && umask != "Umask:\t0077"; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        umask = ProcLine(proc + "/status", "Umask:");
    }
    EXPECT_EQ(umask, "Umask:\t0077");
    std::istringstream core(ProcLine(proc + "/limits", "Max core file size"));
    std::string soft, hard;
    core.ignore(std::string("Max core file size").size()) >> soft >> hard;
    EXPECT_EQ(soft + " " + hard, "0 0");
    kill(qv, SIGKILL);
    client.join();
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.body.find("QVSESSID"), std::string::npos) << answer.body;
}

// Python holds the reserved lock of the log store: a POST that would open it
// for writing waits and fails with 102 (the store is busy), while "backup"
// (the whole system read-only), "rall" and the JSON API (the application
// stores read-only) read it; what a read-only request changes is not kept.
TEST_F(ProcessStateEndToEnd, StoreModesBesideAnotherProcessLock)
{
    const struct {
        const char* path;
        const char* body;
        const char* error;  // X-Tarvex-Error, "" for none
        const char* text;
    } cases[] = {
        {"qv.cgi", "page=ReadMark", "102", ""},
        {"qv.cgi", "page=ReadMark&backup=", "", "mark []"},
        {"qv.cgi", "page=ReadMark&rall=1", "", "mark []"},
        {"qv.cgi", "page=WriteMark&mark=5&backup=1", "", "marked"},
        {"qv.cgi/v1/log?page=ReadMark", "{}", "", "mark []"},
    };
    {
        StoreLock lock(LogStore(), "IMMEDIATE");
        ASSERT_TRUE(lock.IsHeld());
        for (const auto& c : cases) {
            HttpAnswer answer = Post(c.path, c.body);
            EXPECT_EQ(answer.status, 200) << c.body;
            EXPECT_EQ(answer.headers["X-Tarvex-Error"], c.error) << c.body;
            EXPECT_NE(answer.body.find(c.text), std::string::npos) << c.body << "\n" << answer.body;
        }
    }
    EXPECT_NE(Get("qv.cgi?page=ReadMark").body.find("mark []"), std::string::npos);
    HttpAnswer written = Post("qv.cgi", "page=WriteMark&mark=6");
    EXPECT_EQ(written.headers["X-Tarvex-Error"], "");
    EXPECT_NE(Get("qv.cgi?page=ReadMark").body.find("mark [6]"), std::string::npos);
}

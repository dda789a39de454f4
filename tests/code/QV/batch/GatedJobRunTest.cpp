// A job whose window is set while page requests still hold the request
// gate: the holder is a real process (Python's fcntl) keeping the shared
// lock on "maint.gate" past the job's wait. The job must not go on into
// work that the late request's commit could undo: it leaves its window,
// says why, ends with the failure status and changes nothing. Once the
// holder has let go the same job runs.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

using BatchTestFiles::ReadWhole;

// Every file of the folder with its bytes; but the maintenance file's lock,
// which its first writer leaves behind empty, only as long as it is empty.
std::map<std::string, std::string> FilesOf(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_regular_file() && !(name == "maint.lock" && fs::file_size(entry.path()) == 0))
            files[name] = ReadWhole(entry.path());
    }
    return files;
}

// A request process that holds the gate's shared lock until Release.
class GateHolder {
public:
    bool Start(const std::string& gatePath)
    {
        int input[2], output[2];
        if (pipe(input) != 0 || pipe(output) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(input[0], 0);
            dup2(output[1], 1);
            close(input[1]);
            close(output[0]);
            const char* script = "import fcntl, os, sys\n"
                                 "fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o600)\n"
                                 "fcntl.flock(fd, fcntl.LOCK_SH)\n"
                                 "print('held', flush=True)\n"
                                 "sys.stdin.read()\n";
            execl("/usr/bin/python3", "python3", "-c", script, gatePath.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        m_input = input[1];
        // The output stays open while the holder lives: it writes nothing
        // more, but a closed pipe would end it early.
        m_output = output[0];
        std::string said;
        char byte = 0;
        while (said.size() < 8 && read(m_output, &byte, 1) == 1 && byte != '\n')
            said += byte;
        return m_pid > 0 && said == "held";
    }
    // Ends the holder (its stdin closes) and waits for it.
    void Release()
    {
        if (m_input != -1)
            close(m_input);
        m_input = -1;
        if (m_output != -1)
            close(m_output);
        m_output = -1;
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    ~GateHolder()
    {
        if (m_pid > 0)
            kill(m_pid, SIGKILL);
        Release();
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
};

class GatedJobRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_home = new ScratchDirectory;
        ASSERT_NO_FATAL_FAILURE(BatchTestFiles::MakeInstallation(s_home->Path(), QV_BATCH_TEST_JOBS));
    }
    static void TearDownTestSuite()
    {
        delete s_home;
        s_home = nullptr;
    }
    void SetUp() override
    {
        for (const char* name : {"tx5/log/sched", "tx5/data/maint", "tx5/data/maint.bak", "tx5/data/gated.txt"})
            fs::remove_all(Home() + "/" + name);
    }

    static std::string Home() { return s_home->Path(); }
    static std::string Data() { return Home() + "/tx5/data"; }
    static CgiResult RunJob()
    {
        const char* zone = std::getenv("TZ");
        return RunCgiProcess(Home() + "/qv.cgi", {"-x", "gated"},
                             {{"PATH", std::getenv("PATH")}, {"TZ", zone ? zone : "UTC"}}, "", Home(), 30);
    }
    // The administrator's window for half an hour twelve hours from now:
    // present, not in force.
    static std::string LaterWindow()
    {
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        char times[64];
        std::snprintf(times, sizeof times, "sh=%02dsm=00eh=%02dem=30", (local.tm_hour + 12) % 24,
                      (local.tm_hour + 12) % 24);
        return std::string("Maintenance : File\n") + times + "\nTonight's upgrade\n";
    }

    static ScratchDirectory* s_home;
};

ScratchDirectory* GatedJobRun::s_home = nullptr;

TEST_F(GatedJobRun, ARequestHoldingTheGatePastTheWaitStopsTheJobBeforeItChangesAnything)
{
    const struct {
        const char* name;
        bool adminWindow;  // the administrator's later window is in the file before the run
    } cases[] = {
        {"no window before", false},
        {"the administrator's later window before", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.adminWindow)
            std::ofstream(Data() + "/maint", std::ios::binary) << LaterWindow();
        GateHolder holder;
        ASSERT_TRUE(holder.Start(Data() + "/maint.gate"));
        const auto before = FilesOf(Data());

        const CgiResult refused = RunJob();
        EXPECT_EQ(refused.exitCode, 1) << refused.output << refused.errorOutput;
        EXPECT_EQ(refused.output, "Start\r\nSet maintenance\r\nError : Requests still running after 1 seconds\r\n"
                                  "Exit maintenance\r\nEnd\r\nExit\r\n");
        const std::string log = ReadWhole(Home() + "/tx5/log/sched/dynamic/gated.log");
        EXPECT_NE(log.find("] Error : Requests still running after 1 seconds\r\n"), std::string::npos) << log;
        // The window is left: the administrator's file back as it was, or
        // none; and the job's work was not done.
        EXPECT_EQ(FilesOf(Data()), before);
        EXPECT_FALSE(fs::exists(Data() + "/maint.bak"));
        EXPECT_EQ(fs::exists(Data() + "/maint"), c.adminWindow);
        EXPECT_FALSE(fs::exists(Data() + "/gated.txt"));

        holder.Release();
        const CgiResult ran = RunJob();
        EXPECT_EQ(ran.exitCode, 0) << ran.output << ran.errorOutput;
        EXPECT_EQ(ran.output, "Start\r\nSet maintenance\r\nEnd\r\nExit maintenance\r\nExit\r\n");
        EXPECT_EQ(ReadWhole(Data() + "/gated.txt"), "ran\n");
        fs::remove(Data() + "/gated.txt");
        EXPECT_EQ(FilesOf(Data()), before) << "the window of the run is gone again";
    }
}

} // namespace

// Ravlet, the mail deletion, run as a program on a data folder whose users'
// mails were stored by the mail application's own code: mailboxes of 100
// and 101 mails, users without a personal store or without mail, the stop
// file between batches, and SIGKILL at random moments followed by another
// run, after which every store passes SQLite's integrity check (Python's
// sqlite3 module) and no mail is left.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "CgiProcess.h"
#include "batch/ListedMailIDs.h"
#include "PythonReference.h"
#include "StoreJournal.h"
#include "QV/program/ProgramEntry.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFolders.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HIterator.h"
#include "system/DataSystemFixture.h"

namespace {

std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

class RavletRun : public DataSystemFixture {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        std::filesystem::create_directories(scratch / "tx5/res");
        std::ofstream(scratch / "tx5/res/ravlet.ini") << "; coding: utf-8\nRemovingMails = Removing %ld/%ld user %ld\n";
        std::filesystem::create_symlink(RAVLET_EXECUTABLE, scratch / "Ravlet");
    }

    // Stores mails received into the user's Inbox through the mail code,
    // with their source files when told.
    void StoreMails(const char* account, int count, bool sources = false)
    {
        std::filesystem::remove(scratch / "notes");
        const uint32_t id = userIDs[account];
        ASSERT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                      system.OpenForWriting("Personal");
                      system.LogIn(id);
                      for (int index = 0; index < count; ++index) {
                          const int32_t time = 1700000000 + index;
                          HTarget* element = CreateMailElement(GetMailElementMap(), "Mail", time, time, nullptr, false);
                          element->SetProperty("Subject", ("mail " + std::to_string(index)).c_str());
                          PlaceReceivedMail(element, GetMailInboxFolder());
                          Note(std::to_string(element->GetID()));
                      }
                  }),
                  0);
        if (sources)
            std::filesystem::create_directories(scratch / SourceOf(account, ""));
        for (const std::string& mail : sources ? NotedLines(Notes()) : std::vector<std::string>())
            scratch.Write(SourceOf(account, mail), "mail " + mail);
    }
    std::string SourceOf(const char* account, const std::string& mail)
    {
        return "tx5/file/Personal/" + std::to_string(userIDs[account]) + "/" + mail;
    }
    // The ids of the mails left in the user's element map; "-" alone
    // without a map.
    std::vector<std::string> ListedMails(const char* account)
    {
        std::filesystem::remove(scratch / "notes");
        const uint32_t id = userIDs[account];
        RunRequest(2, {}, [&](TestRootSystem& system) {
            system.LogIn(id);
            HObject* personal = system.GetObject("Personal");
            HObject* mail = personal ? personal->GetObject("Mail") : nullptr;
            auto* map = dynamic_cast<HTimeStampMap*>(mail ? mail->GetObject("Elements") : nullptr);
            if (!map) {
                Note("-");
                return;
            }
            for (const std::string& id : ListedMailIDs(*map))
                Note(id);
        });
        return NotedLines(Notes());
    }
    // The mails left in the user's element map, or -1 without a map.
    int CountMails(const char* account)
    {
        const std::vector<std::string> ids = ListedMails(account);
        return ids.size() == 1 && ids[0] == "-" ? -1 : static_cast<int>(ids.size());
    }
    CgiResult RunRavlet(const std::vector<std::string>& options = {})
    {
        return RunCgiProcess(scratch / "Ravlet", options, {{"PATH", std::getenv("PATH")}}, "", "/", 120);
    }
    std::string PersonalStore(const char* account)
    {
        HBasicString<> path;
        MakeDatabasePath(path, "personal", userIDs[account], "odbx");
        return path.GetText();
    }
    void ExpectIntact(const char* account)
    {
        const std::string result = RunPythonReference("integrity_check.py", PersonalStore(account));
        EXPECT_EQ(result, "ok\n") << account;
    }
};

} // namespace

TEST_F(RavletRun, EveryMailOfEveryUserIsRemovedInBatchesOfAHundred)
{
    MakeMainStore({}, {"hundred", "nostore", "hundredone", "nomail"});
    StoreMails("hundred", 100);
    StoreMails("hundredone", 101);
    ASSERT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                  system.OpenForWriting("Personal");
                  system.LogIn(userIDs["nomail"]);
                  system.GetObject("Personal")->SetProperty("Touched", 1);
              }),
              0);
    ASSERT_EQ(CountMails("hundred"), 100);
    ASSERT_EQ(CountMails("hundredone"), 101);

    const CgiResult run = RunRavlet();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountMails("hundred"), 0);
    EXPECT_EQ(CountMails("hundredone"), 0);
    EXPECT_EQ(CountMails("nomail"), -1);
    ExpectIntact("hundred");
    ExpectIntact("hundredone");
    const std::string log = ReadWhole(scratch / "Ravlet.log");
    const auto has = [&](const std::string& line) { return log.find("] " + line + "\r\n") != std::string::npos; };
    EXPECT_TRUE(has("Finish UID = " + std::to_string(userIDs["hundred"]) + ", removed 100 mails")) << log;
    EXPECT_TRUE(has("Finish UID = " + std::to_string(userIDs["hundredone"]) + ", removed 101 mails")) << log;
    EXPECT_TRUE(has("Not found user database, skip " + std::to_string(userIDs["nostore"])));
    EXPECT_FALSE(has("Start  UID = " + std::to_string(userIDs["nomail"]))) << "no mail, no start";
    EXPECT_NE(run.output.find("Removing 3/4 user " + std::to_string(userIDs["hundredone"]) + "\r\n"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/data/maint"));

    // Nothing left: the next run completes at once.
    EXPECT_EQ(RunRavlet({"-s"}).exitCode, 0);
}

TEST_F(RavletRun, WithoutUsersTheRunFails)
{
    MakeMainStore({}, {});
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open((scratch / "tx5/data/quaden.odbx").c_str(), 2, nullptr, 0, nullptr));
    store.RemoveObject("Users");
    ASSERT_TRUE(store.Commit(1));
    store.Close(nullptr);
    const CgiResult run = RunRavlet();
    EXPECT_EQ(run.exitCode, 1) << "a failure is a failure status";
    EXPECT_NE(run.output.find("Error : Failed to delete mails 0"), std::string::npos) << run.output;
}

TEST_F(RavletRun, AStopFileEndsTheRunAfterTheCurrentBatchAndTheNextRunCompletes)
{
    MakeMainStore({}, {"first", "second"});
    StoreMails("first", 450);
    StoreMails("second", 30);
    // A stop request already there ends the run before the first user.
    std::ofstream(scratch / "Ravlet.end") << "";
    CgiResult run = RunRavlet({"-s"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(ReadWhole(scratch / "Ravlet.log").find("] Stop ravlet 0/0\r\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(scratch / "Ravlet.end")) << "removed by the run's end";
    EXPECT_EQ(CountMails("first"), 450);

    // Made while the first user's batches go: the run ends after a batch.
    const pid_t maker = fork();
    if (maker == 0) {
        for (int round = 0; round < 2000; ++round) {
            if (ReadWhole(scratch / "Ravlet.log").find("Start  UID") != std::string::npos)
                break;
            usleep(1000);
        }
        std::ofstream(scratch / "Ravlet.end") << "";
        _exit(0);
    }
    run = RunRavlet({"-s"});
    waitpid(maker, nullptr, 0);
    EXPECT_EQ(run.exitCode, 1);
    const int left = CountMails("first");
    EXPECT_EQ(left % 100, 50) << "whole batches were removed";
    EXPECT_LT(left, 450);
    EXPECT_EQ(CountMails("second"), 30) << "the later user is untouched";
    EXPECT_TRUE(std::regex_search(ReadWhole(scratch / "Ravlet.log"),
                                  std::regex("\\] Stop ravlet " + std::to_string(userIDs["first"]) + "/[0-9]+\r\n")));

    EXPECT_EQ(RunRavlet({"-s"}).exitCode, 0);
    EXPECT_EQ(CountMails("first"), 0);
    EXPECT_EQ(CountMails("second"), 0);
}

TEST_F(RavletRun, KilledAtRandomAndRunAgainItLeavesIntactStoresAndNoMail)
{
    MakeMainStore({}, {"a", "b", "c"});
    for (const char* account : {"a", "b", "c"})
        StoreMails(account, 1500);
    std::mt19937 random(20261228);
    int killed = 0;
    for (int round = 0; round < 8; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            char path[] = "PATH=/usr/bin:/bin";
            char* environment[] = {path, nullptr};
            const std::string program = scratch / "Ravlet";
            execle(program.c_str(), program.c_str(), "-s", nullptr, environment);
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 150)(random)));
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ++killed;
        }
        for (const char* account : {"a", "b", "c"}) {
            ExpectIntact(account);
            const int left = CountMails(account);
            EXPECT_GE(left, 0) << account;
            EXPECT_LE(left, 1500) << account;
        }
    }
    EXPECT_GT(killed, 0);
    const CgiResult last = RunRavlet({"-s"});
    EXPECT_EQ(last.exitCode, 0) << last.output;
    for (const char* account : {"a", "b", "c"})
        EXPECT_EQ(CountMails(account), 0) << account;
}

// Killed inside the commit of a batch (the personal store's journal hot),
// the store rolls back to the batch's start: every mail it lists again still
// has its source file. The rerun removes every mail and every source.
TEST_F(RavletRun, KilledInTheCommitEveryListedMailKeepsItsSource)
{
    MakeMainStore({}, {"a"});
    StoreMails("a", 150, true);
    const std::filesystem::path data = scratch / "tx5", before = scratch / "tx5-before";
    const auto copy = [](const std::filesystem::path& from, const std::filesystem::path& to) {
        ASSERT_EQ(std::system(("cp -a '" + from.string() + "' '" + to.string() + "'").c_str()), 0);
    };
    copy(data, before);
    const std::string store = PersonalStore("a");
    // The commit is short: a try whose run ended first starts anew.
    bool inCommit = false;
    for (int attempt = 0; attempt < 20 && !inCommit; ++attempt) {
        if (attempt > 0) {
            std::filesystem::remove_all(data);
            copy(before, data);
        }
        inCommit = RunAndKillWhen(scratch / "Ravlet", {"-s"}, "/", [&] { return IsStoreJournalHot(store); }, 20000000);
    }
    ASSERT_TRUE(inCommit) << "the kill came in the commit";
    ExpectIntact("a");
    const std::vector<std::string> listed = ListedMails("a");
    EXPECT_FALSE(listed.empty()) << "the cut commit leaves its batch listed";
    for (const std::string& id : listed)
        EXPECT_TRUE(std::filesystem::exists(scratch / SourceOf("a", id))) << "a listed mail without its source " << id;

    const CgiResult again = RunRavlet({"-s"});
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(CountMails("a"), 0);
    const std::filesystem::path sources = scratch / ("tx5/file/Personal/" + std::to_string(userIDs["a"]));
    EXPECT_TRUE(std::filesystem::is_empty(sources)) << "every removed mail's source goes";
    std::filesystem::remove_all(before);
}

namespace {

// A Ravlet started in the background; its exit status, or minus the signal.
pid_t StartRavlet(const std::string& program)
{
    const pid_t child = fork();
    if (child == 0) {
        char path[] = "PATH=/usr/bin:/bin";
        char* environment[] = {path, nullptr};
        execle(program.c_str(), program.c_str(), "-s", nullptr, environment);
        _exit(127);
    }
    return child;
}

int WaitForRavlet(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// The lines of the log grouped by run, each from its "Start <log path>"
// line on.
std::vector<std::string> RunsOf(const std::string& log)
{
    std::vector<std::string> runs;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("] Start /") != std::string::npos)
            runs.emplace_back();
        if (!runs.empty())
            runs.back() += line + "\n";
    }
    return runs;
}

} // namespace

// Two instances over one installation: the second finds the log held by the
// first and waits for it, up to the open wait, or fails with its message;
// the first goes on unharmed either way and nothing of the two mixes.
TEST_F(RavletRun, ASecondInstanceWaitsForTheLogOrFailsAndNothingMixes)
{
    MakeMainStore({}, {"first"});
    StoreMails("first", 600);
    const std::string program = scratch / "Ravlet";
    const auto startHeld = [&] {
        const pid_t held = StartRavlet(program);
        for (int round = 0; round < 5000; ++round) {
            if (ReadWhole(scratch / "Ravlet.log").find("Start  UID") != std::string::npos)
                break;
            usleep(1000);
        }
        kill(held, SIGSTOP);
        return held;
    };

    // Held past the wait: the second gives up with its message, touching nothing.
    pid_t first = startHeld();
    const auto before = std::chrono::steady_clock::now();
    const CgiResult refused = RunRavlet({"-s"});
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_NE(refused.output.find("Error : Failed to open " + (scratch / "Ravlet.log") + "\r\n"), std::string::npos)
        << refused.output;
    EXPECT_GE(waited, std::chrono::seconds(9)) << "the second waited for the log";
    EXPECT_EQ(refused.exitCode, 1) << "a run that could not start is a failure";
    kill(first, SIGCONT);
    EXPECT_EQ(WaitForRavlet(first), 0);
    EXPECT_EQ(CountMails("first"), 0);
    ExpectIntact("first");
    std::vector<std::string> runs = RunsOf(ReadWhole(scratch / "Ravlet.log"));
    ASSERT_EQ(runs.size(), 1u) << "the refused instance wrote nothing";
    EXPECT_NE(runs[0].find("] Exit"), std::string::npos) << runs[0];

    // Held for a moment: the second waits, then runs after the first's end.
    StoreMails("first", 600);
    std::filesystem::remove(scratch / "Ravlet.log");
    first = startHeld();
    const pid_t second = StartRavlet(program);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(first, SIGCONT);
    EXPECT_EQ(WaitForRavlet(first), 0);
    EXPECT_EQ(WaitForRavlet(second), 0);
    EXPECT_EQ(CountMails("first"), 0);
    ExpectIntact("first");
    runs = RunsOf(ReadWhole(scratch / "Ravlet.log"));
    ASSERT_EQ(runs.size(), 2u) << ReadWhole(scratch / "Ravlet.log");
    for (const std::string& run : runs) {
        EXPECT_NE(run.find("] Exit"), std::string::npos) << run;
        EXPECT_EQ(run.find("] Exit"), run.rfind("] Exit")) << "one run's lines together\n" << run;
    }
    EXPECT_NE(runs[0].find("Start  UID"), std::string::npos) << "the first removed the mails\n" << runs[0];
}

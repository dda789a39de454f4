// The job "database" as qv runs it on an installation made by the
// installation script, with stores written through the object model and
// damaged behind its back with Python's sqlite3 module: "check" of healthy
// and damaged stores (its exit status, its summary and the dumps, and with
// "-integrity" a damaged map), "delete"
// by id with and without loading, the option errors, SIGKILL at random
// points of a delete, and the loader's header on a store that never had a row.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "PythonReference.h"
#include "QV/batch/HSQLiteDatabaseLoader.h"
#include "QV/program/ProgramEntry.h"
#include "ScratchDirectory.h"
#include "TXTools/values/HValue.h"
#include "objects/btree/HStringMap.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"

namespace fs = std::filesystem;

namespace {

using BatchTestFiles::ReadWhole;

class DatabaseJobRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BatchTestFiles::MakeInstallation(Home()));
        MakeStore("tx5/data/quaden.odbx", 20);
        fs::create_directories(Home() + "/tx5/data/db");
        MakeStore("tx5/data/db/sales.dbmx", 5);
    }
    std::string Home() const { return scratch.Path(); }
    // A store with a "Users" list of count users; their ids in m_ids.
    void MakeStore(const std::string& relative, int count)
    {
        fs::remove(scratch / relative);
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / relative).c_str(), 3, nullptr));
        HPersist* users = store.CreateObject("Users");
        ASSERT_EQ(store.SetObject("Users", users), 1);
        m_ids.clear();
        for (int index = 0; index < count; ++index) {
            HPersist* user = store.CreateObject("User");
            user->SetProperty("Account", ("user" + std::to_string(index)).c_str());
            InterfaceOf<HCollection>(users)->Add(user);
            m_ids.push_back(user->GetID());
        }
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    CgiResult Job(const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {"-x", "database"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCgiProcess(Home() + "/qv.cgi", arguments, {{"PATH", std::getenv("PATH")}}, "", Home(), 120);
    }
    std::string Log() const { return ReadWhole(Home() + "/tx5/log/sched/dynamic/database.log"); }
    std::string Edit(const std::string& command, const std::string& relative)
    {
        return RunPythonReference("store_edit.py", command + " " + (scratch / relative));
    }

    ScratchDirectory scratch;
    std::vector<uint32_t> m_ids;
};

} // namespace

TEST_F(DatabaseJobRun, AHealthyInstallationChecksValid)
{
    const CgiResult run = Job({"-exec", "check"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = Log();
    for (const char* store : {"/tx5/data/quaden.odbx", "/tx5/data/db/sales.dbmx"})
        EXPECT_NE(log.find("] Test " + Home() + store + "\r\n"), std::string::npos) << store << log;
    EXPECT_NE(log.find("] 22/22\r\n"), std::string::npos) << "objects and the last id of quaden.odbx" << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("\\] VALID\r\n[^\n]*\\] End\r\n"))) << log;
    EXPECT_EQ(run.output.find("VALID"), run.output.rfind("VALID")) << "store verdicts stay in the log";
    EXPECT_FALSE(fs::exists(Home() + "/database.log")) << "never in the program's folder";
    EXPECT_FALSE(fs::exists(Home() + "/tx5/data/maint")) << "no maintenance";
}

TEST_F(DatabaseJobRun, ADamagedStoreIsInvalidAndFailsTheCheck)
{
    const std::string bad = Edit("bad", "tx5/data/quaden.odbx");
    ASSERT_TRUE(std::regex_match(bad, std::regex("[0-9]+\n"))) << bad;
    const std::string id = bad.substr(0, bad.size() - 1);
    fs::create_directories(Home() + "/tx5/data/personal");
    std::ofstream(Home() + "/tx5/data/personal/broken.odbx") << "not a store at all, but longer than a header";

    const CgiResult run = Job({"-exec", "check", "-d"});
    EXPECT_EQ(run.exitCode, 1) << "an invalid store is a failed check";
    const std::string log = Log();
    EXPECT_NE(log.find("] Error : Failed to load record " + id + ", "), std::string::npos) << log;
    EXPECT_NE(log.find("] INVALID (1)\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] " + Home() + "/tx5/data/quaden.odbx (1)\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] " + Home() + "/tx5/data/personal/broken.odbx\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Dump object " + id + "\r\n"), std::string::npos) << log;
    const std::string dump = ReadWhole(Home() + "/dump/quaden/" + id + ".txd");
    EXPECT_TRUE(std::regex_match(dump, std::regex("[0-9]+/[0-9]+/[A-Za-z0-9]*\\([0-9]+\\)\n\n"))) << dump;
    // The other stores are still walked and valid.
    EXPECT_NE(log.find("] Test " + Home() + "/tx5/data/db/sales.dbmx\r\n"), std::string::npos);
}

TEST_F(DatabaseJobRun, DeleteRemovesTheNamedObjects)
{
    const std::string before = Edit("ids", "tx5/data/quaden.odbx");
    const std::string first = std::to_string(m_ids[0]), second = std::to_string(m_ids[1]);
    EXPECT_EQ(Job({"-exec", "delete", "-odb", "quaden.odbx", "-oid", first, "-s"}).exitCode, 0) << Log();
    EXPECT_EQ(Job({"-exec", "delete", "-odb", Home() + "/tx5/data/quaden.odbx", "-f", "-oid", second}).exitCode, 0);
    const std::string after = Edit("ids", "tx5/data/quaden.odbx");
    EXPECT_EQ(after.find("\n" + first + "\n"), std::string::npos) << after;
    EXPECT_EQ(after.find("\n" + second + "\n"), std::string::npos) << after;
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n') + 2, std::count(before.begin(), before.end(), '\n'));
    EXPECT_EQ(RunPythonReference("store_rows.py", Home() + "/tx5/data/quaden.odbx").substr(0, 3), "ok ");
}

TEST_F(DatabaseJobRun, OptionErrorsAreRefused)
{
    const struct {
        std::vector<std::string> options;
        const char* error;
    } cases[] = {
        {{"-exec", "delete", "-oid", "0"}, "Error : Invalid parameter: -oid (0)\r\n"},
        {{"-exec", "delete", "-oid", "abc"}, "Error : Invalid parameter: -oid (abc)\r\n"},
        {{"-exec", "delete", "-oid"}, "Error : Invalid parameter: -oid, object id not found\r\n"},
        {{"-exec", "delete", "-oid", "-f"}, "Error : Invalid parameter: -oid, object id not found\r\n"},
        {{"-exec", "view", "-obj"}, "Error : Invalid parameter: -obj, object path not found\r\n"},
        {{"-exec"}, "Error : Invalid parameter: -exec, command not found\r\n"},
        {{"-odb"}, "Error : Invalid parameter: -odb ()\r\n"},
        {{"-exec", "delete", "-odb", "quaden.odbx"}, "Error : Cannot delete, id not found\r\n"},
        {{"-exec", "delete", "-oid", "12"}, "Error : Cannot delete, database not found\r\n"},
        {{}, "Error : Unknown command \r\n"},
        {{"-exec", "Check"}, "Error : Unknown command Check\r\n"},
    };
    for (const auto& c : cases) {
        const CgiResult run = Job(c.options);
        EXPECT_EQ(run.exitCode, 1) << c.error;
        EXPECT_NE(run.output.find(c.error), std::string::npos) << c.error << run.output;
    }
}

// Killed at random points of a delete over many rounds, each from the same
// store: the first round early (before a fast machine could reach the
// commit), the second in the commit, the later ones within a growing share of up to one and a half
// times a whole run's time, so that they fall among the deletions, in the
// commit and, in the end, after it.
// After each kill the store is whole, holding every object or none that the
// job deletes (it commits once), the job's own check finds it valid, and a
// run again completes the deletion. Every other round deletes with "-f".
TEST_F(DatabaseJobRun, KilledAtRandomPointsOfADeleteTheStoreStaysWholeAndTheNextRunCompletes)
{
    MakeStore("tx5/data/quaden.odbx", 8000);
    std::vector<std::string> options = {"-exec", "delete", "-odb", "quaden.odbx", "-s", "-oid"};
    for (const uint32_t id : m_ids)
        options.push_back(std::to_string(id));
    // Every other round deletes the records without loading the objects.
    std::vector<std::string> forced = options;
    forced.insert(forced.begin() + 4, "-f");
    const auto commandLine = [](const std::vector<std::string>& job) {
        std::vector<std::string> line = {"-x", "database"};
        line.insert(line.end(), job.begin(), job.end());
        return line;
    };
    const fs::path store = scratch / "tx5/data/quaden.odbx", saved = scratch / "quaden-before.odbx";
    fs::copy_file(store, saved);
    const auto rows = [&] { return RunPythonReference("store_rows.py", store.string()); };
    const std::string before = rows(), done = "ok 2\n";
    ASSERT_EQ(before, "ok " + std::to_string(m_ids.size() + 2) + "\n");

    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Job(options).exitCode, 0) << Log();
    const auto span =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(rows(), done);
    const fs::path log = Home() + "/tx5/log/sched/dynamic/database.log";
    // SQLite's rollback journal begins with its magic number while a
    // commit is under way; a finished one is emptied.
    const auto journalHot = [&] {
        static const unsigned char magic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
        std::ifstream journal(store.string() + "-journal", std::ios::binary);
        char header[sizeof magic] = {};
        return journal.read(header, sizeof header) && std::memcmp(header, magic, sizeof magic) == 0;
    };
    std::mt19937 random(std::random_device{}());
    constexpr int kRounds = 16;
    int killedMidway = 0, killedDeleting = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string when = "round " + std::to_string(round);
        const auto fresh = [&] {
            fs::copy_file(saved, store, fs::copy_options::overwrite_existing);
            fs::remove(store.string() + "-journal");
            fs::remove(log);
        };
        const std::vector<std::string>& job = round % 2 ? forced : options;
        bool killed = false;
        if (round == 1) {
            // The second round is killed in the commit, once the journal
            // holds the pages that the commit is about to change. On a busy
            // machine the commit may end between seeing the journal and the
            // kill, so the round starts afresh until a kill cuts one.
            bool cut = false;
            for (int attempt = 0; attempt < 40 && !cut; ++attempt) {
                fresh();
                killed = RunAndKillWhen(Home() + "/qv.cgi", commandLine(job), Home(), journalHot,
                                        static_cast<int>(span * 20 + 10000000));
                cut = killed && journalHot();
            }
            EXPECT_TRUE(cut) << "a kill came in the commit and left it to roll back";
        } else {
            fresh();
            const int delay = round == 0 ? 2000
                                         : std::uniform_int_distribution<int>(
                                               0, static_cast<int>(span * 3 * round / (2 * (kRounds - 1))))(random);
            killed = RunAndKill(Home() + "/qv.cgi", commandLine(job), Home(), delay);
        }
        const std::string lines = Log();
        // The job's own check reads the store first, as an administrator
        // would after the crash.
        const CgiResult checked = Job({"-exec", "check", "-odb", "quaden.odbx", "-s"});
        EXPECT_EQ(checked.exitCode, 0) << when << checked.output << Log();
        const std::string state = rows();
        EXPECT_TRUE(state == before || state == done) << when << ": all or nothing, " << state;
        if (round == 1) {
            EXPECT_EQ(state, before) << "the cut commit was rolled back";
        }
        if (killed && state == before) {
            ++killedMidway;
            killedDeleting += lines.find("] Delete object ") != std::string::npos;
        }
        const CgiResult again = Job(job);
        EXPECT_EQ(again.exitCode, 0) << when << again.output;
        EXPECT_EQ(rows(), done) << when << ", run again";
    }
    EXPECT_GT(killedMidway, 0) << "some run was killed before its commit";
    EXPECT_GT(killedDeleting, 0) << "some run was killed among its deletions";
    fs::remove(saved);
}

TEST_F(DatabaseJobRun, ViewPrintsTheTreeAndMasksSecrets)
{
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, nullptr, 0, nullptr));
        HObject* users = store.GetObject("Users");
        HCollection* list = InterfaceOf<HCollection>(users);
        HObject* first = list->GetByID(m_ids[0]);
        first->SetProperty("_Password", "hunter2-secret");
        first->SetProperty("_OAuthRefreshToken", "refresh-secret");
        first->SetProperty("Name", "Sato");
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    const std::string first = std::to_string(m_ids[0]);
    CgiResult run = Job({"-exec", "view", "-odb", "quaden.odbx", "-obj", "Users", "-r", "-s"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::string log = Log();
    EXPECT_NE(log.find("] 2(Users) [20]\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("]  " + first + "(User)\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("]   Account : user0\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("]   _Password : ********\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << "no secret in the log";

    // Depth 0 gives the header alone; "-prop" keeps one name (any case).
    fs::remove(Home() + "/tx5/log/sched/dynamic/database.log");
    run = Job({"-exec", "view", "-odb", "quaden.odbx", "-oid", first, "-s"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Log().find("Account"), std::string::npos);
    run = Job({"-exec", "view", "-odb", "quaden.odbx", "-oid", first, "-r", "-prop", "name", "-s"});
    log = Log();
    EXPECT_NE(log.find("]  Name : Sato\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Account"), std::string::npos) << log;
    // An unknown id is reported, the command still completes.
    run = Job({"-exec", "view", "-odb", "quaden.odbx", "-oid", "99999"});
    EXPECT_NE(run.output.find("Error : Object not found 99999\r\n"), std::string::npos) << run.output;
}

// "-integrity" walks the maps: the installation's own stores pass; a string
// map of quaden.odbx whose first child node was deleted fails that store.
TEST_F(DatabaseJobRun, TheIntegrityCheckReportsADamagedMap)
{
    const CgiResult sound = Job({"-exec", "check", "-integrity"});
    EXPECT_EQ(sound.exitCode, 0) << sound.output << Log();

    uint32_t mapID = 0;
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, nullptr, 0, nullptr));
        auto* names = dynamic_cast<HStringMap*>(store.CreateObject("StringMap"));
        ASSERT_EQ(store.SetObject("Names", names), 1);
        for (int index = 0; index < 150; ++index)
            ASSERT_EQ(names->Add(HValue().SetString(("n" + std::to_string(1000 + index)).c_str()),
                                 store.CreateObject("User")),
                      1);
        mapID = names->GetID();
        ASSERT_TRUE(names->LoadRoot());
        const uint32_t childID = HStringNode::Items::ItemAt(names->GetRoot()->GetItems().GetHeadPosition())->GetID();
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.DeleteID(childID));
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    fs::remove(Home() + "/tx5/log/sched/dynamic/database.log");
    const CgiResult run = Job({"-exec", "check", "-integrity"});
    EXPECT_EQ(run.exitCode, 1) << "a damaged map is a failed check";
    const std::string log = Log();
    EXPECT_NE(log.find("] Integrity check error object " + std::to_string(mapID) + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] INVALID (1)\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] " + Home() + "/tx5/data/quaden.odbx (1)\r\n"), std::string::npos) << log;
}

// The check frees every object once examined: a store of ten times the
// objects costs the walk hardly more memory (the peak resident size of the
// process, as GNU time reports it).
TEST_F(DatabaseJobRun, TheCheckHoldsOneObjectAtATime)
{
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed blocks in quarantine, so the peak size
    // says nothing about what the walk holds.
    GTEST_SKIP() << "peak memory is not the program's under AddressSanitizer";
#endif
    const auto peak = [&](int count) {
        MakeStore("tx5/data/quaden.odbx", count);
        const CgiResult run = RunCgiProcess("/usr/bin/time", {"-f", "%M", Home() + "/qv.cgi", "-x", "database", "-exec",
                                                              "check", "-odb", "quaden.odbx", "-s"},
                                            {{"PATH", std::getenv("PATH")}}, "", Home(), 300);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::string text = run.errorOutput;
        return std::atol(text.substr(text.find_last_of('\n', text.size() - 2) + 1).c_str());
    };
    const long small = peak(10000);
    const long large = peak(100000);
    EXPECT_GT(small, 0);
    EXPECT_NE(Log().find("] 100002/100002\r\n"), std::string::npos) << "the large store was walked";
    EXPECT_LT(large, small + 20000) << small << " KiB for 10000 objects, " << large << " KiB for 100000";
}

TEST(HSQLiteDatabaseLoader, AStoreThatNeverHadARowReadsAsEmpty)
{
    ScratchDirectory scratch;
    ASSERT_EQ(RunPythonReference("store_edit.py", "empty " + (scratch / "empty.odbx")), "ok\n");
    HSQLiteDatabaseLoader loader;
    HDatabaseHeaderInfo header;
    EXPECT_EQ(loader.ReadHeader((scratch / "empty.odbx").c_str(), header), 1) << loader.GetErrorText().GetText();
    EXPECT_EQ(header.objectCount, 0u);
    EXPECT_EQ(header.lastObjectId, 0u);

    std::ofstream(scratch / "garbage.odbx") << std::string(4096, 'g');
    EXPECT_EQ(loader.ReadHeader((scratch / "garbage.odbx").c_str(), header), 0);
    EXPECT_TRUE(std::regex_match(loader.GetErrorText().GetText(), std::regex("Failed to load database \\(26: .+\\)")))
        << loader.GetErrorText().GetText();
}

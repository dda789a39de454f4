// Jobs that change stores or delete files, killed (SIGKILL) at random points
// over many rounds and then run to the end: "schedule -exec delete",
// "migrate", "upgrade", "clncab -R" and the clean-up's steps after the
// drafts. After every round each store passes SQLite's integrity check
// (Python's sqlite3, which also rolls back what a killed writer left), and
// nothing that the job must keep is gone; the last whole run does the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <utime.h>
#include <vector>

#include "CgiProcess.h"
#include "PersonalAlertsFixture.h"
#include "PythonReference.h"
#include "QV/program/ProgramEntry.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"

namespace fs = std::filesystem;

namespace {

void WriteAged(const fs::path& path, const std::string& bytes, time_t age)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    const struct utimbuf old {std::time(nullptr) - age, std::time(nullptr) - age};
    utime(path.c_str(), &old);
}

class JobsKilled : public PersonalAlertsFixture {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        PersonalAlertsFixture::SetUp();
        fs::create_symlink(QV_EXECUTABLE, scratch / "qv.cgi");
        MakeMainStore({{"Ver", 10850}, {"SchemeVer", 12}}, {"a", "b"});
    }

    CgiResult Job(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> line = {"-x"};
        line.insert(line.end(), arguments.begin(), arguments.end());
        return RunCgiProcess(scratch / "qv.cgi", line, {{"PATH", std::getenv("PATH")}}, "", scratch.Path(), 120);
    }
    // Rounds that each start from the data folder as it stands now: the job
    // is killed at a random point within the time of one whole run, cut is
    // checked, the job runs again and done is checked. Whole runs change what
    // is left to cut, hence the fresh start of every round.
    void KillRounds(const std::vector<std::string>& arguments, int rounds,
                    const std::function<void(const std::string&)>& cut,
                    const std::function<void(const std::string&)>& done)
    {
        const fs::path data = scratch / "tx5", before = scratch / "tx5-before";
        // cp -a keeps the files' times, which the jobs go by.
        const auto copy = [](const fs::path& from, const fs::path& to) {
            ASSERT_EQ(std::system(("cp -a '" + from.string() + "' '" + to.string() + "'").c_str()), 0);
        };
        copy(data, before);
        const auto restore = [&] {
            fs::remove_all(data);
            copy(before, data);
        };
        const auto started = std::chrono::steady_clock::now();
        const CgiResult whole = Job(arguments);
        const auto span =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
        ASSERT_EQ(whole.exitCode, 0) << whole.output << whole.errorOutput;
        done("a whole run");
        std::vector<std::string> line = {"-x"};
        line.insert(line.end(), arguments.begin(), arguments.end());
        std::mt19937 random(std::random_device{}());
        std::uniform_int_distribution<int> delay(0, static_cast<int>(span.count()));
        int killed = 0;
        for (int round = 0; round < rounds; ++round) {
            const std::string when = "round " + std::to_string(round);
            restore();
            killed += RunAndKill(scratch / "qv.cgi", line, scratch.Path(), delay(random)) ? 1 : 0;
            cut(when);
            const CgiResult again = Job(arguments);
            EXPECT_EQ(again.exitCode, 0) << when << again.output << again.errorOutput;
            done(when + ", run again");
        }
        EXPECT_GE(killed, rounds / 4) << "the runs ended before their kills";
        fs::remove_all(before);
    }
    // Python's sqlite3 opens the store for writing (rolling back a hot
    // journal), checks it and counts its rows: "ok <rows>".
    static std::string Recovered(const fs::path& store)
    {
        const std::string result = RunPythonReference("store_rows_recovering.py", store.string());
        return result.substr(0, result.find(' '));
    }
    // The integrity check, then how many object rows hold each text.
    static std::vector<std::string> Texts(const fs::path& store, const std::vector<std::string>& texts)
    {
        std::string input = store.string() + "\n";
        for (const std::string& text : texts)
            input += text + "\n";
        std::istringstream output(RunPythonReference("store_texts.py", input));
        std::vector<std::string> words;
        for (std::string word; output >> word;)
            words.push_back(word);
        return words;
    }
    fs::path Data(const std::string& name) const { return scratch / ("tx5/data/" + name); }
    fs::path Files(const std::string& name) const { return scratch / ("tx5/file/" + name); }
};

} // namespace

// Events that ended before 2000 go, the others stay whole whenever the
// deletion is cut short; the window that the killed run left is taken over
// by the next one.
TEST_F(JobsKilled, ScheduleDeleteKeepsEveryLaterEventAndTheRerunTakesTheRest)
{
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(Data("calendar.odbx").c_str(), 3, nullptr));
        HPersist* root = store.CreateObject("Object");
        root->SetProperty("SaveMonths", 0);
        ASSERT_EQ(store.SetObject("Calendar", root), 1);
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    const uint32_t a = userIDs["a"];
    constexpr int kOld = 300, kKept = 40;
    ASSERT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                  system.LogIn(a);
                  system.OpenForWriting("Calendar");
                  HTime ten, eleven;
                  ten.Set(10, 0, 0, 0);
                  eleven.Set(11, 0, 0, 0);
                  for (int index = 0; index < kOld + kKept; ++index) {
                      HNewEvent entry;
                      entry.users = {a};
                      const bool old = index < kOld;
                      entry.detail = (old ? "old" : "kept") + std::to_string(index) + "z";
                      HDate day = HDate::None();
                      day.Set(old ? 1999 : 2030, 1 + index % 12, 1 + index % 28);
                      AddEvent(HDateTime{day, ten}, HDateTime{day, eleven}, entry, false);
                  }
              }),
              0);
    std::vector<std::string> kept, old;
    for (int index = 0; index < kOld + kKept; ++index)
        (index < kOld ? old : kept).push_back((index < kOld ? "old" : "kept") + std::to_string(index) + "z");
    const auto keptCounts = [&](const std::string& when) {
        ASSERT_EQ(Recovered(Data("calendar.odbx")), "ok") << when;
        const std::vector<std::string> counts = Texts(Data("calendar.odbx"), kept);
        ASSERT_EQ(counts.size(), kept.size() + 1) << when;
        for (size_t index = 0; index < kept.size(); ++index)
            EXPECT_EQ(counts[index + 1], "1") << when << ": " << kept[index];
    };
    const auto allOldGone = [&](const std::string& when) {
        keptCounts(when);
        const std::vector<std::string> gone = Texts(Data("calendar.odbx"), old);
        ASSERT_EQ(gone.size(), old.size() + 1) << when;
        for (size_t index = 0; index < old.size(); ++index)
            EXPECT_EQ(gone[index + 1], "0") << when << ": " << old[index];
        EXPECT_FALSE(fs::exists(Data("maint"))) << when;
    };
    KillRounds({"schedule", "-exec", "delete", "-e", "2000", "-s"}, 10, keptCounts, allOldGone);
}

// The status folders of messages that are gone: a cut walk leaves folders
// that are not message folders alone, and the next run clears the rest.
TEST_F(JobsKilled, MigrateLeavesOtherFoldersAloneAndTheRerunClearsTheRest)
{
    const fs::path root = Files("Message");
    for (int id = 1; id <= 150; ++id) {
        const fs::path folder = id % 2 ? root / std::to_string(id) : root / "Confirmed/3" / std::to_string(id);
        for (int reader = 1; reader <= 3; ++reader)
            WriteAged(folder / std::to_string(reader), "read", 0);
    }
    for (const char* other : {"notes/1", "0123/1", "Confirmed/abc/5/1", "Confirmed/3/x/1"})
        WriteAged(root / other, "keep", 0);
    const auto othersStay = [&](const std::string& when) {
        for (const char* other : {"notes/1", "0123/1", "Confirmed/abc/5/1", "Confirmed/3/x/1"})
            EXPECT_TRUE(fs::exists(root / other)) << when << ": " << other;
    };
    const auto cleared = [&](const std::string& when) {
        othersStay(when);
        for (int id = 1; id <= 150; ++id) {
            EXPECT_FALSE(fs::exists(root / std::to_string(id))) << when << ": " << id;
            EXPECT_FALSE(fs::exists(root / "Confirmed/3" / std::to_string(id))) << when << ": " << id;
        }
        EXPECT_FALSE(fs::exists(Data("maint"))) << when;
    };
    KillRounds({"migrate", "-s"}, 10, othersStay, cleared);
}

// A cut upgrade leaves the main store and the personal stores whole, with
// the old or the new version and never a patch listed twice; the list of
// alerts of the user with few stays, and the rerun finishes the work.
TEST_F(JobsKilled, UpgradeLeavesWholeStoresAndTheRerunAppliesEachPatchOnce)
{
    userIDs.clear();
    MakeMainStore({{"Ver", 10850}, {"SchemeVer", 12}}, {"many", "few", "c", "d", "e", "f", "g", "h"});
    AddAlerts("many", 150);
    for (const char* account : {"few", "c", "d", "e", "f", "g", "h"})
        AddAlerts(account, 100);
    const auto sound = [&](const std::string& when) {
        ASSERT_EQ(Recovered(Data("quaden.odbx")), "ok") << when;
        for (const auto& [account, id] : userIDs)
            ASSERT_EQ(Recovered(Data("personal/" + std::to_string(id) + ".odbx")), "ok") << when << " " << account;
        const std::string text = UpgradeConfig();
        EXPECT_TRUE(text.rfind("10850 ", 0) == 0 || text.rfind("10851 ", 0) == 0) << when << ": " << text;
        std::istringstream words(text);
        std::vector<std::string> patches((std::istream_iterator<std::string>(words)), {});
        ASSERT_GE(patches.size(), 2u) << when << ": " << text;
        std::sort(patches.begin() + 2, patches.end());
        EXPECT_EQ(std::adjacent_find(patches.begin() + 2, patches.end()), patches.end()) << when << ": " << text;
        EXPECT_EQ(AlertCount("few"), 100) << when;
        const int many = AlertCount("many");
        EXPECT_TRUE(many == 150 || many == -1) << when << ": " << many;
    };
    const auto finished = [&](const std::string& when) {
        sound(when);
        EXPECT_EQ(UpgradeConfig(), "10851 id S-1779 S-2969") << when;
        EXPECT_EQ(AlertCount("many"), -1) << when;
        EXPECT_FALSE(fs::exists(Data("maint"))) << when;
    };
    KillRounds({"upgrade", "-s"}, 10, sound, finished);
}

// Content files of the cabinet that its file list names, and fresh ones,
// survive every cut run; the orphans all go by the last run.
TEST_F(JobsKilled, CabinetCleanKeepsListedFilesAndTheRerunRemovesEveryOrphan)
{
    std::vector<std::string> listed;
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(Data("cabinet.odbx").c_str(), 3, nullptr));
        HPersist* cabinet = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Cabinet", cabinet), 1);
        HPersist* files = store.CreateObject("TreeSet");
        ASSERT_EQ(cabinet->SetObject("Files", files), 1);
        for (int index = 0; index < 200; ++index) {
            HPersist* file = store.CreateObject("Object");
            InterfaceOf<HCollection>(files)->Add(file);
            listed.push_back(std::to_string(file->GetID()));
        }
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    for (const std::string& name : listed)
        WriteAged(Files("Cabinet/" + name), "listed " + name, 3600);
    std::vector<std::string> orphans;
    for (int index = 0; index < 1500; ++index)
        orphans.push_back(std::to_string(100000 + index));
    for (const std::string& name : orphans)
        WriteAged(Files("Cabinet/" + name), "orphan " + name, 3600);
    WriteAged(Files("Cabinet/99999"), "fresh", 0);
    const auto keptStay = [&](const std::string& when) {
        EXPECT_EQ(Recovered(Data("cabinet.odbx")), "ok") << when;
        for (const std::string& name : listed)
            EXPECT_TRUE(fs::exists(Files("Cabinet/" + name))) << when << ": listed file " << name;
        EXPECT_TRUE(fs::exists(Files("Cabinet/99999"))) << when;
    };
    const auto orphansGone = [&](const std::string& when) {
        keptStay(when);
        for (const std::string& name : orphans)
            EXPECT_FALSE(fs::exists(Files("Cabinet/" + name))) << when << ": " << name;
        EXPECT_FALSE(fs::exists(Data("maint"))) << when;
    };
    KillRounds({"clncab", "-R", "-s"}, 10, keptStay, orphansGone);
}

// The clean-up's steps after the drafts: what deleted users left, the
// confirmation folders of gone messages, day-old session and temporary
// files. Cut anywhere, it keeps the data of existing users, folders that
// are no confirmation folders and fresh sessions; the rerun removes all
// the rest, also what a cut run had half removed.
TEST_F(JobsKilled, CleanupsLaterStepsKeepWhatIsInUseAndTheRerunRemovesTheRest)
{
    const auto userData = [&](uint32_t id) {
        const std::string user = std::to_string(id);
        return std::vector<fs::path>{Data("personal/" + user + ".odbx"), Files("Personal/" + user + "/7"),
                                     Files("User/" + user), scratch / ("tx5/thumbnail/User/" + user + "/t"),
                                     Files("TimeCard/" + user + "/status"), Files("Where/" + user + "/status"),
                                     Data("notify/" + user + "/queue")};
    };
    std::vector<fs::path> keep, remove;
    // The existing users have no personal store here: nothing to keep there.
    for (const auto& [account, id] : userIDs)
        for (const fs::path& path : userData(id))
            if (path.extension() != ".odbx")
                keep.push_back(path);
    for (uint32_t id = 900000; id < 900080; ++id)
        for (const fs::path& path : userData(id))
            remove.push_back(path);
    for (int id = 1; id <= 80; ++id) {
        remove.push_back(Files("Message/" + std::to_string(id) + "/1"));
        remove.push_back(Files("Message/Confirmed/2/" + std::to_string(id) + "/1"));
        remove.push_back(scratch / ("tx5/session/old" + std::to_string(id)));
        remove.push_back(scratch / ("tx5/tmp/old" + std::to_string(id) + ".tmp"));
        keep.push_back(scratch / ("tx5/session/new" + std::to_string(id)));
    }
    for (const char* other : {"tx5/file/Message/notes/1", "tx5/file/Message/Confirmed/abc/5/1",
                              "tx5/session/.htaccess"})
        keep.push_back(scratch / other);
    for (const fs::path& path : remove)
        WriteAged(path, "bytes", 3 * 86400);
    for (const fs::path& path : keep)
        WriteAged(path, "bytes", path.filename().string().rfind("new", 0) == 0 ? 600 : 3 * 86400);
    const auto kept = [&](const std::string& when) {
        for (const fs::path& path : keep)
            EXPECT_TRUE(fs::exists(path)) << when << ": " << path;
        EXPECT_EQ(Recovered(Data("quaden.odbx")), "ok") << when;
    };
    const auto restGone = [&](const std::string& when) {
        kept(when);
        for (const fs::path& path : remove)
            EXPECT_FALSE(fs::exists(path)) << when << ": " << path;
        for (uint32_t id = 900000; id < 900080; ++id) {
            const std::string user = std::to_string(id);
            for (const fs::path& folder : {Files("Personal/" + user), Files("TimeCard/" + user), Data("notify/" + user)})
                EXPECT_FALSE(fs::exists(folder)) << when << ": " << folder;
        }
        EXPECT_FALSE(fs::exists(Files("Message/1"))) << when;
    };
    KillRounds({"cleanup", "-s", "-exec", "-ND", "-NE"}, 10, kept, restGone);
}

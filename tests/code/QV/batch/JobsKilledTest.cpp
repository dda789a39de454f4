// Jobs that change stores or delete files, killed (SIGKILL) at random points
// over many rounds and then run to the end: "schedule -exec delete",
// "migrate", "upgrade", "clncab -R", the clean-up's steps after the drafts
// and its deleted-user step where it writes the cabinet and address stores. After every round each store passes SQLite's integrity check
// (Python's sqlite3, which also rolls back what a killed writer left), and
// nothing that the job must keep is gone; the last whole run does the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include <utime.h>

#include "CgiProcess.h"
#include "PersonalAlertsFixture.h"
#include "PythonReference.h"
#include "StoreJournal.h"
#include "QV/program/ProgramEntry.h"
#include "QVObject/address/AddressPersons.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/address/HAddressStringRelation.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "objects/model/HTarget.h"
#include "../../QVObject/address/AddressArgList.h"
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
    // kill (the round, the command line, a whole run's time in
    // microseconds, the restore of the round's start for another try)
    // starts the job and kills it, true when the kill found it running; by
    // default at a random point within a whole run's time.
    using Killer =
        std::function<bool(int, const std::vector<std::string>&, int64_t, const std::function<void()>&)>;
    void KillRounds(const std::vector<std::string>& arguments, int rounds,
                    const std::function<void(const std::string&)>& cut,
                    const std::function<void(const std::string&)>& done, const Killer& kill = nullptr)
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
            const bool stopped = kill ? kill(round, line, span.count(), restore)
                                      : RunAndKill(scratch / "qv.cgi", line, scratch.Path(), delay(random));
            killed += stopped ? 1 : 0;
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

// The clean-up's deleted-user step where it changes the cabinet and address
// stores: deleted users who own a hidden cabinet folder with files and
// private address cards, deleted users whose cards only a status folder
// leads to, and two users who exist and own all of that. Killed anywhere,
// from early on to after the commit, every store stays whole, the users
// who exist keep every folder, file, byte and card, whatever is still
// listed reads (a listed file has its bytes, a listed card loads), a
// deleted user's folder and cards go together, and cards that are left
// still have the status folder that leads the next run to them. The rerun
// removes the rest; the cabinet clean then finds no listed file to keep
// but the users' who exist.
TEST_F(JobsKilled, CleanupsDeletedUserStepKeepsLiveCabinetAndCardsAndTheRerunRemovesTheRest)
{
    for (const char* name : {"Cabinet", "Address"}) {
        std::string file = name;
        file[0] = static_cast<char>(std::tolower(file[0]));
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(Data(file + ".odbx").c_str(), 3, nullptr));
        ASSERT_EQ(store.SetObject(name, store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    fs::create_directories(Files("Cabinet"));
    // The users to delete are listed while their data is made.
    const std::vector<uint32_t> live = {userIDs["a"], userIDs["b"]};
    std::vector<uint32_t> withFolder, withStatus;
    {
        HSQLiteDatabase main;
        ASSERT_TRUE(main.Open(Data("quaden.odbx").c_str(), 2, nullptr, 10, nullptr));
        auto* users = InterfaceOf<HCollection>(main.GetObject("Users"));
        for (int index = 0; index < 40; ++index) {
            HPersist* user = main.CreateObject("User");
            user->SetProperty("Account", ("gone" + std::to_string(index)).c_str());
            ASSERT_EQ(users->Add(user), 1);
            (index % 2 ? withStatus : withFolder).push_back(user->GetID());
        }
        ASSERT_TRUE(main.Commit(1));
        main.Close(nullptr);
    }
    std::vector<uint32_t> owners = live, everyone = live;
    owners.insert(owners.end(), withFolder.begin(), withFolder.end());
    everyone.insert(everyone.end(), withFolder.begin(), withFolder.end());
    everyone.insert(everyone.end(), withStatus.begin(), withStatus.end());
    constexpr int kFiles = 3, kCards = 2;
    ASSERT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                  system.OpenForWriting("Cabinet");
                  system.OpenForWriting("Address");
                  for (const uint32_t user : owners) {
                      HSharedFolder* folder = HCabinetLogic::GetOrCreateHiddenFolder("Personal", user);
                      GetRelationObject(folder, "Files", RELATION_LIST, "Folder", HFileList::kClassName);
                      for (int index = 0; index < kFiles; ++index) {
                          auto* file = dynamic_cast<HTarget*>(system.GetStore("Cabinet")->CreateObject("Object"));
                          ASSERT_EQ(HCabinetLogic::GetFiles()->Add(file), 1);
                          file->SetProperty("Size", 8);
                          ASSERT_EQ(file->AddRelation("Folder", folder, "Files", RELATION_LIST_LINK), 1);
                          Note(std::to_string(user) + " " + std::to_string(file->GetID()));
                      }
                  }
                  for (const uint32_t user : everyone) {
                      system.LogIn(user);
                      for (int card = 0; card < kCards; ++card) {
                          const std::string name = "Card" + std::to_string(user) + "x" + std::to_string(card);
                          const ArgList person({{"LastName", name.c_str()}, {"LastYomi", "かーど"}, {"Mail", "c@example.jp"}});
                          AddAddressPerson(0, person, 0, true);
                      }
                  }
              }),
              0);
    // The content files by owner.
    std::map<uint32_t, std::vector<std::string>> contents;
    {
        std::istringstream lines(Notes());
        for (uint32_t user = 0, file = 0; lines >> user >> file;)
            contents[user].push_back(std::to_string(file));
    }
    fs::remove(scratch / "notes");
    ASSERT_EQ(contents.size(), owners.size());
    for (const auto& [user, files] : contents)
        for (const std::string& file : files)
            WriteAged(Files("Cabinet/" + file), "contents", 3600);
    const auto timeCard = [&](uint32_t user) { return Files("TimeCard/" + std::to_string(user) + "/status"); };
    for (const uint32_t user : everyone) {
        WriteAged(Files("Personal/" + std::to_string(user) + "/7"), "draft", 3 * 86400);
        if (std::find(withFolder.begin(), withFolder.end(), user) == withFolder.end())
            WriteAged(timeCard(user), "status", 3 * 86400);
    }
    {
        HSQLiteDatabase main;
        ASSERT_TRUE(main.Open(Data("quaden.odbx").c_str(), 2, nullptr, 10, nullptr));
        auto* users = InterfaceOf<HCollection>(main.GetObject("Users"));
        for (const std::vector<uint32_t>* gone : {&withFolder, &withStatus})
            for (const uint32_t user : *gone)
                ASSERT_EQ(users->RemoveByID(user), 1);
        ASSERT_TRUE(main.Commit(1));
        main.Close(nullptr);
    }

    // Per user, as a request reads it: "F<files>" or "-" without a hidden
    // folder, then "C<cards>"; a bracketed note for a listed file without
    // its bytes or a listed card that does not load.
    const auto state = [&](const std::string& when) {
        fs::remove(scratch / "notes");
        EXPECT_EQ(RunRequest(2, {}, [&](TestRootSystem&) {
                      for (const uint32_t user : everyone) {
                          std::string text = std::to_string(user) + " ";
                          if (HSharedFolder* folder = HCabinetLogic::FindHiddenFolder("Personal", user)) {
                              int count = 0;
                              auto* files = InterfaceOf<HCollection>(folder->GetRelation("Files", RELATION_LIST, nullptr));
                              for (HIterator* it = files ? files->GetIterator() : nullptr; it && it->HasNext(); ++count) {
                                  HObject* file = it->GetNext();
                                  if (!file || !fs::exists(Files("Cabinet/" + std::to_string(file->GetID()))))
                                      text += "[a listed file without bytes]";
                              }
                              text += "F" + std::to_string(count);
                          } else {
                              text += "-";
                          }
                          int cards = 0;
                          if (auto* index = dynamic_cast<HAddressStringRelation*>(GetAddressUserPersonIndex(user))) {
                              index->SetCanIterate(1);
                              for (HIterator* it = index->Iterate(); it && it->HasNext(); ++cards) {
                                  HObject* card = it->GetNext();
                                  if (!card || !FindAddressPersonCard(card->GetID()))
                                      text += "[a listed card that does not load]";
                              }
                          }
                          Note(text + "C" + std::to_string(cards));
                      }
                  }),
                  0)
            << when;
        std::map<uint32_t, std::string> users;
        std::istringstream lines(Notes());
        for (std::string line; std::getline(lines, line);)
            users[static_cast<uint32_t>(std::stoul(line))] = line.substr(line.find(' ') + 1);
        EXPECT_EQ(users.size(), everyone.size()) << when;
        return users;
    };
    const std::string whole = "F" + std::to_string(kFiles) + "C" + std::to_string(kCards),
                      cardsOnly = "-C" + std::to_string(kCards), none = "-C0";
    const auto isIn = [](const std::vector<uint32_t>& list, uint32_t user) {
        return std::find(list.begin(), list.end(), user) != list.end();
    };
    const auto sound = [&](const std::string& when) {
        for (const char* store : {"quaden.odbx", "cabinet.odbx", "address.odbx"})
            EXPECT_EQ(Recovered(Data(store)), "ok") << when << ": " << store;
        const std::map<uint32_t, std::string> users = state(when);
        for (const uint32_t user : live) {
            EXPECT_EQ(users.at(user), whole) << when << ": user " << user << " exists";
            EXPECT_TRUE(fs::exists(timeCard(user))) << when;
            EXPECT_TRUE(fs::exists(Files("Personal/" + std::to_string(user) + "/7"))) << when;
            for (const std::string& file : contents.at(user))
                EXPECT_TRUE(fs::exists(Files("Cabinet/" + file))) << when << ": " << file;
        }
        for (const uint32_t user : withFolder) {
            const std::string& seen = users.at(user);
            EXPECT_TRUE(seen == whole || seen == none) << when << ": folder and cards of " << user << " go together, "
                                                       << seen;
        }
        for (const uint32_t user : withStatus) {
            const std::string& seen = users.at(user);
            EXPECT_TRUE(seen == none || (seen == cardsOnly && fs::exists(timeCard(user))))
                << when << ": the cards of " << user << " are left for the next run to find, " << seen;
        }
        return users;
    };
    const auto removed = [&](const std::string& when) {
        const std::map<uint32_t, std::string> users = sound(when);
        for (const uint32_t user : everyone) {
            if (isIn(live, user))
                continue;
            EXPECT_EQ(users.at(user), none) << when << ": " << user;
            EXPECT_FALSE(fs::exists(Files("Personal/" + std::to_string(user)))) << when;
            EXPECT_FALSE(fs::exists(Files("TimeCard/" + std::to_string(user)))) << when;
        }
        // Bytes that a killed run left after its commit have no file
        // object any more: the cabinet clean's to remove, and it keeps
        // every byte still listed.
        const CgiResult clean = Job({"clncab", "-R", "-s"});
        EXPECT_EQ(clean.exitCode, 0) << when << clean.output;
        for (const auto& [user, files] : contents)
            for (const std::string& file : files)
                EXPECT_EQ(fs::exists(Files("Cabinet/" + file)), isIn(live, user)) << when << ": " << file;
        EXPECT_FALSE(fs::exists(Data("maint"))) << when;
    };
    // The first round early, the second once the cabinet store's journal
    // holds what its commit changes, the later ones within a growing share
    // of up to one and a half times a whole run's time.
    constexpr int kRounds = 12;
    std::mt19937 random(std::random_device{}());
    const auto journalHot = [&] { return IsStoreJournalHot(Data("cabinet.odbx").string()); };
    const Killer kill = [&](int round, const std::vector<std::string>& line, int64_t span,
                            const std::function<void()>& restore) {
        if (round == 1) {
            // The commit is short: a try whose run ended first starts anew.
            bool inCommit = false;
            for (int attempt = 0; attempt < 20 && !inCommit; ++attempt) {
                if (attempt > 0)
                    restore();
                inCommit = RunAndKillWhen(scratch / "qv.cgi", line, scratch.Path(), journalHot,
                                          static_cast<int>(span * 20 + 10000000));
            }
            EXPECT_TRUE(inCommit) << "the kill came in the commit";
            return inCommit;
        }
        const int64_t limit = round == 0 ? 0 : span * 3 * round / (2 * (kRounds - 1));
        const int delay = round == 0 ? 2000 : std::uniform_int_distribution<int>(0, static_cast<int>(limit))(random);
        return RunAndKill(scratch / "qv.cgi", line, scratch.Path(), delay);
    };
    KillRounds({"cleanup", "-s", "-exec", "-ND", "-NC", "-NS", "-NE"}, kRounds, sound, removed, kill);
}

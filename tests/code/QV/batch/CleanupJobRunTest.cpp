// The job "cleanup" as qv runs it on a data folder whose drafts were made by
// the applications' own code in requests: expired draft files of the users
// (the personal draft list, a report draft of a browser window), what
// deleted users left on disk, confirmation folders of messages that are
// gone, and day-old session and temporary files. A dry run changes no file
// and no store; the stores pass SQLite's integrity check afterwards.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <thread>
#include <sys/wait.h>
#include <random>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utime.h>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "PythonReference.h"
#include "QV/batch/HCleanupBatchCommand.h"
#include "QV/program/ProgramEntry.h"
#include "QVObject/address/AddressPersons.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/address/HAddressStringRelation.h"
#include "QVObject/admin/PersonalLogic.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/PersonalRoot.h"
#include "QVObject/report/ReportDrafts.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "objects/calendar/HCalendarMap.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HUploadedFile.h"
#include "system/DataSystemFixture.h"
#include "../../QVObject/address/AddressArgList.h"

namespace fs = std::filesystem;

namespace {

using BatchTestFiles::ReadWhole;

// Sets both the access and the modification time back by the given seconds, which lets a test make
// a file look days old without waiting. A failed assertion leaves only this helper, and the
// calling test goes on.
void Age(const fs::path& path, time_t seconds)
{
    const struct utimbuf old {std::time(nullptr) - seconds, std::time(nullptr) - seconds};
    ASSERT_EQ(utime(path.c_str(), &old), 0) << path;
}

// Creates the missing parent folders, so tests can name deep paths directly. An age of 0 leaves
// the file with its real, current time.
void Write(const fs::path& path, const std::string& bytes, time_t age = 0)
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary and is closed here, before Age runs; otherwise the closing write
    // would reset the time that Age had set.
    std::ofstream(path, std::ios::binary) << bytes;
    if (age)
        Age(path, age);
}

// An upload whose bytes the file actions put in place after the commit.
class BytesUpload : public HUploadedFile {
public:
    BytesUpload(const char* name, std::string bytes) : m_name(name), m_bytes(std::move(bytes)) {}
    const char* GetPartName() const override { return "file"; }
    const char* GetFileName() const override { return m_name.c_str(); }
    int32_t GetSize() const override { return static_cast<int32_t>(m_bytes.size()); }
    // The requested length is ignored and the whole content returned, which suits the short
    // uploads of these tests.
    std::string ReadFirstBytes(size_t) const override { return m_bytes; }
    // The bytes exist only in memory, so there is no temporary file to name; MoveTo writes the
    // target itself.
    const char* GetTemporaryPath() const override { return nullptr; }
    // Writes a new file from the held bytes instead of renaming one, so the object has to be alive
    // when the file actions call it. The uploads are therefore declared outside the request's
    // lambda.
    int MoveTo(const char* target) override
    {
        std::ofstream(target, std::ios::binary) << m_bytes;
        return 1;
    }

private:
    std::string m_name;
    std::string m_bytes;
};

// SQLite's own check of a store file, through Python's sqlite3.
std::string IntegrityCheck(const fs::path& store)
{
    // The store's path is passed as an argument and read from sys.argv, so it needs no quoting
    // inside the Python text.
    const std::string command = "python3 -c \"import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("
                                "'PRAGMA integrity_check').fetchone()[0])\" " +
                                store.string();
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    return output;
}

// Holds the common ground of the cleanup tests: a data folder with the users a and b, a way to run
// the job in its own process, and readers for what it leaves behind. A test usually builds its
// data in RunRequest, sets file times back, calls Cleanup and then compares the log, the files and
// the stores. Stores opened here are closed before the job starts.
class CleanupJobRun : public DataSystemFixture {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        fs::create_symlink(QV_EXECUTABLE, scratch / "qv.cgi");
        for (const char* folder : {"tx5/session", "tx5/file/Personal"})
            fs::create_directories(scratch / folder);
        MakeMainStore({}, {"a", "b"});
    }
    CgiResult Cleanup(const std::vector<std::string>& options)
    {
        // Each run through this helper gets "-s"; whether it is a dry run depends on the caller,
        // who adds "-exec" to have things removed.
        std::vector<std::string> arguments = {"-x", "cleanup", "-s"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCgiProcess(scratch / "qv.cgi", arguments, {{"PATH", std::getenv("PATH")}}, "", scratch.Path(), 60);
    }
    // A draft file lies under its user's id and is named by its own object id, so both numbers are
    // needed to find it.
    fs::path DraftFile(uint32_t user, uint32_t file) const
    {
        return scratch / ("tx5/file/Personal/" + std::to_string(user) + "/" + std::to_string(file));
    }
    fs::path PersonalStore(uint32_t user) const
    {
        return scratch / ("tx5/data/personal/" + std::to_string(user) + ".odbx");
    }
    // The log has the same path for each run. Some tests delete it between runs, so that a line
    // left by an earlier run cannot satisfy or spoil a later check.
    std::string Log() const { return ReadWhole(scratch / "cleanup.log"); }
    // The file names that the user's draft list holds, as "id=name" lines.
    std::string DraftList(uint32_t user)
    {
        return ReadStore("personal/" + std::to_string(user) + ".odbx", [](HSQLiteDatabase& store) {
            std::string lines;
            HObject* files = FindChild(store.GetObject("Personal"), {"Draft", "Files"});
            for (HIterator* it = InterfaceOf<HCollection>(files)->GetIterator(); it->HasNext();) {
                HObject* file = it->GetNext();
                // An entry can be in the list without a file name. It then appears as "id=" with
                // nothing after it, which is how an entry emptied by the job shows up.
                const char* name = file->GetProperty("FileName")->GetString();
                lines += std::to_string(file->GetID()) + "=" + (name ? name : "") + "\n";
            }
            return lines;
        });
    }
    fs::path CalendarStore() const { return scratch / "tx5/data/calendar.odbx"; }
    // The schedule store with, for each round, a one-off event on two days
    // and two weekly series of user a; then the second event and the second
    // series of each round go as if a fault had left their index entries
    // behind. The ids: kept spot, gone spot, kept series, gone series, ...
    std::vector<uint32_t> MakeEventsWithGoneOnes(int rounds)
    {
        const uint32_t a = userIDs["a"];
        {
            // The inner scope creates the store, commits and closes it before the request below
            // opens it for writing.
            HSQLiteDatabase store;
            EXPECT_TRUE(store.Create(CalendarStore().c_str(), 3, nullptr));
            HPersist* root = store.CreateObject("Object");
            root->SetProperty("SaveMonths", 0);
            EXPECT_EQ(store.SetObject("Calendar", root), 1);
            EXPECT_TRUE(store.Commit(1));
            store.Close(nullptr);
        }
        EXPECT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                      system.LogIn(a);
                      system.OpenForWriting("Calendar");
                      const auto at = [](int hour, int minute) {
                          HTime time;
                          time.Set(hour, minute, 0, 0);
                          return time;
                      };
                      HNewEvent entry;
                      entry.users = {a};
                      std::string ids;
                      // Each round notes four ids in a fixed order: the event on 1 April, the one
                      // on 2 April, then two series. The caller and the deletion below rely on
                      // this order, in which odd positions are the ones to go.
                      for (int round = 0; round < rounds; ++round) {
                          HDate day = HDate::None();
                          day.Set(2030, 4, 1);
                          HDate next = day;
                          next.NextDay();
                          for (const HDate& date : {day, next})
                              ids += std::to_string(AddEvent(HDateTime{date, at(10, 0)}, HDateTime{date, at(11, 0)},
                                                             entry, false)) + " ";
                          HDate last = HDate::None();
                          last.Set(2030, 6, 30);
                          // Both series have the same days, times and user, so only their ids tell
                          // the kept one from the gone one.
                          for (int series = 0; series < 2; ++series)
                              ids += std::to_string(AddRepeatingEvent(day, last, "week", 1, at(9, 0), at(9, 30), entry)) +
                                     " ";
                      }
                      // The ids leave the request as text separated by blanks and are parsed back
                      // from Notes below.
                      Note(ids);
                  }),
                  0);
        std::vector<uint32_t> ids;
        std::istringstream listed(Notes());
        for (uint32_t id = 0; listed >> id;)
            ids.push_back(id);
        HSQLiteDatabase store;
        EXPECT_TRUE(store.Open(CalendarStore().c_str(), 2, nullptr, 10, nullptr));
        // Starts at 1 and steps by 2. With one round this deletes ids[1], the event on 2 April,
        // and ids[3], the second series.
        for (size_t index = 1; index < ids.size(); index += 2) {
            HPersist* event = store.LoadObject(ids[index], nullptr, nullptr);
            EXPECT_NE(event, nullptr) << ids[index];
            // Deletes the event object directly in the store instead of through the calendar code,
            // so the entries in the two indexes stay behind, which is the fault to be simulated.
            if (event)
                event->Delete();
        }
        EXPECT_TRUE(store.Commit(1));
        store.Close(nullptr);
        return ids;
    }
    // The ids of the entries in both schedule indexes, as "s<id> " and "r<id> ".
    std::string IndexEntries() const
    {
        std::string ids;
        HSQLiteDatabase store;
        // A store that cannot be opened gives a text that contains no entry, so a check for a kept
        // event fails visibly instead of crashing.
        if (!store.Open(CalendarStore().c_str(), 1, nullptr, 10, nullptr))
            return "(no store)";
        auto* map = dynamic_cast<HCalendarMap*>(store.GetObject("Calendar")->GetObject("SharedCalendar"));
        // Accepts whatever it is asked about, so the walk leaves nothing out. The generic
        // parameter lets one lambda serve both index types.
        const auto always = [](auto*) { return true; };
        // An index may have no root; it then simply adds nothing to the text.
        if (auto* root = map->GetSpotMap().GetCalendarRoot())
            root->VisitEntries(always, [&](HSpotItem* item) { ids += "s" + std::to_string(item->GetID()) + " "; });
        if (auto* root = map->GetRegularMap().GetCalendarRoot())
            root->VisitEntries(always, [&](HRegularItem* item) { ids += "r" + std::to_string(item->GetID()) + " "; });
        store.Close(nullptr);
        return ids;
    }
    // Follows the names one level at a time. Once a child is missing the result stays null through
    // the remaining names, so callers get null and no crash.
    static HObject* FindChild(HObject* object, std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            object = object ? object->GetObject(name) : nullptr;
        return object;
    }
};

} // namespace

TEST(CleanupSizeText, FormatsTheByteCountInItsRange)
{
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "     0    (         0)"},
        {1024, "  1024    (      1024)"},
        {1025, "  1.00 KB (      1025)"},
        {1536, "  1.50 KB (      1536)"},
        {1048576, "1024.00 KB (   1048576)"},
        {1048577, "  1.00 MB (   1048577)"},
        {1073741824, "1024.00 MB (1073741824)"},
        {1073741825, "  1.00 GB (  1073741825)"},
        {5ULL << 40, "5120.00 GB (5497558138880)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HCleanupBatchCommand::FormatSize(c.bytes), c.text) << c.bytes;
}

// Personal draft files made by uploads: the expired one goes, the fresh one
// and the expired one that a saved mail draft still lists stay; a dry run
// before leaves every byte of the store and every file as it was.
TEST_F(CleanupJobRun, ExpiredPersonalDraftFilesGoOnlyWithExec)
{
    const uint32_t a = userIDs["a"];
    // The file actions move the uploads after the request's commit.
    BytesUpload old("old.txt", std::string(1536, 'o')), fresh("fresh.txt", "new"), kept("kept.pdf", "saved");
    ASSERT_EQ(RunRequest(0, {}, [&](TestRootSystem& system) {
                  system.LogIn(a);
                  const uint32_t oldID = HPersonalLogic::AddDraftFileFromUpload(old, true, "Mail", 0);
                  const uint32_t freshID = HPersonalLogic::AddDraftFileFromUpload(fresh, true, "Mail", 0);
                  const uint32_t keptID = HPersonalLogic::AddDraftFileFromUpload(kept, true, "Mail", 0);
                  // Puts the third file's id into the saved mail draft. That reference is the only
                  // thing that sets it apart from the expired file, as both get the same age
                  // below.
                  InterfaceOf<HVector>(HPersonalLogic::GetMessageDraft()->GetObject("FileIDs"))
                      ->Add(HValue().SetInt(static_cast<int32_t>(keptID)));
                  Note(std::to_string(oldID) + " " + std::to_string(freshID) + " " + std::to_string(keptID));
              }),
              0);
    uint32_t oldID = 0, freshID = 0, keptID = 0;
    std::istringstream(Notes()) >> oldID >> freshID >> keptID;
    // The upload must really have reached its place, or the later check that it is gone would pass
    // without the job doing anything.
    ASSERT_TRUE(fs::exists(DraftFile(a, oldID)));
    // Two days make these two files expired, while the fresh one keeps its real time and must
    // survive for that reason alone.
    Age(DraftFile(a, oldID), 2 * 86400);
    Age(DraftFile(a, keptID), 2 * 86400);
    const std::string listBefore = DraftList(a);
    // Taken after the last use of the store by the test itself, so any difference in the bytes
    // afterwards comes from the job.
    const std::string storeBefore = ReadWhole(PersonalStore(a));

    // Without "-exec" this is a dry run; "-v" makes the log name the single files.
    CgiResult run = Cleanup({"-v", "-NU", "-NC", "-NS"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadWhole(PersonalStore(a)), storeBefore);
    EXPECT_TRUE(fs::exists(DraftFile(a, oldID)));
    std::string log = Log();
    EXPECT_NE(log.find("Removal   1.50 KB (      1536) / Total   1.50 KB (      1536) Personal tx5/file/Personal/" +
                       std::to_string(a) + "/" + std::to_string(oldID) + " ("),
              std::string::npos)
        << log;
    // The total equals the one expired file. Had the file listed by the mail draft been counted,
    // there would be 2 files here.
    EXPECT_NE(log.find("Removal   1.50 KB (      1536)          0 directories          1 files\r\n"), std::string::npos)
        << log;
    // The log says "Removal" for what would go and "Removed" for what went, so the second word
    // must not appear after a dry run.
    EXPECT_EQ(log.find("Removed"), std::string::npos) << log;

    run = Cleanup({"-exec", "-NU", "-NC", "-NS"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(DraftFile(a, oldID)));
    EXPECT_TRUE(fs::exists(DraftFile(a, freshID)));
    EXPECT_TRUE(fs::exists(DraftFile(a, keptID)));
    // The expired file's entry stays in the list but loses its name, so its line is the id with
    // nothing after "=". The other two entries are unchanged.
    EXPECT_EQ(DraftList(a), std::to_string(oldID) + "=\n" + std::to_string(freshID) + "=fresh.txt\n" +
                                std::to_string(keptID) + "=kept.pdf\n")
        << listBefore;
    EXPECT_EQ(IntegrityCheck(PersonalStore(a)), "ok\n");
    EXPECT_NE(Log().find("Removed   1.50 KB (      1536)\r\n"), std::string::npos) << Log();
    EXPECT_FALSE(fs::exists(scratch / "tx5/data/maint"));
}

// The report draft of a browser window lies in the window's slot below the
// personal "Draft"; its expired file goes with its entry.
TEST_F(CleanupJobRun, ReportDraftFilesOfAWindowSlotAreFound)
{
    const uint32_t b = userIDs["b"];
    // The SSID argument stands for the browser window. It decides where GetDraft puts the draft,
    // which is why the same text appears in the path searched below.
    ASSERT_EQ(RunRequest(0, {{"SSID", "1window"}}, [&](TestRootSystem& system) {
                  system.LogIn(b);
                  HObject* draft = GetDraft();
                  auto* files = InterfaceOf<HCollection>(GetChildObject(draft, "Files", IFACE_COLLECTION, "List"));
                  HPersist* file = CreateObjectByClassName("Object", draft);
                  ASSERT_EQ(files->AddTail(file), 1);
                  file->SetProperty("FileName", "plan.xls");
                  Note(std::to_string(file->GetID()));
              }),
              0);
    const uint32_t fileID = static_cast<uint32_t>(std::stoul(Notes()));
    // The request made only the list entry, so the test writes the content file itself, three days
    // old.
    Write(DraftFile(b, fileID), "report bytes", 3 * 86400);
    // Gives "1" when the entry is in the list, "0" when the list exists without it, and "-1" when
    // the path to the list is broken. The "0" expected at the end therefore also shows that the
    // job left the list in place.
    const auto inDraft = [&] {
        return ReadStore("personal/" + std::to_string(b) + ".odbx", [&](HSQLiteDatabase& store) {
            HObject* files = FindChild(store.GetObject("Personal"), {"Draft", "1", "1window", "ReportDraft", "Files"});
            return std::to_string(files ? InterfaceOf<HCollection>(files)->ContainsID(fileID) : -1);
        });
    };
    ASSERT_EQ(inDraft(), "1");
    const CgiResult run = Cleanup({"-exec", "-NU", "-NC", "-NS"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(DraftFile(b, fileID)));
    EXPECT_EQ(inDraft(), "0");
    EXPECT_EQ(IntegrityCheck(PersonalStore(b)), "ok\n");
}

// What a deleted user (id 77) left goes, once, whichever folder names him;
// the data of users that exist, names that are no integer text and links
// that lead elsewhere stay.
TEST_F(CleanupJobRun, DeletedUsersDataGoesAndNothingElse)
{
    const std::string a = std::to_string(userIDs["a"]);
    const fs::path outside = scratch / "outside";
    Write(outside / "keep", "not ours");
    const fs::path file = scratch / "tx5/file";
    // The first five paths belong to id 77, which is no user of the main store. The others must
    // stay: two belong to the existing user a, "abc" is no number, and "012" is not the plain text
    // of a number.
    for (const std::string& path : std::vector<std::string>{"TimeCard/77/status", "Where/77/where", "Personal/77/12", "User/77",
                                    "Message/Confirmed/1/500/77.txt", "TimeCard/" + a + "/status",
                                    "TimeCard/abc/status", "TimeCard/012/status", "Message/Confirmed/1/500/" + a + ".txt"})
        Write(file / path, "x");
    Write(scratch / "tx5/data/notify/77/queue", "x");
    Write(scratch / "tx5/data/personal/77.odbx", "store");
    Write(scratch / "tx5/thumbnail/User/77/t.png", "png");
    // The link's name looks like the folder of another missing user. A job that followed it would
    // delete "keep" outside the data folder.
    fs::create_symlink(outside, file / "TimeCard/88");

    // This run has no "-exec", so it has to leave even the data of user 77 in place.
    CgiResult run = Cleanup({"-NC", "-NS", "-ND"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(file / "TimeCard/77/status")) << "a dry run removes nothing";

    run = Cleanup({"-exec", "-v", "-NC", "-NS", "-ND"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* gone : {"tx5/file/TimeCard/77", "tx5/file/Where/77", "tx5/file/Personal/77",
                                    "tx5/file/User/77", "tx5/data/notify/77", "tx5/data/personal/77.odbx",
                                    "tx5/thumbnail/User/77", "tx5/file/Message/Confirmed/1/500/77.txt"})
        EXPECT_FALSE(fs::exists(scratch / gone)) << gone;
    for (const std::string& kept : std::vector<std::string>{"TimeCard/" + a + "/status", "TimeCard/abc/status", "TimeCard/012/status",
                                    "Message/Confirmed/1/500/" + a + ".txt"})
        EXPECT_TRUE(fs::exists(file / kept)) << kept;
    // Both ends of the link are checked: the file it leads to and, on the next line, the link
    // itself.
    EXPECT_TRUE(fs::exists(outside / "keep"));
    EXPECT_TRUE(fs::is_symlink(file / "TimeCard/88"));
    const std::string log = Log();
    // Eight separate places name user 77, yet the log may report him only once. The second search
    // starts one character after the first hit, so it finds a repeated line if there is one.
    size_t first = log.find("Removed deleted user data 77\r\n");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("Removed deleted user data 77\r\n", first + 1), std::string::npos) << "handled once";
}

// What leads a run to a deleted user goes after the stores' commit, yet in
// the same run and counted once: a confirmation folder of a gone message
// that holds only his file goes with it; his status folder that still holds
// a sub-folder cannot go, is reported and is not counted.
TEST_F(CleanupJobRun, DeletedUsersStatusFoldersGoInTheSameRunOnceCounted)
{
    const fs::path file = scratch / "tx5/file";
    // This file is the only content of folder 500, so the folder is empty once the file has gone
    // and can be removed in the same run.
    Write(file / "Message/Confirmed/1/500/77.txt", "x");
    Write(file / "TimeCard/78/status", "x");
    // The sub-folder keeps the status folder of user 78 from becoming empty, so removing that
    // folder has to fail although its status file can go.
    Write(file / "TimeCard/78/sub/kept", "x");
    // Neither "-NU" nor "-NC" is given, because the test is about the two steps meeting on the
    // same file.
    const CgiResult run = Cleanup({"-exec", "-v", "-NS", "-ND", "-NE"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(file / "Message/Confirmed/1/500"));
    EXPECT_TRUE(fs::exists(file / "TimeCard/78/sub/kept"));
    const std::string log = Log();
    // The opening bracket after the path belongs to the size line of the file, so the search is
    // for the entry that counts it. A second such line would mean it was counted twice.
    const size_t first = log.find("tx5/file/Message/Confirmed/1/500/77.txt (");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("tx5/file/Message/Confirmed/1/500/77.txt (", first + 1), std::string::npos) << "counted once\n"
                                                                                                  << log;
    EXPECT_NE(log.find("Removed directory tx5/file/Message/Confirmed/1/500\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to remove " + (file / "TimeCard/78").string()), std::string::npos) << log;
    // The time card step counts the file and not the folder.
    const size_t step = log.find("] Cleanup timecard status\r\n");
    ASSERT_NE(step, std::string::npos) << log;
    // Searching from the step's heading keeps totals of earlier steps from matching. The status
    // file holds the one byte "x", hence size 1 and 1 file; the folder that stayed is not counted,
    // hence 0 directories.
    EXPECT_NE(log.find("] Removed      1    (         1)          0 directories          1 files\r\n", step),
              std::string::npos)
        << log;
}

// A deleted user's hidden cabinet folder and private address cards go with
// "-exec", run as the operator without any login; the folder's file bytes
// only after the commit that drops the files; a user who exists keeps his.
// A dry run counts the same files and changes no store.
TEST_F(CleanupJobRun, ADeletedUsersCabinetFolderAndAddressCardsGo)
{
    const uint32_t a = userIDs["a"], b = userIDs["b"];
    for (const char* name : {"Cabinet", "Address"}) {
        std::string file = name;
        // The store file is the root object's name with a small first letter: "Cabinet" lies in
        // cabinet.odbx.
        file[0] = static_cast<char>(std::tolower(file[0]));
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / ("tx5/data/" + file + ".odbx")).c_str(), 3, nullptr));
        ASSERT_EQ(store.SetObject(name, store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    fs::create_directories(scratch / "tx5/file/Cabinet");
    ASSERT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                  system.OpenForWriting("Cabinet");
                  system.OpenForWriting("Address");
                  std::string ids;
                  // Both users get the same data, so user a serves as the control: whatever goes
                  // for b must still be there for a.
                  for (const uint32_t user : {a, b}) {
                      HSharedFolder* folder = HCabinetLogic::GetOrCreateHiddenFolder("Personal", user);
                      auto* file = dynamic_cast<HTarget*>(system.GetStore("Cabinet")->CreateObject("Object"));
                      ASSERT_EQ(HCabinetLogic::GetFiles()->Add(file), 1);
                      // The size matches the eight bytes of "contents" written to disk below.
                      file->SetProperty("Size", 8);
                      GetRelationObject(folder, "Files", RELATION_LIST, "Folder", HFileList::kClassName);
                      ASSERT_EQ(file->AddRelation("Folder", folder, "Files", RELATION_LIST_LINK), 1);
                      std::ofstream(scratch / ("tx5/file/Cabinet/" + std::to_string(file->GetID()))) << "contents";
                      // The card is added for the user who is logged in, so the login has to
                      // change with each pass of the loop.
                      system.LogIn(user);
                      const ArgList person({{"LastName", "Yamada"}, {"LastYomi", "やまだ"}, {"Mail", "y@example.jp"}});
                      AddAddressPerson(0, person, 0, true);
                      ids += std::to_string(file->GetID()) + " ";
                  }
                  Note(ids);
              }),
              0);
    uint32_t fileA = 0, fileB = 0;
    std::istringstream(Notes()) >> fileA >> fileB;
    // b is deleted: gone from the user list, his data left behind.
    {
        HSQLiteDatabase main;
        ASSERT_TRUE(main.Open((scratch / "tx5/data/quaden.odbx").c_str(), 2, nullptr, 10, nullptr));
        // Takes b out of the user list and nothing more; the folder, the file and the address card
        // made above remain for the job to find.
        ASSERT_EQ(InterfaceOf<HCollection>(main.GetObject("Users"))->RemoveByID(b), 1);
        ASSERT_TRUE(main.Commit(1));
        main.Close(nullptr);
    }
    // Sums up both stores in one text: for a and then b, "F" for the hidden folder and "P" for a
    // private card, or "-" where there is none, followed by a 1 or 0 for each of the two files in
    // the cabinet's list. "FPFP11" means that everything is there.
    const auto state = [&] {
        // Drops what earlier requests noted, so the returned text holds only this call's result.
        fs::remove(scratch / "notes");
        RunRequest(2, {}, [&](TestRootSystem&) {
            std::string text;
            for (const uint32_t user : {a, b}) {
                text += HCabinetLogic::FindHiddenFolder("Personal", user) ? "F" : "-";
                auto* index = dynamic_cast<HAddressStringRelation*>(GetAddressUserPersonIndex(user));
                if (index)
                    index->SetCanIterate(1);
                HIterator* it = index ? index->Iterate() : nullptr;
                text += it && it->HasNext() ? "P" : "-";
            }
            for (const uint32_t file : {fileA, fileB})
                text += HCabinetLogic::GetFiles()->ContainsID(file) ? "1" : "0";
            Note(text);
        });
        return Notes();
    };
    const auto bytes = [&](uint32_t file) { return fs::exists(scratch / ("tx5/file/Cabinet/" + std::to_string(file))); };
    ASSERT_EQ(state(), "FPFP11\n");
    // Read after state() has used the stores, so the comparison after the dry run covers only what
    // the job did.
    const std::string cabinetBefore = ReadWhole(scratch / "tx5/data/cabinet.odbx");
    const std::string addressBefore = ReadWhole(scratch / "tx5/data/address.odbx");
    // ReadWhole gives an empty text for a file it cannot read, and two empty texts would compare
    // as equal and prove nothing.
    ASSERT_FALSE(cabinetBefore.empty());

    CgiResult run = Cleanup({"-v", "-ND", "-NC", "-NS", "-NE"});
    ASSERT_EQ(run.exitCode, 0) << run.output << Log();
    EXPECT_EQ(ReadWhole(scratch / "tx5/data/cabinet.odbx"), cabinetBefore);
    EXPECT_EQ(ReadWhole(scratch / "tx5/data/address.odbx"), addressBefore);
    EXPECT_TRUE(bytes(fileB));
    std::string log = Log();
    EXPECT_NE(log.find("] Cleanup cabinet\r\n"), std::string::npos) << log;
    // "Removal" is the wording of the dry run; b must be named although nothing is removed yet.
    EXPECT_NE(log.find("Removal deleted user data " + std::to_string(b) + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("tx5/file/Cabinet/" + std::to_string(fileB) + " ("), std::string::npos) << log;
    // The file of the existing user must not be listed, even though it lies in the same folder as
    // b's file.
    EXPECT_EQ(log.find("tx5/file/Cabinet/" + std::to_string(fileA) + " ("), std::string::npos) << log;

    fs::remove(scratch / "cleanup.log");
    run = Cleanup({"-exec", "-ND", "-NC", "-NS", "-NE"});
    ASSERT_EQ(run.exitCode, 0) << run.output << Log();
    // User a keeps folder and card, b has lost both, and the cabinet's list holds only a's file.
    EXPECT_EQ(state(), "FP--10\n");
    EXPECT_TRUE(bytes(fileA));
    EXPECT_FALSE(bytes(fileB));
    EXPECT_EQ(IntegrityCheck(scratch / "tx5/data/cabinet.odbx"), "ok\n");
    EXPECT_EQ(IntegrityCheck(scratch / "tx5/data/address.odbx"), "ok\n");

    // Nothing is left to find.
    fs::remove(scratch / "cleanup.log");
    // A further run over the cleaned stores must find no deleted user again, which shows that the
    // first one left no remains that still name him.
    run = Cleanup({"-exec", "-v", "-ND", "-NC", "-NS", "-NE"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Log().find("deleted user data"), std::string::npos) << Log();
    EXPECT_EQ(state(), "FP--10\n");
}

// Index entries of the shared schedule whose events are gone: listed by a
// dry run, which leaves the store's bytes as they were; removed with
// "-exec", while every event that exists keeps its entry; "-NE" skips the
// step.
TEST_F(CleanupJobRun, ScheduleIndexEntriesOfGoneEventsGo)
{
    const std::vector<uint32_t> ids = MakeEventsWithGoneOnes(1);
    ASSERT_EQ(ids.size(), 4u);
    const uint32_t keptSpot = ids[0], goneSpot = ids[1], keptSeries = ids[2], goneSeries = ids[3];
    const fs::path calendar = CalendarStore();
    const auto entries = [&] { return IndexEntries(); };
    // The blank added to the id marks its end, and the letter in front marks its start, so one id
    // cannot match as a part of another.
    const auto has = [](const std::string& ids, const std::string& id) { return ids.find(id + " ") != std::string::npos; };
    std::string before = entries();
    // Makes sure the entries really outlived their events; without this the test could pass with
    // nothing to clean.
    ASSERT_TRUE(has(before, "s" + std::to_string(goneSpot)) && has(before, "r" + std::to_string(goneSeries))) << before;
    const std::string bytes = ReadWhole(calendar);

    CgiResult run = Cleanup({"-v", "-ND", "-NU", "-NC", "-NS"});
    ASSERT_EQ(run.exitCode, 0) << run.output << Log();
    EXPECT_EQ(ReadWhole(calendar), bytes) << "a dry run changes nothing";
    std::string log = Log();
    // The key holds the event's day: the deleted one-off event was the one on the second day, 2
    // April, while the deleted series is listed under its first day, 1 April.
    EXPECT_NE(log.find("] Removal spot key 2030/04/02 " + std::to_string(goneSpot) + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Removal regular key 2030/04/01 " + std::to_string(goneSeries) + "\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("] Removal 2 event key\r\n"), std::string::npos) << log;

    // The next check looks for a missing line, and the dry run's log contains it, so that log has
    // to go first.
    fs::remove(scratch / "cleanup.log");
    // Even with "-exec" the entries must stay, because "-NE" leaves out the schedule step.
    run = Cleanup({"-exec", "-NE", "-ND", "-NU", "-NC", "-NS"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Log().find("Cleanup schedule key"), std::string::npos) << Log();
    EXPECT_EQ(entries(), before);

    run = Cleanup({"-exec", "-ND", "-NU", "-NC", "-NS"});
    ASSERT_EQ(run.exitCode, 0) << run.output << Log();
    EXPECT_NE(Log().find("] Removed 2 event key\r\n"), std::string::npos) << Log();
    const std::string after = entries();
    EXPECT_FALSE(has(after, "s" + std::to_string(goneSpot))) << after;
    EXPECT_FALSE(has(after, "r" + std::to_string(goneSeries))) << after;
    EXPECT_TRUE(has(after, "s" + std::to_string(keptSpot))) << after;
    EXPECT_TRUE(has(after, "r" + std::to_string(keptSeries))) << after;
    EXPECT_EQ(IntegrityCheck(calendar), "ok\n");

    // With nothing left to take out, a repeated run must report 0 and leave the remaining entries
    // exactly as they were.
    fs::remove(scratch / "cleanup.log");
    run = Cleanup({"-exec", "-ND", "-NU", "-NC", "-NS"});
    EXPECT_NE(Log().find("] Removed 0 event key\r\n"), std::string::npos) << Log();
    EXPECT_EQ(entries(), after);
}

// Killed at any moment while it takes index entries out, the schedule store
// stays whole and keeps every event that exists; the next run removes the
// rest.
TEST_F(CleanupJobRun, KilledWhileTakingScheduleEntriesTheNextRunCompletes)
{
    // Sixty rounds give 240 ids, 120 of them deleted, so the job has enough entries to remove for
    // a kill to land in the middle of the work.
    const std::vector<uint32_t> ids = MakeEventsWithGoneOnes(60);
    std::string kept;
    for (size_t index = 0; index < ids.size(); index += 2)
        kept += std::to_string(ids[index]) + " ";
    // Tests what has to hold after each kill: the store can be read, and each event that was kept
    // still has an entry. Entries of gone events may or may not be there at this point, so they
    // are not judged here.
    const auto check = [&](const std::string& when) {
        EXPECT_EQ(RunPythonReference("store_rows_recovering.py", CalendarStore()).substr(0, 3), "ok ") << when;
        const std::string entries = IndexEntries();
        for (size_t index = 0; index < ids.size(); index += 2) {
            const std::string id = std::to_string(ids[index]) + " ";
            // An id belongs either to a one-off event or to a series, so being found under one of
            // the two letters is enough.
            EXPECT_TRUE(entries.find("s" + id) != std::string::npos || entries.find("r" + id) != std::string::npos)
                << when << ": the entry of event " << id << "is lost";
        }
        return entries;
    };
    // The seed differs from one test run to the next, so over time the kills fall on different
    // moments.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay(0, 60);
    // The rounds share one store: each goes on from what the previous kill left, which also covers
    // a job that starts on a half-finished state.
    for (int round = 0; round < 8; ++round) {
        const pid_t child = fork();
        // The child replaces itself with the program directly, so the process id held by the
        // parent is the job itself and the signal hits it and no shell around it.
        if (child == 0) {
            char path[] = "PATH=/usr/bin:/bin";
            char* environment[] = {path, nullptr};
            const std::string program = scratch / "qv.cgi";
            // The job must run in the data folder. On failure _exit ends the child at once,
            // without running the exit handlers or flushing the buffers copied from the test
            // process.
            if (chdir(scratch.Path().c_str()) != 0)
                _exit(126);
            // The environment follows the null that ends the arguments. The call returns only when
            // it fails, so the line after it is reached in that case alone.
            execle(program.c_str(), program.c_str(), "-x", "cleanup", "-s", "-exec", "-ND", "-NU", "-NC", "-NS",
                   nullptr, environment);
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        // The job may already have finished by now. Its process id still cannot belong to another
        // process, since the child is not waited for until the next line.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        // Comes before the next start of the job, so the store is examined in the state in which
        // the kill left it.
        check("round " + std::to_string(round));
        // The killed job's window.
        Cleanup({"-kill"});
    }
    // This run is not interrupted and has to finish what the killed ones left over.
    const CgiResult run = Cleanup({"-exec", "-ND", "-NU", "-NC", "-NS"});
    EXPECT_EQ(run.exitCode, 0) << run.output << Log();
    const std::string entries = check("after the last run");
    // The odd positions are the deleted events; after a complete run none of them may have an
    // entry in either index.
    for (size_t index = 1; index < ids.size(); index += 2) {
        const std::string id = std::to_string(ids[index]) + " ";
        EXPECT_EQ(entries.find("s" + id), std::string::npos) << id;
        EXPECT_EQ(entries.find("r" + id), std::string::npos) << id;
    }
}

// Session and temporary files strictly older than a day go; ".htaccess"
// stays however old.
TEST_F(CleanupJobRun, DayOldSessionAndTemporaryFilesGo)
{
    // Two minutes on either side of the one-day limit test the boundary closely, yet leave room
    // for the time that passes before the job looks at the files.
    Write(scratch / "tx5/session/old", "s", 86400 + 120);
    Write(scratch / "tx5/session/new", "s", 86400 - 120);
    Write(scratch / "tx5/session/.htaccess", "deny", 10 * 86400);
    Write(scratch / "tx5/tmp/old.tmp", "t", 3 * 86400);
    // An old file in a sub-folder of tmp must stay, although one of the same name and age directly
    // in tmp goes.
    Write(scratch / "tx5/tmp/sub/old.tmp", "t", 3 * 86400);
    const CgiResult run = Cleanup({"-exec", "-ND", "-NU", "-NC"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(scratch / "tx5/session/old"));
    EXPECT_FALSE(fs::exists(scratch / "tx5/tmp/old.tmp"));
    for (const char* kept : {"tx5/session/new", "tx5/session/.htaccess", "tx5/tmp/sub/old.tmp"})
        EXPECT_TRUE(fs::exists(scratch / kept)) << kept;
}

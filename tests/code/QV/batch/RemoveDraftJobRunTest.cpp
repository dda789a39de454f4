// The job "rmd" as qv runs it on personal stores whose drafts were made by
// the applications' own code in requests: expired personal draft files go
// (those a saved mail draft lists stay), every address draft file goes,
// workflow drafts of a window keep no item naming a removed file, a
// custom-app slot goes with the files of its windows, and "-t" changes
// nothing. Its messages go to standard output by level; the stores pass
// SQLite's integrity check afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "QV/program/ProgramEntry.h"
#include "QVObject/address/AddressFiles.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/admin/PersonalLogic.h"
#include "QVObject/common/PersonalRoot.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/shell/HUploadedFile.h"
#include "system/DataSystemFixture.h"

namespace fs = std::filesystem;

namespace {

using BatchTestFiles::ReadWhole;

// An upload whose bytes the file actions put in place after the commit.
class BytesUpload : public HUploadedFile {
public:
    // Holds the bytes in memory, and MoveTo writes them out without giving them up, so one upload
    // object can serve several drafts. The kill test relies on this when it stores the same six
    // uploads for twelve users and for two jobs.
    BytesUpload(const char* part, const char* name, std::string bytes) : m_part(part), m_name(name), m_bytes(std::move(bytes)) {}
    const char* GetPartName() const override { return m_part.c_str(); }
    const char* GetFileName() const override { return m_name.c_str(); }
    int32_t GetSize() const override { return static_cast<int32_t>(m_bytes.size()); }
    // The requested count is ignored and the whole content comes back, which stays cheap because
    // the tests use short strings.
    std::string ReadFirstBytes(size_t) const override { return m_bytes; }
    // There is no file on disk behind this upload, so its bytes reach the draft folder through
    // MoveTo alone.
    const char* GetTemporaryPath() const override { return nullptr; }
    int MoveTo(const char* target) override
    {
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before MoveTo returns.
        std::ofstream(target, std::ios::binary) << m_bytes;
        return 1;
    }

private:
    std::string m_part, m_name, m_bytes;
};

// Hands the store's path to Python's sqlite3 module and returns what it prints. Python's print
// ends the line, so an intact store gives exactly "ok\n". If the pipe does not open or Python
// fails, the text is empty, which differs from "ok\n" and fails the expectation too.
std::string IntegrityCheck(const fs::path& store)
{
    const std::string command = "python3 -c \"import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("
                                "'PRAGMA integrity_check').fetchone()[0])\" " +
                                store.string();
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        // fgets keeps the newline and takes at most 255 characters at a time; appending joins a
        // longer line together again.
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    return output;
}

// Follows the names downwards from object, for example {"Draft", "Files"} to the personal draft
// file list. Once a step finds nothing the result stays null through the remaining names, so
// callers can treat a missing level anywhere on the way as "not there".
HObject* FindChild(HObject* object, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        object = object ? object->GetObject(name) : nullptr;
    return object;
}

class RemoveDraftJobRun : public DataSystemFixture {
protected:
    // Runs once, before the first test of the suite, so the classes are registered by the time a
    // test creates or reads stored objects.
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        // The job is started through this link in the scratch folder, next to the stores it is to
        // clean. The last test takes the link away again to separate program and installation.
        fs::create_symlink(QV_EXECUTABLE, scratch / "qv.cgi");
        for (const char* folder : {"tx5/session", "tx5/file/Personal"})
            fs::create_directories(scratch / folder);
        // The tests find these two users' numbers by account name in userIDs.
        MakeMainStore({}, {"a", "b"});
    }
    // Runs the job in a process of its own, with the options appended to a fixed start: Rmd({"-t",
    // "-l", "1"}) becomes "-x rmd -nomaint -t -l 1". The environment is given explicitly and holds
    // just PATH, so a user folder variable set in the tester's shell has no influence.
    CgiResult Rmd(const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {"-x", "rmd", "-nomaint"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCgiProcess(scratch / "qv.cgi", arguments, {{"PATH", std::getenv("PATH")}}, "", scratch.Path(), 60);
    }
    // File 7 of user 3 lies at tx5/file/Personal/3/7: the name on disk is the entry's ID, without
    // the uploaded file name or its extension. Both kinds of personal draft and the address drafts
    // share this folder.
    fs::path DraftFile(uint32_t user, uint32_t file) const
    {
        return scratch / ("tx5/file/Personal/" + std::to_string(user) + "/" + std::to_string(file));
    }
    fs::path PersonalStore(uint32_t user) const
    {
        return scratch / ("tx5/data/personal/" + std::to_string(user) + ".odbx");
    }
    // What read answers on the user's personal root.
    std::string ReadPersonal(uint32_t user, const std::function<std::string(HObject*)>& read)
    {
        // The callback reduces what it reads to a string, so no object pointer has to outlive the
        // open store.
        return ReadStore("personal/" + std::to_string(user) + ".odbx",
                         [&](HSQLiteDatabase& store) { return read(store.GetObject("Personal")); });
    }
    // Writes the IDs in list order with a space after each one, the last included, so 12 and 15
    // give "12 15 " and expected values must end in a space as well. A null list gives the same
    // empty text as an empty list.
    static std::string Ids(HObject* list)
    {
        std::string ids;
        for (HIterator* it = list ? InterfaceOf<HCollection>(list)->GetIterator() : nullptr; it && it->HasNext();)
            ids += std::to_string(it->GetNext()->GetID()) + " ";
        return ids;
    }
};

} // namespace

TEST_F(RemoveDraftJobRun, ExpiredPersonalDraftFilesGoAndTestModeChangesNothing)
{
    const uint32_t a = userIDs["a"];
    BytesUpload old("file", "old.txt", "old bytes"), fresh("file", "fresh.txt", "new"), kept("file", "kept.pdf", "saved");
    // The drafts are made through the application's own upload code inside a request, so entries
    // and bytes have the form the job meets in use.
    ASSERT_EQ(RunRequest(0, {}, [&](TestRootSystem& system) {
                  system.LogIn(a);
                  const uint32_t oldID = HPersonalLogic::AddDraftFileFromUpload(old, true, "Mail", 0);
                  const uint32_t freshID = HPersonalLogic::AddDraftFileFromUpload(fresh, true, "Mail", 0);
                  const uint32_t keptID = HPersonalLogic::AddDraftFileFromUpload(kept, true, "Mail", 0);
                  // Uploaded two days ago.
                  auto* files = InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles());
                  // Only the old and the kept file are set back; the fresh one keeps the time of
                  // its upload. 2 * 86400 is 172800 seconds.
                  for (uint32_t id : {oldID, keptID})
                      files->GetByID(id)->SetProperty("TimeStamp",
                                                      HValue().SetTimeStamp(system.GetRequestTime() - 2 * 86400));
                  // Being listed here is what sets the kept file apart from the old one: both have
                  // the same age, so its survival below can come only from this reference.
                  InterfaceOf<HVector>(HPersonalLogic::GetMessageDraft()->GetObject("FileIDs"))
                      ->Add(HValue().SetInt(static_cast<int32_t>(keptID)));
                  // The IDs leave the request as text and are parsed back in the same order after
                  // it: old, fresh, kept.
                  Note(std::to_string(oldID) + " " + std::to_string(freshID) + " " + std::to_string(keptID));
              }),
              0);
    uint32_t oldID = 0, freshID = 0, keptID = 0;
    std::istringstream(Notes()) >> oldID >> freshID >> keptID;
    // A session file for both runs: test mode has to leave it, and the real run removes it
    // together with its folder.
    std::ofstream(scratch / "tx5/session/sess_1") << "session";
    // Taken after the request and before the job, so the later comparison covers the whole file
    // byte for byte and not just the draft list.
    const std::string storeBefore = ReadWhole(PersonalStore(a));

    // Level 1 is needed to see the "remove" lines, since the default level 2 shows errors only.
    // With "-t" these lines tell what would go.
    CgiResult run = Rmd({"-t", "-l", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The brackets hold user number and file ID, the same pair that makes up the path on disk.
    EXPECT_NE(run.output.find("  Info : remove old.txt [" + std::to_string(a) + "/" + std::to_string(oldID) + "]\r\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("remove kept.pdf"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("remove fresh.txt"), std::string::npos) << run.output;
    EXPECT_EQ(ReadWhole(PersonalStore(a)), storeBefore);
    EXPECT_TRUE(fs::exists(DraftFile(a, oldID)));
    EXPECT_TRUE(fs::exists(scratch / "tx5/session/sess_1"));

    // The same state again without "-t", so the file announced above must now really go. No level
    // is given, which tests the default.
    run = Rmd({});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Info"), std::string::npos) << "level 2 shows errors only: " << run.output;
    EXPECT_FALSE(fs::exists(DraftFile(a, oldID)));
    EXPECT_TRUE(fs::exists(DraftFile(a, freshID)));
    EXPECT_TRUE(fs::exists(DraftFile(a, keptID)));
    // Bytes and list entry must go together: the old file's ID has left the list, and the two
    // others keep their order.
    EXPECT_EQ(ReadPersonal(a, [](HObject* personal) { return Ids(FindChild(personal, {"Draft", "Files"})); }),
              std::to_string(freshID) + " " + std::to_string(keptID) + " ");
    EXPECT_FALSE(fs::exists(scratch / "tx5/session"));
    EXPECT_EQ(IntegrityCheck(PersonalStore(a)), "ok\n");
}

// Address draft files go whatever their age, with the picture that names
// one of them.
TEST_F(RemoveDraftJobRun, AddressDraftFilesGoWithThePictureProperty)
{
    const uint32_t b = userIDs["b"];
    BytesUpload picture("Image", "face.png", "png bytes");
    ASSERT_EQ(RunRequest(0, {}, [&](TestRootSystem& system) {
                  system.LogIn(b);
                  HObject* draft = GetPersonDraft();
                  // Stores the picture as a draft file and leaves its ID in the Image property,
                  // from where the next line reads it.
                  SetDraftFileProperty(draft, "Image", &picture);
                  Note(std::to_string(draft->GetProperty("Image")->GetDWord()));
              }),
              0);
    // If the request left no number, stoul throws and the test fails here; the zero check after it
    // catches a property that was never filled.
    const uint32_t fileID = static_cast<uint32_t>(std::stoul(Notes()));
    ASSERT_NE(fileID, 0u);
    ASSERT_TRUE(fs::exists(DraftFile(b, fileID)));
    // The picture was stored a moment ago and has not been set back, unlike the files of the first
    // test, so its removal shows that age does not count here.
    const CgiResult run = Rmd({"-s"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(DraftFile(b, fileID)));
    EXPECT_EQ(ReadPersonal(b,
                           [](HObject* personal) {
                               // The result is the file list, a bar, then 1 if Image is empty.
                               // "|1" therefore means that no file entry is left and the property
                               // no longer names one.
                               HObject* person = FindChild(personal, {"Address", "Draft", "Person"});
                               return Ids(person->GetObject("Files")) + "|" +
                                      std::to_string(person->GetProperty("Image")->IsEmpty());
                           }),
              "|1");
    EXPECT_EQ(IntegrityCheck(PersonalStore(b)), "ok\n");
}

// A workflow draft of a browser window: its expired file goes and the item
// that named it keeps no value. Without "-a" the window's custom-app slot
// goes as a whole, and the files of its drafts with it.
TEST_F(RemoveDraftJobRun, WindowDraftsKeepNoReferenceToARemovedFile)
{
    const uint32_t a = userIDs["a"];
    // Builds a work draft for one window with two files, three days old and new, and one item for
    // each file holding its ID. It returns the pair of IDs, old first. The checks inside are
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    const auto makeWorkDraft = [&](const char* window) {
        // Empties the notes first, so that the IDs parsed below are those of this call.
        std::ofstream(scratch / "notes", std::ios::trunc);
        EXPECT_EQ(RunRequest(0, {{"SSID", window}}, [&](TestRootSystem& system) {
                      system.LogIn(a);
                      HObject* owner = GetGeneralSystem()->GetDraftObject(false);
                      HObject* work = GetChildObject(GetChildObject(owner, "Draft", IFACE_TARGET, "Object"), "Work",
                                                     IFACE_TARGET, "Object");
                      auto* files = InterfaceOf<HCollection>(GetChildObject(work, "Files", IFACE_COLLECTION, "List"));
                      auto* items = InterfaceOf<HCollection>(GetChildObject(work, "Items", IFACE_COLLECTION, "List"));
                      std::string ids;
                      // The order of the ages fixes the order of the IDs in the note, and with it
                      // which of them is read as oldID.
                      for (int32_t age : {3 * 86400, 0}) {
                          HPersist* file = CreateObjectByClassName("Object", work);
                          files->AddTail(file);
                          file->SetProperty("FileName", "form.pdf");
                          file->SetProperty("TimeStamp", HValue().SetTimeStamp(system.GetRequestTime() - age));
                          HPersist* item = CreateObjectByClassName("Object", work);
                          items->AddTail(item);
                          item->SetProperty("Type", "File");
                          item->SetProperty("Value", HValue().SetInt(static_cast<int32_t>(file->GetID())));
                          ids += std::to_string(file->GetID()) + " ";
                      }
                      Note(ids);
                  }),
                  0);
        uint32_t oldID = 0, freshID = 0;
        std::istringstream(Notes()) >> oldID >> freshID;
        // These entries are made by hand and not through an upload, so neither folder nor bytes
        // exist yet, and an output stream does not create missing folders.
        fs::create_directories(DraftFile(a, oldID).parent_path());
        std::ofstream(DraftFile(a, oldID)) << "old";
        std::ofstream(DraftFile(a, freshID)) << "fresh";
        return std::make_pair(oldID, freshID);
    };
    // Gives the window's file IDs, a bar and the item values, or "(gone)" if a level on the way to
    // the work draft is missing. An item without a value reads as 0, so it stays visible in the
    // text.
    const auto values = [&](const char* window) {
        return ReadPersonal(a, [&](HObject* personal) {
            HObject* work = FindChild(personal, {"Draft", "1", window, "Draft", "Work"});
            if (!work)
                return std::string("(gone)");
            std::string text = Ids(work->GetObject("Files")) + "|";
            for (HIterator* it = InterfaceOf<HCollection>(work->GetObject("Items"))->GetIterator(); it->HasNext();)
                text += std::to_string(it->GetNext()->GetProperty("Value")->GetInt()) + " ";
            return text;
        });
    };

    const auto [oldID, freshID] = makeWorkDraft("1first");
    ASSERT_TRUE(fs::exists(DraftFile(a, oldID)));
    // Made before the run with "-a", so that finding it afterwards shows the job spared it.
    fs::create_directories(scratch / "tx5/file/DB/File/1");
    CgiResult run = Rmd({"-a", "-s"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(DraftFile(a, oldID)));
    EXPECT_TRUE(fs::exists(DraftFile(a, freshID)));
    // With old file 10 and fresh file 11 the text is "11 |0 11 ": the first item is still in the
    // list but its value is cleared, and the second one still names the fresh file.
    EXPECT_EQ(values("1first"), std::to_string(freshID) + " |0 " + std::to_string(freshID) + " ");
    EXPECT_TRUE(fs::exists(scratch / "tx5/file/DB/File/1")) << "-a leaves the custom-app folders";

    // Puts a file into the folder, so the run without "-a" has to remove a folder that is not
    // empty.
    std::ofstream(scratch / "tx5/file/DB/File/1/record.tmp") << "custom";
    run = Rmd({"-s"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(values("1first"), "(gone)");
    // This file has not expired; it goes because the draft holding it goes.
    EXPECT_FALSE(fs::exists(DraftFile(a, freshID))) << "no file outlives the draft that named it";
    EXPECT_FALSE(fs::exists(scratch / "tx5/file/DB/File/1"));
    EXPECT_EQ(IntegrityCheck(PersonalStore(a)), "ok\n");
}

TEST_F(RemoveDraftJobRun, OptionsAndFailuresGiveTheirStatus)
{
    // Each case gives options, the exit status and a piece of text that may stand anywhere in the
    // output. Levels run from 0 to 3, so 4 is refused as invalid, while a missing or non-numeric
    // level counts as not found.
    const struct {
        std::vector<std::string> options;
        int exitCode;
        const char* output;
    } cases[] = {
        {{"-l"}, 1, "Notify level not found."},
        {{"-l", "x"}, 1, "Notify level not found."},
        {{"-l", "4"}, 1, "Invalid notify level 4."},
        {{"-e"}, 1, ""},
        {{"-i", "/nonexistent/qv"}, 1, "Invalid parameter: -i (/nonexistent/qv)"},
        {{"-v"}, 0, "Draft file cleanup tool for Tarvex Quaden10.8\r\n"},
        {{"-h"}, 0, " nomaint : never set maintenance mode.\r\n"},
        {{"-h"}, 0, "       l : set notify level, 0:debug, 1:info, 2:error(default), 3:silent.\r\n"},
    };
    for (const auto& c : cases) {
        const CgiResult run = Rmd(c.options);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.options[0] << run.output;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << c.options[0] << run.output;
    }
    // A store that does not open fails the run, after the other users.
    std::ofstream(scratch / "tx5/data/personal/5.odbx") << "not a store";
    // The failure shows at the default level 2, names the store by its user number, and turns the
    // exit status to 1.
    CgiResult run = Rmd({"-s"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(" Error : failed to open database 5\r\n"), std::string::npos) << run.output;
    // The broken store is still there, so the run fails again. Level 3 silences the message but
    // must not change the status, which is all a calling script then has to go by.
    run = Rmd({"-s", "-l", "3"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output.find("failed"), std::string::npos) << "level 3 prints nothing: " << run.output;
    // A different failure: with the whole folder gone there is no single store to name, so the
    // message gives what could not be opened in brackets.
    fs::remove_all(scratch / "tx5/data/personal");
    run = Rmd({"-s"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find(" Error : failed to open ["), std::string::npos) << run.output;
}

// Killed at random points and run again, "rmd" and "cleanup -exec" alike:
// every store passes its integrity check, no draft entry names a file whose
// bytes are gone, and a last whole run leaves no expired draft in any list.
TEST_F(RemoveDraftJobRun, KilledRunsDamageNothingAndARunAfterFinishes)
{
    // Drops the users a and b made in SetUp, because the loops below go through userIDs and should
    // meet just the twelve new ones.
    userIDs.clear();
    MakeMainStore({}, {"u1", "u2", "u3", "u4", "u5", "u6", "u7", "u8", "u9", "u10", "u11", "u12"});
    std::vector<BytesUpload> uploads;
    for (int index = 0; index < 6; ++index)
        uploads.emplace_back("file", ("f" + std::to_string(index) + ".txt").c_str(), std::string(100 + index, 'x'));
    // Entries that name a file, and those of them whose bytes are missing.
    const auto entries = [&](uint32_t user, int& named, int& missing) {
        // Collects the IDs of the entries that have a file name; an entry with an empty name makes
        // no claim to bytes and is passed over.
        const std::string ids = ReadPersonal(user, [](HObject* personal) {
            std::string text;
            HObject* list = FindChild(personal, {"Draft", "Files"});
            for (HIterator* it = InterfaceOf<HCollection>(list)->GetIterator(); it->HasNext();) {
                HObject* file = it->GetNext();
                if (!file->GetProperty("FileName")->IsEmpty())
                    text += std::to_string(file->GetID()) + " ";
            }
            return text;
        });
        std::istringstream in(ids);
        // Adds to both counters without resetting them, so callers start from 0. With "7 8 " and
        // the bytes of 8 gone, named grows by 2 and missing by 1. Bytes on disk that no entry
        // names are not counted: an interrupted run may leave those, but not the reverse.
        for (uint32_t file = 0; in >> file; ++named)
            missing += fs::exists(DraftFile(user, file)) ? 0 : 1;
    };
    // The second word is the job's name, which is why job[1] appears in the failure messages.
    const std::vector<std::string> jobs[] = {{"-x", "rmd", "-nomaint", "-s"},
                                             {"-x", "cleanup", "-nomaint", "-s", "-exec", "-NU", "-NC", "-NS"}};
    // The kill points differ from one test run to the next, so a failure seen once need not come
    // back on the next run.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (const std::vector<std::string>& job : jobs) {
        for (const auto& [account, id] : userIDs) {
            // A plain copy, because before C++20 a lambda cannot capture a structured binding such
            // as id.
            const uint32_t user = id;
            ASSERT_EQ(RunRequest(0, {}, [&](TestRootSystem& system) {
                          system.LogIn(user);
                          auto* files = InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles());
                          for (BytesUpload& upload : uploads) {
                              const uint32_t file = HPersonalLogic::AddDraftFileFromUpload(upload, true, "Mail", 0);
                              // Every file in these lists is expired, so a run that completes has
                              // to empty them; the last check depends on that.
                              files->GetByID(file)->SetProperty(
                                  "TimeStamp", HValue().SetTimeStamp(system.GetRequestTime() - 2 * 86400));
                          }
                      }),
                      0);
            // The bytes were written two days ago as well.
            const time_t old = std::time(nullptr) - 2 * 86400;
            // The 0 is no real file; it serves to build a path whose parent is the user's draft
            // folder.
            for (const auto& entry : fs::directory_iterator(DraftFile(user, 0).parent_path())) {
                const struct utimbuf times {old, old};
                utime(entry.path().c_str(), &times);
            }
        }
        int killed = 0;
        // The lists are not refilled between rounds: every run goes on from what the killed one
        // before it left, so recovery is tested along with the interruption itself.
        for (int round = 0; round < 12; ++round) {
            // The last argument is a random number from 0 to 39999 that sets the kill point; a run
            // that ended before it does not count as killed.
            killed += RunAndKill(scratch.Path() + "/qv.cgi", job, scratch.Path(), std::rand() % 40000) ? 1 : 0;
            for (const auto& [account, id] : userIDs) {
                ASSERT_EQ(IntegrityCheck(PersonalStore(id)), "ok\n") << job[1] << " " << account << " round " << round;
                int named = 0, missing = 0;
                entries(id, named, missing);
                // ASSERT stops at the first damage, so the stores stay as the failing round left
                // them and later rounds do not cover it up.
                ASSERT_EQ(missing, 0) << job[1] << " " << account << " round " << round;
            }
        }
        // If every run had finished before its kill, the checks above would have proved nothing
        // about interruption.
        EXPECT_GT(killed, 0) << job[1] << ": no run was cut short";
        const CgiResult run = RunCgiProcess(scratch / "qv.cgi", job, {{"PATH", std::getenv("PATH")}}, "",
                                            scratch.Path(), 60);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        for (const auto& [account, id] : userIDs) {
            int named = 0, missing = 0;
            entries(id, named, missing);
            EXPECT_EQ(named, 0) << job[1] << " " << account;
            EXPECT_EQ(IntegrityCheck(PersonalStore(id)), "ok\n") << account;
        }
    }
}

// The program in a folder of its own, the installation elsewhere, with no
// link between them: named by the program folder's qv.ini, by the user
// folder variable, or by "-i". The job cleans the installation's users and
// leaves alone a copy of the same user's store and draft file put in the
// program folder's own tx5/data.
TEST_F(RemoveDraftJobRun, TheProgramFolderApartFromTheInstallation)
{
    const uint32_t a = userIDs["a"];
    // The slash at the end matters: the expected messages are built by putting "tx5/data/personal"
    // directly behind it.
    const std::string home = scratch.Path() + "/";
    // Each case opens exactly one of the three ways to name the installation, so a pass cannot be
    // owed to one of the others.
    const struct {
        const char* label;
        const char* iniUserDir;  // null: qv.ini names no user folder
        bool variable;           // the folder given in X_TARVEX_QUADEN_USER_DIR
        bool option;             // the folder given with "-i"
    } cases[] = {
        {"UserDir in the program's qv.ini", "yes", false, false},
        {"the user folder variable", nullptr, true, false},
        {"the -i option", nullptr, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The ID of the previous case must not be read as this one's.
        fs::remove(scratch / "notes");
        BytesUpload old("file", "old.txt", "old bytes");
        ASSERT_EQ(RunRequest(0, {}, [&](TestRootSystem& system) {
                      system.LogIn(a);
                      const uint32_t id = HPersonalLogic::AddDraftFileFromUpload(old, true, "Mail", 0);
                      InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles())
                          ->GetByID(id)
                          ->SetProperty("TimeStamp", HValue().SetTimeStamp(system.GetRequestTime() - 2 * 86400));
                      Note(std::to_string(id));
                  }),
                  0);
        const uint32_t oldID = static_cast<uint32_t>(std::stoul(Notes()));
        ASSERT_TRUE(fs::exists(DraftFile(a, oldID)));

        // Created inside the loop, so every case starts with a program folder of its own.
        ScratchDirectory program;
        const fs::path executable = program / "qv";
        std::error_code linkError;
        // A hard link or a copy leads nowhere else, whereas a symbolic link would point back to
        // the build folder. Hard links cannot cross file systems, hence the copy as second choice.
        fs::create_hard_link(QV_EXECUTABLE, executable, linkError);
        if (linkError)
            fs::copy_file(QV_EXECUTABLE, executable);
        std::ofstream(program / "qv.ini") << "; coding: utf-8\n[Server]\n"
                                          << (c.iniUserDir ? "UserDir=" + home + "\n" : std::string());
        // The same user's store and draft file in the program's folder.
        const std::string personal = "tx5/data/personal/" + std::to_string(a) + ".odbx";
        const std::string draft = "tx5/file/Personal/" + std::to_string(a) + "/" + std::to_string(oldID);
        fs::create_directories(fs::path(program / personal).parent_path());
        fs::create_directories(fs::path(program / draft).parent_path());
        // Copied after the upload, so the copy holds the same expired draft. A job working in the
        // wrong folder would find something to remove there and give itself away.
        fs::copy_file(PersonalStore(a), program / personal);
        fs::copy_file(DraftFile(a, oldID), program / draft);
        fs::create_directories(program / "tx5/session");
        std::ofstream(program / "tx5/session/sess_1") << "session";
        const std::string decoyStore = ReadWhole(program / personal);
        // Without these links nothing in the installation leads to a program. In the later cases
        // they may already be gone, which fs::remove accepts without an error.
        fs::remove(scratch / "qv.cgi");
        fs::remove(scratch / "db.cgi");

        // Level 0 makes the job print the folders it uses as Debug lines, which are checked below.
        std::vector<std::string> arguments = {"-x", "rmd", "-nomaint", "-l", "0"};
        if (c.option)
            arguments.insert(arguments.end(), {"-i", home});
        std::map<std::string, std::string> environment = {{"PATH", std::getenv("PATH")}};
        if (c.variable)
            environment["X_TARVEX_QUADEN_USER_DIR"] = home;
        // The working folder is the program's own in all cases, so the installation can be reached
        // only by the way under test.
        const CgiResult run = RunCgiProcess(executable, arguments, environment, "", program.Path(), 60);
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput;
        EXPECT_NE(run.output.find(" Debug : personal = " + home + "tx5/data/personal\r\n"), std::string::npos)
            << run.output;
        // Not one line may mention the program folder's own data, whichever way named the
        // installation.
        EXPECT_EQ(run.output.find(program.Path() + "/tx5/data"), std::string::npos) << run.output;
        // The program's folder is where the program lies, unless "-i" puts
        // the whole job in the installation.
        const std::string programFolder = c.option ? home : program.Path() + "/";
        EXPECT_NE(run.output.find(" Debug : cgi dir  = " + programFolder + "\r\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("  Info : remove old.txt [" + std::to_string(a) + "/" + std::to_string(oldID) + "]"),
                  std::string::npos)
            << run.output;
        EXPECT_FALSE(fs::exists(DraftFile(a, oldID))) << "the installation's expired draft goes";
        // An empty text means no entry is left in the installation's list, matching the bytes
        // checked just before.
        EXPECT_EQ(ReadPersonal(a, [](HObject* personal) { return Ids(FindChild(personal, {"Draft", "Files"})); }), "");
        EXPECT_EQ(ReadWhole(program / personal), decoyStore) << "the program folder's store is not the user's";
        EXPECT_TRUE(fs::exists(program / draft));
        // The session folder is treated like the stores: the one beside the program stays, even
        // though a run on the installation removes its sessions.
        EXPECT_TRUE(fs::exists(program / "tx5/session/sess_1"));
        EXPECT_EQ(IntegrityCheck(PersonalStore(a)), "ok\n");
    }
}

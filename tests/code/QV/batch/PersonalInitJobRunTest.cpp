// The job "init" as qv runs it on a data folder whose main, message and
// personal stores were written through the object model: a user's old
// personal store emptied and his message folders rebuilt from the message
// store (sent, received, confirmed or not, deleted, removed), his files
// removed while another user's stay, a dry run that changes nothing, and
// the options the job refuses. SQLite's own integrity check reads the
// rebuilt store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "StoreJournal.h"
#include "QV/program/ProgramEntry.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "system/DataSystemFixture.h"

namespace fs = std::filesystem;

namespace {

// In seconds, as the time stamps are.
constexpr int32_t kHour = 3600;

using BatchTestFiles::ReadWhole;

// One message as a test describes it, with accounts given by name and turned into user IDs when
// the store is written. The texts are only pointed to, so they must live until MakeMessages
// returns.
struct Message {
    const char* subject;
    const char* sender;
    std::vector<const char*> receivers;
    // Accounts that deleted the message, each also given a deletion time. The sender can stand
    // here as well as a receiver.
    std::vector<const char*> deleted = {};
    std::vector<const char*> removed = {};
    // Receivers asked to confirm reading; those given have confirmed.
    bool confirm = false;
    // Read only when confirm is set; without it the message gets no reading times at all.
    std::vector<const char*> confirmed = {};
};

// The stores are written first, partly through the object model and partly in requests, then the
// job runs as a process of its own, and the results are read back from the files. Requests hand
// their findings to the test through the notes file, so a helper that reads them clears that file
// first.
class PersonalInitJobRun : public DataSystemFixture {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        // The link lets the tests start the program from the scratch directory, beside the tx5
        // folder they fill.
        fs::create_symlink(QV_EXECUTABLE, scratch / "qv.cgi");
        MakeMainStore({}, {"alice", "bob", "carol"});
    }
    HValue Id(const char* account) { return HValue().SetInt(static_cast<int32_t>(userIDs[account])); }
    // Writes the message store in the order given, oldest message first. An empty list still
    // yields a store with its root object and an empty tree, which is what the tests of the other
    // areas use.
    void MakeMessages(const std::vector<Message>& messages)
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/message.odbx").c_str(), 3, nullptr));
        HPersist* root = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Message", root), 1);
        HPersist* tree = store.CreateObject("TreeSet");
        ASSERT_EQ(root->SetObject("PrivateMessages", tree), 1);
        const int32_t now = static_cast<int32_t>(std::time(nullptr));
        // The first message is ten hours old and each next one an hour younger, so the nine of
        // kMessages lie between ten and two hours back and have a definite order. Longer lists run
        // past the present: the last of 1000 lies 989 hours ahead.
        int32_t created = now - 10 * kHour;
        for (const Message& entry : messages) {
            HPersist* message = store.CreateObject("Message");
            ASSERT_TRUE(InterfaceOf<HCollection>(tree)->Add(message));
            message->SetProperty("Subject", entry.subject);
            message->SetProperty("UID", Id(entry.sender));
            message->SetProperty("CTime", HValue().SetTimeStamp(created));
            message->SetProperty("MTime", HValue().SetTimeStamp(created + 60));
            created += kHour;
            // Adds a named list of user IDs to the current message. An empty list adds no object,
            // so a message nobody deleted has no "DeleteUIDs" at all. A failed ASSERT in here
            // leaves only the lambda.
            const auto list = [&](const char* name, const std::vector<const char*>& accounts) {
                if (accounts.empty())
                    return;
                HPersist* items = store.CreateObject("Items");
                ASSERT_EQ(message->SetObject(name, items), 1);
                for (const char* account : accounts)
                    InterfaceOf<HVector>(items)->Add(Id(account));
            };
            list("UIDs", entry.receivers);
            list("DeleteUIDs", entry.deleted);
            list("RemoveUIDs", entry.removed);
            // The deletion times are keyed by user ID. One hour ago is later than the creation of
            // the youngest message in kMessages, which is two hours old.
            if (!entry.deleted.empty()) {
                HPersist* times = store.CreateObject("Record");
                ASSERT_EQ(message->SetObject("DeleteTimes", times), 1);
                for (const char* account : entry.deleted)
                    InterfaceOf<HRecord>(times)->SetValue(userIDs[account], HValue().SetTimeStamp(now - kHour));
            }
            // The record's presence asks for confirmation, and a user's entry in it is the
            // confirmation. For alice "ask-open" has the record without her entry and shows as
            // unconfirmed, while "ask-done" has her entry and shows as read.
            if (entry.confirm) {
                HPersist* times = store.CreateObject("Record");
                ASSERT_EQ(message->SetObject("ReadTimes", times), 1);
                // The writer's own entry keeps the record non-empty.
                InterfaceOf<HRecord>(times)->SetValue(userIDs[entry.sender], HValue().SetTimeStamp(now));
                for (const char* account : entry.confirmed)
                    InterfaceOf<HRecord>(times)->SetValue(userIDs[account], HValue().SetTimeStamp(now));
            }
        }
        // Committed and closed before the helper returns, because the job opens the file from
        // another process.
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    // A personal store for the user holding something the job must drop.
    void MakeOldPersonalStore(const char* account)
    {
        const uint32_t user = userIDs[account];
        // The writing requests of this class pass 1 here and the reading ones 2.
        ASSERT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                      system.LogIn(user);
                      HObject* personal = system.GetObject("Personal");
                      // Folders tells an old store from a rebuilt one by the presence of this
                      // child alone; the text of "Mark" is not read back.
                      GetChildObject(personal, "Leftover", IFACE_TARGET, "Object")->SetProperty("Mark", "old");
                  }),
                  0);
    }
    void MakeUserFiles(const char* account)
    {
        const std::string id = std::to_string(userIDs[account]);
        // The user's folder in each area gets one file directly and one a level deeper, so
        // removing it has to go down into subfolders.
        for (const char* area : {"Personal", "TimeCard", "Where"}) {
            fs::create_directories(fs::path(scratch / "tx5/file") / area / id / "sub");
            std::ofstream(fs::path(scratch / "tx5/file") / area / id / "a.txt") << "contents";
            std::ofstream(fs::path(scratch / "tx5/file") / area / id / "sub/b.txt") << "contents";
        }
    }
    bool HasUserFiles(const char* account, const char* area)
    {
        // Asks for the user's folder itself, so a folder that was emptied but left standing still
        // counts as present.
        return fs::exists(fs::path(scratch / "tx5/file") / area / std::to_string(userIDs[account]));
    }
    // What the user's folders hold: "Folder: subject[flags] ..." lines, the
    // unread counts, and whether the old content is still there. A folder
    // lists its newest element first.
    std::string Folders(const char* account)
    {
        // Without this, text noted by an earlier request could be taken for the result of this
        // one.
        fs::remove(scratch / "notes");
        const uint32_t user = userIDs[account];
        RunRequest(2, {}, [&](TestRootSystem& system) {
            system.LogIn(user);
            HObject* personal = system.GetObject("Personal");
            std::string text = personal->GetObject("Leftover") ? "leftover" : "clean";
            for (const char* name : {"Inbox", "Sent", "Trash"}) {
                HFolder* folder = FindSpecialMyFolder(name);
                text += std::string("\n") + name + ":";
                // A folder that does not exist shows as its bare name without an unread count, so
                // "Trash:" differs from an existing empty folder, which gives "Trash: (0)".
                if (!folder)
                    continue;
                HObject* map = folder->GetRelation("Elements");
                map->SetProperty("CanIterate", HValue().SetInt(1));
                for (HIterator* it = InterfaceOf<HMap>(map)->Iterate(); it && it->HasNext();) {
                    HObject* element = it->GetNext();
                    text += std::string(" ") + element->GetProperty("Subject")->GetString();
                    // The flags are tried in this fixed order and only those that are set are
                    // printed, so equal elements give equal text, such as "sent-deleted[Sent]".
                    for (const char* flag : {"Sent", "Read", "Unconfirmed"})
                        if (element->GetProperty(flag)->GetInt() != 0)
                            text += std::string("[") + flag + "]";
                    // Tells which folder a deleted message came from. Elements without the
                    // property print nothing, and an ID other than the inbox's prints as "Sent".
                    if (!element->GetProperty("FID")->IsEmpty())
                        text += "[from " + std::string(element->GetProperty("FID")->GetDWord() ==
                                                               FindSpecialMyFolder("Inbox")->GetID()
                                                           ? "Inbox"
                                                           : "Sent") + "]";
                }
                text += " (" + std::to_string(folder->GetProperty("UnreadCount")->GetInt()) + ")";
            }
            Note(text);
        });
        return Notes();
    }
    // Runs the job to its end in the scratch directory. Unless "-exec" is among the options, the
    // run is a dry one.
    CgiResult Init(const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {"-x", "init"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCgiProcess(scratch / "qv.cgi", arguments, {{"PATH", std::getenv("PATH")}}, "", scratch.Path(), 60);
    }
    std::string Log() const { return ReadWhole(scratch / "tx5/log/init.log"); }
    // The file is named after the user ID, so a user with ID 7 has tx5/data/personal/7.odbx.
    std::string PersonalStore(const char* account)
    {
        return (scratch / ("tx5/data/personal/" + std::to_string(userIDs[account]) + ".odbx"));
    }
    // SQLite's own check of the file, through Python's sqlite3 module.
    std::string IntegrityCheck(const std::string& path)
    {
        // The path stands in single quotes for the shell and so must not contain one. Python's
        // error output is joined to the normal output, so a file that cannot be read gives an
        // error text in place of "ok".
        const std::string command = "python3 -c \"import sqlite3,sys; print(sqlite3.connect(sys.argv[1])"
                                    ".execute('pragma integrity_check').fetchone()[0])\" '" +
                                    path + "' 2>&1";
        std::string out;
        // If the command cannot be started the result stays empty, which fails the comparison with
        // "ok" too.
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe))
                out += buffer;
            pclose(pipe);
        }
        return out;
    }
    // Alice with an old personal store; alice and bob each own a hidden
    // cabinet folder listing one file with its bytes.
    void MakeHiddenCabinetFiles(std::map<std::string, uint32_t>& files)
    {
        MakeMessages({});
        MakeOldPersonalStore("alice");
        {
            // The block ends the life of this store object before the requests below open the same
            // file.
            HSQLiteDatabase store;
            ASSERT_TRUE(store.Create((scratch / "tx5/data/cabinet.odbx").c_str(), 3, nullptr));
            ASSERT_EQ(store.SetObject("Cabinet", store.CreateObject("Object")), 1);
            ASSERT_TRUE(store.Commit(1));
            store.Close(nullptr);
        }
        // Made ahead of the request, since opening a file stream does not create missing folders.
        fs::create_directories(scratch / "tx5/file/Cabinet");
        fs::remove(scratch / "notes");
        ASSERT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                      system.OpenForWriting("Cabinet");
                      for (const char* account : {"alice", "bob"}) {
                          HSharedFolder* folder = HCabinetLogic::GetOrCreateHiddenFolder("Personal", userIDs[account]);
                          auto* file = dynamic_cast<HTarget*>(system.GetStore("Cabinet")->CreateObject("Object"));
                          ASSERT_EQ(HCabinetLogic::GetFiles()->Add(file), 1);
                          // Matches the eight bytes of "contents" written below as the file's
                          // data.
                          file->SetProperty("Size", 8);
                          // The folder's list is made first, under the same relation names that
                          // the link in the next step uses.
                          GetRelationObject(folder, "Files", RELATION_LIST, "Folder", HFileList::kClassName);
                          ASSERT_EQ(file->AddRelation("Folder", folder, "Files", RELATION_LIST_LINK), 1);
                          files[account] = file->GetID();
                          // The bytes lie outside the store, in a file named after the object's
                          // ID. The listing and the bytes can therefore go separately, which the
                          // tests check one by one.
                          std::ofstream(scratch / ("tx5/file/Cabinet/" + std::to_string(file->GetID()))) << "contents";
                      }
                      Note(std::to_string(files["alice"]) + " " + std::to_string(files["bob"]));
                  }),
                  0);
        // The IDs are taken from the notes and not from what the request put into the map, and
        // must be read in the order they were noted: alice, then bob.
        std::istringstream(Notes()) >> files["alice"] >> files["bob"];
    }
    // Whether alice's and bob's hidden folders exist, then whether their
    // files are listed: "1111" for all.
    std::string HiddenCabinetState(std::map<std::string, uint32_t>& files)
    {
        fs::remove(scratch / "notes");
        RunRequest(2, {}, [&](TestRootSystem&) {
            // Four digits: alice's folder, bob's folder, alice's file, bob's file. "0101" thus
            // means that only bob's folder and file are left.
            std::string text;
            for (const char* account : {"alice", "bob"})
                text += HCabinetLogic::FindHiddenFolder("Personal", userIDs[account]) ? "1" : "0";
            for (const char* account : {"alice", "bob"})
                text += HCabinetLogic::GetFiles()->ContainsID(files[account]) ? "1" : "0";
            Note(text);
        });
        return Notes();
    }
    // Chosen from alice's side. She should get "to-bob" and "self" as sent, "from-bob", "self",
    // "ask-open" and "ask-done" as received, and "sent-deleted" and "got-deleted" as trash.
    // "removed" and "not-alice" should give her nothing. Changing an entry changes the counts and
    // texts expected in several tests.
    const std::vector<Message> kMessages = {
        {"to-bob", "alice", {"bob"}},
        {"from-bob", "bob", {"alice"}},
        {"self", "alice", {"alice", "bob"}},
        {"sent-deleted", "alice", {"carol"}, {"alice"}},
        {"got-deleted", "bob", {"alice"}, {"alice"}},
        {"removed", "bob", {"alice"}, {}, {"alice"}},
        {"ask-open", "bob", {"alice", "carol"}, {}, {}, true},
        {"ask-done", "carol", {"alice"}, {}, {}, true, {"alice"}},
        {"not-alice", "bob", {"carol"}},
    };
};

} // namespace

// Covers a real run for alice while bob's files serve as the control: what is hers is replaced or
// removed, what is his stays.
TEST_F(PersonalInitJobRun, RebuildsTheFoldersFromTheMessageStoreAndDropsTheOldData)
{
    MakeMessages(kMessages);
    MakeOldPersonalStore("alice");
    MakeUserFiles("alice");
    MakeUserFiles("bob");

    const CgiResult run = Init({"-s", "-v", "-exec", "-uid", std::to_string(userIDs["alice"])});
    EXPECT_EQ(run.exitCode, 0) << run.output << Log();
    // The order is the reverse of kMessages, because the newest comes first. "self" appears twice,
    // since alice is both its sender and a receiver. Only "ask-open" lacks the read flag, which
    // makes the inbox count 1.
    EXPECT_EQ(Folders("alice"), "clean\n"
                                "Inbox: ask-done[Read] ask-open[Unconfirmed] self[Read] from-bob[Read] (1)\n"
                                "Sent: self[Sent] to-bob[Sent] (0)\n"
                                "Trash: got-deleted[Read][from Inbox] sent-deleted[Sent][from Sent] (0)\n")
        << Log();
    for (const char* area : {"Personal", "TimeCard", "Where"}) {
        EXPECT_FALSE(HasUserFiles("alice", area)) << area;
        EXPECT_TRUE(HasUserFiles("bob", area)) << area;
    }
    EXPECT_EQ(IntegrityCheck(PersonalStore("alice")), "ok\n");
    const std::string log = Log();
    const std::string id = std::to_string(userIDs["alice"]);
    // The totals agree with the folders above: two sent, four received and two in the trash. The
    // message alice removed is counted in none of them.
    for (const std::string& line :
         {"Initializing User " + id + "\r\n", std::string("Total Sent Message Recovered:2\r\n"),
          std::string("Total Received Message Recovered:4\r\n"), std::string("Total Trash Message Recovered:2\r\n"),
          "Initializing User " + id + " Completed\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_FALSE(fs::exists(scratch / "tx5/data/maint"));

    // A second run finds the same messages and builds the same folders.
    EXPECT_EQ(Init({"-s", "-exec", "-uid", id}).exitCode, 0);
    EXPECT_NE(Folders("alice").find("Inbox: ask-done[Read] ask-open[Unconfirmed] self[Read] from-bob[Read] (1)"),
              std::string::npos);
}

TEST_F(PersonalInitJobRun, ADryRunReportsAndChangesNothing)
{
    MakeMessages(kMessages);
    MakeOldPersonalStore("alice");
    MakeUserFiles("alice");
    // The whole file is kept, so a single changed byte would show, not only a changed object.
    const std::string before = ReadWhole(PersonalStore("alice"));

    const CgiResult run = Init({"-s", "-v", "-uid", std::to_string(userIDs["alice"])});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Compared before Folders opens the store in a request of its own.
    EXPECT_EQ(ReadWhole(PersonalStore("alice")), before);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with "leftover".
    EXPECT_EQ(Folders("alice").rfind("leftover\n", 0), 0u);
    for (const char* area : {"Personal", "TimeCard", "Where"})
        EXPECT_TRUE(HasUserFiles("alice", area)) << area;
    const std::string log = Log();
    // The dry run words its log differently: it reports "Recoverable:4" where the real run reports
    // "Recovered:4" for the same messages.
    EXPECT_NE(log.find("] Removal "), std::string::npos) << log;
    EXPECT_NE(log.find("Total Received Message Recoverable:4\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Removed"), std::string::npos) << log;
}

TEST_F(PersonalInitJobRun, AUserWithoutAStoreGetsANewOneAndAnUnknownUserIsSkipped)
{
    MakeMessages(kMessages);
    const std::string carol = std::to_string(userIDs["carol"]);
    // The test rests on carol having no store yet, so this is checked before the first run.
    ASSERT_FALSE(fs::exists(PersonalStore("carol")));

    // Without "-exec" there is no store to read for him: the run fails.
    CgiResult run = Init({"-s", "-uid", carol});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_FALSE(fs::exists(PersonalStore("carol")));
    EXPECT_EQ(Log().find("Initializing User " + carol + " Completed"), std::string::npos) << Log();

    // An unknown user fails the run, after the others were done.
    run = Init({"-s", "-exec", "-uid", "999", carol});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string log = Log();
    EXPECT_NE(log.find("Invalid parameter: -uid, 999 not found"), std::string::npos) << log;
    EXPECT_NE(log.find("Initializing User " + carol + " Completed"), std::string::npos) << log;
    // From carol's side "sent-deleted" is an ordinary received message, because alice's deletion
    // counts for alice only. "ask-open" waits for carol's confirmation and is the one unread
    // message. She deleted nothing, so there is no trash folder and its line carries no count.
    EXPECT_EQ(Folders("carol"), "clean\nInbox: not-alice[Read] ask-open[Unconfirmed] sent-deleted[Read] (1)\n"
                                "Sent: ask-done[Sent] (0)\nTrash:\n");
    // The refused ID must not leave an empty store behind under its name.
    EXPECT_FALSE(fs::exists(scratch / "tx5/data/personal/999.odbx"));
}

TEST_F(PersonalInitJobRun, RefusedOptionsChangeNothing)
{
    MakeMessages(kMessages);
    MakeOldPersonalStore("alice");
    const std::string alice = std::to_string(userIDs["alice"]);
    const std::string before = ReadWhole(PersonalStore("alice"));
    // A null message means that only the exit code and the unchanged store are checked. The values
    // include plain text, zero, a number with a letter after it and a path, since the ID becomes
    // part of a file name. In one case "-exec" stands where the ID belongs and must not be taken
    // for one.
    const struct {
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {{"-exec", "-uid", "abc"}, "Invalid parameter: -uid (abc)"},
        {{"-exec", "-uid", "0"}, "Invalid parameter: -uid (0)"},
        {{"-exec", "-uid", "12x"}, "Invalid parameter: -uid (12x)"},
        {{"-exec", "-uid", "../1"}, "Invalid parameter: -uid (../1)"},
        {{"-exec", "-uid"}, "Invalid parameter: -uid, user id not found"},
        {{"-uid", "-exec"}, "Invalid parameter: -uid, user id not found"},
        {{"-exec"}, "Missing parameter: -uid"},
        {{"-exec", "-uid", alice, "-nomaint"}, nullptr},
    };
    for (const auto& entry : cases) {
        const CgiResult run = Init(entry.options);
        EXPECT_EQ(run.exitCode, 1) << entry.options.back() << run.output;
        if (entry.message) {
            EXPECT_NE(run.output.find(entry.message), std::string::npos) << run.output;
        }
        // Compared after each case and not once at the end, so a change is reported with the
        // option that caused it.
        EXPECT_EQ(ReadWhole(PersonalStore("alice")), before) << entry.options.back();
    }
}

// Cabinet files of a subscribed folder are marked read when somebody else
// changed them in the last 31 days, both ends included; reports are marked
// for their subscribers. The request time of the run is the clock's, so
// the stamps are set relative to the time just before the run.
TEST_F(PersonalInitJobRun, ReadMarksForRecentChangesByOthersAndSubscribedReports)
{
    MakeMessages({});
    const uint32_t alice = userIDs["alice"];
    const int32_t now = static_cast<int32_t>(std::time(nullptr)) + 5;
    const int32_t day = 86400;
    // The age is counted back from "now", and a negative one lies ahead of it. With 31 days being
    // 2678400 seconds, "old" is 2678520 and "almost-old" 2678280 seconds back. The two minutes on
    // either side are far more than the five seconds "now" is ahead.
    struct File {
        const char* name;
        int32_t changed;  // seconds before now, stored as "MTime"
        const char* changer;
        bool marked;
    };
    // The run starts within a few seconds, so "now" lies a little ahead of
    // its request time: the stamps keep a margin either way.
    const File files[] = {
        {"recent", day, "bob", true},
        {"old", 31 * day + 120, "bob", false},
        {"almost-old", 31 * day - 120, "bob", true},
        {"own", day, "alice", false},
        {"future", -3600, "bob", false},
    };
    // Holds the IDs of files and reports under readable names. The map is sorted, so the names
    // found later come out alphabetically, whatever the order of creation.
    std::map<std::string, uint32_t> ids;
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/cabinet.odbx").c_str(), 3, nullptr));
        HPersist* cabinet = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Cabinet", cabinet), 1);
        HPersist* folders = store.CreateObject("TreeSet");
        ASSERT_EQ(cabinet->SetObject("Folders", folders), 1);
        // The same files are made twice, in a folder alice subscribes to and in one without
        // subscribers. The second set gets the ending "-unsubscribed", and none of its names may
        // appear among the marks.
        for (bool subscribed : {true, false}) {
            HPersist* folder = store.CreateObject("SharedFolder");
            ASSERT_TRUE(InterfaceOf<HCollection>(folders)->Add(folder));
            if (subscribed) {
                HPersist* subscribers = store.CreateObject("Items");
                ASSERT_EQ(folder->SetObject("Subscribes", subscribers), 1);
                InterfaceOf<HVector>(subscribers)->Add(Id("alice"));
            }
            HObject* list = GetRelationObject(folder, "Files", RELATION_LIST, "Folder", "FileList");
            for (const File& file : files) {
                HPersist* object = store.CreateObject("Object");
                // Objects meant for a relation list are attached to the store before they are
                // added; those put into a plain "TreeSet" in this test are only added.
                ASSERT_TRUE(store.AttachNew(object));
                ASSERT_TRUE(InterfaceOf<HCollection>(list)->Add(object));
                // Subtracting the age gives the stamp: 86400 seconds back for "recent", and an
                // hour ahead of "now" for "future".
                object->SetProperty("MTime", HValue().SetTimeStamp(now - file.changed));
                object->SetProperty("MID", Id(file.changer));
                ids[std::string(file.name) + (subscribed ? "" : "-unsubscribed")] = object->GetID();
            }
        }
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/report.odbx").c_str(), 3, nullptr));
        HPersist* report = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Report", report), 1);
        HPersist* reports = store.CreateObject("TreeSet");
        ASSERT_EQ(report->SetObject("Reports", reports), 1);
        // One report for each of the two subscribers, so bob's shows whether reports are marked
        // without regard to who subscribed.
        for (const char* subscriber : {"alice", "bob"}) {
            HPersist* entry = store.CreateObject("Object");
            ASSERT_TRUE(InterfaceOf<HCollection>(reports)->Add(entry));
            HPersist* subscribers = store.CreateObject("Items");
            ASSERT_EQ(entry->SetObject("Subscribes", subscribers), 1);
            InterfaceOf<HVector>(subscribers)->Add(Id(subscriber));
            ids[std::string("report-") + subscriber] = entry->GetID();
        }
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }

    const CgiResult run = Init({"-s", "-v", "-exec", "-uid", std::to_string(alice)});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string marks = ReadStore("personal/" + std::to_string(alice) + ".odbx", [&](HSQLiteDatabase& store) {
        std::string text;
        HObject* personal = store.GetObject("Personal");
        for (const char* area : {"File", "Report"}) {
            // A missing object on the way gives an area without names, so the comparison below
            // fails with readable text and not with a crash.
            HObject* owner = personal ? personal->GetObject(area) : nullptr;
            HRecord* read = InterfaceOf<HRecord>(owner ? owner->GetObject("Read") : nullptr);
            text += std::string(area) + ":";
            for (const auto& [name, id] : ids)
                if (read && read->HasValue(id))
                    text += " " + name;
            text += "\n";
        }
        return text;
    });
    // "own" is missing because alice changed it herself, "old" because it is past the 31 days and
    // "future" because its stamp lies after the run. Of the reports only the one alice subscribes
    // to is marked.
    EXPECT_EQ(marks, "File: almost-old recent\nReport: report-alice\n") << Log();
    // The two marks counted are the files "recent" and "almost-old".
    EXPECT_NE(Log().find("  Created 2 Read Information\r\n"), std::string::npos) << Log();
}

// A run killed at any point leaves the old store or the new one whole, and
// the next run completes the work.
TEST_F(PersonalInitJobRun, AKilledRunLeavesAWholeStoreAndTheNextRunCompletes)
{
    // A large number of messages makes the rebuild long enough for a kill to fall into it.
    std::vector<Message> many;
    std::vector<std::string> subjects;
    // The messages point into these texts, so they must not move.
    subjects.reserve(1000);
    for (int index = 0; index < 1000; ++index) {
        subjects.push_back("m" + std::to_string(index));
        // Odd numbers go from alice to bob and even ones from bob to alice, so "m999" is one alice
        // sent.
        many.push_back({subjects.back().c_str(), index % 2 ? "alice" : "bob", {index % 2 ? "bob" : "alice"}});
    }
    MakeMessages(many);
    const std::string alice = std::to_string(userIDs["alice"]);
    for (int round = 0; round < 10; ++round) {
        // Needed in every round, because the completed run at the end of the round before dropped
        // the leftover that marks an old store.
        MakeOldPersonalStore("alice");
        // With exec the job takes the place of the shell and keeps its process ID. Otherwise the
        // signal below would end the shell and leave the job running.
        const std::string command = "cd '" + scratch.Path() + "' && exec ./qv.cgi -x init -s -exec -uid " + alice +
                                    " >/dev/null 2>&1";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The closing null is cast because a variadic call does not convert it to a pointer by
            // itself.
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The waits grow from 5 to 50 milliseconds in steps of 5, so the kills fall on different
        // stages of the run.
        usleep(static_cast<useconds_t>(5000 + round * 5000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // This is the first access after the kill. If SQLite finds a journal left by an unfinished
        // commit, it rolls the file back on opening, and the check judges the result.
        EXPECT_EQ(IntegrityCheck(PersonalStore("alice")), "ok\n") << round;
        const std::string state = Folders("alice");
        const bool old = state.rfind("leftover\n", 0) == 0;
        // "m999" is the last message written. A store that has lost the old content but lacks this
        // message is neither old nor rebuilt and fails the check below.
        const bool rebuilt = state.rfind("clean\n", 0) == 0 && state.find(" m999[Sent]") != std::string::npos;
        EXPECT_TRUE(old || rebuilt) << round << ": " << state.substr(0, 200);
        // A killed run leaves its maintenance window, which the next run of
        // the same job takes over and closes.
        const CgiResult again = Init({"-s", "-exec", "-uid", alice});
        EXPECT_EQ(again.exitCode, 0) << again.output;
        EXPECT_EQ(Folders("alice").rfind("clean\n", 0), 0u) << round;
        EXPECT_FALSE(fs::exists(scratch / "tx5/data/maint")) << round;
    }
}

// A request that holds the user's store while the job starts: the job waits
// for the store, the request commits, and the job then rebuilds the store
// whole over what the request wrote.
TEST_F(PersonalInitJobRun, WaitsForARequestThatHoldsTheStore)
{
    MakeMessages(kMessages);
    MakeOldPersonalStore("alice");
    const uint32_t alice = userIDs["alice"];
    // The sleep gives the request below time to take the store first. The job then starts after
    // about 0.3 seconds and finds a store that is held for some 1.2 seconds.
    const std::string command = "cd '" + scratch.Path() + "' && sleep 0.3 && exec ./qv.cgi -x init -s -exec -uid " +
                                std::to_string(alice) + " >/dev/null 2>&1";
    // The job is the child and the request is run from the parent, because both have to be under
    // way at the same time.
    const pid_t job = fork();
    ASSERT_GE(job, 0);
    if (job == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    EXPECT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                  system.LogIn(alice);
                  GetChildObject(system.GetObject("Personal"), "Leftover", IFACE_TARGET, "Object")
                      ->SetProperty("Mark", "written while the job waits");
                  // Keeps the request open with its change made but not yet committed, well past
                  // the start of the job.
                  usleep(1200000);
              }),
              0);
    int status = 0;
    ASSERT_EQ(waitpid(job, &status, 0), job);
    // A job that could not be started ends with 127 and fails here as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << Log();
    // "clean" proves the order: had the job rebuilt the store before the request committed, the
    // request's leftover would still be there.
    EXPECT_EQ(Folders("alice").rfind("clean\nInbox: ask-done[Read]", 0), 0u);
    EXPECT_EQ(IntegrityCheck(PersonalStore("alice")), "ok\n");
}

// The user's hidden cabinet folder goes with its files and their contents
// once the cabinet committed; another user's stays. A dry run lists them.
TEST_F(PersonalInitJobRun, TheHiddenCabinetFolderGoesWithItsFiles)
{
    std::map<std::string, uint32_t> files;
    ASSERT_NO_FATAL_FAILURE(MakeHiddenCabinetFiles(files));
    // Looks at the bytes on disk alone, whatever the cabinet lists.
    const auto content = [&](const char* account) {
        return fs::exists(scratch / ("tx5/file/Cabinet/" + std::to_string(files[account])));
    };
    const auto hidden = [&] { return HiddenCabinetState(files); };
    // Makes sure that all four parts exist, so that the later zeros are the job's doing.
    ASSERT_EQ(hidden(), "1111\n");
    const std::string alice = std::to_string(userIDs["alice"]);

    CgiResult run = Init({"-s", "-v", "-uid", alice});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The dry run names the file by its path below the scratch directory, and the eight bytes are
    // logged as 1MB.
    EXPECT_NE(Log().find("Removal 1MB tx5/file/Cabinet/" + std::to_string(files["alice"]) + " ("), std::string::npos)
        << Log();
    EXPECT_EQ(hidden(), "1111\n");
    EXPECT_TRUE(content("alice"));

    run = Init({"-s", "-exec", "-uid", alice});
    EXPECT_EQ(run.exitCode, 0) << run.output << Log();
    // Alice's folder and file are gone from the cabinet while both of bob's remain.
    EXPECT_EQ(hidden(), "0101\n");
    EXPECT_FALSE(content("alice"));
    EXPECT_TRUE(content("bob"));
}

// Killed inside the cabinet store's commit (its journal hot), the run rolls
// back alice's hidden folder with its file, and the file keeps its bytes;
// the rerun removes both.
TEST_F(PersonalInitJobRun, KilledInTheCabinetCommitAListedFileKeepsItsBytes)
{
    std::map<std::string, uint32_t> files;
    ASSERT_NO_FATAL_FAILURE(MakeHiddenCabinetFiles(files));
    // The copy lies beside the tx5 folder and not inside it, so the job does not come across it
    // and it can be put back as a whole.
    const fs::path data = scratch / "tx5", before = scratch / "tx5-before";
    // The target must not exist yet: cp would otherwise place the source inside it. That is why
    // the data folder is removed before it is restored.
    const auto copy = [](const fs::path& from, const fs::path& to) {
        ASSERT_EQ(std::system(("cp -a '" + from.string() + "' '" + to.string() + "'").c_str()), 0);
    };
    copy(data, before);
    const std::string alice = std::to_string(userIDs["alice"]);
    const std::string cabinet = (data / "data/cabinet.odbx").string();
    // The commit is short: a try whose run ended first starts anew.
    bool inCommit = false;
    // A try that missed the commit may have completed the job and removed the hidden folder, so
    // the next one needs the saved data back. After 20 misses the loop gives up and the test
    // fails.
    for (int attempt = 0; attempt < 20 && !inCommit; ++attempt) {
        if (attempt > 0) {
            fs::remove_all(data);
            copy(before, data);
        }
        // The condition watches the cabinet's journal, so the kill is tied to the state of the
        // commit and not to a delay.
        inCommit = RunAndKillWhen(scratch / "qv.cgi", {"-x", "init", "-s", "-exec", "-uid", alice}, scratch.Path(),
                                  [&] { return IsStoreJournalHot(cabinet); }, 20000000);
    }
    ASSERT_TRUE(inCommit) << "the kill came in the commit";
    // Opening the file lets SQLite roll back the cut commit from the hot journal. The states read
    // afterwards are those of the recovered store.
    EXPECT_EQ(IntegrityCheck(cabinet), "ok\n");
    const std::string state = HiddenCabinetState(files);
    EXPECT_EQ(state, "1111\n") << "the cut commit leaves the cabinet as it was";
    // The contents may go only after the cabinet has committed. In the other order the rollback
    // would bring back a listed file whose bytes are gone.
    for (const char* account : {"alice", "bob"})
        EXPECT_TRUE(fs::exists(data / ("file/Cabinet/" + std::to_string(files[account])))) << account;

    // Runs on the recovered data without restoring the copy, since the job has to be able to
    // finish from exactly this state.
    const CgiResult again = Init({"-s", "-exec", "-uid", alice});
    EXPECT_EQ(again.exitCode, 0) << again.output << Log();
    EXPECT_EQ(HiddenCabinetState(files), "0101\n");
    EXPECT_FALSE(fs::exists(data / ("file/Cabinet/" + std::to_string(files["alice"]))));
    EXPECT_TRUE(fs::exists(data / ("file/Cabinet/" + std::to_string(files["bob"]))));
    fs::remove_all(before);
}

// The tasks and documents of the projects a user belongs to are marked read
// in his own entry of each project; other projects get no entry.
TEST_F(PersonalInitJobRun, ProjectReadMarksForTheMembersProjects)
{
    MakeMessages({});
    MakeOldPersonalStore("alice");
    std::map<std::string, uint32_t> pids;
    {
        HSQLiteDatabase store;
        HDatabaseException error(0);
        // Opened and not created: this is the main store SetUp wrote, and its users are needed for
        // the membership below.
        ASSERT_TRUE(store.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, &error, 0, nullptr));
        HPersist* projects = store.CreateObject("TreeSet");
        ASSERT_EQ(store.SetObject("Projects", projects), 1);
        HCollection* users = InterfaceOf<HCollection>(store.GetObject("Users"));
        for (const char* member : {"alice", "bob"}) {
            HPersist* project = store.CreateObject("Object");
            ASSERT_TRUE(InterfaceOf<HCollection>(projects)->Add(project));
            // Membership is a relation between the project's "Users" and the user's "Projects", so
            // the user object already in the store is linked and no new one made.
            HObject* list = GetRelationObject(project, "Users", RELATION_LIST, "Projects", "Relation");
            ASSERT_TRUE(InterfaceOf<HCollection>(list)->Add(users->GetByID(userIDs[member])));
            pids[member] = project->GetID();
        }
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    // The IDs of the objects in alice's project, which must be marked, and of those in bob's,
    // which must not.
    std::vector<uint32_t> marked, unmarked;
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/project.odbx").c_str(), 3, nullptr));
        HPersist* root = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Project", root), 1);
        HPersist* projects = store.CreateObject("TreeSet");
        ASSERT_EQ(root->SetObject("Projects", projects), 1);
        for (const char* member : {"alice", "bob"}) {
            HPersist* entry = store.CreateObject("Object");
            ASSERT_TRUE(InterfaceOf<HCollection>(projects)->Add(entry));
            // Ties the entry in the project store to the project in the main store. The two are
            // separate objects, and only this number connects them.
            entry->SetProperty("PID", HValue().SetInt(static_cast<int32_t>(pids[member])));
            // Two sets with two objects each give four objects to a project.
            for (const char* set : {"TaskSet", "DocSet"}) {
                HPersist* objects = store.CreateObject("TreeSet");
                ASSERT_EQ(entry->SetObject(set, objects), 1);
                for (int index = 0; index < 2; ++index) {
                    HPersist* object = store.CreateObject("Object");
                    ASSERT_TRUE(InterfaceOf<HCollection>(objects)->Add(object));
                    (std::string(member) == "alice" ? marked : unmarked).push_back(object->GetID());
                }
            }
        }
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }

    const CgiResult run = Init({"-s", "-exec", "-uid", std::to_string(userIDs["alice"])});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string marks = ReadStore("personal/" + std::to_string(userIDs["alice"]) + ".odbx",
                                        [&](HSQLiteDatabase& store) {
        HObject* area = store.GetObject("Personal")->GetObject("Project");
        HMap* byProject = InterfaceOf<HMap>(area ? area->GetObject("Projects") : nullptr);
        if (!byProject)
            return std::string("no projects");
        std::string text;
        for (const char* member : {"alice", "bob"}) {
            // The marks are kept by the project's ID in the main store, so a project the user does
            // not belong to has no entry to find.
            HObject* own = byProject->Lookup(HValue().SetInt(static_cast<int32_t>(pids[member])));
            HRecord* read = InterfaceOf<HRecord>(own ? own->GetObject("Read") : nullptr);
            // "count" takes the objects of alice's project and "stray" those of bob's. Both are
            // looked up in the same entry, so a mark that landed under the wrong project shows as
            // a stray.
            int count = 0, stray = 0;
            for (uint32_t id : marked)
                count += read && read->HasValue(id) ? 1 : 0;
            for (uint32_t id : unmarked)
                stray += read && read->HasValue(id) ? 1 : 0;
            text += std::string(member) + ":" + (own ? std::to_string(count) + "/" + std::to_string(stray) : "none") + " ";
        }
        return text;
    });
    // All four of alice's objects are marked and none of bob's is found in her entry, while bob's
    // project has no entry in her store.
    EXPECT_EQ(marks, "alice:4/0 bob:none ") << Log();
    EXPECT_EQ(Log().find("Failed to Create Read Information for Project"), std::string::npos) << Log();
}

// Every thread of the bulletin board's broadcast box is marked read.
TEST_F(PersonalInitJobRun, ForumReadMarksForTheBroadcastBox)
{
    MakeMessages({});
    MakeOldPersonalStore("alice");
    std::vector<uint32_t> threads;
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/forum.odbx").c_str(), 3, nullptr));
        HPersist* forum = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Forum", forum), 1);
        HPersist* broadcast = store.CreateObject("Object");
        ASSERT_EQ(forum->SetObject("BroadCast", broadcast), 1);
        // The threads hang in a map keyed by time stamp, not in a plain list, so they are added
        // with a key.
        HMap* messages = InterfaceOf<HMap>(
            GetRelationObject(broadcast, "Messages", RELATION_MAP, "BoxMessages", "TimeStampRelation"));
        // The map is used directly in the loop below, so a wrong object type must end the test
        // here.
        ASSERT_NE(messages, nullptr);
        for (int index = 0; index < 3; ++index) {
            HPersist* thread = store.CreateObject("Object");
            ASSERT_TRUE(store.AttachNew(thread));
            // Stamps one second apart give the three threads distinct keys.
            ASSERT_TRUE(messages->Add(HValue().SetTimeStamp(1700000000 + index), thread));
            threads.push_back(thread->GetID());
        }
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    const CgiResult run = Init({"-s", "-exec", "-uid", std::to_string(userIDs["alice"])});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string marks = ReadStore("personal/" + std::to_string(userIDs["alice"]) + ".odbx",
                                        [&](HSQLiteDatabase& store) {
        HObject* area = store.GetObject("Personal")->GetObject("Forum");
        // If the area or its record is missing, the pointer stays null, the count is 0 and the
        // comparison fails without a crash.
        HRecord* read = InterfaceOf<HRecord>(area ? area->GetObject("Read") : nullptr);
        int count = 0;
        for (uint32_t id : threads)
            count += read && read->HasValue(id) ? 1 : 0;
        return std::to_string(count);
    });
    // Equals the number of threads created, so one left unmarked would show.
    EXPECT_EQ(marks, "3") << Log();
}

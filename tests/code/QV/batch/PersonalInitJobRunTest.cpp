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
#include <string>

#include "CgiProcess.h"
#include "QV/program/ProgramEntry.h"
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

constexpr int32_t kHour = 3600;

std::string ReadWhole(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

struct Message {
    const char* subject;
    const char* sender;
    std::vector<const char*> receivers;
    std::vector<const char*> deleted = {};
    std::vector<const char*> removed = {};
    // Receivers asked to confirm reading; those given have confirmed.
    bool confirm = false;
    std::vector<const char*> confirmed = {};
};

class PersonalInitJobRun : public DataSystemFixture {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        fs::create_symlink(QV_EXECUTABLE, scratch / "qv.cgi");
        MakeMainStore({}, {"alice", "bob", "carol"});
    }
    HValue Id(const char* account) { return HValue().SetInt(static_cast<int32_t>(userIDs[account])); }
    void MakeMessages(const std::vector<Message>& messages)
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/message.odbx").c_str(), 3, nullptr));
        HPersist* root = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Message", root), 1);
        HPersist* tree = store.CreateObject("TreeSet");
        ASSERT_EQ(root->SetObject("PrivateMessages", tree), 1);
        const int32_t now = static_cast<int32_t>(std::time(nullptr));
        int32_t created = now - 10 * kHour;
        for (const Message& entry : messages) {
            HPersist* message = store.CreateObject("Message");
            ASSERT_TRUE(InterfaceOf<HCollection>(tree)->Add(message));
            message->SetProperty("Subject", entry.subject);
            message->SetProperty("UID", Id(entry.sender));
            message->SetProperty("CTime", HValue().SetTimeStamp(created));
            message->SetProperty("MTime", HValue().SetTimeStamp(created + 60));
            created += kHour;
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
            if (!entry.deleted.empty()) {
                HPersist* times = store.CreateObject("Record");
                ASSERT_EQ(message->SetObject("DeleteTimes", times), 1);
                for (const char* account : entry.deleted)
                    InterfaceOf<HRecord>(times)->SetValue(userIDs[account], HValue().SetTimeStamp(now - kHour));
            }
            if (entry.confirm) {
                HPersist* times = store.CreateObject("Record");
                ASSERT_EQ(message->SetObject("ReadTimes", times), 1);
                // The writer's own entry keeps the record non-empty.
                InterfaceOf<HRecord>(times)->SetValue(userIDs[entry.sender], HValue().SetTimeStamp(now));
                for (const char* account : entry.confirmed)
                    InterfaceOf<HRecord>(times)->SetValue(userIDs[account], HValue().SetTimeStamp(now));
            }
        }
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    // A personal store for the user holding something the job must drop.
    void MakeOldPersonalStore(const char* account)
    {
        const uint32_t user = userIDs[account];
        ASSERT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                      system.LogIn(user);
                      HObject* personal = system.GetObject("Personal");
                      GetChildObject(personal, "Leftover", IFACE_TARGET, "Object")->SetProperty("Mark", "old");
                  }),
                  0);
    }
    void MakeUserFiles(const char* account)
    {
        const std::string id = std::to_string(userIDs[account]);
        for (const char* area : {"Personal", "TimeCard", "Where"}) {
            fs::create_directories(fs::path(scratch / "tx5/file") / area / id / "sub");
            std::ofstream(fs::path(scratch / "tx5/file") / area / id / "a.txt") << "contents";
            std::ofstream(fs::path(scratch / "tx5/file") / area / id / "sub/b.txt") << "contents";
        }
    }
    bool HasUserFiles(const char* account, const char* area)
    {
        return fs::exists(fs::path(scratch / "tx5/file") / area / std::to_string(userIDs[account]));
    }
    // What the user's folders hold: "Folder: subject[flags] ..." lines, the
    // unread counts, and whether the old content is still there. A folder
    // lists its newest element first.
    std::string Folders(const char* account)
    {
        fs::remove(scratch / "notes");
        const uint32_t user = userIDs[account];
        RunRequest(2, {}, [&](TestRootSystem& system) {
            system.LogIn(user);
            HObject* personal = system.GetObject("Personal");
            std::string text = personal->GetObject("Leftover") ? "leftover" : "clean";
            for (const char* name : {"Inbox", "Sent", "Trash"}) {
                HFolder* folder = FindSpecialMyFolder(name);
                text += std::string("\n") + name + ":";
                if (!folder)
                    continue;
                HObject* map = folder->GetRelation("Elements");
                map->SetProperty("CanIterate", HValue().SetInt(1));
                for (HIterator* it = InterfaceOf<HMap>(map)->Iterate(); it && it->HasNext();) {
                    HObject* element = it->GetNext();
                    text += std::string(" ") + element->GetProperty("Subject")->GetString();
                    for (const char* flag : {"Sent", "Read", "Unconfirmed"})
                        if (element->GetProperty(flag)->GetInt() != 0)
                            text += std::string("[") + flag + "]";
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
    CgiResult Init(const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {"-x", "init"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCgiProcess(scratch / "qv.cgi", arguments, {{"PATH", std::getenv("PATH")}}, "", scratch.Path(), 60);
    }
    std::string Log() const { return ReadWhole(scratch / "tx5/log/init.log"); }
    std::string PersonalStore(const char* account)
    {
        return (scratch / ("tx5/data/personal/" + std::to_string(userIDs[account]) + ".odbx"));
    }
    // SQLite's own check of the file, through Python's sqlite3 module.
    std::string IntegrityCheck(const std::string& path)
    {
        const std::string command = "python3 -c \"import sqlite3,sys; print(sqlite3.connect(sys.argv[1])"
                                    ".execute('pragma integrity_check').fetchone()[0])\" '" +
                                    path + "' 2>&1";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe))
                out += buffer;
            pclose(pipe);
        }
        return out;
    }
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

TEST_F(PersonalInitJobRun, RebuildsTheFoldersFromTheMessageStoreAndDropsTheOldData)
{
    MakeMessages(kMessages);
    MakeOldPersonalStore("alice");
    MakeUserFiles("alice");
    MakeUserFiles("bob");

    const CgiResult run = Init({"-s", "-v", "-exec", "-uid", std::to_string(userIDs["alice"])});
    EXPECT_EQ(run.exitCode, 0) << run.output << Log();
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
    const std::string before = ReadWhole(PersonalStore("alice"));

    const CgiResult run = Init({"-s", "-v", "-uid", std::to_string(userIDs["alice"])});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadWhole(PersonalStore("alice")), before);
    EXPECT_EQ(Folders("alice").rfind("leftover\n", 0), 0u);
    for (const char* area : {"Personal", "TimeCard", "Where"})
        EXPECT_TRUE(HasUserFiles("alice", area)) << area;
    const std::string log = Log();
    EXPECT_NE(log.find("] Removal "), std::string::npos) << log;
    EXPECT_NE(log.find("Total Received Message Recoverable:4\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Removed"), std::string::npos) << log;
}

TEST_F(PersonalInitJobRun, AUserWithoutAStoreGetsANewOneAndAnUnknownUserIsSkipped)
{
    MakeMessages(kMessages);
    const std::string carol = std::to_string(userIDs["carol"]);
    ASSERT_FALSE(fs::exists(PersonalStore("carol")));

    // Without "-exec" there is no store to read for him.
    CgiResult run = Init({"-s", "-uid", carol});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(PersonalStore("carol")));
    EXPECT_EQ(Log().find("Initializing User " + carol + " Completed"), std::string::npos) << Log();

    run = Init({"-s", "-exec", "-uid", "999", carol});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = Log();
    EXPECT_NE(log.find("Invalid parameter: -uid, 999 not found"), std::string::npos) << log;
    EXPECT_NE(log.find("Initializing User " + carol + " Completed"), std::string::npos) << log;
    EXPECT_EQ(Folders("carol"), "clean\nInbox: not-alice[Read] ask-open[Unconfirmed] sent-deleted[Read] (1)\n"
                                "Sent: ask-done[Sent] (0)\nTrash:\n");
    EXPECT_FALSE(fs::exists(scratch / "tx5/data/personal/999.odbx"));
}

TEST_F(PersonalInitJobRun, RefusedOptionsChangeNothing)
{
    MakeMessages(kMessages);
    MakeOldPersonalStore("alice");
    const std::string alice = std::to_string(userIDs["alice"]);
    const std::string before = ReadWhole(PersonalStore("alice"));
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
        EXPECT_EQ(ReadWhole(PersonalStore("alice")), before) << entry.options.back();
    }
}

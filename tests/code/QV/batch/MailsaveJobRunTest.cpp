// The job "mailsave" as qv runs it on a data folder whose mails were stored
// by the mail application's own code: which mails are saved (received ones
// up to the cut-off second, in any folder) and where, that they leave the
// store and their source files go, what stays (newer and sent mails), who
// may read the saved files, and the refused options.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "ListedMailIDs.h"
#include "PythonReference.h"
#include "StoreJournal.h"
#include "QV/program/ProgramEntry.h"
#include "SmallFileSystem.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFolders.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HIterator.h"
#include "system/DataSystemFixture.h"

namespace fs = std::filesystem;

namespace {

using BatchTestFiles::ReadWhole;

// 2023-11-16 00:00:00 in Tokyo, the cut-off of "-date 2023/11/16".
constexpr int32_t kCutoff = 1700060400;

class MailsaveJobRun : public DataSystemFixture {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        fs::create_symlink(QV_EXECUTABLE, scratch / "qv.cgi");
        MakeMainStore({}, {"a", "b"});
    }
    // A mail of kind ("Mail" or "SentMail") created at time, in folder
    // ("inbox", "trash", "sent"), with a source file unless told; its id.
    uint32_t Store(const char* account, const char* kind, int32_t time, const char* folder, bool source = true)
    {
        std::filesystem::remove(scratch / "notes");
        const uint32_t user = userIDs[account];
        RunRequest(1, {}, [&](TestRootSystem& system) {
            system.OpenForWriting("Personal");
            system.LogIn(user);
            HTarget* element = CreateMailElement(GetMailElementMap(), kind, time, time, nullptr, false);
            HFolder* target = std::strcmp(folder, "sent") == 0 ? GetMailSentFolder() : GetMailInboxFolder();
            if (std::strcmp(kind, "Mail") == 0)
                PlaceReceivedMail(element, target);
            else
                AddMailToFolder(element, target, false);
            if (std::strcmp(folder, "trash") == 0)
                MoveMailToTrash(element->GetID());
            Note(std::to_string(element->GetID()));
        });
        const uint32_t id = static_cast<uint32_t>(std::stoul(Notes()));
        fs::create_directories(scratch / ("tx5/file/Personal/" + std::to_string(user)));
        if (source)
            scratch.Write("tx5/file/Personal/" + std::to_string(user) + "/" + std::to_string(id),
                          "Subject: mail " + std::to_string(id) + "\r\n\r\nbody\r\n");
        return id;
    }
    // The ids of the mails the user's store lists, as a request reads them.
    std::vector<std::string> ListedMails(const char* account)
    {
        std::filesystem::remove(scratch / "notes");
        const uint32_t user = userIDs[account];
        RunRequest(2, {}, [&](TestRootSystem& system) {
            system.LogIn(user);
            for (const std::string& id : ListedMailIDs(*GetMailElementMap()))
                Note(id);
        });
        return NotedLines(Notes());
    }
    int CountMails(const char* account) { return static_cast<int>(ListedMails(account).size()); }
    // count received mails of user a in the inbox, each with the source
    // "mail <id>"; their ids.
    std::vector<std::string> StoreMany(int count)
    {
        std::filesystem::remove(scratch / "notes");
        const uint32_t user = userIDs["a"];
        RunRequest(1, {}, [&](TestRootSystem& system) {
            system.OpenForWriting("Personal");
            system.LogIn(user);
            for (int index = 0; index < count; ++index) {
                HTarget* element =
                    CreateMailElement(GetMailElementMap(), "Mail", 1700000000 + index, 1700000000, nullptr, false);
                PlaceReceivedMail(element, GetMailInboxFolder());
                Note(std::to_string(element->GetID()));
            }
        });
        const std::vector<std::string> ids = NotedLines(Notes());
        fs::create_directories(scratch / ("tx5/file/Personal/" + std::to_string(user)));
        for (const std::string& id : ids)
            scratch.Write("tx5/file/Personal/" + std::to_string(user) + "/" + id, "mail " + id);
        return ids;
    }
    // Every saved copy is its mail's source, and there are count of them.
    void ExpectSavedOnce(int count)
    {
        int saved = 0;
        for (const auto& entry : fs::recursive_directory_iterator(Saved())) {
            // A copy killed before it was put in place leaves its temporary file.
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || entry.path().extension() != ".eml")
                continue;
            ++saved;
            EXPECT_EQ(ReadWhole(entry.path()), "mail " + name.substr(6, name.size() - 10)) << entry.path();
        }
        EXPECT_EQ(saved, count) << "every mail saved, none twice under another name";
    }
    CgiResult Save(const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {"-x", "mailsave"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCgiProcess(scratch / "qv.cgi", arguments, {{"PATH", std::getenv("PATH")}, {"TZ", "Asia/Tokyo"}},
                             "", scratch.Path(), 120);
    }
    std::string Saved() const { return scratch / "saved"; }
};

} // namespace

TEST_F(MailsaveJobRun, ReceivedMailsUpToTheCutoffAreSavedAndLeaveTheStore)
{
    const std::string a = std::to_string(userIDs["a"]);
    const uint32_t inbox = Store("a", "Mail", 1700000000, "inbox");
    const uint32_t trashed = Store("a", "Mail", 1700000100, "trash");
    const uint32_t boundary = Store("a", "Mail", kCutoff, "inbox");
    const uint32_t later = Store("a", "Mail", kCutoff + 1, "inbox");
    const uint32_t sent = Store("a", "SentMail", 1700000200, "sent");
    const uint32_t lost = Store("b", "Mail", 1700000000, "inbox", false);
    ASSERT_EQ(CountMails("a"), 5);
    const std::string source = ReadWhole(scratch / ("tx5/file/Personal/" + a + "/" + std::to_string(inbox)));

    const CgiResult run = Save({"-date", "2023/11/16", "-path", Saved(), "-s"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string day = Saved() + "/" + a + "/2023/11/15/";
    EXPECT_EQ(ReadWhole(day + "inbox_" + std::to_string(inbox) + ".eml"), source);
    EXPECT_TRUE(fs::exists(day + "trash_" + std::to_string(trashed) + ".eml"));
    EXPECT_TRUE(fs::exists(Saved() + "/" + a + "/2023/11/16/inbox_" + std::to_string(boundary) + ".eml"))
        << "the cut-off second itself is saved";
    EXPECT_FALSE(fs::exists(Saved() + "/" + a + "/2023/11/16/inbox_" + std::to_string(later) + ".eml"));
    EXPECT_FALSE(fs::exists(day + "sent_" + std::to_string(sent) + ".eml")) << "sent mails are never saved";
    EXPECT_EQ(CountMails("a"), 2) << "the later mail and the sent mail stay";
    EXPECT_EQ(CountMails("b"), 1) << "a mail without its source stays";
    EXPECT_FALSE(fs::exists(scratch / ("tx5/file/Personal/" + a + "/" + std::to_string(inbox))))
        << "a saved mail's source goes with it";
    EXPECT_TRUE(fs::exists(scratch / ("tx5/file/Personal/" + a + "/" + std::to_string(later))));
    for (const auto& entry : fs::recursive_directory_iterator(Saved())) {
        EXPECT_EQ(entry.status().permissions() & fs::perms::all,
                  entry.is_directory() ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write)
            << entry.path();
    }
    const std::string log = ReadWhole(scratch / "tx5/log/sched/dynamic/mailsave.log");
    EXPECT_NE(log.find("] Finish UID = " + a + ", saved 3 mails\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Not found mail source "), std::string::npos) << log;
    (void)lost;

    // Nothing left up to the cut-off: a second run saves nothing more.
    EXPECT_EQ(Save({"-date", "2023/11/16", "-path", Saved(), "-s"}).exitCode, 0);
    EXPECT_EQ(CountMails("a"), 2);
}

TEST_F(MailsaveJobRun, WithoutAPathTheMailsGoBelowTheUserDirectorysMaildata)
{
    const std::string a = std::to_string(userIDs["a"]);
    const uint32_t inbox = Store("a", "Mail", 1700000000, "inbox");
    const CgiResult run = Save({"-date", "2023/11/16", "-s"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string folder = scratch / "tx5/maildata";
    EXPECT_TRUE(fs::exists(folder + "/" + a + "/2023/11/15/inbox_" + std::to_string(inbox) + ".eml"));
    // The default folder and all below it are the owner's alone, as with a
    // path given.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        EXPECT_EQ(entry.status().permissions() & fs::perms::all,
                  entry.is_directory() ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write)
            << entry.path();
    }
    const std::string log = ReadWhole(scratch / "tx5/log/sched/dynamic/mailsave.log");
    EXPECT_NE(log.find("] Not found path, using default " + folder + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Create directory " + folder + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(CountMails("a"), 0);
}

TEST_F(MailsaveJobRun, AFullFileSystemStopsTheSaveAndKeepsTheMails)
{
    const uint32_t id = Store("a", "Mail", 1700000000, "inbox");
    const fs::path source = scratch / ("tx5/file/Personal/" + std::to_string(userIDs["a"]) + "/" + std::to_string(id));
    // Larger than the file size limit of the fallback, far below it the job's log.
    const std::string mail = "Subject: big\r\n\r\n" + std::string(200000, 'b') + "\r\n";
    std::ofstream(source, std::ios::binary) << mail;
    fs::create_directories(Saved());
    SmallFileSystem small;
    const bool mounted = small.Mount(Saved(), "size=100k,mode=0700");
    RecordProperty("full_disk", small.Kind());
    const int exitCode = small.Run(65536, [&] {
        const CgiResult run = Save({"-date", "2023/11/16", "-path", Saved(), "-s"});
        std::ofstream(scratch / "job-output", std::ios::binary) << run.output;
        return run.exitCode;
    });
    small.Unmount();
    const std::string output = ReadWhole(scratch / "job-output");
    EXPECT_EQ(exitCode, 1) << output;
    if (mounted)
        EXPECT_NE(output.find("Error : No disk free space"), std::string::npos) << output;
    else
        EXPECT_NE(output.find("Error : "), std::string::npos) << output;
    EXPECT_EQ(CountMails("a"), 1) << "nothing removed that was not saved";
    EXPECT_EQ(ReadWhole(source), mail);
    EXPECT_FALSE(fs::exists(scratch / "tx5/data/maint"));
}

TEST_F(MailsaveJobRun, KilledAtRandomAndRunAgainEveryMailIsSavedOnce)
{
    constexpr int kMails = 450;
    ASSERT_EQ(StoreMany(kMails).size(), static_cast<size_t>(kMails));
    std::mt19937 random(5);
    for (int round = 0; round < 6; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            char path[] = "PATH=/usr/bin:/bin";
            char zone[] = "TZ=Asia/Tokyo";
            char* environment[] = {path, zone, nullptr};
            const std::string program = scratch / "qv.cgi";
            const std::string folder = Saved();
            execle(program.c_str(), program.c_str(), "-x", "mailsave", "-date", "2023/11/16", "-path", folder.c_str(),
                   "-s", nullptr, environment);
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 250)(random)));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        Save({"-kill"});
    }
    const CgiResult last = Save({"-date", "2023/11/16", "-path", Saved(), "-s"});
    EXPECT_EQ(last.exitCode, 0) << last.output;
    EXPECT_EQ(CountMails("a"), 0);
    ExpectSavedOnce(kMails);
}

// Killed inside the commit of a batch (the personal store's journal hot), the
// store rolls back to the batch's start: every mail it lists again still has
// its source file, and the rerun saves each mail once and empties the store.
TEST_F(MailsaveJobRun, KilledInTheCommitEveryListedMailKeepsItsSource)
{
    constexpr int kMails = 40;
    ASSERT_EQ(StoreMany(kMails).size(), static_cast<size_t>(kMails));
    const std::string user = std::to_string(userIDs["a"]);
    const fs::path data = scratch / "tx5", before = scratch / "tx5-before";
    const auto copy = [](const fs::path& from, const fs::path& to) {
        ASSERT_EQ(std::system(("cp -a '" + from.string() + "' '" + to.string() + "'").c_str()), 0);
    };
    copy(data, before);
    const std::string store = (data / ("data/personal/" + user + ".odbx")).string();
    const std::vector<std::string> line = {"-x", "mailsave", "-date", "2023/11/16", "-path", Saved(), "-s"};
    // The commit is short: a try whose run ended first starts anew.
    bool inCommit = false;
    for (int attempt = 0; attempt < 20 && !inCommit; ++attempt) {
        if (attempt > 0) {
            fs::remove_all(data);
            fs::remove_all(Saved());
            copy(before, data);
        }
        inCommit = RunAndKillWhen(scratch / "qv.cgi", line, scratch.Path(), [&] { return IsStoreJournalHot(store); },
                                  20000000);
    }
    ASSERT_TRUE(inCommit) << "the kill came in the commit";
    // Python's sqlite3 rolls back what the killed run left and checks the store.
    const std::string recovered = RunPythonReference("store_rows_recovering.py", store);
    EXPECT_EQ(recovered.substr(0, recovered.find(' ')), "ok") << recovered;
    const std::vector<std::string> listed = ListedMails("a");
    EXPECT_FALSE(listed.empty()) << "the cut commit leaves the batch listed";
    for (const std::string& id : listed)
        EXPECT_TRUE(fs::exists(data / ("file/Personal/" + user + "/" + id))) << "a listed mail without its source " << id;

    const CgiResult again = Save({"-date", "2023/11/16", "-path", Saved(), "-s"});
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(CountMails("a"), 0);
    ExpectSavedOnce(kMails);
    fs::remove_all(before);
}

TEST_F(MailsaveJobRun, BadOptionsMoveNothing)
{
    Store("a", "Mail", 1700000000, "inbox");
    const struct {
        std::vector<std::string> options;
        const char* error;
    } cases[] = {
        {{"-date", "2999/1/1"}, "Error : Invalid date 2999/1/1\r\n"},
        {{"-date", "2023-11-16"}, "Error : Invalid date 2023-11-16\r\n"},
        {{"-date", "2023/2/30"}, "Error : Invalid date 2023/2/30\r\n"},
        {{"-path", "maildata"}, "Error : Invalid directory, not absolute maildata\r\n"},
        {{"-uid", "0"}, "Error : Invalid parameter: -uid (0)\r\n"},
        {{"-uid", "-s"}, "Error : Invalid parameter: -uid (-s)\r\n"},
        {{"-date"}, "Error : Invalid parameter: -date ()\r\n"},
    };
    for (const auto& c : cases) {
        const CgiResult run = Save(c.options);
        EXPECT_EQ(run.exitCode, 1) << c.error;
        EXPECT_NE(run.output.find(c.error), std::string::npos) << c.error << run.output;
    }
    EXPECT_EQ(CountMails("a"), 1);
    EXPECT_FALSE(fs::exists(scratch / "maildata"));
}

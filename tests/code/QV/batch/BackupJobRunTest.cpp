// The job "backup" as qv runs it on an installation made by the installation
// script: what a backup holds and who may read it, the rotation, refused
// backup folders and settings, a full target file system (a small tmpfs),
// a store written by another process during the copy (read back with
// Python's sqlite3 module), and SIGKILL during the copy followed by a run
// that completes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "PythonReference.h"
#include "ScratchDirectory.h"
#include "SmallFileSystem.h"

namespace fs = std::filesystem;

namespace {

using BatchTestFiles::ReadWhole;

// Every file below root by relative path, with a digest of its bytes; links,
// the job's own log and the maintenance window's files left out.
std::map<std::string, size_t> TreeOf(const fs::path& root)
{
    std::map<std::string, size_t> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = fs::relative(entry.path(), root).string();
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || entry.is_symlink() || name.rfind("maint", 0) == 0 ||
            path.rfind("log/", 0) == 0)
            continue;
        tree[path] = std::hash<std::string>()(ReadWhole(entry.path()));
    }
    return tree;
}

// The paths in which two trees differ, for a short failure message.
std::string Differences(const std::map<std::string, size_t>& a, const std::map<std::string, size_t>& b)
{
    std::string out;
    for (const auto& [path, digest] : a) {
        if (!b.count(path) || b.at(path) != digest)
            out += " " + path;
    }
    for (const auto& [path, digest] : b) {
        if (!a.count(path))
            out += " +" + path;
    }
    return out;
}

class BackupJobRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BatchTestFiles::MakeInstallation(Home()));
        fs::create_directories(Home() + "/tx5/page/sched/dynamic");
        std::ofstream(Home() + "/tx5/page/sched/dynamic/backup") << "";
        // Data and files to back up.
        fs::create_directories(Home() + "/tx5/file/Personal/1");
        scratch.Write("tx5/file/Personal/1/report.bin", std::string(300000, 'r'));
        scratch.Write("tx5/data/notes.txt", "notes");
        const std::string store = RunPythonReference("store_writer_once.py", Home() + "/tx5/data/quaden.odbx");
        ASSERT_EQ(store, "ok\n");
        Configure(Backups(), "2");
    }
    std::string Home() const { return scratch.Path(); }
    std::string Backups() const { return scratch / "backups"; }
    void Configure(const std::string& folder, const std::string& rotation)
    {
        fs::create_directories(Home() + "/tx5/data/sched/dynamic");
        std::ofstream(Home() + "/tx5/data/sched/dynamic/backup.ini")
            << "; coding: utf-8\n[event:backup]\nminute=0\nhour=2\nday=*\nmonth=*\nweek=*\ntype=1\n"
            << "backupDir=\"" << folder << "\"\nmaxRotation=" << rotation << "\n";
    }
    CgiResult Backup(const std::vector<std::string>& options = {})
    {
        std::vector<std::string> arguments = {"-x", "backup"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCgiProcess(Home() + "/qv.cgi", arguments, {{"PATH", std::getenv("PATH")}}, "", Home(), 120);
    }
    std::vector<std::string> Finished() const
    {
        std::vector<std::string> names;
        // A job killed before it got going has made no backup folder yet.
        if (!fs::exists(Backups()))
            return names;
        for (const auto& entry : fs::directory_iterator(Backups()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Log() const { return ReadWhole(Home() + "/tx5/log/sched/dynamic/backup.log"); }
    ScratchDirectory scratch;
};

} // namespace

TEST_F(BackupJobRun, ABackupHoldsTheDataAndFilesForItsOwnerOnly)
{
    std::ofstream(Home() + "/tx5/data/maint.bak") << "Maintenance : File\r\nsh=03sm=00eh=04em=00\r\n\r\n";
    const auto before = TreeOf(Home() + "/tx5");
    const CgiResult run = Backup({"-s"});
    ASSERT_EQ(run.exitCode, 0) << run.output << Log();
    const std::vector<std::string> names = Finished();
    ASSERT_EQ(names.size(), 1u);
    ASSERT_TRUE(std::regex_match(names[0], std::regex("txbackup[0-9]{14}")));
    const fs::path backup = fs::path(Backups()) / names[0];

    auto data = TreeOf(backup / "data");
    auto source = TreeOf(Home() + "/tx5/data");
    // Stores are compared by their rows below.
    for (auto* tree : {&data, &source})
        std::erase_if(*tree, [](const auto& item) { return item.first.find(".odbx") != std::string::npos; });
    EXPECT_EQ(Differences(data, source), "");
    EXPECT_FALSE(fs::exists(backup / "data/maint"));
    EXPECT_FALSE(fs::exists(backup / "data/maint.bak")) << "a restored backup is never in maintenance";
    EXPECT_EQ(RunPythonReference("store_rows.py", (backup / "data/quaden.odbx").string()),
              RunPythonReference("store_rows.py", Home() + "/tx5/data/quaden.odbx"));
    EXPECT_EQ(Differences(TreeOf(backup / "file"), TreeOf(Home() + "/tx5/file")), "");
    EXPECT_EQ(TreeOf(backup / "file").count("Personal/1/report.bin"), 1u);
    EXPECT_EQ(Differences(TreeOf(Home() + "/tx5"), before), "") << "the source is untouched";

    for (const auto& entry : fs::recursive_directory_iterator(backup)) {
        const auto permissions = entry.status().permissions() & fs::perms::all;
        EXPECT_EQ(permissions, entry.is_directory() ? fs::perms::owner_all
                                                    : fs::perms::owner_read | fs::perms::owner_write)
            << entry.path();
    }
    EXPECT_EQ(fs::status(backup).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_NE(Log().find("] Backup data " + Home() + "/tx5/data\r\n"), std::string::npos) << Log();
    EXPECT_FALSE(fs::exists(Home() + "/tx5/data/maint")) << "the job's window ended";
}

TEST_F(BackupJobRun, TheRotationKeepsTheNewestAndLeavesOtherFoldersAlone)
{
    for (const char* name : {"txbackup20200101000000", "txbackup20210101000000", "txbackup_old",
                             "txbackup20201301000000", "txbackuptmp"})
        fs::create_directories(fs::path(Backups()) / name);
    ASSERT_EQ(Backup({"-s"}).exitCode, 0) << Log();
    const std::vector<std::string> names = Finished();
    ASSERT_EQ(names.size(), 4u) << "the work folder of an earlier run is gone";
    EXPECT_EQ(names[0], "txbackup20201301000000") << "not a date: never counted";
    EXPECT_EQ(names[1], "txbackup20210101000000");
    EXPECT_TRUE(std::regex_match(names[2], std::regex("txbackup20[2-9][0-9]{11}"))) << names[2];
    EXPECT_EQ(names[3], "txbackup_old");
    EXPECT_NE(Log().find("] Remove " + Backups() + "/txbackup20200101000000\r\n"), std::string::npos);
}

TEST_F(BackupJobRun, RefusedFoldersAndSettingsFailBeforeAnythingIsCopied)
{
    const struct {
        std::string folder;
        std::string rotation;
        std::string error;
    } cases[] = {
        {Home() + "/tx5/data/backups", "2", "Error : Invalid backup directory [" + Home() + "/tx5/data/backups]"},
        {Home() + "/tx5/file/", "2", "Error : Invalid backup directory [" + Home() + "/tx5/file]"},
        {Home() + "/tx5", "2", ""},  // holding both folders is allowed
        {"relative/backups", "2", "Error : Invalid backup directory [relative/backups]"},
        {"", "2", "Error : Failed to load backup directory"},
        {Backups(), "0", "Error : Failed to load max rotation"},
        {Backups(), "x", "Error : Failed to load max rotation"},
    };
    for (const auto& c : cases) {
        Configure(c.folder, c.rotation);
        const CgiResult run = Backup({"-s"});
        EXPECT_EQ(run.exitCode, c.error.empty() ? 0 : 1) << c.folder << run.output;
        if (!c.error.empty()) {
            EXPECT_NE(run.output.find(c.error + "\r\n"), std::string::npos) << run.output;
        }
        EXPECT_FALSE(fs::exists(Home() + "/tx5/data/maint")) << c.folder;
    }
    EXPECT_FALSE(fs::exists(Home() + "/tx5/data/backups/txbackuptmp"));
    EXPECT_FALSE(fs::exists(Home() + "/relative"));
}

// A minimum free space beyond 32 bits counts whole: twice a thousand
// million gigabytes is more than any file system here keeps free.
TEST_F(BackupJobRun, AMinimumFreeSpaceBeyond32BitsStopsTheCopy)
{
    std::ofstream(Home() + "/debug.ini", std::ios::app) << "[System]\nMinimumDiskFreeSpace=1000000000GB\n";
    const CgiResult run = Backup({"-s"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("Error : No disk free space ("), std::string::npos) << run.output;
    for (const std::string& name : Finished())
        EXPECT_EQ(name.find("txbackup2"), std::string::npos) << "no finished backup: " << name;
}

TEST_F(BackupJobRun, AFullFileSystemStopsTheBackupWithAClearError)
{
    fs::create_directories(Backups());
    SmallFileSystem small;
    const bool mounted = small.Mount(Backups(), "size=200k,mode=0700");
    RecordProperty("full_disk", small.Kind());
    const auto before = TreeOf(Home() + "/tx5");
    // The fallback's limit stops the copy of the 300000-byte file, not the log.
    const int exitCode = small.Run(65536, [&] {
        const CgiResult run = Backup({"-s"});
        std::ofstream(Home() + "/job-output", std::ios::binary) << run.output;
        return run.exitCode;
    });
    const std::string output = ReadWhole(Home() + "/job-output");
    const std::vector<std::string> names = Finished();
    small.Unmount();
    EXPECT_EQ(exitCode, 1) << output;
    // The target keeps twice the configured minimum free beside a copy.
    if (mounted)
        EXPECT_TRUE(std::regex_search(output, std::regex("Error : No disk free space (\\([0-9]+\\)|[0-9]+ < [0-9]+)\r\n")))
            << output;
    else
        EXPECT_NE(output.find("Error : "), std::string::npos) << output;
    EXPECT_TRUE(output.find("Error : Failed to copy datas\r\n") != std::string::npos ||
                output.find("Error : Failed to copy files\r\n") != std::string::npos)
        << output;
    EXPECT_EQ(Differences(TreeOf(Home() + "/tx5"), before), "") << "the source is untouched";
    for (const std::string& name : names)
        EXPECT_EQ(name, "txbackuptmp") << "no finished backup";
    EXPECT_FALSE(fs::exists(Home() + "/tx5/data/maint"));
}

TEST_F(BackupJobRun, AStoreWrittenDuringTheCopyIsCopiedAsOneCommittedState)
{
    const std::string store = Home() + "/tx5/data/busy.odbx";
    int input[2], output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        dup2(input[0], 0);
        dup2(output[1], 1);
        execlp("python3", "python3", QV_TEST_SOURCE_DIR "/fixtures/store_writer.py", nullptr);
        _exit(127);
    }
    const std::string line = store + "\n";
    ASSERT_EQ(write(input[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    char ready[6] = {};
    ASSERT_EQ(read(output[0], ready, 5), 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const CgiResult run = Backup({"-s"});
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> names = Finished();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_FALSE(fs::exists(Backups() + "/" + names[0] + "/data/busy.odbx-journal"));
    const std::string copied = RunPythonReference("store_rows.py", Backups() + "/" + names[0] + "/data/busy.odbx");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(copied, match, std::regex("ok ([0-9]+)\n"))) << copied;
    const long rows = std::stol(match[1]);
    EXPECT_GT(rows, 0);
    EXPECT_EQ(rows % 10, 0) << "a state between two commits";
}

TEST_F(BackupJobRun, AStoresJournalIsNotCopiedBesideItsCopy)
{
    // A journal next to its store, as a writer's open transaction leaves it;
    // a file of that name without a store beside it is copied.
    std::ofstream(Home() + "/tx5/data/quaden.odbx-journal", std::ios::binary) << "";
    scratch.Write("tx5/data/notes.txt-journal", "not a store's");
    const CgiResult run = Backup({"-s"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> names = Finished();
    ASSERT_EQ(names.size(), 1u);
    const fs::path data = fs::path(Backups()) / names[0] / "data";
    EXPECT_FALSE(fs::exists(data / "quaden.odbx-journal"));
    EXPECT_TRUE(fs::exists(data / "notes.txt-journal"));
    EXPECT_EQ(RunPythonReference("store_rows.py", (data / "quaden.odbx").string()),
              RunPythonReference("store_rows.py", Home() + "/tx5/data/quaden.odbx"));
}

TEST_F(BackupJobRun, FilesRemovedWhileTheBackupRunsAreSkippedNotFailed)
{
    // Journals that come and go, as requests that finish while the window
    // begins leave them: many are listed and gone when their copy starts.
    const std::string folder = Home() + "/tx5/data/transaction";
    fs::create_directories(folder);
    for (int index = 0; index < 200; ++index)
        scratch.Write("tx5/data/transaction/" + std::to_string(index) + "-journal", std::string(2000, 'j'));
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        for (int round = 0; !stop; ++round) {
            const std::string path = folder + "/" + std::to_string(round % 200) + "-journal";
            std::error_code ignored;
            if (!fs::remove(path, ignored))
                std::ofstream(path, std::ios::binary) << std::string(2000, 'j');
        }
    });
    for (int run = 0; run < 3; ++run) {
        // Each backup in a second of its own: the stamp names it.
        if (run > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        const CgiResult result = Backup({"-s"});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(result.output.find("Error : "), std::string::npos) << result.output;
    }
    stop = true;
    churn.join();
    const std::string log = Log();
    int skipped = 0;
    for (size_t at = log.find("] Skip removed "); at != std::string::npos; at = log.find("] Skip removed ", at + 1))
        ++skipped;
    EXPECT_GT(skipped, 0) << "no file was removed between the listing and its copy";
    EXPECT_EQ(Finished().size(), 2u) << "finished backups, rotated";
}

TEST_F(BackupJobRun, KilledDuringTheCopyTheNextRunCompletesAndTheSourceStaysIntact)
{
    fs::create_directories(Home() + "/tx5/file/many");
    for (int index = 0; index < 40; ++index)
        scratch.Write("tx5/file/many/" + std::to_string(index) + ".bin", std::string(200000, 'a' + index % 26));
    const auto before = TreeOf(Home() + "/tx5/file");
    ASSERT_EQ(before.size(), 41u);
    std::mt19937 random(17);
    for (int round = 0; round < 5; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            char path[] = "PATH=/usr/bin:/bin";
            char* environment[] = {path, nullptr};
            const std::string program = Home() + "/qv.cgi";
            execle(program.c_str(), program.c_str(), "-x", "backup", "-s", nullptr, environment);
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 60)(random)));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        EXPECT_EQ(Differences(TreeOf(Home() + "/tx5/file"), before), "");
        for (const std::string& name : Finished()) {
            if (name == "txbackuptmp")
                continue;
            // A finished backup is whole.
            EXPECT_EQ(Differences(TreeOf(fs::path(Backups()) / name / "file"), before), "") << name;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // a new stamp
    }
    // The killed job's window is its own: "-kill" for it clears the window.
    Backup({"-kill"});
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const CgiResult last = Backup({"-s"});
    ASSERT_EQ(last.exitCode, 0) << last.output;
    const std::vector<std::string> names = Finished();
    ASSERT_FALSE(names.empty());
    EXPECT_NE(names.back(), "txbackuptmp");
    EXPECT_EQ(std::count(names.begin(), names.end(), "txbackuptmp"), 0);
    EXPECT_EQ(Differences(TreeOf(fs::path(Backups()) / names.back() / "file"), before), "");
    for (const auto& entry : fs::recursive_directory_iterator(Backups()))
        EXPECT_NE(entry.path().extension(), ".part") << "no half-copied store" << entry.path();
}

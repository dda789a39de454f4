// The maintenance file's writers: a job's all-day window over no file, over
// the administrator's window of tonight and over one in force; the
// administrator's times; cancelling; a job run again after a crash; and
// readers that never see half a file while writers change it; a window
// saved while a job ends its own. The request stage's own reader
// (HMaintenanceWindow) is the judge of "in force".
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "BatchTestFiles.h"
#include "QV/batch/MaintenanceFile.h"
#include "QV/server/HMaintenanceWindow.h"
#include "ScratchDirectory.h"
#include "ThrownCode.h"
#include "TXTools/process/HException.h"

namespace {

using BatchTestFiles::ReadWhole;

class MaintenanceFile : public ::testing::Test {
protected:
    const char* Folder() const { return scratch.Path().c_str(); }
    std::string Maint() const { return ReadWhole(scratch / "maint"); }
    bool HasMaint() const { return std::filesystem::exists(scratch / "maint"); }
    bool HasBackup() const { return std::filesystem::exists(scratch / "maint.bak"); }

    // A window of the administrator two hours from now, not in force.
    void SetTonight()
    {
        const time_t now = std::time(nullptr);
        struct tm local {};
        localtime_r(&now, &local);
        const int hour = (local.tm_hour + 2) % 24;
        ASSERT_TRUE(SetMaintWindow(Folder(), hour, 0, hour, 30, "tonight", nullptr, 0, false));
        ASSERT_FALSE(IsMaintenanceInForce(Folder()));
    }

    ScratchDirectory scratch;
};

const char* const kJob = "systemtask:/inst/tx5/log/sched/dynamic/backup.log";

} // namespace

TEST_F(MaintenanceFile, AJobWindowOverNoFileIsInForceAndItsEndRemovesTheFile)
{
    ASSERT_TRUE(SetMaintWindow(Folder(), 0, 0, 0, 0, "", kJob, 10, false));
    EXPECT_EQ(Maint(), std::string("Maintenance : File\r\nsh=00sm=00eh=00em=00\r\n\r\ncommand=") + kJob + "\r\n");
    EXPECT_FALSE(HasBackup());
    EXPECT_EQ(std::filesystem::status(scratch / "maint").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(IsMaintenanceInForce(Folder()));
    EXPECT_TRUE(IsMaintOwnedBy(Folder(), kJob));
    EXPECT_FALSE(IsMaintOwnedBy(Folder(), "systemtask:/inst/tx5/log/sched/dynamic/backup.lo"));

    // The request stage refuses pages in it.
    struct : HMaintenanceWindow::Parameters {
        void SetInteger(const char*, int32_t) override {}
        void SetText(const char*, const char*) override {}
    } parameters;
    EXPECT_TRUE(HMaintenanceWindow::IsMaintenance(Folder(), 12, 0, parameters));

    EXPECT_FALSE(WriteMaintFile(Folder(), false, 0)) << "without force a job's window stays";
    EXPECT_TRUE(HasMaint());
    EXPECT_TRUE(WriteMaintFile(Folder(), true, 0));
    EXPECT_FALSE(HasMaint());
    EXPECT_FALSE(WriteMaintFile(Folder(), true, 0)) << "no file";
}

TEST_F(MaintenanceFile, AJobOverTheAdministratorsWindowOfTonightPutsItBackAtTheEnd)
{
    SetTonight();
    const std::string tonight = Maint();
    ASSERT_TRUE(SetMaintWindow(Folder(), 0, 0, 0, 0, "backup running", kJob, 10, false));
    EXPECT_EQ(ReadWhole(scratch / "maint.bak"), tonight);
    EXPECT_TRUE(IsMaintOwnedBy(Folder(), kJob));
    ASSERT_TRUE(WriteMaintFile(Folder(), true, 0));
    EXPECT_EQ(Maint(), tonight);
    EXPECT_FALSE(HasBackup());
}

TEST_F(MaintenanceFile, TheAdministratorsWindowInForceStopsAJobUnlessItForces)
{
    ASSERT_TRUE(SetMaintWindow(Folder(), 0, 0, 23, 59, "all day", nullptr, 0, false));
    const std::string admin = Maint();
    ASSERT_TRUE(IsMaintenanceInForce(Folder()));
    EXPECT_FALSE(SetMaintWindow(Folder(), 0, 0, 0, 0, "", kJob, 10, false));
    EXPECT_EQ(Maint(), admin);
    EXPECT_FALSE(HasBackup());
    EXPECT_TRUE(SetMaintWindow(Folder(), 0, 0, 0, 0, "", kJob, 10, true));
    EXPECT_EQ(ReadWhole(scratch / "maint.bak"), admin);
    EXPECT_FALSE(SetMaintWindow(Folder(), 0, 0, 0, 0, "", "systemtask:/other.log", 10, true))
        << "another job's window is never taken over";
    ASSERT_TRUE(WriteMaintFile(Folder(), true, 0));
    EXPECT_EQ(Maint(), admin);
}

TEST_F(MaintenanceFile, TheAdministratorsTimesAreChecked)
{
    const struct {
        int startHour, startMinute, endHour, endMinute;
        int code;  // -1: written
    } cases[] = {
        {9, 0, 9, 0, 10414},   {10, 0, 9, 0, 10414}, {0, 0, 0, 0, 10414}, {25, 0, 26, 0, 10405},
        {9, 60, 10, 0, 10405}, {9, 0, 24, 1, 10406}, {9, 0, 24, 0, -1},   {22, 0, 23, 59, -1},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(scratch / "maint");
        const int code = ThrownCode<HServerException>([&] {
            SetMaintWindow(Folder(), c.startHour, c.startMinute, c.endHour, c.endMinute, "x", nullptr, 0, false);
        });
        EXPECT_EQ(code, c.code) << c.startHour << ":" << c.startMinute << "-" << c.endHour << ":" << c.endMinute;
        EXPECT_EQ(HasMaint(), c.code == -1);
    }
    // A job's times other than the four zeros are checked too. The last
    // window goes first: while it is in force the job's would be refused
    // for it, whatever its times.
    std::filesystem::remove(scratch / "maint");
    EXPECT_EQ(ThrownCode<HServerException>([&] { SetMaintWindow(Folder(), 5, 0, 4, 0, "", kJob, 0, false); }), 10414);
}

TEST_F(MaintenanceFile, TheAdministratorCannotReplaceAJobsWindowAndCancelsOnlyHisOwn)
{
    ASSERT_TRUE(SetMaintWindow(Folder(), 0, 0, 0, 0, "", kJob, 10, false));
    const std::string job = Maint();
    EXPECT_FALSE(SetMaintWindow(Folder(), 9, 0, 10, 0, "x", nullptr, 0, false));
    EXPECT_EQ(Maint(), job);
    HBasicString<> owner;
    EXPECT_TRUE(ReadMaintCommand(Folder(), owner, 0));
    EXPECT_STREQ(owner.GetText(), kJob);
    ASSERT_TRUE(WriteMaintFile(Folder(), true, 0));

    SetTonight();
    EXPECT_FALSE(ReadMaintCommand(Folder(), owner, 0));
    int startHour = -1, startMinute = -1, endHour = -1, endMinute = -1;
    HBasicString<> text;
    EXPECT_TRUE(ReadMaintWindow(Folder(), startHour, startMinute, endHour, endMinute, text, 0));
    EXPECT_EQ(endMinute, 30);
    EXPECT_STREQ(text.GetText(), "tonight");
    EXPECT_TRUE(WriteMaintFile(Folder(), false, 0));
    EXPECT_FALSE(HasMaint());
}

// A job that died with its window set and then runs again must not take its
// own window for the one to put back, or the system would stay in
// maintenance after the second run.
TEST_F(MaintenanceFile, AJobRunAgainAfterACrashStillPutsBackWhatStoodBeforeIt)
{
    SetTonight();
    const std::string tonight = Maint();
    ASSERT_TRUE(SetMaintWindow(Folder(), 0, 0, 0, 0, "", kJob, 10, false));
    // (the process dies here)
    ASSERT_TRUE(SetMaintWindow(Folder(), 0, 0, 0, 0, "", kJob, 10, false));
    ASSERT_TRUE(WriteMaintFile(Folder(), true, 0));
    EXPECT_EQ(Maint(), tonight);
    EXPECT_FALSE(IsMaintenanceInForce(Folder()));
}

// Readers take no lock; they must still never find a file without its
// owner line while jobs set and end their windows.
TEST_F(MaintenanceFile, ReadersNeverSeeAHalfWrittenFile)
{
    std::vector<pid_t> writers;
    for (int writer = 0; writer < 3; ++writer) {
        const pid_t child = fork();
        if (child == 0) {
            const std::string owner = std::string(kJob) + std::to_string(writer);
            for (int round = 0; round < 200; ++round) {
                if (SetMaintWindow(Folder(), 0, 0, 0, 0, "busy", owner.c_str(), 10, false))
                    WriteMaintFile(Folder(), true, 0);
            }
            _exit(0);
        }
        writers.push_back(child);
    }
    int reads = 0, broken = 0;
    for (bool running = true; running;) {
        running = false;
        for (const pid_t child : writers)
            running = running || waitpid(child, nullptr, WNOHANG) == 0;
        std::ifstream file(scratch / "maint", std::ios::binary);
        if (!file)
            continue;
        const std::string bytes(std::istreambuf_iterator<char>(file), {});
        ++reads;
        if (bytes.find("\r\ncommand=" + std::string(kJob)) == std::string::npos)
            ++broken;
    }
    for (const pid_t child : writers)
        waitpid(child, nullptr, 0);
    EXPECT_EQ(broken, 0) << "of " << reads << " reads";
    EXPECT_FALSE(HasMaint());
}

// The administrator saving tonight's window while a job ends its own: the
// save is refused while the job's window stands and lands once it has
// ended; the job's end never wipes a window saved after it, and what the
// job had put aside comes back only in the job's own end.
TEST_F(MaintenanceFile, AWindowSavedWhileAJobEndsItsOwnIsNeverLost)
{
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    const int hour = (local.tm_hour + 2) % 24;
    for (int round = 0; round < 40; ++round) {
        const bool withEarlier = round % 2 == 1;
        if (withEarlier)
            SetTonight();
        ASSERT_TRUE(SetMaintWindow(Folder(), 0, 0, 0, 0, "busy", kJob, 10, false));
        const std::string text = "admin" + std::to_string(round);
        const pid_t administrator = fork();
        if (administrator == 0) {
            // Refused while the job's window is in force, as the page's
            // answer would say; tried again until it is saved.
            for (int attempt = 0; attempt < 100000; ++attempt) {
                if (SetMaintWindow(Folder(), hour, 0, hour, 45, text.c_str(), nullptr, 0, false))
                    _exit(0);
            }
            _exit(1);
        }
        usleep(static_cast<useconds_t>(round * 50));
        ASSERT_TRUE(IsMaintOwnedBy(Folder(), kJob));
        ASSERT_TRUE(WriteMaintFile(Folder(), true, 0));
        int status = 0;
        waitpid(administrator, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        EXPECT_NE(Maint().find("\r\n" + text + "\r\n"), std::string::npos) << "round " << round << ": " << Maint();
        EXPECT_FALSE(IsMaintenanceInForce(Folder())) << "round " << round;
        EXPECT_FALSE(HasBackup()) << "round " << round;
        std::filesystem::remove(scratch / "maint");
    }
}

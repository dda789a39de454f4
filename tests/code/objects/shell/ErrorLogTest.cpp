// The error log: the line format under the user folder, appending, rotation
// at 10 MiB, and the refusals (no folder, no text, the file held by another
// open).
#include "objects/shell/ErrorLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "ScratchDirectory.h"
#include "TXTools/values/Clock.h"
#include "TXTools/files/HFile.h"
#include "TXTools/files/UserDirectory.h"

namespace {

// The user folder and the clock are set for the whole process, so both are put back after each
// test. The folder setting is cleared before the scratch directory, a member, is destroyed.
class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override { SetUserDirectory(dir.Path().c_str()); }
    void TearDown() override
    {
        SetUserDirectory(nullptr);
        SetNow(0);
    }

    ScratchDirectory dir;
};

} // namespace

TEST_F(ErrorLogTest, AppendsTimeStampedLinesEndingInCrLf)
{
    SetNow(1700000000);  // 2023-11-15 07:13:20 in Tokyo
    ASSERT_TRUE(WriteErrorLog("store busy: 受信箱"));
    ASSERT_TRUE(WriteErrorLog("second"));
    std::string log = ScratchDirectory::Read(dir / "errorlog.txt");
    // The whole log must match, so the pattern also proves that the second line was appended and
    // that nothing else was written.
    std::regex line(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\] store busy: 受信箱\r\n\[[0-9/ :]{19}\] second\r\n)");
    EXPECT_TRUE(std::regex_match(log, line)) << log;
    // The stamp is in local time, so its digits are compared only when the zone is known. The
    // comparison stops before the last digit of the seconds.
    if (std::string(getenv("TZ") ? getenv("TZ") : "") == "Asia/Tokyo") {
        EXPECT_EQ(log.substr(0, 19), "[2023/11/15 07:13:2");
    }
}

TEST_F(ErrorLogTest, RefusesWithoutFolderOrText)
{
    EXPECT_FALSE(WriteErrorLog(""));
    EXPECT_FALSE(WriteErrorLog(nullptr));
    SetUserDirectory(nullptr);
    EXPECT_FALSE(WriteErrorLog("text"));
    // A folder that doesn't exist is refused like no folder at all.
    SetUserDirectory((dir / "missing").c_str());
    EXPECT_FALSE(WriteErrorLog("text"));
    EXPECT_FALSE(std::filesystem::exists(dir / "errorlog.txt"));
}

TEST_F(ErrorLogTest, ALogHeldByAnotherOpenDropsTheLine)
{
    HFile holder;
    ASSERT_TRUE(holder.Open((dir / "errorlog.txt").c_str(),
                            HFile::OpenRead | HFile::OpenWrite | HFile::OpenCreate | HFile::ShareExclusive));
    EXPECT_FALSE(WriteErrorLog("dropped"));
    // The refusal lasts only as long as the other open: the next write succeeds.
    holder.Close();
    EXPECT_TRUE(WriteErrorLog("written"));
}

TEST_F(ErrorLogTest, RotatesAtTenMebibytes)
{
    // 0xA00000 is 10 * 1024 * 1024 = 10485760 bytes. A log of exactly this size is already
    // rotated.
    std::string path = dir.Write("errorlog.txt", std::string(0xA00000, 'x'));
    ASSERT_TRUE(WriteErrorLog("after rotation"));
    std::string log = ScratchDirectory::Read(path);
    EXPECT_EQ(log.substr(log.find(']')), "] after rotation\r\n");
    int copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        std::string name = entry.path().filename().string();
        if (name != "errorlog.txt") {
            EXPECT_TRUE(std::regex_match(name, std::regex(R"(errorlog_\d{14}\.txt)"))) << name;
            // The old log is kept whole under the new name, without the line that caused the
            // rotation.
            EXPECT_EQ(std::filesystem::file_size(entry.path()), 0xA00000u);
            ++copies;
        }
    }
    EXPECT_EQ(copies, 1);
}

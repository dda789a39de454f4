// Log channels writing real files: line format, switches and modes, shared
// files, the errno suffix, start-up configuration, and many processes
// appending to one file at once.
#include "TXTools/logs/LogChannels.h"

#include "ChildProcesses.h"
#include "ScratchDirectory.h"
#include "LogTestSupport.h"
#include "TXTools/logs/LogContext.h"
#include "TXTools/logs/LogFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace logtest;

namespace {

// Drives the log channels through their public calls and compares the bytes that reach real files
// with the exact text expected. The channels' paths, switches and modes are state of the whole
// process, so the fixture resets them around a test and gives it a scratch folder of its own. A
// typical test points a channel at a file with UseFile, writes through WriteLog or WriteLogErrno,
// and reads the file back while the channel may still hold it open. Tests that need a killed
// writer, competing writers or untouched start-up state run that part in another process.
const uint32_t kChannels[] = {0, 1, 2, 100, 200};

class LogChannels : public ::testing::Test {
protected:
    void SetUp() override { ResetLogState(); }

    // Back to the initial switches and modes, with no file held.
    void TearDown() override
    {
        ResetLogState();
        // Channels 100 and 200 have no mode to put back, because SetLogChannelMode refuses to
        // change theirs.
        SetLogChannelMode(0, 2);
        SetLogChannelMode(1, 2);
        SetLogChannelMode(2, 4);
        for (uint32_t channel : {0u, 1u, 2u})
            SetLogChannelEnabled(channel, true);
        SetLogChannelEnabled(100, false);
        SetLogChannelEnabled(200, false);
    }

    // Nothing is created on disk here: the file appears with the first line written. For channel
    // 0, which starts in mode 2, this call is also enough to bring it into file mode, so callers
    // need no SetLogChannelMode.
    std::string UseFile(uint32_t channel, const std::string& name)
    {
        const std::string path = folder / name;
        EXPECT_TRUE(SetLogChannelPath(channel, path.c_str()));
        SetLogChannelEnabled(channel, true);
        return path;
    }

    // Destroyed after TearDown has run, so the log files are released before the folder goes away.
    ScratchDirectory folder;
};

// Only CR LF ends a line; a lone LF stays inside the text. "ab\r\nc" gives "ab" and "c", while
// "ab\r\n" gives just "ab", with no empty line at the end.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start != text.size())
        lines.push_back(text.substr(start));  // a torn last line
    return lines;
}

} // namespace

// No fixture: the death test's fresh process never runs a fixture's
// destructor, so a scratch folder made there would be left behind.
TEST(LogChannelsAtStart, InitialState)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, untouched channels
    // The answers are folded into the exit status because a failed expectation inside the child
    // would not count in the parent.
    EXPECT_EXIT(
        {
            const bool fresh = GetLogChannelMode(0) == 2 && GetLogChannelMode(1) == 2 && GetLogChannelMode(2) == 4 &&
                               GetLogChannelMode(100) == 1 && GetLogChannelMode(200) == 1 &&
                               IsLogChannelEnabled(0) && IsLogChannelEnabled(1) && IsLogChannelEnabled(2) &&
                               !IsLogChannelEnabled(100) && !IsLogChannelEnabled(200);
            std::exit(fresh ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Channels 100 and 200 drop one trailing LF and then add CR LF. That is why a message ending in CR
// LF ends up with two CRs, and why the first of two LFs survives.
TEST_F(LogChannels, LineEnds)
{
    const struct {
        uint32_t channel;
        const char* message;
        const char* written;
    } cases[] = {
        {200, "plain", "plain\r\n"},
        {200, "ends in LF\n", "ends in LF\r\n"},
        {200, "ends in CRLF\r\n", "ends in CRLF\r\r\n"},
        {200, "two LF\n\n", "two LF\n\r\n"},
        {200, "\n", "\n\r\n"},  // a one-byte line keeps its line feed
        {100, "x\n", "x\r\n"},
        // Channel 2 writes exactly what it is given.
        {2, "as is\n", "as is\n"},
        {2, "no end", "no end"},
    };
    int i = 0;
    for (const auto& c : cases) {
        // A new file for each case, so the read returns that case's line and nothing earlier.
        const std::string path = UseFile(c.channel, "line" + std::to_string(i++) + ".log");
        EXPECT_EQ(WriteLog(c.channel, 0, 0, "%s", c.message), 0);
        EXPECT_EQ(ScratchDirectory::Read(path), c.written) << c.channel << ": " << c.message;
    }
}

// 42.25 is exact in binary, so one decimal is a tie and rounds to the even digit, 42.2; the width
// of 5 then pads it to 042.2. The second call shows that lines are appended.
TEST_F(LogChannels, FormatsThePrintfArguments)
{
    const std::string path = UseFile(200, "quaden.log");
    EXPECT_EQ(WriteLog(200, 0, 0, "step %d of %s: %05.1f%%", 3, "upgrade", 42.25), 0);
    EXPECT_EQ(WriteLog(200, 0, 0, "second"), 0);
    EXPECT_EQ(ScratchDirectory::Read(path), "step 3 of upgrade: 042.2%\r\nsecond\r\n");
}

TEST_F(LogChannels, EachLineIsInTheFileAtOnce)
{
    const std::string path = UseFile(200, "quaden.log");
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(WriteLog(200, 0, 0, "line %d", i), 0);
        // Read while the channel still holds the file, so a line waiting in a buffer would make
        // the count fall short.
        EXPECT_EQ(SplitLines(ScratchDirectory::Read(path)).size(), static_cast<size_t>(i + 1));
    }
}

TEST_F(LogChannels, LineSurvivesAKilledProcess)
{
    const std::string path = UseFile(200, "quaden.log");
    // The path is set before the child starts, so the child logs to the file the parent reads.
    // SIGKILL cannot be caught and leaves no chance to flush at exit: the line survives only if
    // WriteLog has already handed it to the system.
    const int result = WaitForChildProcess(StartChildProcess([] {
        WriteLog(200, 0, 0, "written before the kill");
        raise(SIGKILL);
        return 0;
    }));
    // Death by a signal is reported as the negative signal number. A child that got past raise
    // would give 0 and stop the test here.
    ASSERT_EQ(result, -SIGKILL);
    EXPECT_EQ(ScratchDirectory::Read(path), "written before the kill\r\n");
}

// 1700000000 is 22:13:20 UTC on 14 November 2023, which is 07:13:20 the next day in Tokyo, nine
// hours ahead. Channel 2 carries the time, process id and context but no level, and its line keeps
// the bare LF.
TEST_F(LogChannels, PrefixCarriesTheLevelOfEachChannel)
{
    const ScopedTimeZone zone("Asia/Tokyo");
    SetLogContext(1700000000, "", "GET", "");
    const std::string path = UseFile(100, "debug.log");
    for (uint32_t channel : {0u, 1u, 2u, 200u})
        UseFile(channel, "debug.log");
    for (uint32_t channel : kChannels)
        ASSERT_EQ(WriteLog(channel, 0, 0, "from %u\n", channel), 0) << channel;
    const std::string stamp = "[2023/11/15 07:13:20] " + std::to_string(getpid()) + " ";
    EXPECT_EQ(ScratchDirectory::Read(path), stamp + "Warn: method=GET from 0\r\n" + stamp + "Error: method=GET from 1\r\n" + stamp +
                                  "method=GET from 2\n" + stamp + "Log: method=GET from 100\r\n" + stamp +
                                  "QVFail: method=GET from 200\r\n");
}

TEST_F(LogChannels, ChannelsWithOnePathShareOneFile)
{
    const std::string path = folder / "debug.log";
    for (uint32_t channel : {0u, 1u, 100u}) {
        UseFile(channel, "debug.log");
        ASSERT_EQ(WriteLog(channel, 0, 0, "x"), 0);
    }
    const int slot = FindLogFile(path.c_str());
    ASSERT_GE(slot, 0);
    for (int other = 0; other < kLogFileSlots; ++other) {
        if (other != slot) {
            EXPECT_EQ(CloseLogFile(other), 0) << "only one slot is open";
        }
    }
    // Three channels hold this slot. The first two closes leave it in use and return 1; the third
    // returns 0.
    EXPECT_EQ(CloseLogFile(slot), 1);
    EXPECT_EQ(CloseLogFile(slot), 1);
    EXPECT_EQ(CloseLogFile(slot), 0);
}

// The old file is given up when the path changes, not when the next line is written: its slot is
// gone before "two" is logged. Setting the same path again must leave the file held.
TEST_F(LogChannels, ChangingThePathReleasesTheOldFile)
{
    const std::string first = UseFile(200, "first.log");
    ASSERT_EQ(WriteLog(200, 0, 0, "one"), 0);
    ASSERT_GE(FindLogFile(first.c_str()), 0);

    UseFile(200, "first.log");  // the same path again changes nothing
    EXPECT_GE(FindLogFile(first.c_str()), 0);

    const std::string second = UseFile(200, "second.log");
    EXPECT_EQ(FindLogFile(first.c_str()), -1);
    ASSERT_EQ(WriteLog(200, 0, 0, "two"), 0);
    EXPECT_EQ(ScratchDirectory::Read(first), "one\r\n");
    EXPECT_EQ(ScratchDirectory::Read(second), "two\r\n");
}

TEST_F(LogChannels, SwitchedOffChannelWritesNothing)
{
    const std::string path = UseFile(100, "debug.log");
    EXPECT_TRUE(SetLogChannelEnabled(100, false)) << "returns the previous state";
    EXPECT_FALSE(SetLogChannelEnabled(100, false));
    EXPECT_FALSE(IsLogChannelEnabled(100));
    EXPECT_EQ(WriteLog(100, 0, 0, "hidden"), -1);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The path outlives the switch, so the next line goes to the file chosen before the channel
    // was turned off.
    EXPECT_FALSE(SetLogChannelEnabled(100, true));
    EXPECT_EQ(WriteLog(100, 0, 0, "shown"), 0);
    EXPECT_EQ(ScratchDirectory::Read(path), "shown\r\n");
}

TEST_F(LogChannels, OnlyFileModeWrites)
{
    const std::string path = UseFile(0, "debug.log");
    ASSERT_EQ(WriteLog(0, 0, 0, "in file mode"), 0);
    EXPECT_TRUE(SetLogChannelMode(0, 2));
    EXPECT_EQ(GetLogChannelMode(0), 2);
    EXPECT_EQ(FindLogFile(path.c_str()), -1) << "leaving file mode releases the file";
    EXPECT_EQ(WriteLog(0, 0, 0, "in mode 2"), -1);
    EXPECT_TRUE(SetLogChannelMode(0, 0));
    EXPECT_EQ(WriteLog(0, 0, 0, "in mode 0"), -1);
    EXPECT_FALSE(SetLogChannelPath(0, "")) << "an empty path is refused";
    EXPECT_EQ(ScratchDirectory::Read(path), "in file mode\r\n");
}

// The result tells whether a mode is accepted, not whether it differs: channels 100 and 200 refuse
// even mode 1, which they already have, while channel 2 accepts mode 1 twice.
TEST_F(LogChannels, ModesOfTheHighChannelsAreFixed)
{
    for (uint32_t channel : {100u, 200u}) {
        EXPECT_FALSE(SetLogChannelMode(channel, 1));
        EXPECT_FALSE(SetLogChannelMode(channel, 2));
        EXPECT_EQ(GetLogChannelMode(channel), 1);
    }
    EXPECT_TRUE(SetLogChannelMode(2, 1));
    EXPECT_TRUE(SetLogChannelMode(2, 1)) << "file mode set again";
    EXPECT_EQ(GetLogChannelMode(2), 1);
}

TEST_F(LogChannels, UnknownChannelsAreRefused)
{
    const std::string path = folder / "x.log";
    // The neighbours of the valid numbers, and the largest 32-bit value, which would be -1 if read
    // as signed.
    for (uint32_t channel : {3u, 99u, 101u, 199u, 201u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(SetLogChannelPath(channel, path.c_str())) << channel;
        EXPECT_FALSE(SetLogChannelEnabled(channel, true)) << channel;
        // Needed besides the line above, where false could also mean that the channel had been off
        // before.
        EXPECT_FALSE(IsLogChannelEnabled(channel)) << channel;
        EXPECT_FALSE(SetLogChannelMode(channel, 1)) << channel;
        EXPECT_EQ(GetLogChannelMode(channel), -1) << channel;
        EXPECT_EQ(WriteLog(channel, 0, 0, "x"), -1) << channel;
        EXPECT_EQ(WriteLogErrno(channel, 0, 0, "x"), -1) << channel;
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(LogChannels, PathOf260BytesIsRefused)
{
    const std::string kept = UseFile(100, "kept.log");
    const std::string base = folder.Path() + "/";
    // Fills the path up to 259 bytes, which makes 260 with the terminating null. With a base of 30
    // bytes, for example, 229 letters are added. The base must not exceed 259 bytes, or the
    // unsigned subtraction wraps.
    const std::string longest = base + std::string(259 - base.size(), 'p');
    const std::string tooLong = longest + "p";
    EXPECT_FALSE(SetLogChannelPath(100, tooLong.c_str()));
    // A refused path leaves the previous one in force.
    ASSERT_EQ(WriteLog(100, 0, 0, "still here"), 0);
    EXPECT_EQ(ScratchDirectory::Read(kept), "still here\r\n");
    EXPECT_TRUE(SetLogChannelPath(100, longest.c_str()));
    ASSERT_EQ(WriteLog(100, 0, 0, "longest"), 0);
    EXPECT_EQ(ScratchDirectory::Read(longest), "longest\r\n");
}

// A regular file named "logs" stands where a folder is needed, so the open fails. Once it is
// removed, the next line succeeds although the test never makes the folder, so logging creates it.
// The lost line is not written later.
TEST_F(LogChannels, FailedOpenIsTriedAgainByTheNextLine)
{
    const std::string blocker = folder / "logs";
    folder.Write("logs", "a file where the folder should be");
    const std::string path = UseFile(200, "logs/quaden.log");
    testing::internal::CaptureStderr();
    EXPECT_EQ(WriteLog(200, 0, 0, "lost"), -1);
    testing::internal::GetCapturedStderr();
    std::filesystem::remove(blocker);
    EXPECT_EQ(WriteLog(200, 0, 0, "kept"), 0);
    EXPECT_EQ(ScratchDirectory::Read(path), "kept\r\n");
}

TEST_F(LogChannels, StandardErrorAsOutput)
{
    // Set directly, since UseFile would put the scratch folder in front and make it an ordinary
    // file name.
    ASSERT_TRUE(SetLogChannelPath(200, "stderr"));
    SetLogChannelEnabled(200, true);
    testing::internal::CaptureStderr();
    EXPECT_EQ(WriteLog(200, 0, 0, "to the server's error log\n"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to the server's error log\r\n");
}

// The bracketed part is always written; the "Error(...)" part with the system's message is added
// only for a nonzero errno. A number without a known name, such as EOWNERDEAD here, shows as
// UNKNOWN but keeps its value.
TEST_F(LogChannels, ErrnoSuffix)
{
    const std::string path = UseFile(100, "debug.log");
    const struct {
        int error;
        std::string suffix;
    } cases[] = {
        {ENOENT, " [ENOENT/2/2] Exception occurred, Error(2:ENOENT:2) " + std::string(std::strerror(ENOENT))},
        {EACCES, " [EACCES/13/13] Exception occurred, Error(13:EACCES:13) " + std::string(std::strerror(EACCES))},
        {0, " [UNKNOWN/0/0] Exception occurred"},
        {EOWNERDEAD, " [UNKNOWN/" + std::to_string(EOWNERDEAD) + "/" + std::to_string(EOWNERDEAD) +
                         "] Exception occurred, Error(" + std::to_string(EOWNERDEAD) + ":UNKNOWN:" +
                         std::to_string(EOWNERDEAD) + ") " + std::strerror(EOWNERDEAD)},
    };
    std::string expected;
    for (const auto& c : cases) {
        // Set immediately before the call, because library calls in between may change errno.
        errno = c.error;
        EXPECT_EQ(WriteLogErrno(100, 0, 0, "open %s", "x.db"), 0);
        expected += "open x.db" + c.suffix + "\r\n";
    }
    EXPECT_EQ(ScratchDirectory::Read(path), expected);
}

// The argument itself looks like a format. If the finished text were formatted again, its "%d%s"
// would be taken for conversions with no arguments behind them.
TEST_F(LogChannels, ErrnoMessageIsFormattedOnce)
{
    const std::string path = UseFile(0, "debug.log");
    errno = 0;
    EXPECT_EQ(WriteLogErrno(0, 0, 0, "100%% of %s", "%d%s"), 0);
    EXPECT_EQ(ScratchDirectory::Read(path), "100% of %d%s [UNKNOWN/0/0] Exception occurred\r\n");
}

// UseFile has switched channel 200 on, so the refusal comes from the channel number and not from
// the switch.
TEST_F(LogChannels, ErrnoLinesAreNotForChannel200)
{
    const std::string path = UseFile(200, "quaden.log");
    errno = ENOENT;
    EXPECT_EQ(WriteLogErrno(200, 0, 0, "x"), -1);
    EXPECT_FALSE(std::filesystem::exists(path));
    SetLogChannelEnabled(100, false);
    EXPECT_EQ(WriteLogErrno(100, 0, 0, "x"), -1) << "a switched-off channel";
}

// A user folder that is set receives both files, except that under CGI channel 200 goes to
// standard error. Without a user folder the files land in the current folder, and CGI leaves
// channel 200 switched off.
TEST_F(LogChannels, StartUpConfiguration)
{
    const struct {
        const char* userDir;  // relative to the test folder; null: not set
        bool isCgi;
        bool channel200On;
        const char* quadenFile;  // where channel 200 writes; null: standard error
        const char* debugFile;
    } cases[] = {
        {"users", false, true, "users/quaden.log", "users/debug.log"},
        {"users/", true, true, nullptr, "users/debug.log"},
        {"", false, true, "quaden.log", "debug.log"},
        {nullptr, false, true, "quaden.log", "debug.log"},
        {nullptr, true, false, "quaden.log", "debug.log"},
    };
    const std::string saved = std::filesystem::current_path();
    // The configured paths are relative, so the scratch folder has to be the current one while the
    // cases run.
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    for (const auto& c : cases) {
        std::filesystem::remove_all("users");
        std::filesystem::remove("quaden.log");
        std::filesystem::remove("debug.log");
        // Start from the opposite of the expected state, so the check passes only if
        // ConfigureLogChannels sets the switch itself.
        SetLogChannelEnabled(200, !c.channel200On);
        ConfigureLogChannels(c.userDir, c.isCgi);
        const std::string label = std::string(c.userDir ? c.userDir : "(unset)") + (c.isCgi ? " under CGI" : "");
        EXPECT_EQ(IsLogChannelEnabled(200), c.channel200On) << label;
        EXPECT_FALSE(IsLogChannelEnabled(100)) << label;
        // Switched on even where start-up left it off, so that the last case can show which path
        // was configured.
        SetLogChannelEnabled(200, true);
        testing::internal::CaptureStderr();
        EXPECT_EQ(WriteLog(200, 0, 0, "quaden"), 0) << label;
        const std::string toStderr = testing::internal::GetCapturedStderr();
        if (c.quadenFile != nullptr)
            EXPECT_EQ(ScratchDirectory::Read(c.quadenFile), "quaden\r\n") << label;
        else
            EXPECT_EQ(toStderr, "quaden\r\n") << label;
        for (uint32_t channel : {0u, 1u})
            EXPECT_EQ(WriteLog(channel, 0, 0, "debug %u", channel), 0) << label;
        EXPECT_EQ(ScratchDirectory::Read(c.debugFile), "debug 0\r\ndebug 1\r\n") << label;
        // Releases the files before the next round deletes them; a channel still holding one would
        // go on writing to a deleted file.
        ResetLogState();
    }
    // Leave the scratch folder before the fixture removes it; the current folder also applies to
    // later tests in this process.
    ASSERT_EQ(chdir(saved.c_str()), 0);
}

// Several processes append long lines to one file at the same moment: every
// line must arrive whole, and each process's lines in its own order.
TEST_F(LogChannels, ConcurrentProcessesNeverTearLines)
{
    constexpr int kProcesses = 8;
    constexpr int kLines = 150;
    constexpr size_t kPayload = 6000;  // beyond the pipe's atomic size
    const std::string path = UseFile(200, "quaden.log");
    EXPECT_TRUE(RunChildProcessesTogether(kProcesses, [&](int p) {
        // Each process fills its lines with its own letter, 'a' for 0 up to 'h' for 7, so bytes
        // from another process stand out.
        const std::string payload(kPayload, static_cast<char>('a' + p));
        int failures = 0;
        for (int line = 0; line < kLines; ++line)
            failures += WriteLog(200, 0, 0, "process=%d line=%04d %s", p, line, payload.c_str()) != 0;
        // The children report through this result, since expectations failing in them would not
        // reach the parent.
        return failures == 0;
    }));

    const std::vector<std::string> lines = SplitLines(ScratchDirectory::Read(path));
    // 8 processes with 150 lines each make 1200; a lost line or a broken line end changes the
    // count.
    ASSERT_EQ(lines.size(), static_cast<size_t>(kProcesses * kLines));
    std::map<int, int> nextLine;
    for (const std::string& text : lines) {
        int p = -1, line = -1, used = 0;
        // %n stores the number of characters read so far and is not counted in the result, hence
        // 2. For "process=3 line=0007 ddd" it gives p = 3, line = 7 and used = 20, where the
        // payload starts.
        ASSERT_EQ(std::sscanf(text.c_str(), "process=%d line=%d %n", &p, &line, &used), 2) << text.substr(0, 40);
        ASSERT_TRUE(p >= 0 && p < kProcesses) << text.substr(0, 40);
        // A missing entry starts at 0, so each process must count up from 0 without gaps or
        // repeats. How the processes interleave is left open.
        EXPECT_EQ(line, nextLine[p]++) << "process " << p;
        EXPECT_EQ(text.substr(used), std::string(kPayload, static_cast<char>('a' + p))) << "process " << p;
    }
}

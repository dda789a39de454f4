// The command-line log: line stamps and CR LF ends, the result log of one
// run, the open retries against a holder in another process, and rotation
// by size with its generations.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "BatchTestFiles.h"
#include "QV/batch/HCommandLog.h"
#include "ScratchDirectory.h"
#include "TXTools/process/HException.h"

namespace {

// Appending without truncation lets a second run add to the log of the first, and the exclusive
// share mode is what makes a second process fail to open a held log. The tests below rely on both.
constexpr uint32_t kJobMode = HFile::OpenRead | HFile::OpenWrite | HFile::OpenCreate | HFile::NoTruncate |
                              HFile::OpenAppend | HFile::TypeBinary | HFile::ShareExclusive;

using BatchTestFiles::ReadWhole;

// Standard output of the process, redirected into a file while it lives.
class StdoutCapture {
public:
    // Works on descriptor 1 itself, so it catches stdio output and direct writes alike. Descriptor
    // 1 is duplicated first, because dup2 closes the old target and the real output could not be
    // brought back otherwise.
    explicit StdoutCapture(const std::string& path) : m_path(path)
    {
        // Text still buffered from before the capture would otherwise be flushed into the file and
        // show up in Text().
        std::fflush(stdout);
        m_saved = dup(1);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        dup2(fileno(file), 1);
        // Descriptor 1 keeps its own reference to the file after dup2, so closing the stream does
        // not end the capture.
        std::fclose(file);
    }
    ~StdoutCapture() { Restore(); }
    // Ends the capture before reading, so the file is complete and later output goes to the real
    // stdout again. A second call only rereads the file.
    std::string Text()
    {
        Restore();
        return ReadWhole(m_path);
    }

private:
    void Restore()
    {
        // -1 marks a capture that has already ended, so the destructor does nothing after Text().
        if (m_saved == -1)
            return;
        // The flush must come before dup2: buffered output belongs to the file, and afterwards it
        // would go to the real stdout.
        std::fflush(stdout);
        dup2(m_saved, 1);
        close(m_saved);
        m_saved = -1;
    }
    std::string m_path;
    int m_saved = -1;
};

// A regex fragment for a time such as 2020-01-12 00:00:00, to be put between the brackets of a
// line's prefix.
const std::string kStamp = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";

} // namespace

TEST(HCommandLog, LinesCarryThePrefixAndTheTimeAndEndInOneCrLf)
{
    ScratchDirectory scratch;
    HCommandLog log;
    log.SetEcho(0);
    ASSERT_TRUE(log.Open((scratch / "job.log").c_str(), kJobMode, 0, 0, nullptr));
    log.Printf("backup", "Stop copy %s\n", "a");
    log.Printf("backup", "Stop copy %s", "a");
    log.Printf(nullptr, "plain");
    log.Printf("", "empty prefix");
    log.Printf("backup", "%s", "");  // an empty text writes nothing
    log.Close();
    const std::string text = ReadWhole(scratch / "job.log");
    // regex_match has to cover the whole text, so a stray line from the empty Printf or a doubled
    // line end fails the test. A null prefix and an empty one both leave just the time in the
    // brackets.
    EXPECT_TRUE(std::regex_match(text, std::regex("\\[backup " + kStamp + "\\] Stop copy a\r\n"
                                                  "\\[backup " + kStamp + "\\] Stop copy a\r\n"
                                                  "\\[" + kStamp + "\\] plain\r\n"
                                                  "\\[" + kStamp + "\\] empty prefix\r\n")))
        << text;
}

TEST(HCommandLog, EnsureLineEndGivesExactlyOneCrLfAndRefusesAnEmptyText)
{
    // One final LF, or CR LF pair, is replaced by CR LF and everything before it stays. So a lone
    // CR counts as text ("a\r" gives "a\r\r\n"), and "a\n\n" loses only its last LF.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a", "a\r\n"}, {"a\n", "a\r\n"}, {"a\r\n", "a\r\n"}, {"a\r", "a\r\r\n"}, {"\n", "\r\n"}, {"a\n\n", "a\n\r\n"},
    };
    HCommandLog log;
    for (const auto& c : cases) {
        HBasicString<> text(c.text);
        log.EnsureLineEnd(text);
        EXPECT_STREQ(text.GetText(), c.expected) << c.text;
    }
    HBasicString<> empty;
    EXPECT_THROW(log.EnsureLineEnd(empty), HInvalidArgumentException);
}

TEST(HCommandLog, InformationReachesTheConsoleOnlyWithEchoAndErrorsAlways)
{
    ScratchDirectory scratch;
    HCommandLog log;
    StdoutCapture console(scratch / "console");
    ASSERT_TRUE(log.Open((scratch / "job.log").c_str(), kJobMode, 0, 0, nullptr));
    log.Printf("job", "one");
    log.SetEcho(0);
    log.Printf("job", "two");
    // Echo is still off here, yet the error and both exceptions below must reach the console.
    // Console lines carry neither prefix nor time.
    log.PrintError(0, "job", "Failed to %s", "copy");
    HServerException e(10105, "here.cpp", 7);
    log.PrintException(&e, "job", "%s", "");
    log.PrintException(&e, "job", "while %s", "reading");
    HBasicString<> quiet("never");
    log.Write("job", quiet, -1);
    log.Close();
    // The expected text is taken from the exception itself, so the test does not depend on its
    // wording. With an empty format the message stands alone; otherwise it follows the text after
    // a comma.
    char message[256];
    e.GetMessage(message, sizeof message);
    EXPECT_EQ(console.Text(), std::string("one\r\nError : Failed to copy\r\nError : ") + message +
                                  "\r\nError : while reading, " + message + "\r\n");
    const std::string file = ReadWhole(scratch / "job.log");
    EXPECT_NE(file.find("] two\r\n"), std::string::npos);
    EXPECT_NE(file.find("] never\r\n"), std::string::npos);
}

TEST(HCommandLog, FormatSystemErrorNamesThePendingErrorOnlyWhenAsked)
{
    HBasicString<> out;
    // Set again before each call, since the calls and checks in between may change errno.
    errno = ENOENT;
    FormatSystemError(out, 1, "Failed to stat %s\n", "x");
    EXPECT_TRUE(std::regex_match(out.GetText(), std::regex("Error : Failed to stat x, \\(2:2\\) .+"))) << out.GetText();
    errno = ENOENT;
    FormatSystemError(out, 0, "Failed to stat %s\r\n", "x");
    EXPECT_STREQ(out.GetText(), "Error : Failed to stat x");
    // With no error pending nothing is appended, even though the flag asks for it.
    errno = 0;
    FormatSystemError(out, 1, "quiet");
    EXPECT_STREQ(out.GetText(), "Error : quiet");
}

TEST(HCommandLog, TheResultLogHoldsTheCurrentRunAndTheMainLogEveryRun)
{
    ScratchDirectory scratch;
    for (const char* run : {"first", "second"}) {
        // A new object for each round stands for a new run. The first is destroyed before the
        // second opens the same path.
        HCommandLog log;
        log.SetEcho(0);
        ASSERT_TRUE(log.Open((scratch / "backup.log").c_str(), kJobMode, 0, 1, "_result.log"));
        log.Printf("backup", "%s", run);
        // Closes just the result log; the next line must still reach the main log.
        log.CloseSecond();
        log.Printf("backup", "after the result log");
    }
    const std::string main = ReadWhole(scratch / "backup.log");
    const std::string result = ReadWhole(scratch / "backup_result.log");
    EXPECT_NE(main.find("first"), std::string::npos);
    EXPECT_NE(main.find("second"), std::string::npos);
    // The result log starts afresh with each Open, although the mode given appends to the main
    // log.
    EXPECT_EQ(result.find("first"), std::string::npos);
    EXPECT_NE(result.find("second"), std::string::npos);
    EXPECT_EQ(result.find("after"), std::string::npos);

    HCommandLog log;
    EXPECT_FALSE(log.Open((scratch / "other.log").c_str(), kJobMode, 0, 1, "")) << "a second file needs a suffix";
    // False does not mean closed here: the main log stays open when the second file is refused.
    EXPECT_TRUE(log.IsOpen());
}

TEST(HCommandLog, OpeningTheOpenLogAgainAnswersWhetherThePathIsTheSame)
{
    ScratchDirectory scratch;
    HCommandLog log;
    ASSERT_TRUE(log.Open((scratch / "a.log").c_str(), kJobMode, 0, 0, nullptr));
    EXPECT_TRUE(log.Open((scratch / "a.log").c_str(), kJobMode, 0, 0, nullptr));
    // A different path is refused without touching the disk, and the log stays on its first file.
    EXPECT_FALSE(log.Open((scratch / "b.log").c_str(), kJobMode, 0, 0, nullptr));
    EXPECT_FALSE(std::filesystem::exists(scratch / "b.log"));
}

TEST(HCommandLog, ALogHeldByAnotherProcessIsTriedForTheWaitThenRefused)
{
    ScratchDirectory scratch;
    const std::string path = scratch / "job.log";
    // The pipe orders the two processes: the parent tries the log only after the child's byte says
    // its Open has returned.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        HCommandLog held;
        held.Open(path.c_str(), kJobMode, 0, 0, nullptr);
        const char byte = 1;
        (void)!write(ready[1], &byte, 1);
        // Far longer than the five seconds allowed below, so the lock cannot end by itself during
        // the wait. _exit keeps the child from running the test program's exit handlers.
        sleep(30);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    HCommandLog log;
    StdoutCapture console(scratch / "console");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(log.Open(path.c_str(), kJobMode, 1, 0, nullptr));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(console.Text(), "Error : Failed to open " + path + "\r\n");
    // The third argument of Open, 1, is a wait of about a second; the lower bound leaves 100 ms of
    // slack for timing.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(5));

    kill(holder, SIGKILL);
    // Waiting until the holder is really gone makes sure its lock is released before the next try,
    // which uses the same log object.
    waitpid(holder, nullptr, 0);
    EXPECT_TRUE(log.Open(path.c_str(), kJobMode, 1, 0, nullptr)) << "the lock ends with its process";
    close(ready[0]);
    close(ready[1]);
}

TEST(HCommandLog, RotationStartsAtTheSizeAndKeepsTheNewestCopies)
{
    ScratchDirectory scratch;
    const std::string path = scratch / "backup.log";
    HCommandLog log;
    log.SetEcho(0);
    ASSERT_TRUE(log.Open(path.c_str(), kJobMode, 0, 0, nullptr));
    HBasicString<> text("0123456789");  // 12 bytes with its CR LF, plus the stamp
    log.Write(nullptr, text, -1);
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(path));

    // True also when there is nothing to rotate; the size must reach the limit, not merely come
    // close.
    EXPECT_TRUE(log.Rotate(size + 1, 10));
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(path)), size) << "one byte short: not rotated";

    // Ten older copies, a look-alike without digits and the result log.
    for (int day = 10; day < 20; ++day)
        scratch.Write("backup_202001" + std::to_string(day) + "000000.log", "old");
    scratch.Write("backup_2020011x000000.log", "not a copy");
    scratch.Write("backup_result.log", "result");
    const std::string before = ReadWhole(path);
    // With a limit of 10, the copies of days 10 and 11 go and days 12 to 19 stay. These eight and
    // the new copy make nine, or ten files with the emptied log.
    EXPECT_TRUE(log.Rotate(size, 10));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path()))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified. Sorted, the look-alike follows day 19 because 'x' is above
    // '9', and the new copy follows it because its date is later than January 2020.
    std::sort(names.begin(), names.end());
    // An ASSERT, because the checks below index up to names[11].
    ASSERT_EQ(names.size(), 12u) << "nine copies, the look-alike, the result log, the log";
    EXPECT_EQ(names[0], "backup.log");
    EXPECT_EQ(names[1], "backup_20200112000000.log") << "the two oldest copies are gone";
    EXPECT_EQ(names[8], "backup_20200119000000.log");
    EXPECT_EQ(names[9], "backup_2020011x000000.log");
    EXPECT_TRUE(std::regex_match(names[10], std::regex("backup_[0-9]{14}\\.log"))) << names[10];
    EXPECT_EQ(ReadWhole(scratch / names[10]), before);
    EXPECT_EQ(names[11], "backup_result.log");

    // Logging goes on in the emptied file.
    log.Printf("backup", "next");
    log.Close();
    EXPECT_NE(ReadWhole(path).find("next\r\n"), std::string::npos);
    // A closed log refuses to rotate, even though its file is larger than the limit of one byte.
    EXPECT_FALSE(log.Rotate(1, 10)) << "closed";
}

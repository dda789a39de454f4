// The line prefix built from the request context.
#include "TXTools/logs/LogContext.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

using namespace logtest;

namespace {

// 2023-11-14 22:13:20 UTC.
constexpr time_t kRequestTime = 1700000000;

// Resets the log state before and after each test, because SetLogContext and SetLogPageFound are
// free functions whose effect lasts beyond the call and would otherwise leak into the next test.
class LogPrefix : public ::testing::Test {
protected:
    void SetUp() override { ResetLogState(); }
    void TearDown() override { ResetLogState(); }

    static std::string Prefix(const char* level)
    {
        HBasicString<> out;
        // The old text must be gone from the result, so a FormatLogPrefix that appended instead of
        // replacing would fail every comparison.
        out.Assign("old contents", -1);
        FormatLogPrefix(out, level);
        return std::string(out.GetText(), out.GetLength());
    }

    // Pins local time to UTC+9, which turns 22:13:20 on the 14th into the 07:13:20 on the 15th
    // that the tests expect.
    ScopedTimeZone zone{"Asia/Tokyo"};
};

} // namespace

TEST_F(LogPrefix, PiecesAppearOnlyWhenSet)
{
    const std::string stamp = "[2023/11/15 07:13:20] " + std::to_string(getpid()) + " ";
    const struct {
        time_t time;
        const char* domain;
        const char* method;
        const char* page;
        bool pageFound;
        std::string expected;
    } cases[] = {
        {0, "", "", "", false, ""},
        {kRequestTime, "", "", "", false, stamp + "Warn: "},
        {kRequestTime, "example.jp", "POST", "schedule", true,
         stamp + "Warn: domain=example.jp method=POST page=schedule "},
        {kRequestTime, "", "GET", "schedule", false, stamp + "Warn: method=GET "},
        // Without a request time the level text is left out as well.
        {0, "example.jp", "GET", "", true, "domain=example.jp method=GET "},
        {0, "", "", "top", true, "page=top "},
    };
    for (const auto& c : cases) {
        // The context has to be set before the page flag, since setting a context clears that
        // flag.
        SetLogContext(c.time, c.domain, c.method, c.page);
        SetLogPageFound(c.pageFound);
        EXPECT_EQ(Prefix("Warn: "), c.expected);
    }
}

TEST_F(LogPrefix, NewContextForgetsThatThePageWasFound)
{
    SetLogContext(0, "", "", "first");
    SetLogPageFound(true);
    EXPECT_EQ(Prefix(""), "page=first ");
    SetLogContext(0, "", "", "second");
    EXPECT_EQ(Prefix(""), "");
}

TEST_F(LogPrefix, NullTextsAreEmpty)
{
    SetLogContext(kRequestTime, nullptr, nullptr, nullptr);
    SetLogPageFound(true);
    // Null level and null texts add nothing, so the prefix ends right after the process ID and its
    // space, even with the page marked as found.
    EXPECT_EQ(Prefix(nullptr), "[2023/11/15 07:13:20] " + std::to_string(getpid()) + " ");
}

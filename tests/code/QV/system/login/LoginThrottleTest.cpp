// The slowing of failed logins: the wait after each number of failures,
// records shared by account and by address across attempts (each attempt
// its own object, as each request is its own process), the end of the
// count after a quiet quarter of an hour, and records that cannot be read.
#include "QV/system/login/LoginThrottle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ScratchDirectory.h"

namespace {

constexpr int32_t kStart = 1700000000;

class LoginThrottle : public testing::Test {
protected:
    // One attempt at now: whether it may go on, then its outcome when it did.
    bool Attempt(const char* account, const char* address, int32_t now, bool succeeds = false)
    {
        HLoginThrottle throttle(m_scratch.Path().c_str(), account, address, now);
        if (!throttle.MayTry())
            return false;
        if (succeeds)
            throttle.RecordSuccess();
        else
            throttle.RecordFailure();
        return true;
    }
    void Fail(const char* account, const char* address, int count, int32_t now)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(Attempt(account, address, now)) << i;
    }

    ScratchDirectory m_scratch;
};

} // namespace

TEST_F(LoginThrottle, WaitDoublesFromTheFifthFailureUpToFiveMinutes)
{
    const struct {
        int32_t failures;
        int32_t wait;
    } cases[] = {{0, 0}, {4, 0}, {5, 1}, {6, 2}, {9, 16}, {13, 256}, {14, 300}, {40, 300}, {1000000, 300}};
    for (const auto& c : cases)
        EXPECT_EQ(HLoginThrottle::WaitAfter(c.failures), c.wait) << c.failures;
}

TEST_F(LoginThrottle, FailuresSlowTheAccountAndTheAddress)
{
    Fail("taro", "192.0.2.1", 5, kStart);
    // The account waits wherever the attempt comes from; so does the
    // address, whatever account it tries.
    EXPECT_FALSE(Attempt("taro", "192.0.2.2", kStart, true));
    EXPECT_FALSE(Attempt("hanako", "192.0.2.1", kStart, true));
    EXPECT_TRUE(Attempt("hanako", "192.0.2.2", kStart, true));
    // The wait is a whole second after the failure's own: the next second
    // is still too early.
    EXPECT_FALSE(Attempt("taro", "192.0.2.1", kStart + 1));
    // A refused attempt counted for nothing: once the second has passed in
    // full, the next may go.
    EXPECT_TRUE(Attempt("taro", "192.0.2.1", kStart + 2));
    EXPECT_FALSE(Attempt("taro", "192.0.2.3", kStart + 4)) << "the sixth failure asks for two seconds";
    EXPECT_FALSE(Attempt("jiro", "192.0.2.1", kStart + 4));
    EXPECT_TRUE(Attempt("taro", "192.0.2.3", kStart + 5, true));
    // The success cleared the account's count, not the address's.
    EXPECT_TRUE(Attempt("taro", "192.0.2.4", kStart + 5));
    EXPECT_TRUE(Attempt("taro", "192.0.2.5", kStart + 5));
    Fail("hanako", "192.0.2.1", 1, kStart + 5);
    EXPECT_FALSE(Attempt("jiro", "192.0.2.1", kStart + 9)) << "the seventh failure asks for four seconds";
    EXPECT_TRUE(Attempt("jiro", "192.0.2.1", kStart + 10, true));
    // The records name neither the account nor the address.
    for (const auto& entry : std::filesystem::directory_iterator(m_scratch.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.rfind("login-", 0), 0u) << name;
        EXPECT_EQ(name.find("taro"), std::string::npos) << name;
    }
}

TEST_F(LoginThrottle, TheCountEndsAfterAQuarterHourWithoutFailures)
{
    Fail("taro", "", 5, kStart);
    EXPECT_FALSE(Attempt("taro", "", kStart));
    // Within the window the count goes on.
    EXPECT_TRUE(Attempt("taro", "", kStart + 2));
    EXPECT_FALSE(Attempt("taro", "", kStart + 4));
    // A quarter of an hour after the last failure it starts again.
    const int32_t later = kStart + 2 + HLoginThrottle::kWindowSeconds + 1;
    Fail("taro", "", 5, later);
    EXPECT_FALSE(Attempt("taro", "", later));
}

TEST_F(LoginThrottle, UnreadableRecordsOrNoFolderSlowNothing)
{
    Fail("taro", "", 5, kStart);
    for (const auto& entry : std::filesystem::directory_iterator(m_scratch.Path()))
        std::ofstream(entry.path()) << "garbage";
    EXPECT_TRUE(Attempt("taro", "", kStart));
    // A record dated in the future (a clock set back) does not lock out.
    for (const auto& entry : std::filesystem::directory_iterator(m_scratch.Path()))
        std::ofstream(entry.path()) << "50 " << kStart + 3600 << "\n";
    EXPECT_TRUE(Attempt("taro", "", kStart));
    HLoginThrottle nowhere("", "taro", "192.0.2.1", kStart);
    EXPECT_TRUE(nowhere.MayTry());
}

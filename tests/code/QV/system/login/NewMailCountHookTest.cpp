// The new-mail count of the login pages through its bound hooks: what the
// first page after a login leaves out, and which failures pass through.
#include "QV/system/login/NewMailCountHook.h"

#include <gtest/gtest.h>

#include "ThrownCode.h"
#include "TXTools/process/HException.h"

namespace {

int g_calls = 0;
int g_throw = 0;  // the HMailException code the count throws; 0: none
bool g_denied = false;

int FakeCount(int useCache, int lockWait)
{
    ++g_calls;
    EXPECT_EQ(useCache, 0);
    EXPECT_EQ(lockWait, 0);
    if (g_throw)
        HTHROW(HMailException, g_throw);
    return 3;
}

class NewMailCountHook : public testing::Test {
protected:
    void SetUp() override
    {
        g_calls = 0;
        GetNewMailCountHooks().count = &FakeCount;
        GetNewMailCountHooks().isDeniedAtLogin = [] { return g_denied; };
    }
    void TearDown() override { GetNewMailCountHooks() = HNewMailCountHooks(); }
};

TEST_F(NewMailCountHook, TheLoginPageCountsUnlessDeniedAndABusyLockIsNoError)
{
    const struct {
        const char* what;
        bool atLogin;
        bool denied;
        int thrown;
        int calls;
        int passed;  // the code that reaches the page; -1: none
    } cases[] = {
        {"login", true, false, 0, 1, -1},
        {"login, denied", true, true, 0, 0, -1},
        {"login, lock busy", true, false, 11301, 1, -1},
        {"login, server failed", true, false, 1103, 1, 1103},
        {"update ignores the login switch", false, true, 0, 1, -1},
        {"update, lock busy", false, false, 11301, 1, 11301},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_calls = 0;
        g_denied = c.denied;
        g_throw = c.thrown;
        EXPECT_EQ(ThrownCode<HToolsException>([&] { CountNewMailForLogin(c.atLogin); }), c.passed);
        EXPECT_EQ(g_calls, c.calls);
    }
}

TEST_F(NewMailCountHook, UnboundNothingIsCounted)
{
    GetNewMailCountHooks() = HNewMailCountHooks();
    EXPECT_EQ(ThrownCode<HToolsException>([] { CountNewMailForLogin(true); }), -1);
    EXPECT_EQ(g_calls, 0);
}

} // namespace

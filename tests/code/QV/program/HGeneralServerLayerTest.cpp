// The general server layer: the path of a mail conversation log, only with
// the switch on, for the given or the logged-in user, named by the request's
// session; and debug.ini's import unit. Each case runs in a child process,
// since the server, the session manager and the environment are
// process-wide.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ChildProcesses.h"
#include "QV/program/HGeneralServerLayer.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/login/HSessionManager.h"
#include "ScratchDirectory.h"
#include "TXTools/values/Clock.h"
#include "TXTools/files/Environment.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int32_t kNow = 1700000000;

class UserOfID : public HObject {
public:
    uint32_t GetID() const override { return 42; }
};

class LoggedInSystem : public HQVSystem {
public:
    using HGeneralSystemLayer::SetLoginUser;
};

class MailLogPath : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(scratch / "tx5/session"); }

    std::string NewSession()
    {
        auto session = HSessionManager((scratch / "tx5/session").c_str(), kNow, 0).CreateSession();
        return session ? session->GetID().GetText() : "";
    }
    // The path for the user id, "false" when none is built.
    std::string PathFor(bool logSwitch, bool loggedIn, const std::string& cookie, uint32_t userID)
    {
        const std::string answer = scratch / "answer";
        std::filesystem::remove(answer);
        RunInChildProcess([&] {
            PutEnv(("HTTP_COOKIE=" + cookie).c_str());
            SetUserDirectory((scratch.Path() + "/").c_str());
            SetNow(kNow);
            HGeneralServerLayer server;
            LoggedInSystem system;
            UserOfID user;
            server.GetSettings().mailConversationLog = logSwitch;
            if (loggedIn)
                system.SetLoginUser(&user);
            HBasicString<> path;
            const bool built = GetGeneralServer()->GetMailLogPath(path, userID);
            scratch.Write("answer", built ? path.GetText() : "false");
            return true;
        });
        std::ifstream file(answer);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    ScratchDirectory scratch;
};

} // namespace

TEST_F(MailLogPath, ByUserAndSession)
{
    const std::string id = NewSession();
    ASSERT_FALSE(id.empty());
    const std::string log = scratch.Path() + "/tx5/log/mail/";
    const struct {
        bool logSwitch;
        bool loggedIn;
        std::string cookie;
        uint32_t userID;
        std::string expected;
    } cases[] = {
        {false, true, "QVSESSID=" + id, 7, "false"},
        {true, false, "", 7, log + "u7-.log"},
        {true, false, "QVSESSID=" + id, 0, "false"},
        {true, true, "QVSESSID=" + id, 0, log + "u42-" + id + ".log"},
        {true, true, "QVSESSID=" + id, 9, log + "u9-" + id + ".log"},
        // A cookie that names no session (here a path) adds nothing.
        {true, true, "QVSESSID=../../etc/x", 0, log + "u42-.log"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathFor(c.logSwitch, c.loggedIn, c.cookie, c.userID), c.expected) << c.cookie << " " << c.userID;
}

// debug.ini [Limit] "IMPORT_UNIT" reaches the code below the shell; without
// it an import commits every 1000 rows.
TEST(GeneralServerImportUnit, FromDebugIni)
{
    ScratchDirectory scratch;
    const std::string ini = scratch.Write("debug.ini", "[Limit]\nIMPORT_UNIT=7\n");
    EXPECT_TRUE(RunInChildProcess([&] {
        HGeneralServerLayer server;
        const int32_t before = GetGeneralServer()->GetImportUnit();
        return before == 1000 && server.LoadDebugConfig(ini.c_str()) && GetGeneralServer()->GetImportUnit() == 7;
    }));
}

TEST(HGeneralServerLayerLimits, ReportCountComesFromTheUpperLimitSection)
{
    ScratchDirectory scratch;
    const struct {
        const char* lines;
        int32_t expected;
    } cases[] = {
        {"[UpperLimit]\nReportCount=3\n", 3},
        {"[UpperLimit]\nBulletinCount=7\n", HGeneralServer::kDefaultReportCount},
    };
    for (const auto& c : cases) {
        const std::string path = scratch.Write("qv.ini", std::string("[Server]\n") + c.lines);
        EXPECT_TRUE(RunInChildProcess([&] {
            HGeneralServerLayer server;
            return server.LoadConfig(path.c_str()) && GetGeneralServer()->GetReportCountLimit() == c.expected;
        })) << c.lines;
    }
}

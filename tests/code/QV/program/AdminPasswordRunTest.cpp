// The administrator password's command-line steps on a scratch installation
// made by the installation script with the real program: the first run
// shows a random password once and stores only its salted digest, and that
// password passes the administrator login; a second run keeps it and shows
// nothing; a new password read from standard input replaces it and keeps
// the access list, and is not shown when typed on a terminal (Python's pty
// module plays the terminal); a failure to store is reported, not passed over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "CgiProcess.h"
#include "PythonReference.h"
#include "QV/system/settings/HQVAdmin.h"
#include "TXTools/crypto/PasswordDigest.h"
#include "system/DataSystemFixture.h"

namespace {

std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

CgiResult Install(const std::string& folder)
{
    return RunCgiProcess(QV_SOURCE_ROOT "/scripts/new-installation.sh", {folder, QV_EXECUTABLE},
                         {{"PATH", std::getenv("PATH")}}, "");
}

// The password the script showed, empty when it showed none.
std::string ShownPassword(const CgiResult& run)
{
    std::smatch match;
    return std::regex_match(run.errorOutput, match, std::regex("Administrator password: ([A-Za-z0-9]{16})\n"))
               ? match[1].str()
               : "";
}

class AdminPasswordRun : public DataSystemFixture {
protected:
    std::string Home() const { return scratch.Path(); }
    std::string AdminFile() const { return ReadWhole(scratch / "tx5/data/admin"); }
    std::string StoredDigest() const
    {
        const std::string text = AdminFile();
        return text.substr(0, text.find(':'));
    }
    CgiResult SetPassword(const std::string& input)
    {
        return RunCgiProcess(Home() + "/qv.cgi", {"-x", "AdminPassword"}, {}, input, Home());
    }

    // The administrator login of a request with that password: the server
    // error (0 when none), and whether the visitor then is administrator.
    std::string LogIn(const std::string& password)
    {
        std::filesystem::remove(scratch / "notes");
        const int code = RunRequest(2, {{"Password", password}}, [&](TestRootSystem& system) {
            HQVAdmin admin(system);
            admin.Login();
            Note(std::to_string(admin.IsAdmin()));
        });
        return std::to_string(code) + ":" + Notes();
    }

    // No file anywhere in the installation holds the password as it is.
    void ExpectNowhereInTheClear(const std::string& password)
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Home())) {
            if (entry.is_regular_file()) {
                EXPECT_EQ(ReadWhole(entry.path()).find(password), std::string::npos) << entry.path();
            }
        }
    }
};

} // namespace

TEST_F(AdminPasswordRun, TheFirstRunShowsARandomPasswordThatLogsIn)
{
    MakeMainStore({});
    EXPECT_EQ(LogIn("anything"), "10202:") << "no admin file: no administrator, no password passes";

    const CgiResult run = Install(Home());
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(run.output, Home() + "\n");
    const std::string password = ShownPassword(run);
    ASSERT_NE(password, "") << run.errorOutput;

    const std::string file = AdminFile();
    EXPECT_TRUE(std::regex_match(file, std::regex("pbkdf2-sha256\\$[^:\r\n]+:[0-9]+\r\n"))) << file;
    EXPECT_TRUE(VerifyPasswordDigest(password.c_str(), StoredDigest().c_str())) << file;
    ExpectNowhereInTheClear(password);

    MakeMainStore({});
    EXPECT_EQ(LogIn(password), "0:1\n");
    EXPECT_EQ(LogIn(password + "x"), "10202:");
}

TEST_F(AdminPasswordRun, ASecondRunKeepsThePasswordAndShowsNothing)
{
    const CgiResult first = Install(Home());
    ASSERT_NE(ShownPassword(first), "") << first.errorOutput;
    const std::string file = AdminFile();

    const CgiResult second = Install(Home());
    EXPECT_EQ(second.exitCode, 0) << second.errorOutput;
    EXPECT_EQ(second.errorOutput, "");
    EXPECT_EQ(AdminFile(), file);

    // Another installation gets a password of its own.
    ScratchDirectory other;
    EXPECT_NE(ShownPassword(Install(other.Path())), ShownPassword(first));
}

TEST_F(AdminPasswordRun, ANewPasswordFromStandardInputKeepsTheAccessList)
{
    ASSERT_EQ(Install(Home()).exitCode, 0);
    const long long before = std::time(nullptr);
    std::ofstream(scratch / "tx5/data/admin", std::ios::binary) << StoredDigest() << ":5\r\nUser\r\n42\r\n";
    const struct {
        const char* input;
        int exitCode;
        const char* password;  // the one stored afterwards
    } cases[] = {
        {"new pw\n", 0, "new pw"},
        {"other-pw\r\n", 0, "other-pw"},  // the line end of a Windows editor is no part of it
        {"third-pw", 0, "third-pw"},      // nor is a line end needed
        {"", 1, "third-pw"},
        {"\n", 1, "third-pw"},
    };
    for (const auto& c : cases) {
        const CgiResult run = SetPassword(c.input);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.input << run.errorOutput;
        EXPECT_EQ(run.output, "") << c.input;
        EXPECT_TRUE(VerifyPasswordDigest(c.password, StoredDigest().c_str())) << c.input << AdminFile();
        const std::string file = AdminFile();
        EXPECT_EQ(file.substr(file.find("\r\n")), "\r\nUser\r\n42\r\n") << c.input;
    }
    const std::string file = AdminFile();
    EXPECT_GE(std::atoll(file.c_str() + file.find(':') + 1), before) << "the set time is the change's: " << file;
    ExpectNowhereInTheClear("third-pw");
    MakeMainStore({});
    EXPECT_EQ(LogIn("third-pw"), "0:1\n");
}

TEST_F(AdminPasswordRun, AnAdminFileThatCannotBeReadFailsTheInstallation)
{
    std::filesystem::create_directories(scratch / "tx5/data/admin");
    const CgiResult run = Install(Home());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(ShownPassword(run), "");
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "tx5/data/admin"));
    EXPECT_NE(SetPassword("new-pw\n").exitCode, 0);
}

// Typed on a terminal, the new password is not shown.
TEST_F(AdminPasswordRun, APasswordTypedOnATerminalIsNotShown)
{
    ASSERT_EQ(Install(Home()).exitCode, 0);
    const std::string answer =
        RunPythonReference("terminal_password.py", Home() + "/qv.cgi\n-x\nAdminPassword\ntyped-secret\n");
    EXPECT_EQ(answer, "0\nb'New administrator password: \\r\\n'\n");
    EXPECT_TRUE(VerifyPasswordDigest("typed-secret", StoredDigest().c_str())) << AdminFile();
}

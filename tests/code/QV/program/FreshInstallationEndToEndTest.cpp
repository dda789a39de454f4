// An installation made the way the run script makes one (the installation
// script, then the job that makes its stores), served by a real lighttpd:
// its first administrator logs in on the shipped login page and adds a
// user on the user page, and that user logs in and opens every page the
// index links to without an error (the operation log alone is the
// administrator's). Python's urllib is the browser.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "CgiProcess.h"
#include "LighttpdServer.h"

TEST(FreshInstallation, TheFirstAdministratorAddsAUserWhoReachesEveryPage)
{
    LighttpdServer server(QV_SOURCE_ROOT, QV_EXECUTABLE);
    const CgiResult password = RunCgiProcess(server.Home() + "/qv.cgi", {"-x", "AdminPassword"},
                                             {{"PATH", std::getenv("PATH")}}, "admin-pass-1\n", server.Home());
    ASSERT_EQ(password.exitCode, 0) << password.errorOutput;
    const CgiResult stores = RunCgiProcess(server.Home() + "/qv.cgi", {"-x", "InitialStores"},
                                           {{"PATH", std::getenv("PATH")}}, "", server.Home());
    ASSERT_EQ(stores.exitCode, 0) << stores.errorOutput;

    const CgiResult browse =
        RunCgiProcess("/usr/bin/python3",
                      {QV_SOURCE_ROOT "/tests/code/QV/fixtures/fresh_installation.py", server.BaseURL() + "qv.cgi",
                       "admin-pass-1"},
                      {{"PATH", std::getenv("PATH")}}, "", server.Home(), 300);
    ASSERT_EQ(browse.exitCode, 0) << browse.errorOutput;
    std::map<std::string, std::string> steps;
    std::istringstream lines(browse.output);
    for (std::string line; std::getline(lines, line);)
        steps[line.substr(0, line.find(' '))] = line;
    EXPECT_EQ(steps["admin-login"].find("Error"), std::string::npos) << steps["admin-login"];
    EXPECT_EQ(steps["add-user"].find("Error"), std::string::npos) << steps["add-user"];
    EXPECT_EQ(steps["user-listed"], "user-listed yes ");
    EXPECT_EQ(steps["user-login"].find("Error"), std::string::npos) << steps["user-login"];
    ASSERT_GT(steps.size(), 20u) << browse.output;
    for (const auto& [step, line] : steps) {
        if (step == "UserLog")
            EXPECT_EQ(line.substr(line.size() - 6), " 10104") << "the operation log is the administrator's";
        else
            EXPECT_EQ(line.find("Error"), std::string::npos) << line;
    }
}

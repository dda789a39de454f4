// The job "support" as qv runs it on an installation made by the
// installation script: the report's head lines, each path's status lines
// with owner, group and permission bits (the owner's id as stat(2) gives
// it), the ancestors of a path, and paths that are missing or of the wrong
// kind, which the report names and passes over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "ScratchDirectory.h"

namespace fs = std::filesystem;

namespace {

using BatchTestFiles::ReadWhole;

} // namespace

TEST(SupportJobRun, TheReportNamesEveryPathWithItsOwnerAndRights)
{
    ScratchDirectory scratch;
    const std::string home = scratch.Path();
    ASSERT_NO_FATAL_FAILURE(BatchTestFiles::MakeInstallation(home));
    fs::create_directories(home + "/tx5/file/sub");
    scratch.Write("tx5/file/sub/a.bin", "12345");
    chmod((home + "/tx5/file/sub/a.bin").c_str(), 0640);

    const CgiResult run = RunCgiProcess(home + "/qv.cgi",
                                        {"-x", "support", "-s", "-D", home + "/tx5/file/sub/", "-R", home + "/tx5/file/sub/a.bin",
                                         "-D", home + "/tx5/file/sub/a.bin", "-R", home + "/missing"},
                                        {{"PATH", std::getenv("PATH")}}, "", home, 60);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = ReadWhole(home + "/tx5/log/sched/dynamic/support.log");
    const std::string file = home + "/tx5/file/sub/a.bin";
    const auto has = [&](const std::string& line) { return log.find("] " + line + "\r\n") != std::string::npos; };
    EXPECT_TRUE(has("Execute at " + home)) << log;
    EXPECT_TRUE(has("Tarvex Quaden 10.8.5 20230227081655"));
    EXPECT_TRUE(has("Access " + file));
    EXPECT_TRUE(has("   size : 5(0 KB)"));
    EXPECT_TRUE(has("trustee : owner(0640):rw-"));
    EXPECT_TRUE(has("trustee : group(0640):r--"));
    EXPECT_TRUE(has("trustee : other(0640):---"));
    EXPECT_TRUE(has("Access " + home + "/tx5/file/sub")) << "the folder of -D and its ancestors";
    EXPECT_TRUE(has("Access " + home + "/tx5"));
    EXPECT_TRUE(has("Access /"));
    EXPECT_TRUE(has("Not exists " + file)) << "-D wants a folder";
    EXPECT_TRUE(has("Not exists " + home + "/missing"));
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_TRUE(log.find("  owner : ") != std::string::npos &&
                log.find("(" + std::to_string(status.st_uid) + ")\r\n") != std::string::npos)
        << log;
    EXPECT_FALSE(fs::exists(home + "/tx5/data/maint")) << "a report holds no window";
    EXPECT_FALSE(fs::exists(home + "/support.log")) << "never in the program's folder";

    const CgiResult bad = RunCgiProcess(home + "/qv.cgi", {"-x", "support", "-D"}, {{"PATH", std::getenv("PATH")}},
                                        "", home, 60);
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.output, "Error : Invalid parameter: -D ()\r\n");
}

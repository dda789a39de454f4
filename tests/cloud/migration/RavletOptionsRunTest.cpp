// Ravlet given a bad command line: each bad option is named on the console,
// the exit status is 1 and the run ends before its log is opened, so no
// file in the data folder or beside the program changes. An option the
// tool does not know is passed over, and the bad one after it is still
// found; "-v" alone, which completes, exits with 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "CgiProcess.h"
#include "QV/program/ProgramEntry.h"
#include "system/DataSystemFixture.h"

namespace {

namespace fs = std::filesystem;

// Every file below the folder with its bytes (the server's start may make
// an empty working folder; folders are not compared).
std::map<std::string, std::string> RavletOptionsTree(const fs::path& folder)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_directory())
            continue;
        if (entry.is_symlink() || !entry.is_regular_file()) {
            tree[entry.path().string()] = "";
            continue;
        }
        std::ifstream file(entry.path(), std::ios::binary);
        tree[entry.path().string()] = std::string(std::istreambuf_iterator<char>(file), {});
    }
    return tree;
}

struct RavletOptionsCase {
    std::vector<std::string> options;
    std::string message;
    int exitCode;
};

class RavletOptionsRun : public DataSystemFixture {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        fs::create_symlink(RAVLET_EXECUTABLE, scratch / "Ravlet");
    }
};

TEST_F(RavletOptionsRun, EachBadOptionIsNamedAndChangesNothing)
{
    const std::string missingFolder = scratch / "no-such-folder";
    const RavletOptionsCase cases[] = {
        {{"-e"}, "Invalid parameter: -e ()", 1},
        {{"-e", "soon"}, "Invalid parameter: -e (soon)", 1},
        {{"-e", "12x"}, "Invalid parameter: -e (12x)", 1},
        {{"-s", "-l"}, "Invalid parameter: -l ()", 1},
        {{"-i"}, "Invalid parameter: -i ()", 1},
        {{"-i", missingFolder}, "Invalid parameter: -i (" + missingFolder + ")", 1},
        {{"-unknown", "-e", "x1"}, "Invalid parameter: -e (x1)", 1},
        {{"-v", "-e"}, "Ravlet command for Tarvex Quaden", 0},
    };
    for (const RavletOptionsCase& c : cases) {
        std::string line;
        for (const std::string& option : c.options)
            line += option + " ";
        const auto before = RavletOptionsTree(scratch.Path());
        const CgiResult run = RunCgiProcess(scratch / "Ravlet", c.options, {{"PATH", std::getenv("PATH")}}, "", "/", 60);
        EXPECT_EQ(run.exitCode, c.exitCode) << line;
        EXPECT_NE((run.output + run.errorOutput).find(c.message), std::string::npos)
            << line << "\n" << run.output << run.errorOutput;
        EXPECT_EQ((run.output + run.errorOutput).find("Start "), std::string::npos) << "no run began: " << line;
        EXPECT_EQ(RavletOptionsTree(scratch.Path()), before) << line;
        EXPECT_FALSE(fs::exists(missingFolder)) << line;
    }
}

} // namespace

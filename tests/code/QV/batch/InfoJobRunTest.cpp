// The job "info" as qv runs it on an installation made by the installation
// script: the data scheme version as JSON on standard output (read back
// with Python's json module), the refused questions, and a maintenance
// window in force.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "PythonReference.h"
#include "QV/program/ProgramEntry.h"
#include "ScratchDirectory.h"
#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

// Every test gets a fresh installation in its scratch folder. The test process writes the main
// store itself and qv.cgi then reads it as a child process, so the store must be committed and
// closed before Info runs.
class InfoJobRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        // A fatal failure inside the helper only returns from the helper; the macro makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(BatchTestFiles::MakeInstallation(Home()));
    }
    std::string Home() const { return scratch.Path(); }
    void MakeMainStore(const char* scheme)
    {
        // Drops the store already there, so a test can call this repeatedly with different
        // versions.
        std::filesystem::remove(scratch / "tx5/data/quaden.odbx");
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/quaden.odbx").c_str(), 3, nullptr));
        HPersist* config = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Config", config), 1);
        // With a null scheme the property is never set, which is the case where the job answers 1.
        if (scheme)
            config->SetProperty("SchemeVer", std::atoi(scheme));
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    CgiResult Info(const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {"-x", "info"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCgiProcess(Home() + "/qv.cgi", arguments, {{"PATH", std::getenv("PATH")}}, "", Home(), 60);
    }

    ScratchDirectory scratch;
};

} // namespace

TEST_F(InfoJobRun, TheSchemeVersionIsTheOnlyOutput)
{
    const struct {
        const char* scheme;
        const char* expected;
    } cases[] = {{"12", "12"}, {nullptr, "1"}};
    for (const auto& c : cases) {
        MakeMainStore(c.scheme);
        const CgiResult run = Info({"-view", "SCHEMA_VERSION"});
        EXPECT_EQ(run.exitCode, 0) << run.output << run.errorOutput;
        // The comparison is exact: the number comes as a JSON string, with no line end after it.
        EXPECT_EQ(run.output, std::string("{\"schema_version\":\"") + c.expected + "\"}");
        // Python's json module reads the same answer.
        EXPECT_EQ(RunPythonReference("json_reformat.py", run.output),
                  std::string("{\"schema_version\": \"") + c.expected + "\"}\n");
        EXPECT_FALSE(std::filesystem::exists(Home() + "/tx5/data/maint")) << "a read sets no window";
    }
}

TEST_F(InfoJobRun, OtherQuestionsAndMaintenanceAreRefused)
{
    MakeMainStore("12");
    // Without "-view" the name in the message is empty, while "-view" with no value, further down,
    // is refused as an invalid parameter.
    CgiResult run = Info({});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "Error : \"\" is not found\r\n");
    run = Info({"-view", "users"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "Error : \"users\" is not found\r\n");
    run = Info({"-view"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "Error : Invalid parameter: -view ()\r\n");

    // The temporary stream closes at the end of this statement, so the file is complete before the
    // job starts.
    std::ofstream(scratch / "tx5/data/maint") << "Maintenance : File\r\nsh=00sm=00eh=23em=59\r\nupdate\r\n";
    // The same question is answered outside maintenance, so only the window can cause this
    // refusal.
    run = Info({"-view", "schema_version"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.output.find("schema_version"), std::string::npos) << run.output;
    // Under maintenance the code goes to the error output, unlike the refused questions above,
    // whose messages appear on standard output.
    EXPECT_EQ(run.errorOutput, "10105");
}

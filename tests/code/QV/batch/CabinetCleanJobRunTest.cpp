// The job "clncab" as qv runs it on a data folder whose cabinet file list
// was written through the object model: which content files count as
// unneeded (a plain object id missing from the list, written more than a
// minute ago), listing without "-R", deleting with it, and a cabinet
// without its file list, which deletes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utime.h>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "QV/program/ProgramEntry.h"
#include "objects/model/HCollection.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/HDatabase.h"
#include "system/DataSystemFixture.h"

namespace fs = std::filesystem;

namespace {

using BatchTestFiles::ReadWhole;

// Runs the "clncab" job as a separate process against a scratch data folder and judges it by its
// exit code, its output or log, and the content files left on disk. MakeCabinet writes the store
// and hands back the listed ids, Content puts files under names the test chooses, and Clean then
// starts the program. The order matters: the store has to be committed and closed, and the files
// in place, before Clean runs, because the job sees only what is on disk. Has and Log read the
// outcome afterwards.
class CabinetCleanJobRun : public DataSystemFixture {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        fs::create_symlink(QV_EXECUTABLE, scratch / "qv.cgi");
        MakeMainStore({}, {"a"});
        // Content opens its files with a plain output stream, which creates no folders, so the
        // directory has to exist first.
        fs::create_directories(scratch / "tx5/file/Cabinet");
    }
    // Two stored files in the cabinet's list (or no list); their ids.
    std::vector<std::string> MakeCabinet(bool withList)
    {
        HSQLiteDatabase store;
        EXPECT_TRUE(store.Create((scratch / "tx5/data/cabinet.odbx").c_str(), 3, nullptr));
        HPersist* cabinet = store.CreateObject("Object");
        EXPECT_EQ(store.SetObject("Cabinet", cabinet), 1);
        std::vector<std::string> ids;
        // Without the list the "Cabinet" object still exists but has no "Files" child, which is
        // the state the second test needs.
        if (withList) {
            HPersist* files = store.CreateObject("TreeSet");
            EXPECT_EQ(cabinet->SetObject("Files", files), 1);
            for (int index = 0; index < 2; ++index) {
                HPersist* file = store.CreateObject("Object");
                InterfaceOf<HCollection>(files)->Add(file);
                // Kept as text because a content file is named by its object's id; a test can pass
                // these straight to Content.
                ids.push_back(std::to_string(file->GetID()));
            }
        }
        EXPECT_TRUE(store.Commit(1));
        store.Close(nullptr);
        return ids;
    }
    // A content file, written an hour ago unless fresh.
    void Content(const std::string& name, bool fresh = false)
    {
        const std::string path = scratch / ("tx5/file/Cabinet/" + name);
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before utime sets the old time. A later flush would make the file fresh again.
        std::ofstream(path) << "contents of " << name;
        if (!fresh) {
            const struct utimbuf old {std::time(nullptr) - 3600, std::time(nullptr) - 3600};
            utime(path.c_str(), &old);
        }
    }
    CgiResult Clean(const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {"-x", "clncab"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCgiProcess(scratch / "qv.cgi", arguments, {{"PATH", std::getenv("PATH")}}, "", scratch.Path(), 60);
    }
    bool Has(const std::string& name) const { return fs::exists(scratch / ("tx5/file/Cabinet/" + name)); }
    std::string Log() const { return ReadWhole(scratch / "tx5/log/sched/dynamic/clncab.log"); }
};

} // namespace

TEST_F(CabinetCleanJobRun, OnlyOrphanedSettledContentFilesAreListedAndDeleted)
{
    const std::vector<std::string> ids = MakeCabinet(true);
    ASSERT_EQ(ids.size(), 2u);
    // Only "9999" should count as unneeded: the first two ids are in the list, and the remaining
    // names are not plain ids ("012" is not how the id 12 is written).
    for (const std::string& name : {ids[0], ids[1], std::string("9999"), std::string("12.tmp"), std::string("012"),
                                    std::string("0"), std::string("-5")})
        Content(name);
    // This id is missing from the list too, so its recent writing time alone must spare it.
    Content("8888", true);

    CgiResult run = Clean({"-s"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::string log = Log();
    // The line end right after the name pins the whole path, so a longer name that merely starts
    // with 9999 would not match.
    EXPECT_NE(log.find("] " + scratch.Path() + "/tx5/file/Cabinet/9999\r\n"), std::string::npos) << log;
    // A count of 1 among eight files shows that none of the other seven was taken for an orphan.
    EXPECT_NE(log.find("]  Number of unnecessary files: 1\r\n"), std::string::npos) << log;
    EXPECT_TRUE(Has("9999")) << "listing deletes nothing";

    run = Clean({"-R", "-s"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(Has("9999"));
    for (const std::string& name : {ids[0], ids[1], std::string("12.tmp"), std::string("012"), std::string("0"),
                                    std::string("-5"), std::string("8888")})
        EXPECT_TRUE(Has(name)) << name;
    log = Log();
    EXPECT_NE(log.find("]  Number of files deleted: 1\r\n"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(scratch / "tx5/data/maint"));
}

TEST_F(CabinetCleanJobRun, ACabinetWithoutItsFileListDeletesNothing)
{
    MakeCabinet(false);
    // Both names are plain ids and both files are an hour old, so a job that took a missing list
    // for an empty one would delete them.
    Content("5");
    Content("6");
    const CgiResult run = Clean({"-R"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("Error : The cabinet has no file list; nothing is cleaned\r\n"), std::string::npos)
        << run.output;
    EXPECT_TRUE(Has("5"));
    EXPECT_TRUE(Has("6"));
    // "-h" wins over "-R" here: the same cabinet that made the previous run end with 1 now gives
    // exit code 0 and the usage text.
    const CgiResult help = Clean({"-R", "-h"});
    EXPECT_EQ(help.exitCode, 0);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the output begins with the usage line.
    EXPECT_EQ(help.output.rfind("qv -x clncab [-h] [-s] [-R]\r\n", 0), 0u) << help.output;
}

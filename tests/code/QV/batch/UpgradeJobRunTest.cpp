// The job "upgrade" as qv runs it on a data folder written through the
// object model: the installation id and the configuration version raised,
// the data patches applied once and listed (a listed patch in another
// letter case counts), a second run that finds nothing to do, and a
// patch's repair of the users' personal data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "QV/program/ProgramEntry.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "PersonalAlertsFixture.h"

namespace fs = std::filesystem;

namespace {

using BatchTestFiles::ReadWhole;

// Each test seeds the scratch folder through the object model, starts the job as a separate
// process with Upgrade(), then judges it by exit code, log text and what the stores hold
// afterwards.
class UpgradeJobRun : public PersonalAlertsFixture {
protected:
    // Runs once before the first test, because the tests create and read stored objects by class
    // name in their own process too.
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        PersonalAlertsFixture::SetUp();
        fs::create_symlink(QV_EXECUTABLE, scratch / "qv.cgi");
        // Version 10850 is one below the 10851 expected after a run, so the first run has exactly
        // one step to report. The two names are the users whose alerts the tests fill.
        MakeMainStore({{"Ver", 10850}, {"SchemeVer", 12}}, {"many", "few"});
    }
    // Starts the job through the link, with the scratch folder as working folder and PATH as the
    // only variable handed over.
    CgiResult Upgrade()
    {
        return RunCgiProcess(scratch / "qv.cgi", {"-x", "upgrade", "-s"}, {{"PATH", std::getenv("PATH")}}, "",
                             scratch.Path(), 120);
    }
    // Reads the file anew on each call, so a copy taken before a run does not show that run's
    // lines.
    std::string Log() const { return ReadWhole(scratch / "tx5/log/sched/dynamic/upgrade.log"); }
};

} // namespace

TEST_F(UpgradeJobRun, VersionsAreRaisedAndEachPatchAppliedOnce)
{
    // 101 and 100 sit on either side of the limit: the list of 101 is removed, the one of exactly
    // 100 stays whole.
    AddAlerts("many", 101);
    AddAlerts("few", 100);
    const CgiResult run = Upgrade();
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errorOutput << Log();
    // The text starts with the raised version and ends with the patch names in list order.
    EXPECT_EQ(UpgradeConfig(), "10851 id S-1779 S-2969");
    EXPECT_EQ(AlertCount("many"), -1) << "more than 100 alerts: the list goes";
    EXPECT_EQ(AlertCount("few"), 100);
    std::string log = Log();
    EXPECT_NE(log.find("] Upgrading Tarvex Quaden version from 10850 to 10851...\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Personal.PrivateAlert.Alerts count 101\r\n"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(scratch / "tx5/data/maint"));
    EXPECT_FALSE(fs::exists(scratch / "upgrade.pid"));

    // A second run has nothing to do.
    fs::remove(scratch / "tx5/log/sched/dynamic/upgrade.log");
    // The first run's log was deleted above, so a match for "Upgrading" or "Applying" below could
    // only come from this run.
    EXPECT_EQ(Upgrade().exitCode, 0);
    log = Log();
    EXPECT_EQ(log.find("Upgrading"), std::string::npos) << log;
    EXPECT_EQ(log.find("Applying"), std::string::npos) << log;
    // An unchanged text also shows that no patch name was listed twice.
    EXPECT_EQ(UpgradeConfig(), "10851 id S-1779 S-2969");
}

TEST_F(UpgradeJobRun, APatchListedInAnotherLetterCaseIsNotAppliedAgain)
{
    {
        // The block ends the store's use here before the job's process opens the same file.
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, nullptr, 0, nullptr));
        HObject* config = store.GetObject("Config");
        HPersist* list = store.CreateObject("List");
        ASSERT_EQ(config->SetObject("Patches", list), 1);
        HPersist* entry = store.CreateObject("Object");
        entry->SetProperty("Name", "s-2969");
        InterfaceOf<HCollection>(list)->Add(entry);
        // Only committed changes reach the file the job reads.
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    // 150 is over the limit of 100, so the list would vanish if S-2969 ran; its survival shows
    // that "s-2969" counted as applied.
    AddAlerts("many", 150);
    EXPECT_EQ(Upgrade().exitCode, 0) << Log();
    EXPECT_EQ(AlertCount("many"), 150) << "the listed patch did not run";
    // The existing entry keeps its spelling and place, and S-1779, which was not listed, is added
    // behind it.
    EXPECT_EQ(UpgradeConfig(), "10851 id s-2969 S-1779");
}

// The older separate product's data: the job converts the database
// application's catalogue and each database's store, and says so in its log.
TEST_F(UpgradeJobRun, DataOfTheOlderDatabaseProductIsConverted)
{
    // Declared outside the block because the database's store file is named after this id.
    uint32_t did = 0;
    {
        HSQLiteDatabase catalogue;
        ASSERT_TRUE(catalogue.Create((scratch / "tx5/data/db.odbx").c_str(), 3, nullptr));
        HPersist* root = catalogue.CreateObject("Object");
        ASSERT_EQ(catalogue.SetObject("DB", root), 1);
        root->SetProperty("Version", "8.0");
        HPersist* list = catalogue.CreateObject("List");
        ASSERT_EQ(dynamic_cast<HObject*>(root)->SetObject("Databases", dynamic_cast<HObject*>(list)), 1);
        HPersist* entry = catalogue.CreateObject("DBDatabase");
        ASSERT_NE(entry, nullptr);
        InterfaceOf<HCollection>(list)->Add(dynamic_cast<HObject*>(entry));
        entry->SetProperty("Name", "Orders");
        did = entry->GetID();
        // Close is reached only if the commit succeeded, and either failure ends the test.
        ASSERT_TRUE(catalogue.Commit(1) && catalogue.Close(nullptr));
    }
    const fs::path storeFile = scratch / ("tx5/data/db/" + std::to_string(did) + ".dbmx");
    fs::create_directories(storeFile.parent_path());
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(storeFile.c_str(), 3, nullptr));
        HPersist* inner = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Database", inner), 1);
        // The store says "8" where the catalogue says "8.0"; both must end as "9.0".
        inner->SetProperty("Version", "8");
        HPersist* access = store.CreateObject("DBAccess");
        ASSERT_EQ(dynamic_cast<HObject*>(inner)->SetObject("Access", dynamic_cast<HObject*>(access)), 1);
        // All three values differ from the converted ones: All goes from 1 to 3, while User and
        // Guest lose theirs.
        access->SetProperty("All", 1);
        access->SetProperty("User", 3);
        access->SetProperty("Guest", 1);
        ASSERT_TRUE(store.Commit(1) && store.Close(nullptr));
    }
    const CgiResult run = Upgrade();
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errorOutput << Log();
    // The version logged is the catalogue's "8.0", not the store's "8".
    EXPECT_NE(Log().find("] Upgrading Tarvex Vanto version 8.0...\r\n"), std::string::npos) << Log();
    EXPECT_EQ(ReadStore("db.odbx",
                        [](HSQLiteDatabase& store) {
                            HObject* root = store.GetObject("DB");
                            return std::string(root->GetProperty("Version")->GetString());
                        }),
              "9.0");
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(storeFile.c_str(), 1, nullptr, 0, nullptr));
    HObject* inner = store.GetObject("Database");
    EXPECT_STREQ(inner->GetProperty("Version")->GetString(), "9.0");
    HObject* access = inner->GetObject("Access");
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->GetProperty("All")->GetInt(), 3);
    EXPECT_TRUE(access->GetProperty("User")->IsEmpty());
    EXPECT_TRUE(access->GetProperty("Guest")->IsEmpty());
    store.Close(nullptr);
    EXPECT_FALSE(fs::exists(scratch / "tx5/data/convert"));
}

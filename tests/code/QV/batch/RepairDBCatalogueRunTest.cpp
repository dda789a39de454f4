// "repairdb" of the job "database" over a catalogue that does not say which
// store files are in use: the run stops with an error and every store file
// keeps its name, where moving the unlisted ones aside would take every
// database away. A present list, even an empty one, is followed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "db/DBTestSupport.h"

namespace fs = std::filesystem;

namespace {

using BatchTestFiles::ReadWhole;

// What Publish leaves under the catalogue root. The forms after the first start from an emptied
// root and differ only in which of the two names are put back, and whether as a list or a plain
// object.
enum class CatalogueForm {
    kInstallations,     // the one the installation script wrote
    kRootWithoutLists,  // "DB" without "Databases" or "Templates"
    kDatabasesNoList,   // "Databases" is an object but no list
    kTemplatesNoList,   // "Databases" a list, "Templates" no list
    kEmptyLists,        // both lists there and empty
};

// The expected outcome hangs on the form and storeFiles together: kInstallations and
// kRootWithoutLists stop the run when store files exist and let it end normally when there are
// none.
struct RepairCatalogueCase {
    const char* name;
    CatalogueForm form;
    bool storeFiles;
    bool stops;
};

// gtest finds this by argument-dependent lookup, so a failure shows the case name instead of the
// struct's raw bytes.
void PrintTo(const RepairCatalogueCase& c, std::ostream* out)
{
    *out << c.name;
}

class RepairDBCatalogueRun : public DBTest, public ::testing::WithParamInterface<RepairCatalogueCase> {
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        // An ASSERT inside the helper only returns from the helper; the wrapper makes its failure
        // end SetUp too.
        ASSERT_NO_FATAL_FAILURE(BatchTestFiles::MakeInstallation(Home()));
        fs::create_directories(Home() + "/tx5/data/db");
    }
    std::string Home() const { return scratch.Path(); }
    std::string StoreFile(int id) const { return Home() + "/tx5/data/db/" + std::to_string(id) + ".dbmx"; }

    void Publish(CatalogueForm form)
    {
        if (form == CatalogueForm::kInstallations)
            return;
        // From here the root holds nothing but what the branches below add; kRootWithoutLists
        // matches none of them and stays empty.
        db->RemoveAllObjects();
        // kTemplatesNoList gets a proper "Databases" list, so that "Templates" is the only entry
        // the run can object to.
        const bool databasesList = form == CatalogueForm::kTemplatesNoList || form == CatalogueForm::kEmptyLists;
        if (form == CatalogueForm::kDatabasesNoList) {
            ASSERT_EQ(db->SetObject("Databases", main.CreateObject("Object")), 1);
        }
        if (databasesList) {
            // The root was just emptied, so a non-null result means the call itself made the list.
            ASSERT_NE(GetChildObject(db, "Databases", IFACE_COLLECTION, "List"), nullptr);
        }
        if (form == CatalogueForm::kTemplatesNoList) {
            ASSERT_EQ(db->SetObject("Templates", main.CreateObject("Object")), 1);
        }
        if (form == CatalogueForm::kEmptyLists) {
            ASSERT_NE(GetChildObject(db, "Templates", IFACE_COLLECTION, "List"), nullptr);
        }
        // The commit has to come before the copy, which takes the catalogue from the file on disk.
        ASSERT_TRUE(main.CommitNow());
        fs::copy_file(scratch / "main.odbx", Home() + "/tx5/data/db.odbx", fs::copy_options::overwrite_existing);
    }
    CgiResult Job()
    {
        return RunCgiProcess(Home() + "/qv.cgi", {"-x", "database", "-exec", "repairdb"},
                             {{"PATH", std::getenv("PATH")}}, "", Home(), 60);
    }
    std::string Log() const { return ReadWhole(Home() + "/tx5/log/sched/dynamic/database.log"); }
};

TEST_P(RepairDBCatalogueRun, StoreFilesMoveAsideOnlyByAReadableCatalogue)
{
    const RepairCatalogueCase& c = GetParam();
    Publish(c.form);
    // No form lists these ids, so a run that follows the catalogue must treat both files as
    // belonging to no database.
    const int ids[] = {5, 6};
    if (c.storeFiles) {
        // Each file holds its own id, so a mix-up would show in the contents. The temporary stream
        // closes at the end of the statement, before the job starts.
        for (const int id : ids)
            std::ofstream(StoreFile(id)) << "store " << id;
    }

    const CgiResult run = Job();
    const std::string log = Log();
    // Matching from the closing bracket to the line end demands the whole message, not a part of
    // it.
    const bool refused =
        log.find("] Error : The catalogue of databases cannot be read: no store file is moved, nothing is repaired.\r\n") !=
        std::string::npos;
    if (c.stops) {
        EXPECT_NE(run.exitCode, 0) << run.output;
        EXPECT_TRUE(refused) << log;
        // The refusal has to precede the first rename, not follow a partial one.
        EXPECT_EQ(log.find("Rename Library File"), std::string::npos) << log;
    } else {
        EXPECT_EQ(run.exitCode, 0) << run.output << log;
        EXPECT_FALSE(refused) << log;
    }
    if (!c.storeFiles)
        return;
    for (const int id : ids) {
        const std::string path = StoreFile(id);
        const std::string kept = "store " + std::to_string(id);
        // For id 5, a stopped run leaves "store 5" in 5.dbmx and no 5.dbmx-bak; a completed run
        // leaves it in 5.dbmx-bak alone.
        if (c.stops) {
            EXPECT_EQ(ReadWhole(path), kept) << path;
            EXPECT_FALSE(fs::exists(path + "-bak")) << path;
        } else {
            EXPECT_FALSE(fs::exists(path)) << path;
            EXPECT_EQ(ReadWhole(path + "-bak"), kept) << "moved aside, never lost: " << path;
            EXPECT_NE(log.find("] Rename Library File " + path + "\r\n"), std::string::npos) << log;
        }
    }
}

const RepairCatalogueCase kRepairCatalogueCases[] = {
    {"InstallationsOwnCatalogue", CatalogueForm::kInstallations, true, true},
    {"RootWithoutLists", CatalogueForm::kRootWithoutLists, true, true},
    {"DatabasesIsNoList", CatalogueForm::kDatabasesNoList, true, true},
    {"TemplatesIsNoList", CatalogueForm::kTemplatesNoList, true, true},
    {"EmptyListsAreFollowed", CatalogueForm::kEmptyLists, true, false},
    {"NoListsAndNoStoresRepairNothing", CatalogueForm::kRootWithoutLists, false, false},
    {"InstallationWithoutStores", CatalogueForm::kInstallations, false, false},
};

// Case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Catalogues, RepairDBCatalogueRun, ::testing::ValuesIn(kRepairCatalogueCases),
                         [](const ::testing::TestParamInfo<RepairCatalogueCase>& info) { return info.param.name; });

} // namespace

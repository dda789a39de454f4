// The command object "OnlineDB" against the online catalogue served by
// Python's http.server on loopback (the catalogue's own fixture): the
// catalogue fetched and read through the command, templates numbered from 1,
// a template downloaded under a draft key and installed as a database, and
// no catalogue for guests.
#define QV_CATALOGUE_SITE_SCRIPT QV_SOURCE_ROOT "/tests/code/QVObject/db/templates/fixtures/catalogue_site.py"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DBCommandFixture.h"
#include "QV/dbcommand/HDBOnlineDBCommand.h"
#include "db/templates/OnlineCatalogueFixture.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "objects/model/HCollection.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/DatabasePath.h"
#include "QVObject/db/access/DBAccessEdits.h"

namespace {

using namespace online_catalogue_test;

class HDBOnlineDBCommandTest : private ProgramStateKeeper, public DBOnlineCatalogueTest {
protected:
    void SetUp() override
    {
        // The catalogue lies below the default data folder, whatever the
        // program's tests before set.
        SetDataFolderName("data");
        DBOnlineCatalogueTest::SetUp();
    }
    void TearDown() override
    {
        ClearRequestParameters();
        DBOnlineCatalogueTest::TearDown();
    }
    static HValue Int(int32_t number) { return HValue().SetInt(number); }
    std::string Call(const char* method, const CommandParameters& parameters = {},
                     const std::vector<HValue>& arguments = {})
    {
        return CallCommand(command, method, parameters, arguments);
    }
    HDBOnlineDBCommand command;
};

TEST_F(HDBOnlineDBCommandTest, EveryNameInAnyCaseAndNothingForGuests)
{
    const struct {
        const char* name;
        int minimum;
    } rows[] = {{"Init", 0},           {"LoadIfNeeded", 0}, {"GetListPage", 0}, {"GetDetailPage", 1},
                {"GetTermsOfUse", 0},  {"ImportTemplate", 1}, {"AddDBM", 0},    {"NeedRefresh", 0},
                {"SearchDBsByCondition", 1}, {"GetOnlineDBBaseURL", 0}};
    std::vector<DispatchRow> expected;
    for (const auto& row : rows)
        expected.push_back({row.name, row.minimum});
    ExpectEveryRowFoundInAnyCase(command, expected);
    As(nullptr);
    for (const auto& row : rows) {
        const std::vector<std::string> spellings = NameSpellings(row.name);
        const std::vector<HValue> enough(static_cast<size_t>(row.minimum), Int(1));
        for (const std::string& name : spellings) {
            EXPECT_EQ(Call(name.c_str(), {{"SSID", HValue().SetString("1x")}}, enough), "code 10102") << name;
        }
        if (row.minimum > 0) {
            EXPECT_EQ(Call(spellings[2].c_str()), "(null)") << row.name;
        }
    }
    EXPECT_EQ(Call("NoSuchMethod"), "(null)");
    EXPECT_EQ(Catalogue(), nullptr) << "a guest's call touched the catalogue";
    EXPECT_FALSE(fs::exists(Local("list.html")));
}

TEST_F(HDBOnlineDBCommandTest, TheCatalogueIsFetchedAndReadThroughTheCommand)
{
    EXPECT_EQ(Call("GetListPage"), "") << "no local copy yet";
    EXPECT_EQ(Call("NeedRefresh"), "1");
    EXPECT_EQ(Call("Init"), "(null)");
    ASSERT_NE(Catalogue(), nullptr);
    EXPECT_EQ(Call("NeedRefresh"), "0");
    EXPECT_EQ(Call("LoadIfNeeded"), "(null)");
    const std::string list = Call("GetListPage");
    const std::string terms = Call("GetTermsOfUse");
    const std::string detail = Call("GetDetailPage", {}, {Int(PositionOf(1) + 1)});
    for (const std::string* page : {&list, &terms, &detail}) {
        EXPECT_NE(page->find("Templates"), std::string::npos) << *page;
        EXPECT_EQ(page->find("<script"), std::string::npos) << *page;
    }
    EXPECT_EQ(Call("GetDetailPage", {}, {Int(999)}), "code 13960");
    EXPECT_EQ(Call("GetOnlineDBBaseURL"), "http://127.0.0.1:" + std::to_string(port) + "/");
}

TEST_F(HDBOnlineDBCommandTest, TemplateNumberZeroOrNoneAnswersNullWithoutTheCatalogue)
{
    for (const char* method : {"GetDetailPage", "ImportTemplate"}) {
        EXPECT_EQ(Call(method, {}, {Int(0)}), "(null)") << method;
        EXPECT_EQ(Call(method, {}, {Int(-1)}), "(null)") << method;
        EXPECT_EQ(Call(method), "(null)") << method;
    }
    EXPECT_EQ(Catalogue(), nullptr);
    EXPECT_FALSE(fs::exists(Local("list.html")));
}

TEST_F(HDBOnlineDBCommandTest, ALockHeldElsewhereWithFilesMissingRefusesInit)
{
    HBasicString<> lock;
    GetCatalogueFilePath(lock, "lock");
    std::ofstream(lock.GetText()) << GetNow();
    EXPECT_EQ(Call("Init"), "code 13964");
    EXPECT_FALSE(fs::exists(Local("list.html"))) << "nothing fetched under another's lock";
    // A lock whose time lies ahead is taken over.
    std::ofstream(lock.GetText()) << GetNow() + 1000;
    EXPECT_EQ(Call("Init"), "(null)");
    EXPECT_TRUE(fs::exists(Local("list.html")));
    EXPECT_FALSE(fs::exists(lock.GetText()));
}

TEST_F(HDBOnlineDBCommandTest, ALockHeldElsewhereWithEveryFileLoadsTheLocalCopy)
{
    ASSERT_EQ(Call("Init"), "(null)");
    // The local copy changed since; a fetch would write the server's again.
    std::ofstream(Local("list.html"), std::ios::trunc) << "<p>local copy</p>";
    HBasicString<> lock;
    GetCatalogueFilePath(lock, "lock");
    std::ofstream(lock.GetText()) << GetNow() - 10;
    EXPECT_EQ(Call("Init"), "(null)");
    EXPECT_EQ(Call("GetListPage"), "<p>local copy</p>") << "no fetch under another's lock";
    EXPECT_NE(Catalogue(), nullptr);
    EXPECT_TRUE(fs::exists(lock.GetText())) << "the other process's lock stays";
    // Once that lock is stale, the next call fetches again and releases it.
    std::ofstream(lock.GetText(), std::ios::trunc) << GetNow() - 300;
    EXPECT_EQ(Call("Init"), "(null)");
    EXPECT_NE(Call("GetListPage"), "<p>local copy</p>");
    EXPECT_FALSE(fs::exists(lock.GetText()));
}

TEST_F(HDBOnlineDBCommandTest, AnImportedTemplateBecomesADatabaseInTheFolder)
{
    ASSERT_EQ(Call("Init"), "(null)");
    const std::string key = Call("ImportTemplate", {}, {Int(PositionOf(1) + 1)});
    ASSERT_FALSE(key.empty());
    ASSERT_NE(key.rfind("code", 0), 0U) << key;
    EXPECT_EQ(Text(Catalogue(), "Name"), "Sales");
    EXPECT_EQ(Call("AddDBM", {{"Name", HValue().SetString("Sales")}}), "code 101") << "no draft key";
    const CommandParameters install = {{"SSID", HValue().SetString(key.c_str())},
                                       {"Name", HValue().SetString("Sales")},
                                       {"Memo", HValue().SetString("installed")},
                                       {"DbmzCount", Int(1)},
                                       {"ID", Int(0)}};
    // A new database is made from a posted form only: a link or a form of
    // another site (a GET, or a POST without the session's key) makes none.
    HObject* databases = GetDBRoot()->GetObject("Databases");
    const int32_t before = databases ? InterfaceOf<HCollection>(databases)->GetCount() : 0;
    system.formPost = false;
    EXPECT_EQ(Call("AddDBM", install), "code 14011");
    databases = GetDBRoot()->GetObject("Databases");
    EXPECT_EQ(databases ? InterfaceOf<HCollection>(databases)->GetCount() : 0, before);
    system.formPost = true;
    const std::string did = Call("AddDBM", install);
    ASSERT_NE(did.rfind("code", 0), 0U) << did;
    HObject* database = GetDatabase(static_cast<uint32_t>(std::stoul(did)));
    EXPECT_EQ(Text(database, "Name"), "Sales");
    EXPECT_EQ(Text(GetDatabaseInner(database->GetID(), 0), "Memo"), "installed");
    EXPECT_EQ(Call("ImportTemplate", {}, {Int(999)}), "code 13960");
}

// The install form, for the template downloaded under the key.
CommandParameters InstallForm(const std::string& key)
{
    return {{"SSID", HValue().SetString(key.c_str())},
            {"Name", HValue().SetString("Sales")},
            {"DbmzCount", HValue().SetInt(1)},
            {"ID", HValue().SetInt(0)}};
}

int32_t DatabaseCount()
{
    HObject* databases = GetDBRoot()->GetObject("Databases");
    return databases ? InterfaceOf<HCollection>(databases)->GetCount() : 0;
}

// Installing makes a database: a logged-in user whom the creation rights
// leave out is refused as a database file's import refuses him, with no
// entry and no store file made; the owner, who has the right, installs.
TEST_F(HDBOnlineDBCommandTest, AddDBMNeedsTheRightToCreateADatabase)
{
    system.admin = true;
    SetCreateAccessEntry("All", true, false);
    SetCreateAccessEntry(std::to_string(owner->GetID()).c_str(), true, true);
    system.admin = false;
    system.formPost = true;
    ASSERT_EQ(Call("Init"), "(null)");
    As(second);
    const std::string key = Call("ImportTemplate", {}, {Int(PositionOf(1) + 1)});
    ASSERT_NE(key.rfind("code", 0), 0U) << key;
    const std::set<uint32_t> files = StoreFilesOnDisk();
    const int32_t count = DatabaseCount();
    EXPECT_EQ(Call("AddDBM", InstallForm(key)), "code 13794");
    EXPECT_EQ(DatabaseCount(), count);
    EXPECT_EQ(StoreFilesOnDisk(), files);
    As(owner);
    const std::string mine = Call("ImportTemplate", {}, {Int(PositionOf(1) + 1)});
    const std::string did = Call("AddDBM", InstallForm(mine));
    ASSERT_NE(did.rfind("code", 0), 0U) << did;
    EXPECT_EQ(DatabaseCount(), count + 1);
}

// A template whose store also holds an object of a class no database store
// holds is refused with 13987 and installs nothing: when the catalogue
// serves it (refused at the download) and when the downloaded store is
// swapped for such a store before the install.
TEST_F(HDBOnlineDBCommandTest, AStoreHoldingAForeignClassInstallsNothing)
{
    system.formPost = true;
    ASSERT_EQ(Call("Init"), "(null)");
    const std::string key = Call("ImportTemplate", {}, {Int(PositionOf(1) + 1)});
    ASSERT_NE(key.rfind("code", 0), 0U) << key;
    const std::string foreign = scratch / "foreign.dbmx";
    MakeStore(foreign, "Sales", false, 0);
    AddObjectOfUnknownClass(foreign);
    const std::string downloaded = WorkFolderOf(HDBDraftKey(key.c_str())) + "/data.dbmx";
    ASSERT_TRUE(fs::exists(downloaded));
    fs::copy_file(foreign, downloaded, fs::copy_options::overwrite_existing);
    const std::set<uint32_t> files = StoreFilesOnDisk();
    const int32_t count = DatabaseCount();
    EXPECT_EQ(Call("AddDBM", InstallForm(key)), "code 13987");
    EXPECT_EQ(DatabaseCount(), count);
    EXPECT_EQ(StoreFilesOnDisk(), files);

    // The catalogue itself serves it.
    const std::string python = FindProgram("python3");
    ASSERT_EQ(std::system(("'" + python + "' " QV_CATALOGUE_SITE_SCRIPT " '" + site + "' '" + foreign + "' '" +
                           scratch / "second.dbmx" + "' '" + scratch / "damaged.dbmx" + "'")
                              .c_str()),
              0);
    noCache = true;
    ASSERT_EQ(Call("Init"), "(null)");
    EXPECT_EQ(Call("ImportTemplate", {}, {Int(PositionOf(1) + 1)}), "code 13987");
    EXPECT_EQ(DatabaseCount(), count);
    EXPECT_EQ(StoreFilesOnDisk(), files);
}

} // namespace

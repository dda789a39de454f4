// Test fixture for the database managers (see ManagerFixture.h).
#include "ManagerFixture.h"

#include <filesystem>

#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/store/DatabasePath.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/store/StoreOpenError.h"

// Points the process-wide user folder and store services at this test's scratch folder and double,
// and builds message catalogues there for the manager tests.
void ManagerTest::SetUp()
{
    SetUserDirectory(scratch.Path().c_str());
    SetDataFolderName("data");
    std::filesystem::create_directory(scratch / "data");
    SetStoreServices(&services);
}

void ManagerTest::TearDown()
{
    // The services object is a member of the fixture, so the global pointer must be cleared before
    // the fixture is destroyed.
    SetStoreServices(nullptr);
    SetUserDirectory(nullptr);
}

std::string ManagerTest::StoreFile(const std::string& name) const
{
    return scratch / ("data/" + name + ".odbx");
}

void ManagerTest::NameAsMessages(HDatabaseManager& manager)
{
    manager.SetCatalogueNames("MessageMgr", "Message", nullptr);
    manager.SetDataNames("Message", "Message", "Message");
}

void ManagerTest::MakeCatalogue(int n)
{
    HDistDatabaseManager manager;
    NameAsMessages(manager);
    manager.GetCatalogue().openMode = 3;
    HObject* settings = manager.GetCatalogueObject();
    // A failed assertion returns from this helper alone; the calling test runs on.
    ASSERT_NE(settings, nullptr);
    if (n != 0)
        settings->SetProperty("DatabaseMax", n);
    manager.CommitAll();
    // Closing lets the test open the catalogue afresh.
    ASSERT_TRUE(manager.CloseAll());
}

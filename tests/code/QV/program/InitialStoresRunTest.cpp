// The stores of a new installation, made by the command line's job on a
// scratch installation of the installation script with the real program:
// every store opens whole under SQLite's own check, the main store holds
// its settings marked for the first run with this program's data version
// and an installation id, and empty user and group lists; a second run
// changes nothing; a store that cannot be made fails the job alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "CgiProcess.h"
#include "QV/system/root/HQVSystem.h"
#include "common/StoreSnapshot.h"
#include "objects/model/HCollection.h"
#include "objects/store/HSQLiteDatabase.h"
#include "system/DataSystemFixture.h"

namespace {

class InitialStoresRun : public DataSystemFixture {
protected:
    std::string Home() const { return scratch.Path(); }
    CgiResult Run()
    {
        return RunCgiProcess(Home() + "/qv.cgi", {"-x", "InitialStores"}, {{"PATH", std::getenv("PATH")}}, "", Home());
    }
    // Each store file of the data folder by name, with its rows' digest.
    std::map<std::string, std::string> Stores()
    {
        std::map<std::string, std::string> stores;
        for (const auto& entry : std::filesystem::directory_iterator(scratch / "tx5/data")) {
            if (entry.path().extension() != ".odbx")
                continue;
            HSQLiteDatabase store;
            HDatabaseException error(0);
            stores[entry.path().filename().string()] =
                store.Open(entry.path().c_str(), 1, &error, 0, nullptr) ? StoreSnapshot::Digest(store) : "(broken)";
            store.Close(nullptr);
        }
        return stores;
    }
};

} // namespace

TEST_F(InitialStoresRun, ANewInstallationGetsEveryStoreOnceAndWhole)
{
    const CgiResult made = RunCgiProcess(QV_SOURCE_ROOT "/scripts/new-installation.sh", {Home(), QV_EXECUTABLE},
                                         {{"PATH", std::getenv("PATH")}}, "");
    ASSERT_EQ(made.exitCode, 0) << made.errorOutput;
    const CgiResult first = Run();
    EXPECT_EQ(first.exitCode, 0) << first.errorOutput;
    const std::map<std::string, std::string> stores = Stores();
    for (const char* name : {"quaden.odbx", "calendar.odbx", "cabinet.odbx", "forum.odbx", "message.odbx",
                             "address.odbx", "project.odbx", "workflow.odbx", "biz.odbx", "report.odbx", "db.odbx"}) {
        ASSERT_TRUE(stores.count(name)) << name;
        EXPECT_NE(stores.at(name), "(broken)") << name;
        const std::string check = RunCgiProcess("/usr/bin/python3",
                                                {"-c", "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("
                                                       "'pragma integrity_check').fetchone()[0])",
                                                 Home() + "/tx5/data/" + name},
                                                {}, "")
                                      .output;
        EXPECT_EQ(check, "ok\n") << name;
    }
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "tx5/data"))
        EXPECT_EQ(entry.path().string().find(".new"), std::string::npos) << entry.path() << " was left behind";

    HSQLiteDatabase main;
    ASSERT_TRUE(main.Open((scratch / "tx5/data/quaden.odbx").c_str(), 1, nullptr, 0, nullptr));
    HObject* config = main.GetObject("Config");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->GetProperty("Uninitialized")->GetInt(), 1);
    EXPECT_EQ(config->GetProperty("Ver")->GetInt(), HQVSystem::kProductVersion);
    EXPECT_EQ(config->GetProperty("SchemeVer")->GetInt(), 12);
    EXPECT_GT(std::string(config->GetProperty("SystemID")->GetString()).size(), 8u);
    ASSERT_NE(InterfaceOf<HCollection>(main.GetObject("Users")), nullptr);
    EXPECT_EQ(InterfaceOf<HCollection>(main.GetObject("Users"))->GetCount(), 0);
    EXPECT_NE(InterfaceOf<HCollection>(main.GetObject("Groups")), nullptr);
    EXPECT_NE(main.GetObject("Quaden"), nullptr);
    main.Close(nullptr);

    // Again: nothing changes, and an installation id is never replaced.
    const CgiResult second = Run();
    EXPECT_EQ(second.exitCode, 0) << second.errorOutput;
    EXPECT_EQ(Stores(), stores);
}

TEST_F(InitialStoresRun, AStoreThatCannotBeMadeFailsTheJobAndLeavesNothingHalfMade)
{
    const CgiResult made = RunCgiProcess(QV_SOURCE_ROOT "/scripts/new-installation.sh", {Home(), QV_EXECUTABLE},
                                         {{"PATH", std::getenv("PATH")}}, "");
    ASSERT_EQ(made.exitCode, 0) << made.errorOutput;
    // A folder where the calendar store should be: that store cannot be
    // made, the others are.
    std::filesystem::create_directories(scratch / "tx5/data/calendar.odbx.new/blocked");
    std::filesystem::permissions(scratch / "tx5/data/calendar.odbx.new", std::filesystem::perms::owner_read |
                                                                             std::filesystem::perms::owner_exec);
    const CgiResult run = Run();
    std::filesystem::permissions(scratch / "tx5/data/calendar.odbx.new", std::filesystem::perms::owner_all);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errorOutput.find("calendar.odbx"), std::string::npos) << run.errorOutput;
    const std::map<std::string, std::string> stores = Stores();
    EXPECT_FALSE(stores.count("calendar.odbx"));
    EXPECT_TRUE(stores.count("quaden.odbx"));
    EXPECT_TRUE(stores.count("report.odbx"));
}

// The data upgrades with the steps the program binds, over real stores:
// each step's effect on the stored data, and a second run that finds its
// counter current and leaves every store file as it was (Python's sqlite3
// digests the files before and after).
#include "QV/program/UpgradeHooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "PythonReference.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/common/IdVectors.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "system/DataSystemFixture.h"

namespace {

class UpgradeHooks : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        std::filesystem::create_directories(scratch / "tx5/module");
        std::filesystem::create_directories(scratch / "tx5/log");
    }

    // The store file of the data folder changed by edit and committed;
    // made first (with its root child) when missing.
    void EditStore(const std::string& file, const char* root, const std::function<void(HSQLiteDatabase&)>& edit)
    {
        const std::string path = scratch / ("tx5/data/" + file);
        HSQLiteDatabase store;
        if (std::filesystem::exists(path)) {
            ASSERT_TRUE(store.Open(path.c_str(), 3, nullptr, 0, nullptr));
        } else {
            ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr));
            ASSERT_EQ(store.SetObject(root, store.CreateObject("Object")), 1);
        }
        edit(store);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    std::string PersonalFile(const char* user) { return "personal/" + std::to_string(userIDs[user]) + ".odbx"; }

    // One upgrade request with the program's steps bound (in the request's
    // child only, so that no other test sees them bound).
    int Run(void (*upgrade)())
    {
        return RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
            InstallUpgradeHooks();
            system.ReopenMainStoreForWriting();
            upgrade();
        });
    }
    // A digest of every store file but the one named, to show that a run
    // wrote nothing.
    std::string Digests(const std::string& except)
    {
        std::string digests;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch / "tx5/data"))
            if (entry.path().extension() == ".odbx" && entry.path().filename() != except)
                digests += entry.path().filename().string() + " " +
                           RunPythonReference("store_digest.py", entry.path().string());
        return digests;
    }
    // The first run changes the stores, the second one nothing (but the
    // file named, which the caller checks itself).
    void RunTwice(void (*upgrade)(), const std::string& except = "")
    {
        ASSERT_EQ(Run(upgrade), 0);
        const std::string after = Digests(except);
        ASSERT_EQ(Run(upgrade), 0);
        EXPECT_EQ(Digests(except), after);
    }
    static std::string Property(HObject* object, const char* name)
    {
        const HValue* value = object ? object->GetProperty(name) : nullptr;
        return !value || value->IsEmpty() ? "-" : value->GetTag() == HValue::kString ? value->GetString()
                                                                                     : std::to_string(value->GetInt());
    }
};

} // namespace

// Each user's top page drops a withdrawn design (and its time stamp), keeps
// any other, and the list columns are halved to a multiple of five.
TEST_F(UpgradeHooks, TheSchemeUpgradeResetsWithdrawnDesignsAndHalvesListColumns)
{
    MakeMainStore({{"SchemeVer", 3}}, {"taro", "jiro"});
    EditStore("quaden.odbx", "Quaden", [&](HSQLiteDatabase& store) {
        auto* users = InterfaceOf<HCollection>(store.GetObject("Users"));
        HObject* config = GetChildObject(users->GetByID(userIDs["taro"]), "Config", IFACE_TARGET, "Object");
        config->SetProperty("SubjectCols", 40);
        config->SetProperty("AbstractCols", 33);
        config->SetProperty("SenderCols", 0);
    });
    const struct {
        const char* user;
        const char* design;
    } designs[] = {{"taro", "theme-black"}, {"jiro", "theme-custom"}};
    for (const auto& d : designs) {
        EditStore(PersonalFile(d.user), "Personal", [&](HSQLiteDatabase& store) {
            HObject* topPage = GetChildObject(store.GetObject("Personal"), "TopPage", IFACE_TARGET, "Object");
            topPage->SetProperty("TX9Design", d.design);
            topPage->SetProperty("LastModified", 1700000000);
        });
    }
    RunTwice(&HSystemLogic::ExecSchemeUp);
    EXPECT_EQ(ReadStore("quaden.odbx",
                        [&](HSQLiteDatabase& store) {
                            auto* users = InterfaceOf<HCollection>(store.GetObject("Users"));
                            HObject* config = users->GetByID(userIDs["taro"])->GetObject("Config");
                            return Property(config, "SubjectCols") + " " + Property(config, "AbstractCols") + " " +
                                   Property(config, "SenderCols") + " " +
                                   Property(store.GetObject("Config"), "SchemeVer");
                        }),
              "20 20 0 12");
    const auto topPage = [&](const char* user) {
        return ReadStore(PersonalFile(user), [](HSQLiteDatabase& store) {
            HObject* page = store.GetObject("Personal")->GetObject("TopPage");
            return Property(page, "TX9Design") + " " + Property(page, "LastModified");
        });
    };
    EXPECT_EQ(topPage("taro"), "- -");
    EXPECT_EQ(topPage("jiro"), "theme-custom 1700000000");
}

// The mobile client's module switches follow its "Basic" switch, and its
// mail switch follows the mail module.
TEST_F(UpgradeHooks, TheSchemeUpgradeSetsTheMobileSwitchesFromBasic)
{
    for (const int basic : {1, 0}) {
        MakeMainStore({{"SchemeVer", 2}}, {"taro"});
        std::filesystem::remove_all(scratch / "tx5/data/personal");
        std::filesystem::create_directories(scratch / "tx5/data/personal");
        EditStore("quaden.odbx", "Quaden", [&](HSQLiteDatabase& store) {
            HObject* smart = store.CreateObject("Object");
            smart->SetProperty("Basic", basic);
            for (const char* module : {"Schedule", "Mail", "UserList", "Project"})
                smart->SetProperty(module, 1 - basic);
            ASSERT_EQ(store.SetObject("Smart", smart), 1);
        });
        RunTwice(&HSystemLogic::ExecSchemeUp);
        const std::string expected = std::to_string(basic) + " " + std::to_string(basic) + " " +
                                     std::to_string(basic) + " 1 " + std::to_string(1 - basic);
        EXPECT_EQ(ReadStore("quaden.odbx",
                            [](HSQLiteDatabase& store) {
                                HObject* smart = store.GetObject("Smart");
                                return Property(smart, "Schedule") + " " + Property(smart, "Where") + " " +
                                       Property(smart, "UserList") + " " + Property(smart, "Mail") + " " +
                                       Property(smart, "Project");
                            }),
                  expected)
            << basic;
    }
}

// Every workflow folder gains the users it lacks as managers (open mode),
// and the database index joins the system start menu, once: every run
// stamps its time in the main store, so the entries show the second run.
TEST_F(UpgradeHooks, TheConfigurationUpgradeRefreshesManagersAndAddsTheDatabaseMenu)
{
    MakeMainStore({{"Ver", 7000}}, {"taro", "jiro"});
    EditStore("workflow.odbx", "WorkFlow", [&](HSQLiteDatabase& store) {
        HObject* folders = GetChildObject(store.GetObject("WorkFlow"), "Folders", IFACE_COLLECTION, "List");
        for (int i = 0; i < 2; ++i) {
            HObject* folder = CreateObjectByClassName("Object", folders);
            folder->SetProperty("Name", i == 0 ? "A" : "B");
            InterfaceOf<HCollection>(folders)->Add(folder);
            if (i == 0)
                InterfaceOf<HVector>(GetChildObject(folder, "Managers", IFACE_VECTOR, "Items"))
                    ->Add(IdValue(userIDs["jiro"]));
        }
    });
    RunTwice(&HSystemLogic::UpgradeConfig, "quaden.odbx");
    const std::string taro = std::to_string(userIDs["taro"]);
    const std::string jiro = std::to_string(userIDs["jiro"]);
    EXPECT_EQ(ReadStore("workflow.odbx",
                        [](HSQLiteDatabase& store) {
                            HObject* root = store.GetObject("WorkFlow");
                            std::string text = Property(root, "ConvertVer");
                            auto* folders = InterfaceOf<HCollection>(root->GetObject("Folders"));
                            for (HIterator* each = folders->GetIterator(); each->HasNext();) {
                                HObject* folder = each->GetNext();
                                text += " " + Property(folder, "Name") + ":";
                                for (uint32_t id : GetVectorIds(folder->GetObject("Managers")))
                                    text += std::to_string(id) + ",";
                            }
                            return text;
                        }),
              "10851 A:" + jiro + "," + taro + ", B:" + taro + "," + jiro + ",");
    EXPECT_EQ(ReadStore("quaden.odbx",
                        [](HSQLiteDatabase& store) {
                            std::string text;
                            auto* menus = InterfaceOf<HCollection>(store.GetObject("Config")->GetObject("StartMenus"));
                            for (HIterator* each = menus ? menus->GetIterator() : nullptr; each && each->HasNext();) {
                                HObject* entry = each->GetNext();
                                text += Property(entry, "Name") + "/" + Property(entry, "Module") + "/" +
                                        Property(entry, "Type") + ";";
                            }
                            return text + " " + Property(store.GetObject("Config"), "Ver");
                        }),
              "カスタムアプリ/DBIndex/System; 10851");
}

namespace {

// The first run after an installation repairs the cabinet folders that an
// earlier build let go without a name, written here into the store as that
// build left them (the named parent deleted by DeleteAll); a second first
// run finds them sound and writes nothing to the cabinet.
TEST_F(UpgradeHooks, TheFirstRunPutsFoldersWithoutANameBackBelowTheRoot)
{
    RegisterBTreeApplicationClasses();
    RegisterCabinetClasses();
    MakeMainStore({{"Uninitialized", 1}, {"Ver", 10851}, {"SchemeVer", 12}}, {"taro"});
    const uint32_t taro = userIDs["taro"];
    uint32_t orphanID = 0;
    EditStore("cabinet.odbx", "Cabinet", [&](HSQLiteDatabase& store) {
        HObject* cabinet = store.GetObject("Cabinet");
        HPersist* root = store.CreateObject(HSharedFolder::kClassName);
        HPersist* parent = store.CreateObject(HSharedFolder::kClassName);
        HPersist* orphan = store.CreateObject(HSharedFolder::kClassName);
        auto* folders = InterfaceOf<HCollection>(GetChildObject(cabinet, "Folders", IFACE_COLLECTION, "TreeSet"));
        ASSERT_TRUE(folders->Add(root) && folders->Add(parent) && folders->Add(orphan));
        ASSERT_EQ(InterfaceOf<HTarget>(cabinet)->AddRelation("Root", root, "Cabinet", RELATION_PEER), 1);
        parent->SetProperty("Name", "Old");
        orphan->SetProperty("Name", "");
        for (auto [child, above] : {std::pair{parent, root}, std::pair{orphan, parent}}) {
            GetRelationObject(above, "Folders", RELATION_LIST, "Parent", "Relation");
            ASSERT_EQ(InterfaceOf<HTarget>(child)->AddRelation("Parent", above, "Folders", RELATION_LIST_LINK), 1);
        }
        HObject* logs = GetChildObject(orphan, "Logs", IFACE_COLLECTION, "List");
        HPersist* created = store.CreateObject("Object");
        ASSERT_TRUE(InterfaceOf<HCollection>(logs)->AddTail(created));
        created->SetProperty("Command", "Create");
        created->SetProperty("UID", taro);
        created->SetProperty("FolderName", "Drafts");
        ASSERT_EQ(folders->RemoveByID(parent->GetID()), 1);
        orphanID = orphan->GetID();
    });
    const auto firstRun = [] {
        RegisterBTreeApplicationClasses();
        RegisterCabinetClasses();
        InstallUpgradeHooks();
        dynamic_cast<HQVSystem&>(HSystem::GetInstance()).PrepareLogin();
    };
    ASSERT_EQ(RunRequest(HServer::kGet, {}, [&](TestRootSystem&) { firstRun(); }), 0);
    EXPECT_EQ(ReadStore("cabinet.odbx",
                        [&](HSQLiteDatabase& store) {
                            HObject* cabinet = store.GetObject("Cabinet");
                            auto* folders = InterfaceOf<HCollection>(cabinet->GetObject("Folders"));
                            auto* orphan = InterfaceOf<HTarget>(folders->GetByID(orphanID));
                            HObject* access = orphan->GetObject("Access");
                            auto* rights = dynamic_cast<HRecord*>(access);
                            return Property(orphan, "Name") + " " +
                                   (orphan->GetRelation("Parent", RELATION_LIST_LINK, nullptr) ==
                                            InterfaceOf<HTarget>(cabinet)->GetRelation("Root", RELATION_PEER, nullptr)
                                        ? "below the root"
                                        : "elsewhere") +
                                   " " + (rights ? std::to_string(rights->GetValue(taro)->GetInt()) : "open");
                        }),
              "Drafts below the root 100");
    // "Uninitialized" again, as the next installation sets it.
    EditStore("quaden.odbx", "Config", [](HSQLiteDatabase& store) {
        store.GetObject("Config")->SetProperty("Uninitialized", 1);
    });
    const std::string before = RunPythonReference("store_digest.py", scratch / "tx5/data/cabinet.odbx");
    ASSERT_EQ(RunRequest(HServer::kGet, {}, [&](TestRootSystem&) { firstRun(); }), 0);
    EXPECT_EQ(RunPythonReference("store_digest.py", scratch / "tx5/data/cabinet.odbx"), before);
}

} // namespace

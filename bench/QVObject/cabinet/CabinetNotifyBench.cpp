// A changed file in a cabinet folder with 500 and 5,000 subscribers, as the request
// that changed it does the work: every subscriber who may read the folder
// gets the file at the front of "NotifyFiles" (an old place of it taken out
// first), then the Cabinet store commits. The baseline does the same in
// plain SQLite: one transaction that moves the file to the front of each
// subscriber's row list (a delete and an insert per subscriber) in a file
// database with the store's journal and locking modes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "common/StoreTestSystem.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/access/HAccess.h"
#include "objects/model/HContainerList.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

namespace {

int Subscribers(benchmark::State& state)
{
    const int full = static_cast<int>(state.range(0));
    return BenchSize(full, full / 100);
}

struct NotifyStores {
    const int subscribers;
    HSQLiteDatabase main;
    HSQLiteDatabase cabinet;
    StoreTestSystem system{main, cabinet, "Cabinet"};
    HTarget* file = nullptr;
    sqlite3* plain = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* insert = nullptr;
    int64_t position = 0;

    explicit NotifyStores(int subscribers) : subscribers(subscribers)
    {
        RegisterBTreeApplicationClasses();
        RegisterCabinetClasses();
        const std::string mainPath = Folder().File("cabinet-main" + std::to_string(subscribers) + ".odbx");
        const std::string cabinetPath = Folder().File("cabinet" + std::to_string(subscribers) + ".odbx");
        main.Create(mainPath.c_str(), 3, nullptr);
        cabinet.Create(cabinetPath.c_str(), 3, nullptr);
        auto* users = AddRootChild<HContainerList>(main, "Users", "List");
        AddRootChild(main, "Personal");
        HTarget* changer = AddStoredUser(main, users, "Changer");
        system.loginUser = changer;
        HSharedFolder* folder = HCabinetLogic::GetFolder(HCabinetLogic::CreateFolder("Team", "", 0, false));
        auto* access = dynamic_cast<HAccess*>(GetChildObject(folder, "Access", IFACE_TARGET, HAccess::kClassName));
        access->SetProperty("All", HAccess::kRead);
        access->SetValue(changer->GetID(), HValue().SetInt(HAccess::kFull));
        auto* subscribes = dynamic_cast<HValues*>(GetChildObject(folder, "Subscribes", IFACE_VECTOR, "Items"));
        for (int i = 0; i < subscribers; ++i) {
            HTarget* user = AddStoredUser(main, users, ("User" + std::to_string(i)).c_str());
            subscribes->Add(HValue().SetInt(static_cast<int32_t>(user->GetID())));
        }
        file = dynamic_cast<HTarget*>(cabinet.CreateObject("Object"));
        HCabinetLogic::GetFiles()->Add(file);
        GetRelationObject(folder, "Files", RELATION_LIST, "Folder", HFileList::kClassName);
        file->AddRelation("Folder", folder, "Files", RELATION_LIST_LINK);
        file->SetProperty("CTime", HValue().SetTimeStamp(system.requestTime));
        main.Commit(0);
        cabinet.Commit(0);
        OpenPlain();
    }
    ~NotifyStores()
    {
        sqlite3_finalize(remove);
        sqlite3_finalize(insert);
        sqlite3_close(plain);
    }

    void OpenPlain()
    {
        const std::string path = Folder().File("cabinet-plain" + std::to_string(subscribers) + ".sqlite");
        sqlite3_open(path.c_str(), &plain);
        sqlite3_exec(plain,
                     "PRAGMA journal_mode = PERSIST; PRAGMA locking_mode = EXCLUSIVE;"
                     "CREATE TABLE notify (user INTEGER, pos INTEGER, file INTEGER);"
                     "CREATE INDEX notify_user ON notify (user, file)",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(plain, "DELETE FROM notify WHERE user = ? AND file = ?", -1, &remove, nullptr);
        sqlite3_prepare_v2(plain, "INSERT INTO notify VALUES (?, ?, ?)", -1, &insert, nullptr);
    }

    void PlainChange()
    {
        sqlite3_exec(plain, "BEGIN", nullptr, nullptr, nullptr);
        --position;  // the front of every list
        for (int user = 1; user <= subscribers; ++user) {
            sqlite3_bind_int(remove, 1, user);
            sqlite3_bind_int(remove, 2, 7);
            sqlite3_step(remove);
            sqlite3_reset(remove);
            sqlite3_bind_int(insert, 1, user);
            sqlite3_bind_int64(insert, 2, position);
            sqlite3_bind_int(insert, 3, 7);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(plain, "COMMIT", nullptr, nullptr, nullptr);
    }
};

// Made once per size; the request's system object is its own again at
// every use, as other benchmarks put theirs in its place.
NotifyStores& Stores(benchmark::State& state)
{
    static std::map<int, std::unique_ptr<NotifyStores>> made;
    const int subscribers = Subscribers(state);
    auto& stores = made[subscribers];
    if (!stores)
        stores = std::make_unique<NotifyStores>(subscribers);
    SetSystem(&stores->system);
    return *stores;
}

void BM_CabinetChangeNotifiesSubscribers(benchmark::State& state)
{
    NotifyStores& stores = Stores(state);
    for (auto _ : state) {
        HCabinetLogic::NotifyFileChanged(stores.file, false);
        if (!stores.cabinet.Commit(0))
            state.SkipWithError("commit failed");
    }
    state.SetItemsProcessed(state.iterations() * stores.subscribers);
}

void BM_CabinetChangeNotifiesSubscribersPlainSqlite(benchmark::State& state)
{
    NotifyStores& stores = Stores(state);
    for (auto _ : state)
        stores.PlainChange();
    state.SetItemsProcessed(state.iterations() * stores.subscribers);
}

}  // namespace

BENCHMARK(BM_CabinetChangeNotifiesSubscribers)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CabinetChangeNotifiesSubscribersPlainSqlite)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The stores of a new installation (see InitialStores.h).
#include "QV/program/InitialStores.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "QV/server/BatchDispatch.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/settings/HSystemLogic.h"
#include "TXTools/strings/HBasicString.h"
#include "objects/model/HPersist.h"
#include "objects/store/DatabasePath.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

// The data scheme that a store made now already has.
constexpr int32_t kCurrentScheme = 12;

// The application stores whose missing file the program leaves missing.
constexpr const char* kApplicationStores[] = {"Calendar", "Cabinet", "Forum",  "Message", "Address",
                                              "Project",  "WorkFlow", "Biz",   "Report",  "DB"};

// A store file made whole under a scratch name and then moved into place,
// so that a failure leaves no store that looks made; true when the file
// exists afterwards.
bool MakeStore(const char* name, const std::function<bool(HSQLiteDatabase&)>& fill)
{
    HBasicString<> lowered = name;
    lowered.MakeLower();
    HBasicString<> path;
    if (!MakeDatabasePath(path, lowered.GetText(), 0, nullptr))
        return false;
    if (std::filesystem::exists(path.GetText()))
        return true;
    const std::string scratch = std::string(path.GetText()) + ".new";
    HSQLiteDatabase::RemoveStoreFiles(scratch.c_str());
    HSQLiteDatabase store;
    HDatabaseException error(0);
    bool made = store.Create(scratch.c_str(), 3, &error) && fill(store) && store.Commit(1);
    made = store.Close(nullptr) && made;
    std::error_code moved;
    if (made)
        std::filesystem::rename(scratch, path.GetText(), moved);
    // What the scratch name still has beside it (its journal) goes too.
    HSQLiteDatabase::RemoveStoreFiles(scratch.c_str());
    if (!made || moved) {
        std::fprintf(stderr, "The store %s could not be made.\n", path.GetText());
        return false;
    }
    return true;
}

bool FillMainStore(HSQLiteDatabase& store)
{
    HPersist* config = store.CreateObject("Object");
    if (!config || !store.SetObject("Config", config))
        return false;
    // The first login runs the first-run work (patches recorded as applied).
    config->SetProperty("Uninitialized", 1);
    config->SetProperty("Ver", HQVSystem::kProductVersion);
    config->SetProperty("SchemeVer", kCurrentScheme);
    HBasicString<> id;
    HSystemLogic::MakeSystemID(id);
    config->SetProperty("SystemID", id);
    return store.SetObject("Users", store.CreateObject("Users")) && store.SetObject("Groups", store.CreateObject("Groups")) &&
           store.SetObject("Quaden", store.CreateObject("Object"));
}

bool RunInitialStores(HServer& server, HCGIArgs&, const char*)
{
    bool made = MakeStore("Quaden", FillMainStore);
    for (const char* name : kApplicationStores)
        made = MakeStore(name, [name](HSQLiteDatabase& store) {
                   return store.SetObject(name, store.CreateObject("Object")) != 0;
               }) &&
               made;
    if (!made)
        server.SetExitCode(1);
    return made;
}

} // namespace

void InstallInitialStoresJob()
{
    RegisterBatchJob("InitialStores", &RunInitialStores);
}

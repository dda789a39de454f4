// The root object's preparation of a login: the first run after
// installation sets the installation up; afterwards stored data older than
// this program can read are refused until the upgrade job has run, rather
// than being read wrongly.
#include "QV/system/settings/AdministrationHooks.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/settings/HSystemLogic.h"
#include "TXTools/process/HException.h"

namespace {

constexpr int kDataTooOld = 14012;
constexpr int32_t kOldestReadableVersion = 9100;
constexpr int32_t kCurrentScheme = 12;
constexpr const char* kDatabaseVersion = "10.8";

bool IsEmptyValue(const HValue* value)
{
    return !value || value->GetTag() == HValue::kEmpty || !*value->GetString();
}

void RunHook(void (*hook)())
{
    if (hook)
        hook();
}

} // namespace

bool HQVSystem::IsBelowVersion(bool hundreds)
{
    HObject* config = GetObject("Config");
    int32_t stored = config ? config->GetProperty("Ver")->GetInt() : 0;
    int32_t current = kProductVersion;
    if (hundreds) {
        stored /= 100;
        current /= 100;
    }
    return stored < current;
}

bool HQVSystem::IsSchemeBelow12()
{
    HObject* config = GetObject("Config");
    const HValue* scheme = config ? config->GetProperty("SchemeVer") : nullptr;
    return IsEmptyValue(scheme) || scheme->GetInt() < kCurrentScheme;
}

void HQVSystem::ReopenForWriting(const char* storeName)
{
    HDatabase* store = GetStore(storeName);
    if (!store || !store->IsOpen() || store->GetOpenMode() != HDatabase::kReadOnly)
        return;
    if (store == &GetMainStore().store) {
        ReopenMainStore(kWriteMode);
        return;
    }
    store->Close(nullptr);
    SetStoreMode(storeName, kWriteMode);
}

void HQVSystem::OpenForWriting(const char* storeName)
{
    HDatabase* store = GetStore(storeName);
    if (store && !store->IsOpen() && store != &GetMainStore().store)
        SetStoreMode(storeName, kWriteMode);
    ReopenForWriting(storeName);
}

void HQVSystem::PrepareLogin()
{
    HObject* config = GetObject("Config");
    if (!config)
        return;
    if (config->GetProperty("Uninitialized")->GetInt() != 0) {
        ReopenForWriting(GetMainStore().name);
        config = GetObject("Config");
        if (!config)
            return;
        config->RemoveProperty("Uninitialized");
        if (IsEmptyValue(config->GetProperty("SystemID"))) {
            HBasicString<> id;
            HSystemLogic::MakeSystemID(id);
            config->SetProperty("SystemID", id);
        }
        const HFirstRunHooks& hooks = GetFirstRunHooks();
        if (IsBelowVersion(false)) {
            RunHook(hooks.upgradeConfig);
            RunHook(hooks.upgradeMailAccounts);
        }
        if (IsSchemeBelow12())
            RunHook(hooks.upgradeScheme);
        RunHook(hooks.recordAppliedPatches);
        RunHook(hooks.repairStoredData);
    } else if (config->GetProperty("Ver")->GetInt() < kOldestReadableVersion || IsSchemeBelow12()) {
        HTHROW(HQVException, kDataTooOld);
    }
    HObject* database = GetObject("DB");
    if (!database)
        return;
    if (IsEmptyValue(database->GetProperty("Version"))) {
        ReopenForWriting("DB");
        database = GetObject("DB");
        if (database)
            database->SetProperty("Version", kDatabaseVersion);
    } else if (HSystemLogic::IsOldDBStore()) {
        HTHROW(HQVException, kDataTooOld);
    }
}

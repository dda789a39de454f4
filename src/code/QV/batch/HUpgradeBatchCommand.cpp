// The upgrade. The system's own upgrade steps store their counters last;
// the patches run user by user with each user's personal store committed
// before the next (the system's per-user walk), and a patch is listed only
// after every user was done.
#include "QV/batch/HUpgradeBatchCommand.h"

#include <ctime>
#include <functional>
#include <utility>
#include <vector>

#include "QV/system/root/HQVSystem.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QVObject/message/DistributedMessages.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/btree/HDWordMap.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"

namespace {

constexpr int32_t kProgramVersion = 10851;
constexpr int32_t kSchemeVersion = 12;
constexpr int32_t kCloudSchemeVersion = 3;
// The exception code that RepairEveryPersonalStore turns into a logged failure instead of passing
// it on.
constexpr int kStoreNotCommitted = 403;
// A list of exactly 100 alerts is kept; one of 101 is removed by ApplyPatchS2969.
constexpr int kMostAlerts = 100;

} // namespace

HUpgradeBatchCommand::HUpgradeBatchCommand(const char* name, int openWaitSeconds)
    : HBatchCommandBase(name, openWaitSeconds)
{
    m_alwaysExitMaintenance = true;
    m_noResultLog = true;
    m_writePidFile = true;
    m_forceMaintenance = true;
}

// Execute applies the patches in this order. The ids are stored in the configuration as the mark
// of a finished patch, so a changed id would make its patch run again.
const HUpgradeBatchCommand::Patch HUpgradeBatchCommand::kPatches[2] = {
    {"S-1779", &HUpgradeBatchCommand::ApplyPatchS1779},
    {"S-2969", &HUpgradeBatchCommand::ApplyPatchS2969},
};

// Creates the entry in the list's own store and adds it there. Nothing is committed here; that is
// the caller's part.
void HUpgradeBatchCommand::ListPatch(HObject* config, const char* patchID)
{
    HObject* list = GetChildObject(config, "Patches", IFACE_COLLECTION, "List");
    HPersist* entry = InterfaceOf<HPersist>(list)->GetStore()->CreateObject("Object");
    entry->SetProperty("Name", patchID);
    HValue stamp;
    entry->SetProperty("TimeStamp", stamp.SetTimeStamp(static_cast<int32_t>(std::time(nullptr))));
    InterfaceOf<HCollection>(list)->Add(entry);
}

// Lists the patches as done without running them. Ids already present are not added twice, and a
// missing configuration leaves everything as it was.
void HUpgradeBatchCommand::RecordAppliedPatches()
{
    HObject* config = HSystem::GetInstance().GetObject("Config");
    if (!config)
        return;
    for (const Patch& patch : kPatches) {
        if (!IsPatchListed(config->GetObject("Patches"), patch.id))
            ListPatch(config, patch.id);
    }
}

// A missing list counts as not listed. The comparison ignores case.
bool HUpgradeBatchCommand::IsPatchListed(HObject* list, const char* patchID)
{
    HCollection* entries = InterfaceOf<HCollection>(list);
    for (HIterator* it = entries ? entries->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* entry = it->GetNext();
        if (entry && StrICmp(entry->GetProperty("Name")->GetString(), patchID) == 0)
            return true;
    }
    return false;
}

// The answer of repair decides only whether a user is logged as repaired; false means there was
// nothing to change and does not stop the walk. The result is true when the walk reached its end.
bool HUpgradeBatchCommand::RepairEveryPersonalStore(const std::function<bool(HObject* personal)>& repair)
{
    uint32_t userID = 0;
    bool repaired = false;
    try {
        RunningQVSystem().ForEachUserLoggedIn([&](HObject* user) {
            userID = user->GetID();
            // Reset for each user and set again only after repair has returned. This lets the
            // handler below tell an error inside the repair from one in the commit that follows
            // it.
            repaired = false;
            HObject* personal = HSystem::GetInstance().GetObject("Personal");
            if (personal && repair(personal))
                LogMessage("Repaired personal database %lu", static_cast<unsigned long>(userID));
            repaired = true;
        });
    } catch (const HServerException& error) {
        // Only the walk's commit of a user already repaired fails so; the
        // users before him stay committed, and nothing is listed.
        if (!repaired || error.GetCode() != kStoreNotCommitted)
            throw;
        LogError(0, "Failed to commit database %lu", static_cast<unsigned long>(userID));
        return false;
    }
    return true;
}

// Gives each library entry whose DID is 0 its own map key as DID: an entry under key 17 gets DID
// 17. Entries with another DID stay untouched, so a second run over a repaired store changes
// nothing.
bool HUpgradeBatchCommand::ApplyPatchS1779()
{
    return RepairEveryPersonalStore([](HObject* personal) {
        HObject* db = personal->GetObject("DB");
        auto* libraries = dynamic_cast<HDWordMap*>(db ? db->GetObject("Libraries") : nullptr);
        if (!libraries)
            return false;
        HValue on;
        // Switched on just for this walk and off again below, so the stored map does not keep the
        // setting.
        libraries->SetProperty("CanIterate", on.SetInt(1));
        // The entries to change are only collected during the walk, as their objects must not
        // change before it ends.
        std::vector<std::pair<int32_t, HObject*>> unset;
        libraries->Iterate();
        while (libraries->HasNextEntry()) {
            HDWordItem* item = libraries->NextEntry();
            if (!item)
                HTHROW(HToolsException, 1);
            HValue key;
            item->GetKeyValue(key);
            HObject* library = item->GetObject(libraries->GetStore());
            // An entry whose object cannot be loaded is skipped.
            if (library && library->GetProperty("DID")->GetInt() == 0)
                unset.emplace_back(key.GetInt(), library);
        }
        libraries->SetProperty("CanIterate", on.SetInt(0));
        // The walk ends before the entries' objects change.
        libraries->HasNextEntry();
        for (auto& [key, library] : unset)
            library->SetProperty("DID", static_cast<int>(key));
        return !unset.empty();
    });
}

bool HUpgradeBatchCommand::ApplyPatchS2969()
{
    return RepairEveryPersonalStore([this](HObject* personal) {
        HObject* alert = personal->GetObject("PrivateAlert");
        HCollection* alerts = InterfaceOf<HCollection>(alert ? alert->GetObject("Alerts") : nullptr);
        // Users without an alert list and those within the limit are left alone, so the patch can
        // be repeated after a broken run.
        if (!alerts || alerts->GetCount() <= kMostAlerts)
            return false;
        // Must be logged before the removal, since alerts belongs to the object removed next.
        LogMessage("Personal.PrivateAlert.Alerts count %ld", static_cast<long>(alerts->GetCount()));
        alert->RemoveObject("Alerts");
        return true;
    });
}

// Ends one upgrade step. Objects fetched before the close must not be used afterwards, which is
// why Execute loads the configuration again before each next step.
void HUpgradeBatchCommand::CommitAndClose()
{
    HQVSystem& system = RunningQVSystem();
    system.Commit();
    system.Close();
}

// Runs the steps in a fixed order: old stores, program version, cloud scheme, scheme, patches.
// Each has its own test and commit, so a run that fails midway keeps the finished steps and the
// next run passes over them. A false result ends the upgrade at once.
bool HUpgradeBatchCommand::Execute(HServer&, HCGIArgs&)
{
    HQVSystem& system = RunningQVSystem();
    // The main store opens read-only on the command line; it is opened
    // first so that it can be reopened for writing. The modes outlast the
    // closes between the steps.
    system.GetObject("Config");
    for (const char* store : {"Quaden", "DB", "Cabinet", "Calendar", "Forum", "Message", "Report", "Project"})
        system.OpenForWriting(store);
    SetMessageDatabaseOpenMode(HValue::GetNullValue(), 2);
    system.SetDatabaseOpenMode(2);

    const auto loadConfig = [&] {
        HObject* loaded = system.GetObject("Config");
        if (!loaded)
            LogError(0, "Failed to load the configuration");
        return loaded;
    };
    if (!loadConfig())
        return false;
    // Comes before the version checks, which read the configuration loaded after the conversion
    // has been committed.
    if (HSystemLogic::IsOldDBStore()) {
        HObject* db = system.GetObject("DB");
        LogMessage("Upgrading Tarvex Vanto version %s...", db ? db->GetProperty("Version")->GetString() : "");
        if (HSystemLogic::ConvertOldStores() != 1)
            return false;
        CommitAndClose();
    }
    HObject* config = loadConfig();
    if (!config)
        return false;
    // An existing ID is never replaced; only an empty one is filled.
    if (config->GetProperty("SystemID")->IsEmpty()) {
        HBasicString<> id;
        HSystemLogic::MakeSystemID(id);
        config->SetProperty("SystemID", id.GetText());
    }
    const int32_t version = config->GetProperty("Ver")->GetInt();
    // A stored version equal to or above the program's skips this step, so nothing is ever taken
    // back to a lower one.
    if (version < kProgramVersion) {
        LogMessage("Upgrading Tarvex Quaden version from %ld to %ld...", static_cast<long>(version),
                   static_cast<long>(kProgramVersion));
        HSystemLogic::UpgradeConfig();
        CommitAndClose();
    }
    if (GetGeneralServer()->IsCloudMode()) {
        if (!(config = loadConfig()))
            return false;
        const HValue* cloud = config->GetProperty("CloudSchemeVer");
        // A missing counter means the step is due, and the message shows it as version 1. The same
        // holds for the scheme counter below.
        if (cloud->IsEmpty() || cloud->GetInt() < kCloudSchemeVersion) {
            LogMessage("Upgrading Tarvex Quaden cloud scheme version from %ld to %ld...",
                       static_cast<long>(cloud->IsEmpty() ? 1 : cloud->GetInt()),
                       static_cast<long>(kCloudSchemeVersion));
            HSystemLogic::ExecCloudSchemeUp();
            CommitAndClose();
        }
    }
    if (!(config = loadConfig()))
        return false;
    const HValue* scheme = config->GetProperty("SchemeVer");
    if (scheme->IsEmpty() || scheme->GetInt() < kSchemeVersion) {
        LogMessage("Upgrading Tarvex Quaden scheme version from %ld to %ld...",
                   static_cast<long>(scheme->IsEmpty() ? 1 : scheme->GetInt()), static_cast<long>(kSchemeVersion));
        HSystemLogic::ExecSchemeUp();
        CommitAndClose();
    }
    // Each patch is listed and committed by itself. If the second one fails, the first stays
    // listed and the next run starts with the second.
    for (const Patch& patch : kPatches) {
        if (!(config = loadConfig()))
            return false;
        if (IsPatchListed(config->GetObject("Patches"), patch.id))
            continue;
        LogMessage("Applying patch %s...", patch.id);
        if (!(this->*patch.apply)())
            return false;
        // The walk over the users ran since config was last fetched, so it is loaded afresh before
        // the patch is listed.
        if (!(config = loadConfig()))
            return false;
        ListPatch(config, patch.id);
        CommitAndClose();
    }
    return true;
}

// The converter framework and the walk over the catalogue (see
// HDBConverter.h). A database's store is committed right after its own
// conversion; the root "DB" is written by the caller's commit, so a walk
// that stops leaves the root, and every entry in it, as it was.
#include "QVObject/db/convert/HDBConverter.h"

#include <cstdlib>
#include <vector>

#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/templates/HDBTemplate.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/Clock.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/HDatabase.h"

namespace {

// Thrown and caught within Run, so a database that cannot be opened is recorded in the same way as
// one whose conversion fails.
constexpr int kStoreNotOpened = 401;

// The root's list of that name, made when missing.
std::vector<HObject*> Members(HObject* root, const char* name)
{
    return LoadedMembers(GetChildObject(root, name, IFACE_COLLECTION, "List"));
}

uint32_t IDOf(HObject* object)
{
    auto* stored = InterfaceOf<HPersist>(object);
    return stored ? stored->GetID() : 0;
}

// A template's records are not in the catalogue, so its index is rebuilt
// here rather than by the database's index rebuild.
void RebuildTemplateCreateTimeIndex(HObject* inner)
{
    auto* index = InterfaceOf<HMap>(inner->GetObject("CreateTimeIndex"));
    HObject* map = inner->GetObject("Records");
    if (map)
        map->SetProperty("CanIterate", HValue().SetInt(1));
    auto* records = InterfaceOf<HMap>(map);
    if (index && (!records || !records->Iterate()->HasNext()))
        index->RemoveAll();
}

// Once per inner: the creation-time index made again from the records.
template <class Rebuild>
void RepairCreateTimeIndex(HObject* inner, Rebuild rebuild)
{
    if (!inner || inner->GetProperty("RepairedCreateTimeIndex")->GetInt() != 0)
        return;
    // The mark is 0 while the rebuild runs and becomes 1 only after it. If the rebuild throws, the
    // mark does not claim a repair that was not finished. An inner without such an index is marked
    // as done too.
    inner->SetProperty("RepairedCreateTimeIndex", HValue().SetInt(0));
    if (HasCreateTimeIndex(inner))
        rebuild();
    inner->SetProperty("RepairedCreateTimeIndex", HValue().SetInt(1));
}

void CloseDatabaseStore(uint32_t did)
{
    const HDBShellHooks& hooks = GetDBShellHooks();
    if (hooks.closeDatabase)
        hooks.closeDatabase(did);
}

bool IsOverBudget(int32_t startTime, int32_t budget)
{
    // A budget of 0 or less means no limit. With a start at 1000 and a budget of 30, time 1030 is
    // still within it and 1031 is over.
    return budget > 0 && GetNow() - startTime > budget;
}

} // namespace

std::vector<HObject*> LoadedMembers(HObject* list)
{
    std::vector<HObject*> members = MembersOf(list);
    std::erase(members, nullptr);
    return members;
}

double GetStoredDBVersion(HObject* object)
{
    const char* text = object ? object->GetProperty("Version")->GetString() : nullptr;
    // Reads the leading number of the text, "6.1" as 6.1. A missing object or version gives 0.0,
    // which lies below every step's target and so calls for all steps.
    return text ? std::strtod(text, nullptr) : 0.0;
}

HDBConverter::HDBConverter() : m_highest(std::strtod(kDatabaseFileVersion, nullptr)) {}

void HDBConverter::AppendBroken(HObject* root, const char* name, uint32_t id)
{
    auto* list = InterfaceOf<HVector>(GetChildObject(root, name, IFACE_VECTOR, "Items"));
    if (list)
        list->Add(m_scratch.SetInt(static_cast<int32_t>(id)));
}

void HDBConverter::ConvertDatabase(HObject* entry, HObject* inner)
{
    // The entry is optional. When it is refused, the exception leaves before the inner object is
    // touched.
    if (entry)
        ConvertApplicationEntry(entry);
    ConvertApplication(inner);
}

// Answers 0 when the walk is complete, otherwise the id of the first element not yet converted, to
// be passed in again as resumeID. With databases 3, 5 and 8 and the time used up before 5, it
// returns 5, and the next call skips 3.
uint32_t HDBConverter::Run(uint32_t resumeID, int32_t startTime, int32_t budget)
{
    HObject* root = GetDBRoot();
    if (resumeID == 0)
        PrepareRoot(root);
    bool reached = resumeID == 0;
    for (HObject* entry : Members(root, "Databases")) {
        const uint32_t did = IDOf(entry);
        if (!reached && did != resumeID)
            continue;
        reached = true;
        // Checked only between elements, so a conversion that has begun is always carried through
        // to its commit or its failure.
        if (IsOverBudget(startTime, budget))
            return did;
        auto* database = dynamic_cast<HDBDatabase*>(entry);
        try {
            if (!database)
                HTHROW(HServerException, kStoreNotOpened);
            HObject* inner = database->GetInner(2);
            if (!inner)
                HTHROW(HServerException, kStoreNotOpened);
            RepairCreateTimeIndex(inner, [did] { RebuildCreateTimeIndex(did); });
            ConvertDatabase(entry, inner);
            auto* stored = InterfaceOf<HPersist>(inner);
            // Reached only when the index repair and every step went through. An exception jumps
            // past it, and the walk goes on with the next database after noting the id.
            if (HDatabase* store = stored ? stored->GetStore() : nullptr)
                CommitDatabaseStore(store, true);
        } catch (const HException&) {
            AppendBroken(root, "BrokenDBs", did);
        } catch (int) {
            AppendBroken(root, "BrokenDBs", did);
        }
        // Closed without a commit after a failure: the store keeps its old
        // version and content.
        if (database)
            database->Close();
        else
            CloseDatabaseStore(did);
    }
    for (HObject* entry : Members(root, "Templates")) {
        const uint32_t id = IDOf(entry);
        // The same flag serves both loops: when resumeID belongs to a template, all databases were
        // passed over and the walk picks up here.
        if (!reached && id != resumeID)
            continue;
        reached = true;
        if (IsOverBudget(startTime, budget))
            return id;
        auto* element = dynamic_cast<HDBTemplate*>(entry);
        try {
            // A template without an inner object is passed over and not listed as broken, whereas
            // a database without one is.
            HObject* inner = element ? element->GetInnerWithMode(2) : nullptr;
            if (inner) {
                RepairCreateTimeIndex(inner, [inner] { RebuildTemplateCreateTimeIndex(inner); });
                ConvertDatabase(entry, inner);
                element->CommitInner();
            }
        } catch (const HException&) {
            AppendBroken(root, "BrokenTemplates", id);
        } catch (int) {
            AppendBroken(root, "BrokenTemplates", id);
        }
        // The template lets go of its inner object before the store it came from is closed.
        if (element)
            element->ResetInner();
        CloseDatabaseStore(id);
    }
    try {
        root->SetProperty("RepairedAllCreateTimeIndex", HValue().SetInt(1));
        // The root comes last because the entry slots compare against its version; stamped
        // earlier, it would make the remaining entries look converted. A failure here is noted in
        // "BrokenRoot", and the walk still counts as complete.
        ConvertRoot(root);
    } catch (const HException&) {
        root->SetProperty("BrokenRoot", HValue().SetInt(1));
    } catch (int) {
        root->SetProperty("BrokenRoot", HValue().SetInt(1));
    }
    return 0;
}

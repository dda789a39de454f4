// Index rebuilds in committed batches (see DBIndexRebuild.h).
#include "QVObject/db/index/DBIndexRebuild.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/index/DBCompositeIndex.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kRefused = 101;
constexpr int kNotCommitted = 402;
constexpr int kMissingObject = 501;

void Require(int done)
{
    // Turning a 0 into an exception ends the rebuild at the refused record, so no later batch runs
    // over a gap.
    if (!done)
        HTHROW(HServerException, kRefused);
}

// What one rebuild does in each batch: Begin finds, in the inner object
// taken afresh, what the rebuild works on (false ends it); Visit handles
// one record.
struct HDBRebuildPass {
    std::function<bool(HObject* inner)> begin;
    std::function<void(HObject* inner, HObject* record)> visit;
    // The field and sort rebuilds walk only a map stored as "DBRecords" and
    // fail on an entry that does not load as a record; the others pass it.
    bool strict = false;
    // Records per batch; 0 takes MAKE_INDEX_UNIT.
    int32_t unit = 0;
    // Between two batches: the real commit of CommitDatabaseBatch, or,
    // unset, a commit into the open transaction and a reload.
    bool commitForReal = true;
};

// The field next has a meaning only while followed is true; a batch that ends the walk leaves it
// 0.
struct HDBRebuildBatch {
    std::vector<HObject*> records;
    bool followed = false;
    uint32_t next = 0;
};

// Up to unit records from the number resume upward, and the number of the
// record after them. Taken before any record is handled, so that the work
// cannot move the walk.
HDBRebuildBatch TakeBatch(HDBRecords& records, int32_t resume, int32_t unit, bool strict)
{
    HDBRebuildBatch batch;
    HBTreeFlagsScope<HDWordItem> flags(&records);
    // The walk has to go upward, because RunBatch takes a next number that is not above resume as
    // the end.
    records.SetReverse(0);
    records.SetCanDeactivate(0);
    records.SetEmptyKeyStarts(0);
    // When nothing is found from resume on, the empty batch has followed false, which ends the
    // rebuild.
    if (!records.Seek(HValue().SetInt(resume), 0))
        return batch;
    // The count rises only with records, so entries passed over in a pass that is not strict do
    // not use up the unit.
    while (static_cast<int32_t>(batch.records.size()) < unit && records.HasNextEntry()) {
        HObject* record = records.GetRoot()->Next(nullptr)->GetObject(records.GetStore());
        if (record && InterfaceOf<HRecord>(record))
            batch.records.push_back(record);
        else if (strict)
            HTHROW(HServerException, kRefused);
    }
    // Records 1 to 250 with a unit of 100 give batches resuming at 101 and 201; the third holds 50
    // and ends the walk. With exactly 200 records the second batch is full but has no next entry,
    // so no empty third one follows.
    batch.followed = static_cast<int32_t>(batch.records.size()) == unit && records.HasNextEntry();
    if (batch.followed)
        batch.next = records.GetRoot()->CurrentItem()->GetKey();
    return batch;
}

// The checkpoint between two batches: committed for real and reloaded. A
// rebuild that has committed once is not to be stopped half-way by SIGTERM.
}  // namespace

void CommitDatabaseBatch(uint32_t did)
{
    // Set before the commit starts, so that a SIGTERM arriving during it is ignored as well.
    std::signal(SIGTERM, SIG_IGN);
    auto* inner = InterfaceOf<HPersist>(GetDatabaseInner(did, 0));
    HDatabase* store = inner ? inner->GetStore() : nullptr;
    auto* sqlite = dynamic_cast<HSQLiteDatabase*>(store);
    // Without a store this is false, and the test below then stops before it uses the null pointer
    // and raises 402.
    const bool committed = sqlite ? sqlite->CommitNow() : store && store->Commit(1);
    if (!committed || !store->CommitAndReload(0))
        HTHROW(HServerException, kNotCommitted);
}

// Unlike CommitDatabaseBatch, this makes no separate commit first and leaves the handling of
// SIGTERM as it is.
void ReloadDatabaseBatch(uint32_t did)
{
    auto* inner = InterfaceOf<HPersist>(GetDatabaseInner(did, 0));
    HDatabase* store = inner ? inner->GetStore() : nullptr;
    if (!store || !store->CommitAndReload(0))
        HTHROW(HServerException, kNotCommitted);
}

namespace {

// Handles one batch and returns the record number to resume at, or 0 when there is no further
// batch. 0 also comes back when the walk cannot start: no fitting record map, no root, a unit that
// is not positive, or a begin that answers false. The last batch returns before the commit below,
// so its changes are left for the caller's commit.
int32_t RunBatch(uint32_t did, const HDBRebuildPass& pass, int32_t resume)
{
    HObject* inner = GetDatabaseInner(did, 0);
    HObject* map = GetChildObject(inner, "Records", IFACE_MAP, HDBRecords::kClassName);
    auto* records = dynamic_cast<HDBRecords*>(map);
    // The cast accepts derived classes too, so a strict pass also compares the class name.
    if (!records || (pass.strict && StrICmp(records->ClassName(), HDBRecords::kClassName) != 0))
        return 0;
    const int32_t unit = pass.unit != 0 ? pass.unit : GetDBMakeIndexUnit();
    // The begin step must run in each batch before the first visit, as it renews the pointers that
    // visit uses.
    if (!records->LoadRoot() || unit <= 0 || !pass.begin(inner))
        return 0;
    const HDBRebuildBatch batch = TakeBatch(*records, resume, unit, pass.strict);
    for (HObject* record : batch.records)
        pass.visit(inner, record);
    // The second test guarantees progress: a next number at or below resume would make RunAll
    // repeat the same records for ever.
    if (!batch.followed || batch.next <= static_cast<uint32_t>(resume))
        return 0;
    // After either call the object pointers of this batch must not be used again; just the record
    // number is carried over.
    if (pass.commitForReal)
        CommitDatabaseBatch(did);
    else
        ReloadDatabaseBatch(did);
    return static_cast<int32_t>(batch.next);
}

void RunAll(uint32_t did, const HDBRebuildPass& pass)
{
    // 0 is the end mark, so the walk starts at record number 1.
    for (int32_t resume = 1; resume != 0;)
        resume = RunBatch(did, pass, resume);
}

// The reference is good until the next commit and reload, which is why callers fetch the field
// again after a rebuild instead of keeping it.
HDBField& RequireField(HObject* inner, uint32_t fid)
{
    HDBField* field = FindField(inner, fid);
    if (!field)
        HTHROW(HServerException, kMissingObject);
    return *field;
}

HObject* FindSortDefinition(HObject* inner, uint32_t id)
{
    for (HObject* definition : SortDefinitionsOf(inner)) {
        if (definition->GetID() == id)
            return definition;
    }
    return nullptr;
}

HDBRebuildPass FieldPass(uint32_t fid)
{
    // The two lambdas hold copies of this shared pointer, so the field that begin finds in the
    // reloaded store is the one visit sees. A plain captured pointer would be copied into each and
    // never renewed. A field that has gone makes begin false and ends the rebuild.
    auto field = std::make_shared<HDBField*>(nullptr);
    return {[=](HObject* inner) { return (*field = FindField(inner, fid)) != nullptr; },
            [=](HObject* inner, HObject* record) { UpdateFieldIndex(inner, *field, record, HValue(), true); }, true};
}

HDBRebuildPass CompositePass(uint32_t id)
{
    // Shared between begin and visit for the same reason as in FieldPass.
    auto definition = std::make_shared<HObject*>(nullptr);
    return {[=](HObject* inner) { return (*definition = FindSortDefinition(inner, id)) != nullptr; },
            [=](HObject* inner, HObject* record) {
                UpdateCompositeIndex(inner, *definition, record, HValue(), {}, true);
            },
            true};
}

HDBRebuildPass PassOf(HDBIndexKind kind, uint32_t id)
{
    const auto always = [](HObject*) { return true; };
    switch (kind) {
    case HDBIndexKind::kField:
        return FieldPass(id);
    case HDBIndexKind::kCreateTime:
        return {always, [](HObject* inner, HObject* record) { UpdateCreateTimeIndex(inner, record, HValue(), true); }};
    case HDBIndexKind::kWhatsNew:
        return {always, [](HObject* inner, HObject* record) {
                    HObject* whatsNew = GetChildObject(inner, "WhatsNew", IFACE_MAP, HDBIndexMap::kClassName);
                    // This adds to the database-wide map alone and not to the creators' copies,
                    // which is why RebuildWhatsNewIndex removes none of those.
                    Require(InterfaceOf<HMap>(whatsNew)->Add(WhatsNewKeyOf(record), record));
                }};
    case HDBIndexKind::kComposite:
        return CompositePass(id);
    case HDBIndexKind::kCreator:
        break;
    }
    // The creator kind lands here. A non-zero id that names no indexed field makes begin false, so
    // the batch returns 0 without visiting a record.
    return {[=](HObject* inner) { return CanRebuildCreatorCopies(inner, id); },
            [=](HObject* inner, HObject* record) { RebuildCreatorCopiesOf(inner, id, record); }};
}

HMap& EmptiedChildMap(HObject* parent, const char* name)
{
    HMap* map = InterfaceOf<HMap>(GetChildObject(parent, name, IFACE_MAP, HDBIndexMap::kClassName));
    if (!map)
        HTHROW(HServerException, kRefused);
    // The entries go but the records stay, as an index map merely refers to them.
    map->RemoveAll();
    return *map;
}

// Parts that are not integers are passed over, and a definition without "FIDs" answers false. With
// parts 12 and 40 and fids 7 and 40, the second part matches.
bool ListsAnyOf(HObject* definition, const std::vector<uint32_t>& fids)
{
    HVector* parts = InterfaceOf<HVector>(definition->GetObject("FIDs"));
    for (int32_t i = 0; parts && i < parts->GetCount(); ++i) {
        const HValue* part = parts->GetAt(i);
        if (part && part->GetTag() == HValue::kInteger &&
            std::find(fids.begin(), fids.end(), part->GetDWord()) != fids.end())
            return true;
    }
    return false;
}

bool HasSort(HObject* field)
{
    return field->GetProperty("Sort")->GetInt() != 0;
}

// Switching on rebuilds the index even if the field is sorted already; switching off removes the
// property and leaves the index entries in place.
void ApplySort(uint32_t did, uint32_t fid, bool sort)
{
    if (sort)
        EnableFieldSort(did, fid);
    else
        RequireField(GetDatabaseInner(did, 0), fid).RemoveProperty("Sort");
}

// The listed fields of the inner's "Fields" (a "DBFields" list), in list order.
std::vector<uint32_t> ListedFields(uint32_t did, const std::vector<uint32_t>& fids)
{
    // Ids are returned rather than field pointers, because ApplySort may reload the store between
    // two of them. An id given twice stays in the result twice.
    HObject* inner = GetDatabaseInner(did, 0);
    std::vector<uint32_t> found;
    if (!dynamic_cast<HDBFields*>(inner->GetObject("Fields")))
        return found;
    for (uint32_t fid : fids) {
        if (FindField(inner, fid))
            found.push_back(fid);
    }
    return found;
}

} // namespace

// Empties nothing beforehand and does not set "ValidIndex": the visits add entries, so a caller
// driving the batches itself has to start from an emptied index, then pass each result back as
// resume until it is 0.
int32_t RebuildIndexBatch(uint32_t did, HDBIndexKind kind, uint32_t id, int32_t resume)
{
    return RunBatch(did, PassOf(kind, id), resume);
}

// The visitor must not keep the inner object or a record beyond its call, since a reload may
// follow the batch. A unit of 0 takes the configured batch size.
int32_t WalkRecordsBatch(uint32_t did, int32_t resume, int32_t unit,
                         const std::function<void(HObject* inner, HObject* record)>& visit)
{
    HDBRebuildPass pass{[](HObject*) { return true; }, visit, true, unit};
    return RunBatch(did, pass, resume);
}

int32_t WalkRecordsInTransactionBatch(uint32_t did, int32_t resume, int32_t unit,
                                      const std::function<void(HObject* inner, HObject* record)>& visit)
{
    HDBRebuildPass pass{[](HObject*) { return true; }, visit, true, unit, false};
    return RunBatch(did, pass, resume);
}

void RebuildFieldIndex(uint32_t did, uint32_t fid)
{
    // A missing field raises 501 here, before any entry or creator copy is removed.
    EmptiedChildMap(&RequireField(GetDatabaseInner(did, 0), fid), "Index");
    RemoveCreatorSubIndex(did, fid);
    RunAll(did, FieldPass(fid));
    // Set after the last batch, so a rebuild that throws half-way does not reach it; the field is
    // looked up anew because the batches may have reloaded the store.
    RequireField(GetDatabaseInner(did, 0), fid).SetProperty("ValidIndex", HValue().SetInt(1));
}

void RebuildCreateTimeIndex(uint32_t did)
{
    EmptiedChildMap(GetDatabaseInner(did, 0), "CreateTimeIndex");
    RemoveCreatorCreateTimeIndex(did);
    RunAll(did, PassOf(HDBIndexKind::kCreateTime, 0));
}

void RebuildWhatsNewIndex(uint32_t did)
{
    EmptiedChildMap(GetDatabaseInner(did, 0), "WhatsNew");
    RunAll(did, PassOf(HDBIndexKind::kWhatsNew, 0));
}

void RebuildCompositeIndex(uint32_t did, uint32_t definitionID)
{
    HObject* definition = FindSortDefinition(GetDatabaseInner(did, 0), definitionID);
    if (!definition)
        HTHROW(HServerException, kMissingObject);
    // The old entries must go first, as CompositePass adds each record with an empty old key and
    // so would not replace them.
    GetSortDefinitionIndex(definition).RemoveAll();
    RemoveCreatorSubIndex(did, definitionID);
    RunAll(did, CompositePass(definitionID));
}

void RebuildCompositeIndexesOfFields(uint32_t did, const std::vector<uint32_t>& fids)
{
    // The ids are collected before the first rebuild, which may reload the store and end the life
    // of the definitions being walked. A definition listing several of the fields is still rebuilt
    // once.
    std::vector<uint32_t> definitions;
    for (HObject* definition : SortDefinitionsOf(GetDatabaseInner(did, 0))) {
        if (ListsAnyOf(definition, fids))
            definitions.push_back(definition->GetID());
    }
    for (uint32_t id : definitions)
        RebuildCompositeIndex(did, id);
}

void RepairFieldIndexes(uint32_t did)
{
    HObject* inner = GetDatabaseInner(did, 0);
    // The check of all fields is finished before the first rebuild for the same reason: field
    // pointers do not outlive a reload.
    std::vector<uint32_t> incomplete;
    for (HObject* field : MembersOf(inner->GetObject("Fields"))) {
        if (!IsFieldIndexComplete(inner, field))
            incomplete.push_back(field->GetID());
    }
    for (uint32_t fid : incomplete)
        RebuildFieldIndex(did, fid);
}

void EnableFieldSort(uint32_t did, uint32_t fid)
{
    RebuildFieldIndex(did, fid);
    // Marked as sorted only once the index is filled.
    RequireField(GetDatabaseInner(did, 0), fid).SetProperty("Sort", HValue().SetInt(1));
}

void UpdateIndexOnFieldChange(uint32_t did, uint32_t fid, bool sortWanted, int32_t oldType)
{
    HDBField& field = RequireField(GetDatabaseInner(did, 0), fid);
    const int32_t type = HDBFieldDefs::GetTypeFromName(field.GetProperty("Type")->GetText());
    // A changed type comes first, as the keys were made from values of the old type. Otherwise a
    // wanted sort rebuilds a field that is not sorted yet, and a calculated field each time; a
    // sorted field of another type with sort still wanted is left alone.
    if (type != oldType && IsIndexedField(&field))
        RebuildFieldIndex(did, fid);
    else if (sortWanted && (!HasSort(&field) || type == HDBFieldDefs::kCalc))
        EnableFieldSort(did, fid);
    else if (!sortWanted && HasSort(&field))
        field.RemoveProperty("Sort");
}

void SetSortOfFields(uint32_t did, const std::vector<uint32_t>& fids, bool sortOfFirst)
{
    const std::vector<uint32_t> listed = ListedFields(did, fids);
    for (size_t i = 0; i < listed.size(); ++i) {
        // The new setting is meant for the first id of fids, not for the first one found. With
        // fids 7 and 9 and no field 7, listed holds just 9, which differs from 7 and so keeps its
        // own setting. An empty fids never gets to front(), as the loop has nothing to run over.
        const bool sort = i == 0 && listed[0] == fids.front()
                              ? sortOfFirst
                              : HasSort(&RequireField(GetDatabaseInner(did, 0), listed[i]));
        ApplySort(did, listed[i], sort);
    }
}

void RefreshSortOfFields(uint32_t did, const std::vector<uint32_t>& fids)
{
    // The setting is read inside the loop, from the inner object as it stands after the previous
    // field's rebuild.
    for (uint32_t fid : ListedFields(did, fids))
        ApplySort(did, fid, !RequireField(GetDatabaseInner(did, 0), fid).GetProperty("Sort")->IsEmpty());
}

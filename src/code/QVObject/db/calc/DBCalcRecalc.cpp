// Dependents and recomputation of calculated fields (see DBCalcRecalc.h).
#include "QVObject/db/calc/DBCalcRecalc.h"

#include <algorithm>
#include <utility>

#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/calc/DBCalculator.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/store/HDatabase.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int32_t kBatchRows = 1000;
constexpr int kNotCommitted = 403;

// Keyword operands name a kind or the current moment and no field. They read as 0, which matches
// nothing as long as the id list holds no 0.
uint32_t OperandID(HObject& calculator, const char* name)
{
    const HValue& operand = *calculator.GetProperty(name);
    return IsKeywordOperand(operand) ? 0 : operand.GetDWord();
}

// The calculator of a Calc or TimeCalc field; null for other fields.
HObject* CalculatorOf(HDBField* field)
{
    switch (field->GetType()) {
    case HDBFieldDefs::kCalc:
        return FindCalculator(field);
    case HDBFieldDefs::kTimeCalc:
        return FindTimeCalculator(field);
    default:
        return nullptr;
    }
}

// The ids of the "Fields" list in its order, read without loading the fields.
HDBFieldIDs ListedIDs(HObject* fields)
{
    HDBFieldIDs ids;
    auto* list = dynamic_cast<HContainerList*>(fields);
    if (!list)
        return ids;
    const HContainerList::MemberList& members = list->GetMembers();
    for (HContainerList::Position at = members.GetHeadPosition(); at; at = at->pNext)
        ids.push_back(members.ItemAt(at)->GetID());
    return ids;
}

// The listed fields that can be computed, in "Fields" list order.
std::vector<HDBField*> FieldsToCompute(HObject* fields, const HDBFieldIDs& ids)
{
    std::vector<HDBField*> ordered;
    // Walks the field list rather than ids, so the order of ids does not matter and an id given
    // twice is still computed once per record.
    for (uint32_t fid : ListedIDs(fields)) {
        if (!ContainsID(ids, fid))
            continue;
        HDBField* field = FindListedField(fields, fid);
        // Only fields with a calculator pass, which is why Compute can use the calculators it
        // finds without testing for null.
        if (field && CalculatorOf(field))
            ordered.push_back(field);
    }
    return ordered;
}

// Takes only fields from FieldsToCompute: whatever is not a Calc field is treated as a TimeCalc
// field.
HValue Compute(HObject* inner, HObject* fields, HObject* record, HDBField* field)
{
    if (field->GetType() == HDBFieldDefs::kCalc)
        return FindCalculator(field)->Calculate(record, field->GetID(), fields);
    return FindTimeCalculator(field)->Calculate(inner, record, field->GetID());
}

// Computes the fields for the record in order; when one throws, the
// values already set go back before the failure goes on.
void RecomputeRecord(HObject* inner, HObject* fields, HObject* record, const std::vector<HDBField*>& compute)
{
    HRecord* values = InterfaceOf<HRecord>(record);
    // A record without values is passed over silently, and the batch still counts it as done.
    if (!values)
        return;
    std::vector<std::pair<uint32_t, HValue>> before;
    try {
        for (HDBField* field : compute) {
            const uint32_t fid = field->GetID();
            // Computed before anything is noted or stored, so a calculation that throws leaves
            // nothing of its own field to undo.
            HValue result = Compute(inner, fields, record, field);
            // The old value is copied before SetValue replaces it. Storing at once, not after the
            // loop, lets the next fields read the new result as their operand.
            before.emplace_back(fid, *values->GetValue(fid));
            values->SetValue(fid, result);
        }
    } catch (...) {
        // Undone in the reverse order of storing, back to the state before the first field.
        for (auto undo = before.rbegin(); undo != before.rend(); ++undo)
            values->SetValue(undo->first, undo->second);
        throw;
    }
}

// Turns a refused commit into an exception, so that no batch goes on as if its records were
// stored.
void CommitOrThrow(uint32_t did)
{
    if (!CommitAndReloadDatabase(did))
        HTHROW(HServerException, kNotCommitted);
}

} // namespace

bool ContainsID(const HDBFieldIDs& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool DependsOnAny(HObject* calculator, const HDBFieldIDs& ids)
{
    if (!calculator)
        return false;
    if (IsCalcType(*calculator, "Operation"))
        return ContainsID(ids, OperandID(*calculator, "Operand1")) ||
               ContainsID(ids, OperandID(*calculator, "Operand2"));
    if (!IsCalcType(*calculator, "Sum"))
        return false;
    HVector* summed = InterfaceOf<HVector>(calculator->GetObject("SumFields"));
    if (!summed)
        return false;
    const int32_t count = summed->GetCount();
    // One summed field from the list is enough, so the search ends at the first match.
    for (int32_t index = 0; index < count; ++index) {
        if (ContainsID(ids, summed->GetAt(index)->GetDWord()))
            return true;
    }
    return false;
}

// fid only marks where the walk starts and is not added to ids, so a caller wanting its direct
// dependents puts it there first. With the list 5, 8, 9, where 8 reads 5 and 9 reads 8, ids {5}
// grows to {5, 8, 9}. One pass forward is enough because operands stand before their readers.
void CollectCalcDependents(HObject* fields, uint32_t fid, HDBFieldIDs& ids)
{
    const HDBFieldIDs listed = ListedIDs(fields);
    const auto start = std::find(listed.begin(), listed.end(), fid);
    if (start == listed.end())
        return;
    for (auto at = start + 1; at != listed.end(); ++at) {
        // Ids already listed are not appended again, so the result gains no duplicates.
        if (ContainsID(ids, *at))
            continue;
        HDBField* field = FindListedField(fields, *at);
        if (field && DependsOnAny(CalculatorOf(field), ids))
            ids.push_back(*at);
    }
}

bool CommitAndReloadDatabase(uint32_t did)
{
    HDBDatabase* database = GetDatabase(did);
    auto* inner = InterfaceOf<HPersist>(database->GetInner(-1));
    // Without an inner object or a store there is nothing to commit, which is reported like a
    // failed commit.
    HDatabase* store = inner ? inner->GetStore() : nullptr;
    if (!store)
        return false;
    return store->CommitAndReload(0);
}

// All objects are looked up afresh in each batch, since the commit ending the one before has
// reloaded the database's root. Pointers to records, fields or the row set must not be kept across
// that commit.
uint32_t RecalculateCalcFieldsBatch(uint32_t did, uint32_t head, const HDBFieldIDs& ids, HDBRecalcProgress* progress)
{
    HObject* inner = GetDatabaseInner(did, 0);
    HObject* fields = inner->GetObject("Fields");
    HObject* records = inner->GetObject("Records");
    HObject* rowSet = records ? records->GetObject("RowSet") : nullptr;
    HCollection* rows = InterfaceOf<HCollection>(rowSet);
    // A database without records ends the recomputation at once, and nothing is committed.
    if (!rows)
        return 0;
    rows->RemoveAll();
    rowSet->SetProperty("Rows", HValue().SetInt(kBatchRows));
    if (head != 0)
        rowSet->SetProperty("Head", HValue().SetInt(static_cast<int32_t>(head)));
    const std::vector<HDBField*> compute = FieldsToCompute(fields, ids);
    HIterator* walk = rows->GetIterator();
    while (walk && walk->HasNext()) {
        HObject* record = walk->GetNext();
        try {
            RecomputeRecord(inner, fields, record, compute);
        } catch (...) {
            // The head is read before the commit, because the record may not outlive the reload.
            // It names the failed record, so a new call starts with it again.
            if (progress)
                progress->head = static_cast<uint32_t>(record->GetProperty("RNumber")->GetDWord());
            // Keeps the finished records of this batch; the failed one was already restored by
            // RecomputeRecord. When this commit fails too, its 403 goes out in place of the
            // calculation's exception.
            CommitOrThrow(did);
            throw;
        }
        if (progress)
            ++progress->records;
    }
    // Read before the commit for the same reason as the record's number above.
    const uint32_t next = rowSet->GetProperty("Next")->GetDWord();
    CommitOrThrow(did);
    // Set only once the commit has succeeded. After a failed one, progress still holds the head it
    // had, which in RecalculateCalcFields is the start of this batch, while records already
    // includes its rows.
    if (progress)
        progress->head = next;
    return next;
}

void RecalculateCalcFields(uint32_t did, const HDBFieldIDs& ids, HDBRecalcProgress* progress)
{
    // Without this, an empty list would still walk and commit every batch.
    if (ids.empty())
        return;
    uint32_t head = 0;
    // Runs at least once, as head 0 means the start on the way in but the end on the way out.
    do
        head = RecalculateCalcFieldsBatch(did, head, ids, progress);
    while (head != 0);
}

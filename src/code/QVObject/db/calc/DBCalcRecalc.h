// Which calculated fields depend on a field, and their recomputation over
// every record of a database. A Calc or TimeCalc field reads only fields
// that stand before it in the database's "Fields" list, so computing in
// list order computes every operand before the fields that read it.
// Recomputation runs in batches of 1000 records, the database's store
// committed and reloaded after each, so that memory stays bounded.
#pragma once

#include <cstdint>
#include <vector>

class HObject;

using HDBFieldIDs = std::vector<uint32_t>;

bool ContainsID(const HDBFieldIDs& ids, uint32_t id);
// Whether the calculator reads a field of the list: an "Operation" through
// "Operand1" or "Operand2" (a keyword operand reads as 0), a "Sum" through
// "SumFields"; any other "CalcType" reads none.
bool DependsOnAny(HObject* calculator, const HDBFieldIDs& ids);
// Appends to ids the Calc and TimeCalc fields after the field fid in the
// "Fields" list whose calculators read a field of ids, those appended on
// the way included; nothing when no field has that id. Each field is met
// once, so fields that refer to each other end the walk too.
void CollectCalcDependents(HObject* fields, uint32_t fid, HDBFieldIDs& ids);

// How far a recomputation came: the records computed and stored, and the
// head from which a new call takes up again (0 when all are done).
struct HDBRecalcProgress {
    uint64_t records = 0;
    uint32_t head = 0;
};

// Recomputes the listed fields, in "Fields" list order, for the 1000
// records from head (0: from the first) and commits; answers the head of
// the next batch, 0 after the last. Ids of fields that are not Calc or
// TimeCalc fields with their calculator are passed over. HServerException
// 501 for an unknown database, 403 when the store does not commit. A
// calculation that throws leaves its record as it was, commits the records
// before it and throws on, with progress naming that record's head.
uint32_t RecalculateCalcFieldsBatch(uint32_t did, uint32_t head, const HDBFieldIDs& ids,
                                    HDBRecalcProgress* progress = nullptr);
// Every batch, from the first record to the last; nothing for an empty
// list. On a failure progress says how far the work came.
void RecalculateCalcFields(uint32_t did, const HDBFieldIDs& ids, HDBRecalcProgress* progress = nullptr);

// The database's store committed and its root reloaded; false when the
// store does not commit.
bool CommitAndReloadDatabase(uint32_t did);

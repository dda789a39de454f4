// Value index upkeep of the value editors (see DBValueEditorIndex.h).
#include "QVObject/db/editors/DBValueEditorIndex.h"

#include "QVObject/db/fields/HDBField.h"
#include "TXTools/process/HException.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Keeps a field's "Index" map in step with the record's stored value, through a replaceable upkeep
// object. Entries are keyed by the value read from the record at the time of the call, so a new
// value must be stored before AddEntry or MoveEntry runs.
constexpr int kInconsistentState = 101;
constexpr int kMissingObject = 501;

HDBValueIndexUpkeep*& BoundUpkeep()
{
    static HDBValueIndexUpkeep* upkeep = nullptr;
    return upkeep;
}

HMap& RequireIndex(HDBField& field)
{
    HMap* index = InterfaceOf<HMap>(field.GetObject("Index"));
    if (!index)
        HTHROW(HServerException, kMissingObject);
    return *index;
}

HValue CurrentValue(HDBField& field, HObject* record)
{
    HRecord* values = InterfaceOf<HRecord>(record);
    if (!values)
        HTHROW(HServerException, kMissingObject);
    return *values->GetValue(field.GetID());
}

} // namespace

void HDBValueIndexUpkeep::AddEntry(HDBField& field, HObject* record)
{
    const HValue value = CurrentValue(field, record);
    if (!RequireIndex(field).Add(value, record))
        HTHROW(HServerException, kInconsistentState);
}

// A remove and an add rather than the index's key change: both normalise
// the key as the entry was stored, which a key change does not.
void HDBValueIndexUpkeep::MoveEntry(HDBField& field, HObject* record, const HValue& oldValue)
{
    const HValue value = CurrentValue(field, record);
    HMap& index = RequireIndex(field);
    const uint32_t id = record->GetID();
    // A record missing under its old value is not an error; the remove is skipped and the entry is
    // simply added.
    const bool present = index.Exists(oldValue, id) != 0;
    // Equal values alone are not enough to stop here: without an existing entry, the add below
    // still has to run.
    if (present && oldValue == value)
        return;
    if (present && !index.Remove(oldValue, id))
        HTHROW(HServerException, kInconsistentState);
    if (index.Add(value, record))
        return;
    // The old entry was already removed, so it is added again before the throw to leave the index
    // as it was found.
    if (present)
        index.Add(oldValue, record);
    HTHROW(HServerException, kInconsistentState);
}

void HDBValueIndexUpkeep::RemoveEntry(HDBField& field, HObject* record)
{
    field.RemoveIndexEntry(record);
}

void HDBValueIndexUpkeep::ApplyRecordChanges(HObject*, HObject*, const HValue&, const std::map<uint32_t, HValue>&) {}

HDBValueIndexUpkeep& GetValueIndexUpkeep()
{
    static HDBValueIndexUpkeep builtIn;
    HDBValueIndexUpkeep* bound = BoundUpkeep();
    // The binding is looked up on each call, so a later SetValueIndexUpkeep takes effect at once
    // and null returns to the built-in object.
    return bound ? *bound : builtIn;
}

void SetValueIndexUpkeep(HDBValueIndexUpkeep* upkeep)
{
    BoundUpkeep() = upkeep;
}

// How a field's value index follows a record's value when a value editor
// (through HDBField::AddIndexEntry and UpdateIndexEntry) changes it. The
// built-in upkeep works on the field's own "Index" map only; the
// full index maintenance (per-creator copies, composite indexes) binds an
// upkeep of its own in its place. Each operation either completes or, when
// it throws, leaves every index as it found it.
#pragma once

#include <cstdint>
#include <map>

#include "TXTools/values/HValue.h"

class HDBField;
class HObject;

class HDBValueIndexUpkeep {
public:
    virtual ~HDBValueIndexUpkeep() = default;

    // The record's value of the field goes into the field's index. Server
    // error 501 without an "Index" map, 101 when the index refuses.
    virtual void AddEntry(HDBField& field, HObject* record);
    // The record's entry moves from the old value to the record's current
    // value; an entry not found under the old value is added. Errors as
    // AddEntry.
    virtual void MoveEntry(HDBField& field, HObject* record, const HValue& oldValue);
    // The record's entry under its current value leaves the index; nothing
    // without an index.
    virtual void RemoveEntry(HDBField& field, HObject* record);
    // The database's composite indexes follow a record whose fields changed
    // (old values by field id, and its "MTime" before the change). The
    // built-in upkeep keeps no composite index, so it does nothing.
    virtual void ApplyRecordChanges(HObject* inner, HObject* record, const HValue& oldMTime,
                                    const std::map<uint32_t, HValue>& oldValues);
};

HDBValueIndexUpkeep& GetValueIndexUpkeep();
// Binds the index maintenance of the process (null: the built-in upkeep).
void SetValueIndexUpkeep(HDBValueIndexUpkeep* upkeep);

// HDBRecordChangeSet: the old values of the record being saved, one per
// changed field, gathered while its value editors run and applied to the
// database's composite indexes once all fields are done. One set serves the
// process; whoever edits a record resets it for that record first.
#pragma once

#include <cstdint>
#include <map>

#include "TXTools/values/HValue.h"

class HObject;

class HDBRecordChangeSet {
public:
    // Forgets every recorded change and keeps a copy of the record's "MTime".
    void Reset(HObject* record);
    // Records a copy of the old value unless the field is recorded already:
    // the value before the first change is the one the indexes hold.
    void AddChange(uint32_t fieldID, const HValue& oldValue);
    // The composite indexes of the database follow the record, from the
    // kept "MTime" and the recorded old values.
    void ApplyToCompositeIndexes(HObject* inner, HObject* record);

    // The recorded old value of the field, null when it did not change.
    const HValue* FindOldValue(uint32_t fieldID) const;
    const std::map<uint32_t, HValue>& GetOldValues() const { return m_oldValues; }
    const HValue& GetOldMTime() const { return m_oldMTime; }

private:
    std::map<uint32_t, HValue> m_oldValues;
    HValue m_oldMTime;
};

HDBRecordChangeSet& GetRecordChangeSet();

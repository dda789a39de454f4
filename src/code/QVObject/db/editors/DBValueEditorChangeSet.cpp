// The record change set (see DBValueEditorChangeSet.h).
#include "QVObject/db/editors/DBValueEditorChangeSet.h"

#include "QVObject/db/editors/DBValueEditorIndex.h"
#include "objects/model/HObject.h"

// Collects the old field values of one record save in a process-wide set, from Reset through
// AddChange to the composite index update, which reads them together with the kept "MTime".
void HDBRecordChangeSet::Reset(HObject* record)
{
    m_oldValues.clear();
    m_oldMTime = record ? *record->GetProperty("MTime") : HValue();
}

void HDBRecordChangeSet::AddChange(uint32_t fieldID, const HValue& oldValue)
{
    // try_emplace ignores a repeated field: 5 changed to 7 and then to 9 still keeps 5.
    m_oldValues.try_emplace(fieldID, oldValue);
}

void HDBRecordChangeSet::ApplyToCompositeIndexes(HObject* inner, HObject* record)
{
    GetValueIndexUpkeep().ApplyRecordChanges(inner, record, m_oldMTime, m_oldValues);
}

const HValue* HDBRecordChangeSet::FindOldValue(uint32_t fieldID) const
{
    auto found = m_oldValues.find(fieldID);
    return found == m_oldValues.end() ? nullptr : &found->second;
}

HDBRecordChangeSet& GetRecordChangeSet()
{
    static HDBRecordChangeSet set;
    return set;
}

// The address index and its nodes (see HAddressStringRelation.h).
#include "QVObject/address/HAddressStringRelation.h"

#include "objects/btree/TextKeyOrder.h"
#include "objects/btree/TextMapRecord.h"

// Keeps an address index's count, root and key form in one record, and converts an index of the
// older form when it is first changed. Read notes the stored form, and OnAdd and OnKeyChange call
// RebuildOlderForm before the base class handles the entry. Reading alone converts nothing.
const char* HAddressNode::ClassName() const
{
    return kClassName;
}

HAddressStringRelation::HAddressStringRelation(HDatabase* store) : HRelationMap(store)
{
    SetReverse(0);
}

const char* HAddressStringRelation::ClassName() const
{
    return kClassName;
}

void HAddressStringRelation::Read(HDatabaseBuffer& stream)
{
    HTextMapRecord record;
    if (ReadTextMapRecord(stream, record)) {
        m_normalizationKind = record.normalization;
        m_formatState = record.kind;
    } else {
        // Without a readable record the keys count as not normalized.
        m_normalizationKind = kNoNormalization;
        m_formatState = kOlderForm;
    }
    SetStoredState(record.count, record.rootID);
}

void HAddressStringRelation::Write(HDatabaseBuffer& stream)
{
    WriteTextMapRecord(stream, {GetEntryCount(), GetRootID(), m_normalizationKind, m_formatState});
}

void HAddressStringRelation::NormalizeKey(HValue& key)
{
    NormalizeTextValue(m_normalizationKind, key);
}

bool HAddressStringRelation::RebuildOlderForm()
{
    if (m_formatState != kOlderForm)
        return false;
    // Set before Rebuild, so that an OnAdd or OnKeyChange reached during it would not start
    // another rebuild.
    m_formatState = kCurrentForm;
    SetModified();
    Rebuild();
    return true;
}

int HAddressStringRelation::OnAdd(HObject* object, const HValue& key)
{
    RebuildOlderForm();
    return HRelationMap::OnAdd(object, key);
}

int HAddressStringRelation::OnKeyChange(HAddressItem* item, const HValue& key)
{
    RebuildOlderForm();
    return HRelationMap::OnKeyChange(item, key);
}

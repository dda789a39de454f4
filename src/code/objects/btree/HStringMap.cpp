// The text key maps (see HStringMap.h).
#include "objects/btree/HStringMap.h"

#include "objects/btree/TextKeyOrder.h"
#include "objects/btree/TextMapRecord.h"

namespace {

// A key sought in a map of the legacy order.
constexpr int kLegacyOrderLine = 89;

} // namespace

const char* HStringNode::ClassName() const
{
    return kClassName;
}

const char* HStringMap::ClassName() const
{
    return kClassName;
}

// The older record carries no kinds, so the normalisation kind stays as it was, which is none for
// a new map.
void HStringMap::Read(HDatabaseBuffer& stream)
{
    HTextMapRecord record;
    if (!ReadTextMapRecord(stream, record)) {
        SetStoredState(record.count, record.rootID);
        m_comparisonKind = kLegacyOrder;
        return;
    }
    SetStoredState(record.count, record.rootID);
    m_normalizationKind = record.normalization;
    m_comparisonKind = record.kind;
}

void HStringMap::Write(HDatabaseBuffer& stream)
{
    // A map still in the legacy order goes out in the 16-byte form with comparison kind 1, so
    // reading it back gives the legacy order again.
    WriteTextMapRecord(stream, {GetEntryCount(), GetRootID(), static_cast<uint16_t>(m_normalizationKind),
                                static_cast<uint16_t>(m_comparisonKind)});
}

int HStringMap::CompareKey(HStringItem* item, const HValue& key)
{
    // CompareText would treat kind 1 as byte order and could send the search down the wrong branch
    // of a tree sorted otherwise.
    if (m_comparisonKind == kLegacyOrder)
        ThrowTreeFailure(1, kLegacyOrderLine);
    return CompareText(m_comparisonKind, item->GetKey().GetText(), key.GetString());
}

int HStringMap::CompareItems(HStringItem* a, HStringItem* b)
{
    return CompareText(m_comparisonKind, a->GetKey().GetText(), b->GetKey().GetText());
}

void HStringMap::NormalizeKey(HValue& key)
{
    NormalizeTextValue(m_normalizationKind, key);
}

bool HStringMap::ConvertLegacyOrder()
{
    if (m_comparisonKind != kLegacyOrder)
        return false;
    // The kind changes before Rebuild because both compare methods read it; left at 1, CompareKey
    // would throw.
    m_comparisonKind = kByteOrder;
    SetModified();
    Rebuild();
    return true;
}

int HStringMap::OnAdd(HObject* object, const HValue& key)
{
    // A refused add returns before the conversion, so it leaves the tree as it was.
    if (!HBTreeMap::OnAdd(object, key))
        return 0;
    ConvertLegacyOrder();
    return 1;
}

int HStringMap::OnKeyChange(HStringItem*, const HValue&)
{
    ConvertLegacyOrder();
    return 1;
}

const char* HUniqueStringMap::ClassName() const
{
    return kClassName;
}

HObject* HUniqueStringMap::Lookup(const HValue& key)
{
    if (key.GetTag() != HValue::kInteger)
        return LookupFoundKey(key);
    // The key becomes a real text value, since text is the only tag the items accept as a key:
    // integer 42 is sought as "42".
    HValue text;
    text.SetString(key.GetString());
    return LookupFoundKey(text);
}

const char* HUniqueStringRelation::ClassName() const
{
    return kClassName;
}

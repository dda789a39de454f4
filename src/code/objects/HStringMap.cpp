// The text key maps (see HStringMap.h).
#include "objects/HStringMap.h"

#include "objects/TextKeyOrder.h"

namespace {

// The high half of the format marker that starts the current record form.
constexpr uint32_t kFormatMarker = 0xFFFE;
constexpr int16_t kFormatVersion = 1;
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

void HStringMap::Read(HDatabaseBuffer& stream)
{
    // The legacy form begins with the entry count, the current one with the version in the low
    // half and the marker in the high half. A count that is not negative never has the marker
    // there.
    const int32_t first = stream.ReadInt();
    const uint32_t rootID = stream.ReadDWord();
    if (static_cast<uint32_t>(first) >> 16 != kFormatMarker) {
        SetStoredState(first, rootID);
        // This kind makes CompareKey refuse lookups until ConvertLegacyOrder has run.
        m_comparisonKind = kLegacyOrder;
        return;
    }
    const int32_t count = stream.ReadInt();
    SetStoredState(count, rootID);
    // The cast undoes the sign of the 16-bit read: a stored 65535 comes back as -1 and must not
    // stay negative.
    m_normalizationKind = static_cast<uint16_t>(stream.ReadShort());
    m_comparisonKind = static_cast<uint16_t>(stream.ReadShort());
}

void HStringMap::Write(HDatabaseBuffer& stream)
{
    // The version goes before the marker because Read expects the marker in the high half of the
    // first integer.
    stream.WriteShort(kFormatVersion);
    stream.WriteShort(static_cast<int16_t>(kFormatMarker));
    stream.WriteDWord(GetRootID());
    stream.WriteInt(GetEntryCount());
    stream.WriteShort(static_cast<int16_t>(m_normalizationKind));
    stream.WriteShort(static_cast<int16_t>(m_comparisonKind));
}

int HStringMap::CompareKey(HStringItem* item, const HValue& key)
{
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
    if (key.GetTag() != HValue::kString || !HasNormalForm(m_normalizationKind))
        return;
    // The key's text is normalized in a copy and then put back.
    HBasicString<> text(key.GetText());
    NormalizeText(m_normalizationKind, text);
    key.SetString(text);
}

void HStringMap::ConvertLegacyOrder()
{
    if (m_comparisonKind != kLegacyOrder)
        return;
    // The kind changes before Rebuild because CompareItems reads it, and items must be compared in
    // the new order.
    m_comparisonKind = kByteOrder;
    SetModified();
    Rebuild();
}

int HStringMap::OnAdd(HObject* object, const HValue& key)
{
    if (!HBTreeMap::OnAdd(object, key))
        return 0;
    // Conversion waits for the base class to accept the object, so a refused add leaves the map as
    // it was.
    ConvertLegacyOrder();
    return 1;
}

int HStringMap::OnKeyChange(HStringItem*, const HValue&)
{
    // A key change converts a legacy map just as an add does, and no key is refused here.
    ConvertLegacyOrder();
    return 1;
}

const char* HUniqueStringMap::ClassName() const
{
    return kClassName;
}

HObject* HUniqueStringMap::Lookup(const HValue& key)
{
    // Keys are compared as text, so the integer 42 is looked up as the string "42".
    if (key.GetTag() != HValue::kInteger)
        return LookupFoundKey(key);
    HValue text;
    text.SetString(key.GetString());
    return LookupFoundKey(text);
}

const char* HUniqueStringRelation::ClassName() const
{
    return kClassName;
}

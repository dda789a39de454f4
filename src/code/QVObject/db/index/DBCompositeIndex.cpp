// The composite index (see DBCompositeIndex.h).
#include "QVObject/db/index/DBCompositeIndex.h"

#include <algorithm>

#include "TXTools/process/HException.h"
#include "objects/model/HArgs.h"
#include "objects/model/HRecord.h"

namespace {

// An entry compared without its map.
constexpr int kItemCompareLine = 1290;
constexpr int kMissingList = 501;

} // namespace

void HDBCompositeIndexItem::Read(HDatabaseBuffer& stream)
{
    // The reading order must mirror Write: id, count, values. Old values are cleared first because
    // the entries read are appended.
    m_id = stream.ReadDWord();
    m_values.clear();
    stream.ReadCountedEntries([&] { m_values.emplace_back().Read(stream); });
}

void HDBCompositeIndexItem::Write(HDatabaseBuffer& stream)
{
    stream.WriteDWord(m_id);
    stream.WriteInt(static_cast<int32_t>(m_values.size()));
    for (const HValue& value : m_values)
        value.Write(stream);
}

int HDBCompositeIndexItem::IsValidKeyValue(const HValue& key)
{
    return CompositeKeyOf(key) != nullptr;
}

int HDBCompositeIndexItem::CompareKeyValue(const HValue&) const
{
    ThrowTreeFailure(1, kItemCompareLine);
}

int HDBCompositeIndexItem::CompareKeys(const HDBCompositeIndexItem&) const
{
    ThrowTreeFailure(1, kItemCompareLine);
}

void HDBCompositeIndexItem::SetKey(const HValue& key)
{
    const HDBCompositeIndexItem* composite = CompositeKeyOf(key);
    // A key that points to this very entry needs no copy, and a value that is no composite key
    // leaves the present values as they are.
    if (composite && composite != this)
        m_values = composite->m_values;
}

const HDBCompositeIndexItem* CompositeKeyOf(const HValue& key)
{
    if (key.GetTag() != HValue::kObject)
        return nullptr;
    // Only a standing-alone wrap passes the cast; an object of another class gives null, so
    // callers can test any value with this function.
    return dynamic_cast<HDBCompositeIndexItemWrap*>(key.GetObject());
}

int32_t CompareCompositeKeys(const HDBCompositeIndexItem& a, const HDBCompositeIndexItem& b, HVector& reverse,
                             int kind)
{
    // A negative count is raised to 0 before the cast, since as a size_t it would become huge.
    // Keys of 3 and 2 values with a reverse list of 3 are compared at 2 positions, so keys that
    // differ only in the third value count as equal.
    const size_t positions = std::min({a.GetValues().size(), b.GetValues().size(),
                                       static_cast<size_t>(std::max(reverse.GetCount(), 0))});
    for (size_t i = 0; i < positions; ++i) {
        const int32_t order = CompareIndexKeys(a.GetValues()[i], b.GetValues()[i], kind);
        if (order == 0)
            continue;
        const HValue* descending = reverse.GetAt(static_cast<int32_t>(i));
        // With keys (5, "a") and (5, "b") and reverse flags (0, 1), position 0 ties and position 1
        // decides, turned round by its flag. A missing flag means ascending.
        return descending && descending->GetInt() != 0 ? ReverseIndexOrder(order) : order;
    }
    return 0;
}

void CompositeKeyOfRecord(HDBCompositeIndexMap& map, HObject* record, HVector& parts, HDBCompositeIndexItem& key)
{
    HDBCompositeIndexItem::Values& values = key.GetValues();
    // Every slot is reset, because the key object may be used again for another record. A part
    // that cannot be resolved keeps its empty value, so the later values stay at the positions of
    // their parts and reverse flags.
    values.assign(static_cast<size_t>(std::max(parts.GetCount(), 0)), HValue());
    HRecord* fields = InterfaceOf<HRecord>(record);
    for (size_t i = 0; i < values.size(); ++i) {
        const HValue* part = parts.GetAt(static_cast<int32_t>(i));
        if (!part)
            continue;
        if (part->GetTag() == HValue::kString)
            values[i] = *record->GetProperty(part->GetText());
        else if (fields && (part->GetTag() == HValue::kInteger || part->GetTag() == HValue::kReal))
            values[i] = *fields->GetValue(part->GetDWord());
        // Stored entries are normalised through NormalizeItemKey, so a key built here must pass
        // the same step to compare equal with them.
        map.NormalizeKey(values[i]);
    }
}

const char* HDBCompositeIndexNode::ClassName() const
{
    return kClassName;
}

const char* HDBCompositeIndexRelationNode::ClassName() const
{
    return kClassName;
}

const HValue* HDBCompositeIndexRowSet::Call(const char* method, HArgs& args)
{
    if (StrICmp(method, "SetHead") != 0)
        return Base::Call(method, args);
    auto* map = dynamic_cast<HDBCompositeIndexMap*>(GetMap());
    if (args.GetCount() < 2 || !map)
        return &HValue::GetNullValue();
    HObject* record = args.GetAt(0)->GetObject();
    HVector* parts = InterfaceOf<HVector>(args.GetAt(1)->GetObject());
    // Unsuitable arguments leave the head of an earlier call in place.
    if (!InterfaceOf<HRecord>(record) || !parts)
        return &HValue::GetNullValue();
    // The key is built in a member rather than a local, because the "Head" value set next points
    // to the key object and must not outlive it.
    CompositeKeyOfRecord(*map, record, *parts, m_head);
    SetProperty("Head", m_head.KeyValue());
    return &HValue::GetNullValue();
}

const char* HDBCompositeIndexMap::ClassName() const
{
    return kClassName;
}

void HDBCompositeIndexMap::Read(HDatabaseBuffer& stream)
{
    // The two ids follow the base record in the same order as in Write; changing one side alone
    // would make stored maps unreadable.
    ReadMapRecord(stream);
    m_partsID = stream.ReadDWord();
    m_reverseID = stream.ReadDWord();
}

void HDBCompositeIndexMap::Write(HDatabaseBuffer& stream)
{
    WriteMapRecord(stream);
    stream.WriteDWord(m_partsID);
    stream.WriteDWord(m_reverseID);
}

int HDBCompositeIndexMap::CompareKey(HDBCompositeIndexItem* item, const HValue& key)
{
    RequireComparableKeys();
    const HDBCompositeIndexItem* composite = CompositeKeyOf(key);
    if (!composite)
        return -1;
    // The directions are asked from the store for each comparison, so the reverse list must be
    // loadable before anything is sought or added.
    return CompareCompositeKeys(*item, *composite, GetReverseFlags(), GetComparisonKind());
}

int HDBCompositeIndexMap::CompareItems(HDBCompositeIndexItem* a, HDBCompositeIndexItem* b)
{
    RequireComparableKeys();
    return CompareCompositeKeys(*a, *b, GetReverseFlags(), GetComparisonKind());
}

void HDBCompositeIndexMap::NormalizeItemKey(HDBCompositeIndexItem* item)
{
    for (HValue& value : item->GetValues())
        NormalizeKey(value);
}

void HDBCompositeIndexMap::SetItemKey(HDBCompositeIndexItem* item, const HValue& key)
{
    item->SetKey(key);
}

int HDBCompositeIndexMap::ChangeKey(const HValue& oldKey, uint32_t id, const HValue& newKey)
{
    // Identity of the key objects is tested, not their contents: two separate wraps with equal
    // values still go through MoveEntry.
    if (oldKey.GetTag() == HValue::kObject && newKey.GetTag() == HValue::kObject &&
        oldKey.GetObject() == newKey.GetObject())
        return 1;
    return MoveEntry(oldKey, id, newKey, false);
}

void HDBCompositeIndexMap::SetParts(HPersist* list)
{
    // Only the id is kept, so the list must be found under it in this map's store. Null stores 0,
    // which LoadList later answers with an exception.
    m_partsID = list ? list->GetID() : 0;
    SetModified();
}

void HDBCompositeIndexMap::SetReverseFlags(HPersist* list)
{
    m_reverseID = list ? list->GetID() : 0;
    SetModified();
}

HVector& HDBCompositeIndexMap::LoadList(uint32_t id)
{
    int loadedNow = 0;
    int found = 0;
    // Id 0 is never looked up; it ends in the same exception as an object that is missing or no
    // vector.
    HPersist* object = id != 0 ? GetStore()->LoadObject(id, &loadedNow, &found) : nullptr;
    HVector* list = InterfaceOf<HVector>(object);
    if (!list)
        HTHROW(HServerException, kMissingList);
    return *list;
}

const char* HDBCompositeIndexRelation::ClassName() const
{
    return kClassName;
}

int HDBCompositeIndexRelation::Remove(const HValue&, uint32_t id)
{
    int loadedNow = 0;
    int found = 0;
    HPersist* object = id != 0 ? GetStore()->LoadObject(id, &loadedNow, &found) : nullptr;
    if (!InterfaceOf<HRecord>(object))
        return 0;
    HDBCompositeIndexItemWrap key;
    // The key comes from the record's present values, so the entry has to be removed while the
    // record still holds the values it was filed under. The local wrap lives until the base
    // removal has returned.
    CompositeKeyOfRecord(*this, object, GetParts(), key);
    return HRelationMap::Remove(key.KeyValue(), id);
}

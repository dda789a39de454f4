// The field index (see DBIndexMap.h).
#include "QVObject/db/DBIndexMap.h"

#include <memory>

#include "objects/TextKeyOrder.h"
#include "objects/TextMapRecord.h"

namespace {

// A key compared in an index of the legacy order.
constexpr int kLegacyOrderLine = 1181;

} // namespace

const char* HDBIndexNode::ClassName() const
{
    return kClassName;
}

const char* HDBIndexRelationNode::ClassName() const
{
    return kClassName;
}

const char* HDBIndexMap::ClassName() const
{
    return kClassName;
}

void HDBIndexMap::Read(HDatabaseBuffer& stream)
{
    HTextMapRecord record;
    const bool current = ReadTextMapRecord(stream, record);
    SetStoredState(record.count, record.rootID);
    m_normalizationKind = current ? record.normalization : kNoNormalization;
    m_comparisonKind = current ? record.kind : kLegacyOrder;
}

void HDBIndexMap::Write(HDatabaseBuffer& stream)
{
    WriteTextMapRecord(stream, {GetEntryCount(), GetRootID(), m_normalizationKind, m_comparisonKind});
}

int HDBIndexMap::CompareKey(HDBIndexItem* item, const HValue& key)
{
    if (m_comparisonKind == kLegacyOrder)
        ThrowTreeFailure(1, kLegacyOrderLine);
    return CompareIndexKeys(item->GetKey(), key, m_comparisonKind);
}

int HDBIndexMap::CompareItems(HDBIndexItem* a, HDBIndexItem* b)
{
    return CompareKey(a, b->GetKey());
}

void HDBIndexMap::NormalizeKey(HValue& key)
{
    NormalizeTextValue(m_normalizationKind, key);
}

int HDBIndexMap::OnAdd(HObject* object, const HValue&)
{
    HPersist* member = InterfaceOf<HPersist>(object);
    return member && member->GetID() != 0;
}

int HDBIndexMap::ChangeKey(const HValue& oldKey, uint32_t id, const HValue& newKey)
{
    if (oldKey.Compare(newKey) == 0)
        return 1;
    if (!LoadRoot())
        return 0;
    HPersist* object = nullptr;
    if (!GetRoot()->Remove(oldKey, id, &object))
        return 0;
    std::unique_ptr<HDBIndexItem> item(NewTreeItem<HDBIndexItem>(kMapFailureLines.entryItem));
    item->Set(id, object);
    SetItemKey(item.get(), newKey);
    if (!OnKeyChange(item.get(), newKey)) {
        OnRemove(object);
        NoteEntryRemoved();
        return 0;
    }
    try {
        InsertItem(item.get());
    } catch (...) {
        // The entry is out of the tree; the count follows.
        NoteEntryRemoved();
        throw;
    }
    item.release();
    NoteEntriesReplaced();
    return 1;
}

const char* HDBIndexRelation::ClassName() const
{
    return kClassName;
}

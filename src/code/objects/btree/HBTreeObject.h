// HBTreeObject<T, R>: a record (R) that keeps its numbered values as the
// entries of its own B-tree instead of one list in its record, so that a
// record with very many values loads and rewrites only the nodes it touches.
// It is the tree itself: the record holds the entry count and the root id,
// and reaches its values through the record interface; walks over the values
// use the tree's cursor (the record iterator seeks the root and takes items).
#pragma once

#include <cstdint>

#include "objects/btree/HBTreeBase.h"
#include "objects/btree/HBTreeNode.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/SharedValues.h"

// The nodes of a record's tree are the generic nodes.
template <class T>
using HBTreeObjectNode = HBTreeNode<T>;

// The failure lines of the large record's tree.
inline constexpr HBTreeFailureLines kRecordFailureLines = {831, 501, 753, 494, 143, 789, 238};

template <class T, class R>
class HBTreeObject : public R, public HBTreeBase<T>, public HIterator {
public:
    using Tree = HBTreeBase<T>;

    explicit HBTreeObject(HDatabase* store) : R(store), Tree(kRecordFailureLines) {}

    // "Count": the number of values; other names as the record's properties.
    const HValue* GetProperty(const char* name) override;
    using R::SetProperty;
    // "Reverse", "CanIterate", "CanDeactivate" set the flags; other names
    // are the record's properties.
    int SetProperty(const char* name, const HValue& value) override;
    // The whole tree, then the record.
    void Delete() override;
    // Entry count, root id, then the record's properties, children and
    // relations (a record written without them reads back with none).
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;

    int32_t GetValueCount() override { return this->GetEntryCount(); }
    int IsValueListEmpty() override { return this->GetEntryCount() == 0; }
    // Any value is stored as it is, the empty one included; 1.
    int SetValue(uint32_t number, const HValue& value) override;
    int RemoveValue(uint32_t number) override;
    void RemoveAllValues() override;
    const HValue* GetValue(uint32_t number) override;
    int HasValue(uint32_t number) override { return this->FindKey(NumberKey(number), nullptr) != nullptr; }

    int HasNext() override { return this->HasNextEntry(); }
    // HToolsException 1 outside an iteration.
    HObject* GetNext() override { return this->NextEntry()->GetLoadedObject(); }

    HPersist* GetTreeObject() override { return this; }
    int IsValidKey(const HValue& key) override { return T::IsValidKeyValue(key); }
    int CompareKey(T* item, const HValue& key) override { return item->CompareKeyValue(key); }
    int CompareItems(T* a, T* b) override { return a->CompareKeys(*b); }
    void SetItemKey(T* item, const HValue& key) override { item->SetKey(key); }

private:
    static HValue NumberKey(uint32_t number)
    {
        HValue key;
        key.SetInt(static_cast<int32_t>(number));
        return key;
    }
};

template <class T, class R>
const HValue* HBTreeObject<T, R>::GetProperty(const char* name)
{
    if (IsPropertyName(name, "Count"))
        return GetSharedIntegerValue(this->GetEntryCount());
    return R::GetProperty(name);
}

template <class T, class R>
int HBTreeObject<T, R>::SetProperty(const char* name, const HValue& value)
{
    return this->SetFlagProperty(name, value) ? 1 : R::SetProperty(name, value);
}

template <class T, class R>
void HBTreeObject<T, R>::Delete()
{
    this->DeleteTree();
    R::Delete();
}

template <class T, class R>
void HBTreeObject<T, R>::Read(HDatabaseBuffer& stream)
{
    const int32_t count = stream.ReadInt();
    this->SetStoredState(count, stream.ReadDWord());
    if (stream.GetRemaining() > 0)
        HTarget::Read(stream);
}

template <class T, class R>
void HBTreeObject<T, R>::Write(HDatabaseBuffer& stream)
{
    stream.WriteInt(this->GetEntryCount());
    stream.WriteDWord(this->GetRootID());
    HTarget::Write(stream);
}

template <class T, class R>
int HBTreeObject<T, R>::SetValue(uint32_t number, const HValue& value)
{
    const HValue key = NumberKey(number);
    HBTreeNode<T>* leaf = nullptr;
    if (T* item = this->FindKey(key, &leaf)) {
        item->GetValue() = value;
        leaf->SetModified();
        return 1;
    }
    this->InsertNewEntry([&](T* item) {
        item->SetKey(key);
        item->GetValue() = value;
    });
    return 1;
}

template <class T, class R>
int HBTreeObject<T, R>::RemoveValue(uint32_t number)
{
    return this->RemoveEntry(NumberKey(number), 0, nullptr);
}

template <class T, class R>
void HBTreeObject<T, R>::RemoveAllValues()
{
    this->DeleteTree();
}

template <class T, class R>
const HValue* HBTreeObject<T, R>::GetValue(uint32_t number)
{
    T* item = this->FindKey(NumberKey(number), nullptr);
    return item ? &item->GetValue() : &HValue::GetNullValue();
}

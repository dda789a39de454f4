// HBTreeMap<T>: a stored, ordered index from keys to stored objects of the
// same store, made of one map object (entry count and root id) and the
// HBTreeNode<T> objects it creates as it grows. Scripts and application code
// reach it through HMap by key value; the item type T decides key kind and
// order, the concrete classes whether keys repeat and whether the map owns,
// refers to or links back to its objects (the OnAdd/OnRemove hooks).
#pragma once

#include <cstdint>
#include <memory>

#include "objects/btree/HBTreeBase.h"
#include "objects/btree/HBTreeNode.h"
#include "objects/calendar/HCalendar.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/SharedValues.h"

template <class T>
class HBTreeCollection;

// The failure lines of the maps.
inline constexpr HBTreeFailureLines kMapFailureLines = {852, 886, 747, 488, 861, 783, 569};

template <class T>
class HBTreeMap : public HPersist, public HCalendar, public HIterator, public HBTreeBase<T> {
public:
    using ItemType = T;
    using Node = HBTreeNode<T>;
    using Tree = HBTreeBase<T>;

    explicit HBTreeMap(HDatabase* store) : HPersist(store), Tree(kMapFailureLines) {}

    // Kind 7 answers the map part; the calendar kind only calendar maps.
    void* GetInterface(int kind) override;
    // "Count": the entry count (a shared value the next such answer overwrites).
    const HValue* GetProperty(const char* name) override;
    using HPersist::SetProperty;
    // "Reverse", "CanIterate", "CanDeactivate": the flag is 1 for a nonzero
    // integer form, else 0. Other names are ignored (0).
    int SetProperty(const char* name, const HValue& value) override;
    // "RowSet": the page view.
    HObject* GetObject(const char* name) override;

    // The whole tree (each entry through OnRemove), then the map.
    void Delete() override;
    // Entry count (signed 32-bit), root id (unsigned 32-bit).
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;

    // Map operations. Keys of an invalid kind are refused before the tree is
    // touched (not by Remove and Detach, which take any value).
    int Add(const HValue& key, HObject* object) override { return AddEntry(key, object); }
    int Remove(const HValue& key, uint32_t id) override;
    void RemoveAll() override;
    int Exists(const HValue& key, uint32_t id) override { return this->FindEntry(key, id, nullptr) != nullptr; }
    int Contains(const HValue& key) override { return this->FindKey(key, nullptr) != nullptr; }
    HObject* GetEntryObject(const HValue& key, uint32_t id) override;
    // The row set listing every entry with the key (null without one).
    HObject* Lookup(const HValue& key) override;
    int ChangeKey(const HValue& oldKey, uint32_t id, const HValue& newKey) override;
    // Starts at the first entry in iteration order; objects come out only
    // while "CanIterate" is set.
    HIterator* Iterate() override;
    // Adds an object that already has an id, unless the entry exists; no
    // OnAdd. Refused by relation maps.
    int Insert(const HValue& key, HObject* object) override;
    // Drops the entry without OnRemove: the object stays. Refused by relation maps.
    int Detach(const HValue& key, HObject* object) override;

    int HasNext() override { return this->HasNextEntry(); }
    // HToolsException 1 outside an iteration started by Iterate.
    HObject* GetNext() override { return GetItemObject(this->NextEntry()); }

    virtual HBTreeCollection<T>* GetRowSet() { return nullptr; }
    // What the iterator hands out for an entry: its loaded object here; the
    // calendar maps hand out a wrapper showing the entry instead.
    virtual HObject* GetItemObject(T* item) { return item->GetLoadedObject(); }
    // Attaches an object without id (1); refuses one that has an id (0).
    virtual int OnAdd(HObject* object, const HValue& key);
    // Deletes the object (when there is one); 1.
    virtual int OnRemove(HObject* object);
    virtual int OnKeyChange(T*, const HValue&) { return 1; }
    // Re-inserts every entry into a fresh tree; the count stays, no object
    // reaches OnRemove.
    virtual void Rebuild();

    // The item type's key rules.
    HPersist* GetTreeObject() override { return this; }
    int IsValidKey(const HValue& key) override { return T::IsValidKeyValue(key); }
    int CompareKey(T* item, const HValue& key) override { return item->CompareKeyValue(key); }
    int CompareItems(T* a, T* b) override { return a->CompareKeys(*b); }
    void SetItemKey(T* item, const HValue& key) override { item->SetKey(key); }
    void OnDeleteEntry(T* item) override { OnRemove(item->GetID() ? item->GetObject(GetStore()) : nullptr); }

    // The shared body of the add operations: valid key, map with an id,
    // object of this store accepted by OnAdd; no duplicate is refused.
    int AddEntry(const HValue& key, HObject* object);

protected:
    // The object as a stored object of this map's store, with an id; null otherwise.
    HPersist* StoredMember(HObject* object);
    bool IsRelationMap() { return GetInterface(IFACE_RELATION) != nullptr; }
    // The forms of the maps whose keys are unique: Add refuses a present
    // key, RemoveKey removes (with OnRemove) and Lookup answers the object
    // of the entry FindKey finds.
    int AddUnique(const HValue& key, HObject* object);
    int RemoveFoundKey(const HValue& key);
    HObject* LookupFoundKey(const HValue& key);
    // A new entry for the attached member under the normalised key.
    void PlaceEntry(HPersist* member, const HValue& key);
    // Takes the entry (from, id) out and puts it back under to, the keys
    // taken as they are; OnKeyChange is asked when offerMove. 0 when the
    // entry is absent; 0 with the entry left out (count - 1) when the hook
    // refuses or the entry came out without its object and the map does not
    // move such entries.
    int MoveEntry(const HValue& from, uint32_t id, const HValue& to, bool offerMove);
    // Maps whose nodes hand on only objects loaded already move an entry
    // without its object; elsewhere a missing object drops the entry.
    virtual bool MovesEntriesWithoutObject() const { return false; }
};

template <class T>
void* HBTreeMap<T>::GetInterface(int kind)
{
    if (kind == IFACE_MAP)
        return static_cast<HMap*>(this);
    return HPersist::GetInterface(kind);
}

template <class T>
const HValue* HBTreeMap<T>::GetProperty(const char* name)
{
    if (IsPropertyName(name, "Count"))
        return GetSharedIntegerValue(this->GetEntryCount());
    return &HValue::GetNullValue();
}

template <class T>
int HBTreeMap<T>::SetProperty(const char* name, const HValue& value)
{
    return this->SetFlagProperty(name, value);
}

template <class T>
HObject* HBTreeMap<T>::GetObject(const char* name)
{
    return IsPropertyName(name, "RowSet") ? GetRowSet() : nullptr;
}

template <class T>
void HBTreeMap<T>::Delete()
{
    this->DeleteTree();
    HPersist::Delete();
}

template <class T>
void HBTreeMap<T>::Read(HDatabaseBuffer& stream)
{
    const int32_t count = stream.ReadInt();
    this->SetStoredState(count, stream.ReadDWord());
}

template <class T>
void HBTreeMap<T>::Write(HDatabaseBuffer& stream)
{
    stream.WriteInt(this->GetEntryCount());
    stream.WriteDWord(this->GetRootID());
}

template <class T>
HPersist* HBTreeMap<T>::StoredMember(HObject* object)
{
    HPersist* member = InterfaceOf<HPersist>(object);
    return member && member->GetStore() == GetStore() && member->GetID() != 0 ? member : nullptr;
}

template <class T>
void HBTreeMap<T>::PlaceEntry(HPersist* member, const HValue& key)
{
    this->InsertNewEntry([&](T* item) {
        item->Set(member->GetID(), member);
        SetItemKey(item, key);
    });
}

template <class T>
int HBTreeMap<T>::AddEntry(const HValue& key, HObject* object)
{
    HPersist* member = InterfaceOf<HPersist>(object);
    if (!this->IsValidKey(key) || GetID() == 0 || !member || member->GetStore() != GetStore())
        return 0;
    HValue normalized(key);
    this->NormalizeKey(normalized);
    if (!OnAdd(object, normalized) || member->GetID() == 0)
        return 0;
    PlaceEntry(member, normalized);
    return 1;
}

template <class T>
int HBTreeMap<T>::Insert(const HValue& key, HObject* object)
{
    HPersist* member = StoredMember(object);
    if (IsRelationMap() || !this->IsValidKey(key) || GetID() == 0 || !member)
        return 0;
    if (this->FindEntry(key, member->GetID(), nullptr))
        return 0;
    HValue normalized(key);
    this->NormalizeKey(normalized);
    PlaceEntry(member, normalized);
    return 1;
}

template <class T>
int HBTreeMap<T>::Remove(const HValue& key, uint32_t id)
{
    HPersist* object = nullptr;
    if (!this->RemoveEntry(key, id, &object))
        return 0;
    OnRemove(object);
    return 1;
}

template <class T>
int HBTreeMap<T>::Detach(const HValue& key, HObject* object)
{
    HPersist* member = StoredMember(object);
    if (IsRelationMap() || !member)
        return 0;
    return this->RemoveEntry(key, member->GetID(), nullptr);
}

template <class T>
void HBTreeMap<T>::RemoveAll()
{
    this->DeleteTree();
}

template <class T>
HObject* HBTreeMap<T>::GetEntryObject(const HValue& key, uint32_t id)
{
    T* item = this->FindEntry(key, id, nullptr);
    return item ? item->GetObject(GetStore()) : nullptr;
}

template <class T>
HObject* HBTreeMap<T>::Lookup(const HValue& key)
{
    HBTreeCollection<T>* rowSet = GetRowSet();
    if (!rowSet)
        return nullptr;
    HValue normalized(key);
    this->NormalizeKey(normalized);
    rowSet->ShowKey(normalized);
    return rowSet;
}

template <class T>
int HBTreeMap<T>::ChangeKey(const HValue& oldKey, uint32_t id, const HValue& newKey)
{
    if (!this->IsValidKey(oldKey) || !this->IsValidKey(newKey))
        return 0;
    HValue from(oldKey);
    HValue to(newKey);
    this->NormalizeKey(from);
    this->NormalizeKey(to);
    if (from == to)
        return 1;
    return MoveEntry(from, id, to, true);
}

template <class T>
int HBTreeMap<T>::MoveEntry(const HValue& from, uint32_t id, const HValue& to, bool offerMove)
{
    if (!this->LoadRoot())
        return 0;
    HPersist* object = nullptr;
    if (!this->GetRoot()->Remove(from, id, &object))
        return 0;
    if (!object && !MovesEntriesWithoutObject()) {
        this->NoteEntryRemoved();
        return 0;
    }
    std::unique_ptr<T> item(NewTreeItem<T>(kMapFailureLines.entryItem));
    item->Set(id, object);
    SetItemKey(item.get(), to);
    if (offerMove && !OnKeyChange(item.get(), to)) {
        OnRemove(object);
        this->NoteEntryRemoved();
        return 0;
    }
    try {
        this->InsertItem(item.get());
    } catch (...) {
        // The entry is out of the tree; the count follows.
        this->NoteEntryRemoved();
        throw;
    }
    item.release();
    this->NoteEntriesReplaced();
    return 1;
}

template <class T>
HIterator* HBTreeMap<T>::Iterate()
{
    this->StartIteration();
    return this;
}

template <class T>
int HBTreeMap<T>::OnAdd(HObject* object, const HValue&)
{
    HPersist* member = InterfaceOf<HPersist>(object);
    if (!member || member->GetID() != 0)
        return 0;
    member->Attach();
    return 1;
}

template <class T>
int HBTreeMap<T>::OnRemove(HObject* object)
{
    DeleteOwnedMember(this->GetTreeObject(), InterfaceOf<HPersist>(object));
    return 1;
}

template <class T>
void HBTreeMap<T>::Rebuild()
{
    if (!this->LoadRoot())
        return;
    Node* oldRoot = this->TakeRoot();
    oldRoot->MoveAllTo(this);
    oldRoot->Delete();
    this->NoteEntriesReplaced();
}

template <class T>
int HBTreeMap<T>::AddUnique(const HValue& key, HObject* object)
{
    return this->FindKey(key, nullptr) ? 0 : AddEntry(key, object);
}

template <class T>
int HBTreeMap<T>::RemoveFoundKey(const HValue& key)
{
    T* item = this->FindKey(key, nullptr);
    return item ? Remove(key, item->GetID()) : 0;
}

template <class T>
HObject* HBTreeMap<T>::LookupFoundKey(const HValue& key)
{
    T* item = this->FindKey(key, nullptr);
    return item ? item->GetObject(GetStore()) : nullptr;
}

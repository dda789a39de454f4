// The B-tree sets (see HTreeSet.h).
#include "objects/btree/HTreeSet.h"

// Turns set operations on objects into keyed operations on the map beneath, with IDKey making each
// member's id its key. Adding checks the store and membership, then places an entry; removal and
// lookup search by the same id. A walk must start with GetIterator, which sets the cursor that
// GetNext moves.
HValue HTreeSet::IDKey(uint32_t id)
{
    HValue key;
    key.SetInt(static_cast<int32_t>(id));
    return key;
}

void* HTreeSet::GetInterface(int kind)
{
    // HCollection is a second base, so the cast yields the address of that part; the map kind is
    // answered here before the base class can offer it.
    if (kind == IFACE_COLLECTION)
        return static_cast<HCollection*>(this);
    if (kind == IFACE_MAP)
        return nullptr;
    return HDWordMap::GetInterface(kind);
}

const char* HTreeSet::ClassName() const
{
    return kClassName;
}

int HTreeSet::Add(HObject* object)
{
    HPersist* member = InterfaceOf<HPersist>(object);
    if (GetID() == 0 || !member || member->GetStore() != GetStore())
        return 0;
    // A member added twice would leave a second entry behind when it leaves.
    if (member->GetID() != 0 && ContainsID(member->GetID()))
        return 0;
    // A new object arrives with id 0 and can get its id in OnAdd, so the id is tested again before
    // it serves as the key.
    if (!OnAdd(object, HValue::GetNullValue()) || member->GetID() == 0)
        return 0;
    PlaceEntry(member, IDKey(member->GetID()));
    return 1;
}

int HTreeSet::RemoveByID(uint32_t id)
{
    return HDWordMap::Remove(IDKey(id), id);
}

int HTreeSet::Remove(HObject* object)
{
    HPersist* member = StoredMember(object);
    return member ? RemoveByID(member->GetID()) : 0;
}

int HTreeSet::ContainsID(uint32_t id)
{
    return FindKey(IDKey(id), nullptr) != nullptr;
}

int HTreeSet::Contains(HObject* object)
{
    HPersist* member = StoredMember(object);
    return member ? ContainsID(member->GetID()) : 0;
}

HObject* HTreeSet::GetByID(uint32_t id)
{
    HDWordItem* item = FindEntry(IDKey(id), id, nullptr);
    return item ? item->GetObject(GetStore()) : nullptr;
}

HIterator* HTreeSet::GetIterator()
{
    // The cursor belongs to the root and the iterator is the set itself, so another call restarts
    // a walk in progress.
    if (LoadRoot())
        GetRoot()->PlaceCursor(IsReverse());
    return static_cast<HBTreeMap*>(this);
}

int HTreeSet::AddStored(HObject* object)
{
    HPersist* member = StoredMember(object);
    // PlaceEntry is reached only for an id not yet present, which keeps one entry per object.
    if (IsRelationMap() || GetID() == 0 || !member || ContainsID(member->GetID()))
        return 0;
    PlaceEntry(member, IDKey(member->GetID()));
    return 1;
}

int HTreeSet::Detach(HObject* object)
{
    HPersist* member = StoredMember(object);
    if (IsRelationMap() || !member)
        return 0;
    return RemoveEntry(IDKey(member->GetID()), member->GetID(), nullptr);
}

HObject* HTreeSet::GetNext()
{
    if (!LoadRoot())
        ThrowTreeFailure(1, kForwardWalkLine);
    return GetRoot()->Next(nullptr)->GetObject(GetStore());
}

const char* HRelationSet::ClassName() const
{
    return kClassName;
}

// The relation object fixtures (see RelationDoubles.h), registered so that
// stores can load them back by class name.
#include "RelationDoubles.h"

#include "objects/store/HDatabase.h"
#include "objects/model/HObjectRegistry.h"

namespace {
const HObjectRegister<TestList> g_listClass;
const HObjectRegister<TestMap> g_mapClass;
} // namespace

void* TestList::GetInterface(int kind)
{
    // The cast picks the base subobject before the type is lost to void*. Each interface base has
    // its own address, so a caller must cast the result back to exactly the interface it asked
    // for.
    if (kind == IFACE_COLLECTION)
        return static_cast<HCollection*>(this);
    if (kind == IFACE_RELATION)
        return static_cast<HRelation*>(this);
    return HPersist::GetInterface(kind);
}

// Linear search by id. It returns the position rather than the item because Remove needs it for
// DeleteAt; null means not a member.
HItems<HCollectionItem>::Position TestList::Find(uint32_t id) const
{
    for (auto position = m_members.GetHeadPosition(); position; position = position->pNext)
        if (HItems<HCollectionItem>::ItemAt(position)->GetID() == id)
            return position;
    return nullptr;
}

int TestList::Add(HObject* member)
{
    // The order matters: null is ruled out before GetID, and a duplicate before OnAdd, so a member
    // already listed is not linked twice. If OnAdd refuses, the list stays unchanged. A list has
    // no key, hence the null value.
    if (!member || Find(member->GetID()) || !OnAdd(member, HValue::GetNullValue()))
        return 0;
    m_members.Add(new HCollectionItem(member->GetID()));
    SetModified();
    return 1;
}

int TestList::Remove(HObject* member)
{
    auto position = member ? Find(member->GetID()) : nullptr;
    if (!position)
        return 0;
    OnRemove(member);
    m_members.DeleteAt(position);
    SetModified();
    return 1;
}

void TestList::Delete()
{
    // Members are stored as ids, so each is looked up through the store to be unlinked before the
    // list itself goes.
    for (auto position = m_members.GetHeadPosition(); position; position = position->pNext)
        OnRemove(HItems<HCollectionItem>::ItemAt(position)->GetObject(GetStore()));
    HPersist::Delete();
}

void* TestMap::GetInterface(int kind)
{
    if (kind == IFACE_MAP)
        return static_cast<HMap*>(this);
    if (kind == IFACE_RELATION)
        return static_cast<HRelation*>(this);
    return HPersist::GetInterface(kind);
}

void TestMap::Read(HDatabaseBuffer& stream)
{
    // Mirrors Write: a count, then key and member for each entry. A count of zero or less reads no
    // entries.
    for (int32_t count = stream.ReadInt(); count > 0; --count) {
        Entry* entry = m_entries.AddNew();
        entry->key.Read(stream);
        entry->member.Read(stream);
    }
}

void TestMap::Write(HDatabaseBuffer& stream)
{
    stream.WriteInt(m_entries.GetCount());
    for (auto position = m_entries.GetHeadPosition(); position; position = position->pNext) {
        HItems<Entry>::ItemAt(position)->key.Write(stream);
        HItems<Entry>::ItemAt(position)->member.Write(stream);
    }
}

TestMap::Entry* TestMap::Find(const HValue& key, uint32_t id) const
{
    for (auto position = m_entries.GetHeadPosition(); position; position = position->pNext) {
        Entry* entry = HItems<Entry>::ItemAt(position);
        // Both parts must match, so one member can stand under several keys: with (a, 7) and (b,
        // 7), looking for b and 7 passes over the first.
        if (entry->member.GetID() == id && entry->key == key)
            return entry;
    }
    return nullptr;
}

int TestMap::Add(const HValue& key, HObject* member)
{
    if (!member || !OnAdd(member, key))
        return 0;
    Entry* entry = m_entries.AddNew();
    entry->key = key;
    entry->member.SetID(member->GetID());
    SetModified();
    return 1;
}

int TestMap::Remove(const HValue& key, uint32_t id)
{
    for (auto position = m_entries.GetHeadPosition(); position; position = position->pNext) {
        Entry* entry = HItems<Entry>::ItemAt(position);
        if (entry->member.GetID() == id && entry->key == key) {
            // Unlinking comes before DeleteAt because it still reads the entry. Returning right
            // after the deletion keeps the loop from stepping on from a removed position.
            OnRemove(entry->member.GetObject(GetStore()));
            m_entries.DeleteAt(position);
            SetModified();
            return 1;
        }
    }
    return 0;
}

int TestMap::ChangeKey(const HValue& oldKey, uint32_t id, const HValue& newKey)
{
    Entry* entry = Find(oldKey, id);
    // OnValueChange is asked while the entry still holds the old key; a refusal leaves it so.
    if (!entry || !OnValueChange(&entry->member, newKey))
        return 0;
    entry->key = newKey;
    SetModified();
    return 1;
}

void TestMap::Delete()
{
    // Runs once per entry, so a member under two keys is passed to OnRemove twice.
    for (auto position = m_entries.GetHeadPosition(); position; position = position->pNext)
        OnRemove(HItems<Entry>::ItemAt(position)->member.GetObject(GetStore()));
    HPersist::Delete();
}

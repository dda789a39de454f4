// The maps in which a stored object keeps its children and relations: name
// to an owned item, ASCII case-insensitive, in the order the names were first
// entered (which is the order they are written in). Stored as a signed 32-bit
// count followed by the items; a name read twice keeps the later item.
#pragma once

#include <cstdint>

#include "TXTools/HHashMapStringToPtr.h"
#include "TXTools/HashTableGrowth.h"
#include "objects/HDatabaseBuffer.h"
#include "objects/HNonCopyable.h"
#include "objects/HObjectItem.h"

template <class Item>
class HItemMap : HNonCopyable<HItemMap<Item>> {
public:
    using Position = HHashMapStringToPtr::Node*;

    HItemMap() : m_items(false, 7) {}
    virtual ~HItemMap() { RemoveAll(); }

    // The item stored under the name, or a new one (id 0, no object) stored
    // under it.
    Item* NewItem(const char* name)
    {
        void*& slot = m_items[name];
        if (!slot) {
            slot = new Item(HBasicString<>(name));
            GrowHashTable(m_items);
        }
        return static_cast<Item*>(slot);
    }
    Item* Find(const char* name) const
    {
        Position position = m_items.FindNode(name);
        return position ? ItemAt(position) : nullptr;
    }
    Position FindPosition(const char* name) const { return m_items.FindNode(name); }
    // Removes the entry and frees its item: 1, or 0 without an entry.
    int RemoveItem(Position position)
    {
        if (!position)
            return 0;
        delete ItemAt(position);
        m_items.RemoveNode(position);
        return 1;
    }
    int RemoveItem(const char* name) { return RemoveItem(m_items.FindNode(name)); }
    void RemoveAll()
    {
        for (Position position = m_items.GetStartPosition(); position; position = position->pNext)
            delete ItemAt(position);
        m_items.RemoveAll();
    }

    int32_t GetCount() const { return m_items.GetCount(); }
    Position GetStartPosition() const { return m_items.GetStartPosition(); }
    static Item* ItemAt(Position position) { return static_cast<Item*>(position->value); }

    void Read(HDatabaseBuffer& stream)
    {
        stream.ReadCountedEntries([&] {
            Item* item = new Item;
            try {
                item->Read(stream);
                void*& slot = m_items[item->GetName()];
                delete static_cast<Item*>(slot);
                slot = item;
                GrowHashTable(m_items);
            } catch (...) {
                delete item;
                throw;
            }
        });
    }
    void Write(HDatabaseBuffer& stream) const
    {
        stream.WriteInt(m_items.GetCount());
        for (Position position = m_items.GetStartPosition(); position; position = position->pNext)
            ItemAt(position)->Write(stream);
    }

private:
    HHashMapStringToPtr m_items;
};

class HObjectItemMap : public HItemMap<HObjectItem> {};

class HRelationItemMap : public HItemMap<HRelationItem> {};

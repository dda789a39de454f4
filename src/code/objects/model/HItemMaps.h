// The maps in which a stored object keeps its children and relations: name
// to an owned item, ASCII case-insensitive, in the order the names were first
// entered (which is the order they are written in). Stored as a signed 32-bit
// count followed by the items; a name read twice keeps the later item. Most
// stored objects have neither children nor relations, so the hash map is made
// with the first item: an empty map is one null pointer in the object.
#pragma once

#include <cstdint>
#include <memory>

#include "TXTools/collections/HHashMapStringToPtr.h"
#include "TXTools/collections/HashTableGrowth.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/model/HNonCopyable.h"
#include "objects/model/HObjectItem.h"

template <class Item>
class HItemMap : HNonCopyable<HItemMap<Item>> {
public:
    using Position = HHashMapStringToPtr::Node*;

    HItemMap() = default;
    ~HItemMap() { RemoveAll(); }

    // The item stored under the name, or a new one (id 0, no object) stored
    // under it; a new entry and its item share the name's buffer, as read
    // ones do.
    Item* NewItem(const HBasicString<>& name)
    {
        HHashMapStringToPtr& items = Items();
        void*& slot = items[name];
        if (!slot) {
            slot = new Item(name);
            GrowHashTable(items);
        }
        return static_cast<Item*>(slot);
    }
    Item* Find(const char* name) const
    {
        Position position = FindPosition(name);
        return position ? ItemAt(position) : nullptr;
    }
    Position FindPosition(const char* name) const { return m_items ? m_items->FindNode(name) : nullptr; }
    // Removes the entry and frees its item: 1, or 0 without an entry.
    int RemoveItem(Position position)
    {
        if (!position || !m_items)
            return 0;
        delete ItemAt(position);
        m_items->RemoveNode(position);
        return 1;
    }
    int RemoveItem(const char* name) { return RemoveItem(FindPosition(name)); }
    void RemoveAll()
    {
        for (Position position = GetStartPosition(); position; position = position->pNext)
            delete ItemAt(position);
        m_items.reset();
    }

    int32_t GetCount() const { return m_items ? m_items->GetCount() : 0; }
    Position GetStartPosition() const { return m_items ? m_items->GetStartPosition() : nullptr; }
    static Item* ItemAt(Position position) { return static_cast<Item*>(position->value); }

    void Read(HDatabaseBuffer& stream)
    {
        stream.ReadCountedEntries([&] {
            Item* item = new Item;
            try {
                item->Read(stream);
                HHashMapStringToPtr& items = Items();
                void*& slot = items[item->GetName()];
                delete static_cast<Item*>(slot);
                slot = item;
                GrowHashTable(items);
            } catch (...) {
                delete item;
                throw;
            }
        });
    }
    void Write(HDatabaseBuffer& stream) const
    {
        stream.WriteInt(GetCount());
        for (Position position = GetStartPosition(); position; position = position->pNext)
            ItemAt(position)->Write(stream);
    }

private:
    HHashMapStringToPtr& Items()
    {
        if (!m_items)
            m_items = std::make_unique<HHashMapStringToPtr>(false, 7);
        return *m_items;
    }

    std::unique_ptr<HHashMapStringToPtr> m_items;
};

class HObjectItemMap : public HItemMap<HObjectItem> {};

class HRelationItemMap : public HItemMap<HRelationItem> {};

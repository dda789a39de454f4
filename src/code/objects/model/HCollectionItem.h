// HCollectionItem: one element of a stored id list. The object id is what is
// stored; the pointer to the loaded object is a cache filled on first use
// and checked with the store on every use, and an item that holds a loaded
// object holds exactly one reference to it.
// Items come from the small-block pool like the other small blocks.
#pragma once

#include <cstddef>
#include <cstdint>

class HDatabase;
class HDatabaseBuffer;
class HPersist;

class HCollectionItem {
public:
    HCollectionItem() = default;
    explicit HCollectionItem(uint32_t id) : m_id(id) {}
    HCollectionItem(const HCollectionItem&) = delete;
    HCollectionItem& operator=(const HCollectionItem&) = delete;
    virtual ~HCollectionItem() = default;

    // The stored form: the object id (unsigned 32-bit).
    virtual void Read(HDatabaseBuffer& stream);
    virtual void Write(HDatabaseBuffer& stream);
    // The loaded object, loading it from the owning store when needed; null
    // when the store has no object of that id, or when the id names a B-tree
    // node, which only its tree may load (a damaged record naming one must
    // not hand the tree's structure to whoever acts on the object).
    virtual HPersist* GetObject(HDatabase* store);
    // The same, telling whether the store read the object from its record
    // for this call: only such an object is known to no one else and may be
    // unloaded again after a look at it.
    HPersist* GetObject(HDatabase* store, bool& readNow);
    // The same whatever the object is: how a tree loads its nodes.
    HPersist* LoadAnyObject(HDatabase* store, bool* readNow = nullptr);
    // Drops the loaded object and the reference held on it.
    void ForgetObject();

    uint32_t GetID() const { return m_id; }
    HPersist* GetLoadedObject() const { return m_object; }
    void SetID(uint32_t id) { m_id = id; }
    void SetObject(HPersist* object) { m_object = object; }
    void Set(uint32_t id, HPersist* object)
    {
        m_id = id;
        m_object = object;
    }

    static void* operator new(size_t size);
    static void operator delete(void* block);

protected:
    uint32_t m_id = 0;
    HPersist* m_object = nullptr;
};

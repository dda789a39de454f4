// HPersist: the base of every object that lives in an object store. It ties
// the object to its store, holds its 32-bit id and tracks unwritten changes:
// SetModified queues an attached object on the store's modified list exactly
// once per commit, so a commit writes each changed object once whatever the
// number of changes. The store does the storage work; this is bookkeeping.
// Objects come from the small-block pool, as a store makes and frees them by
// the thousand and their items already live there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "TXTools/collections/HPtrList.h"
#include "objects/model/HObject.h"

class HDatabase;
class HDatabaseBuffer;

class HPersist : public HObject {
public:
    static constexpr int kInterfaceKind = IFACE_PERSIST;

    explicit HPersist(HDatabase* store) : m_store(store) {}

    static void* operator new(size_t size);
    // Null when memory runs out.
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block);
    // Frees the block when a constructor throws after the nothrow form.
    static void operator delete(void* block, const std::nothrow_t&) noexcept;

    void* GetInterface(int kind) override;
    uint32_t GetID() const override { return m_id; }

    // The name under which the class registry re-creates objects of the class.
    virtual const char* ClassName() const = 0;
    // Whether the object is a node of a B-tree, which only its tree may
    // hand out (asked on every load of an item, so no type query).
    virtual bool IsTreeNode() const { return false; }
    // The length of the whole stored record as last read or written; 0 before.
    virtual int32_t GetRecordSize() const { return static_cast<int32_t>(m_recordSize); }
    // Gives an object without id its id through the store and queues it for
    // writing once, even when it was changed before. Callers attach only
    // objects without id.
    virtual void Attach();
    // Removes an attached object from the store: it is freed and its record
    // goes at the next commit. Nothing may use the object afterwards. An
    // object without id is left alone.
    virtual void Delete();
    // Nonzero when the object has an id and no unwritten changes.
    virtual int IsStored();
    // Frees a stored object through its store; 0 (still loaded) when it has
    // unwritten changes or no id.
    virtual int Unload();
    // The object's own data after the record envelope.
    virtual void Read(HDatabaseBuffer& stream) = 0;
    virtual void Write(HDatabaseBuffer& stream) = 0;

    // Marks the object changed; an attached object joins the store's
    // modified list, an unattached one only keeps the flag until attached.
    void SetModified();

    HDatabase* GetStore() const { return m_store; }
    bool IsModified() const { return m_modified != 0; }

    // Kept by the stores.
    void SetID(uint32_t id) { m_id = id; }
    int32_t GetStorageWord() const { return m_storageWord; }
    void SetStorageWord(int32_t word) { m_storageWord = word; }
    void SetRecordSize(int32_t size) { m_recordSize = static_cast<uint32_t>(size < 0 ? 0 : size); }
    HPtrList::Node* GetListPosition() const { return m_listPosition; }
    void SetListPosition(HPtrList::Node* position) { m_listPosition = position; }
    // After the object was written: clean and off the modified list.
    void ClearModified()
    {
        m_modified = 0;
        m_listPosition = nullptr;
    }

private:
    // The id first, so that it fills the base's tail padding: stores hold
    // loaded objects by the thousand, and every byte of them is read cold.
    uint32_t m_id = 0;
    HDatabase* const m_store;
    int32_t m_storageWord = 0;
    // A record length is never negative, so its sign bit holds the flag.
    uint32_t m_recordSize : 31 = 0;
    uint32_t m_modified : 1 = 0;
    HPtrList::Node* m_listPosition = nullptr;
};

// Deletes a member that its owner (a list, a map, an object's child map)
// lets go of. A damaged record can make a member name its owner or the
// store's root, both still in use; those are left alone.
void DeleteOwnedMember(HPersist* owner, HPersist* member);


// HCollection: the ordered collection of stored objects (interface kind 5),
// carried as a second base beside HPersist or HObject by the stored id lists,
// the record iterator and the B-tree collections. It has no data; every
// operation but GetIterator has a soft default. Ids are 32-bit object ids.
#pragma once

#include <cstdint>

#include "TXTools/collections/HDWordArray.h"
#include "objects/model/HObject.h"

class HIterator;

class HCollection {
public:
    static constexpr int kInterfaceKind = IFACE_COLLECTION;

    virtual int32_t GetCount() { return 0; }
    virtual int IsEmpty() { return GetCount() <= 0; }
    virtual int Add(HObject*) { return 0; }
    virtual int AddHead(HObject*) { return 0; }
    virtual int AddTail(HObject*) { return 0; }
    virtual int RemoveByID(uint32_t) { return 0; }
    virtual int Remove(HObject*) { return 0; }
    virtual int RemoveHead() { return 0; }
    virtual int RemoveTail() { return 0; }
    virtual void RemoveAll() {}
    virtual int ContainsID(uint32_t) { return 0; }
    virtual int Contains(HObject*) { return 0; }
    virtual HObject* GetByID(uint32_t) { return nullptr; }
    virtual HObject* GetHead() { return nullptr; }
    virtual HObject* GetTail() { return nullptr; }
    virtual int SetOrder(const HDWordArray&) { return 0; }
    virtual int MoveUp(uint32_t) { return 0; }
    virtual int MoveDown(uint32_t) { return 0; }
    virtual int MoveToHead(uint32_t) { return 0; }
    virtual int MoveToTail(uint32_t) { return 0; }
    // Positioned at the first element.
    virtual HIterator* GetIterator() = 0;
    // Adds an object that already has an id.
    virtual int AddStored(HObject*) { return 0; }
    // Drops the element without deleting its object.
    virtual int Detach(HObject*) { return 0; }

protected:
    ~HCollection() = default;
};

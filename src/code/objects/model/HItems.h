// HItems<T>: an owning list of items of type T, kept as pointers in an
// HPtrList; HPersistItems<T> adds the stored form, a signed 32-bit count
// followed by each item's own stored form in list order. Items come from
// AddNew (default-constructed) or are handed over by pointer; the list frees
// every item it holds when it is emptied or destroyed.
#pragma once

#include <cstdint>
#include <new>

#include "TXTools/process/HException.h"
#include "TXTools/collections/HPtrList.h"
#include "objects/store/HDatabaseBuffer.h"

template <class T>
class HItems : public HPtrList {
public:
    using Position = HPtrList::Node*;

    HItems() = default;
    ~HItems() override { DeleteAll(); }

    // Each answers the new item's list position; the list takes ownership.
    virtual Position Add(T* item) { return HPtrList::AddTail(item); }
    // A default item appended at the tail; HBadAllocException when memory runs out.
    virtual T* AddNew()
    {
        T* item = nullptr;
        try {
            item = new T();
        } catch (const std::bad_alloc&) {
            HTHROW(HBadAllocException);
        }
        try {
            HPtrList::AddTail(item);
        } catch (...) {
            delete item;
            throw;
        }
        return item;
    }
    virtual Position AddTail(T* item) { return HPtrList::AddTail(item); }
    virtual Position AddHead(T* item) { return HPtrList::AddHead(item); }
    // Both insert before the position.
    virtual Position Insert(Position position, T* item) { return HPtrList::InsertBefore(position, item); }
    virtual Position InsertBefore(Position position, T* item) { return HPtrList::InsertBefore(position, item); }
    virtual Position InsertAfter(Position position, T* item) { return HPtrList::InsertAfter(position, item); }

    static T* ItemAt(Position position) { return static_cast<T*>(position->item); }
    // The item at the position; the position moves on (null after the tail).
    T* GetNextItem(Position& position) const { return static_cast<T*>(HPtrList::GetNext(position)); }
    // Frees the item at the position and unlinks its node.
    void DeleteAt(Position position)
    {
        T* item = ItemAt(position);
        HPtrList::RemoveAt(position);
        delete item;
    }
    // Frees every item and empties the list.
    void DeleteAll()
    {
        for (Position position = GetHeadPosition(); position; position = position->pNext)
            delete ItemAt(position);
        HPtrList::RemoveAll();
    }
};

template <class T>
class HPersistItems : public HItems<T> {
public:
    // Appends the stored items to the list.
    virtual void Read(HDatabaseBuffer& stream)
    {
        stream.ReadCountedEntries([&] { this->AddNew()->Read(stream); });
    }
    virtual void Write(HDatabaseBuffer& stream)
    {
        stream.WriteInt(this->GetCount());
        for (typename HItems<T>::Position position = this->GetHeadPosition(); position; position = position->pNext)
            HItems<T>::ItemAt(position)->Write(stream);
    }
};

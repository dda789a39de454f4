// HObject: the base of every object a page script can reach and of every
// stored object. Scripts ask for properties, children and methods by name and
// for narrower interfaces by kind; every operation has a harmless default
// here, so a class overrides only what it supports and an unsupported request
// answers the shared null value, null, 0 or nothing.
#pragma once

#include <cstdint>
#include <ctime>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/values/HValue.h"

class HArgs;

// The interfaces GetInterface can be asked for. An object answers with a
// pointer to itself seen as that interface (the embedded interface part when
// it is a second base), or null.
enum HInterfaceKind : int {
    IFACE_PERSIST = 1,    // HPersist, every stored object
    IFACE_TARGET = 2,     // HTarget, named properties, children and relations
    IFACE_VECTOR = 3,     // HVector, value vectors
    IFACE_RECORD = 4,     // HRecord, numbered values
    IFACE_COLLECTION = 5, // HCollection, id lists and B-tree collections
    IFACE_RELATION = 6,   // HRelation, owned relation objects
    IFACE_MAP = 7,        // HMap, keyed maps
    IFACE_CALENDAR = 8,   // HCalendar, the calendar maps (with kind 7)
};

class HObject;

// The object seen as interface I (kind I::kInterfaceKind); null when it does
// not offer it, or for a null object.
template <class I>
I* InterfaceOf(HObject* object);

class HObject {
public:
    HObject() = default;
    HObject(const HObject&) = delete;
    HObject& operator=(const HObject&) = delete;

    virtual ~HObject() = default;
    virtual void* GetInterface(int kind);
    virtual uint32_t GetID() const { return 0; }
    // Never null: a missing property is the shared null value.
    virtual const HValue* GetProperty(const char* name);

    // Each stores a value of the argument's kind under the name (a string
    // value for text); the base class ignores them.
    virtual void SetProperty(const char* name, const char* text, int32_t length);
    virtual void SetProperty(const char* name, const HDateTime& value);
    virtual void SetProperty(const char* name, const HTime& value);
    virtual void SetProperty(const char* name, const HDate& value);
    // A time stamp, seconds since 1970.
    virtual void SetProperty(const char* name, const time_t& stamp);
    virtual void SetProperty(const char* name, double value);
    virtual void SetProperty(const char* name, uint32_t value);
    virtual void SetProperty(const char* name, int value);
    virtual void SetProperty(const char* name, const HBasicString<>& text);
    // A null text counts as the empty text.
    virtual void SetProperty(const char* name, const char* text);
    // Nonzero when done.
    virtual int SetProperty(const char* name, const HValue& value);

    virtual void RemoveProperty(const char* name);
    virtual void RemoveAllProperties();
    // Hands every property, name and value, to target->SetProperty.
    virtual int EnumProperties(HObject* target);
    virtual HObject* GetObject(const char* name);
    virtual int SetObject(const char* name, HObject* object);
    virtual int RemoveObject(const char* name);
    // Never null: an unknown method answers the shared null value.
    virtual const HValue* Call(const char* method, HArgs& args);

    // Reference counts never delete: stored objects belong to their store's
    // cache, script objects to whoever made them.
    virtual int AddRef() { return ++m_refCount; }
    virtual int Release() { return --m_refCount; }
    virtual int GetRefCount() const { return m_refCount; }

private:
    int32_t m_refCount = 0;
};

template <class I>
I* InterfaceOf(HObject* object)
{
    return object ? static_cast<I*>(object->GetInterface(I::kInterfaceKind)) : nullptr;
}

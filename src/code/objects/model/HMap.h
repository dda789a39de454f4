// HMap: the keyed map of stored objects (interface kind 7), through which
// scripts and application code add, find and remove entries by key value
// without knowing the entry type. Keys are HValues whose tag fixes the key
// kind; ids are 32-bit object ids; int results are nonzero on success. It has
// no data; every operation but Iterate has a soft default.
#pragma once

#include <cstdint>

#include "objects/model/HObject.h"

class HIterator;
class HValue;

class HMap {
public:
    static constexpr int kInterfaceKind = IFACE_MAP;

    virtual int Add(const HValue&, HObject*) { return 0; }
    virtual int Remove(const HValue&, uint32_t) { return 0; }
    virtual int RemoveKey(const HValue&) { return 0; }
    virtual void RemoveAll() {}
    virtual int Exists(const HValue&, uint32_t) { return 0; }
    virtual int Contains(const HValue&) { return 0; }
    virtual HObject* GetEntryObject(const HValue&, uint32_t) { return nullptr; }
    virtual HObject* Lookup(const HValue&) { return nullptr; }
    virtual int ChangeKey(const HValue&, uint32_t, const HValue&) { return 0; }
    virtual HIterator* Iterate() = 0;
    virtual int Insert(const HValue&, HObject*) { return 0; }
    virtual int Detach(const HValue&, HObject*) { return 0; }

protected:
    ~HMap() = default;
};

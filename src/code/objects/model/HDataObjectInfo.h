// HDataObjectInfo: the identity of an object across the stores of a database
// manager: the kind of store family (0 ordinary, 1 "Distributed"), the key of
// its store within the family and its object id.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"

class HObject;

// The index of a database type name: 1 for "Distributed" (ASCII case
// ignored), 0 for the empty text and every other name.
int GetDatabaseTypeIndex(const char* name);

class HDataObjectInfo {
public:
    static constexpr int kOrdinary = 0;
    static constexpr int kDistributed = 1;
    static constexpr int kUnset = -1;

    HDataObjectInfo() = default;
    // A type above 1 becomes 0.
    HDataObjectInfo(int type, const HValue& key, uint32_t id);

    // The type from the object's "DatabaseType" text, its id, an empty key;
    // answers 1.
    virtual int SetFromObject(HObject* object);
    // 0 when type, key and id all match, else 1.
    int Differs(int type, const HValue& key, uint32_t id) const;

    int GetType() const { return m_type; }
    const HValue& GetKey() const { return m_key; }
    uint32_t GetID() const { return m_id; }

private:
    int m_type = kUnset;
    HValue m_key;
    uint32_t m_id = 0;
};

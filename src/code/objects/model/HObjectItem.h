// The items of a stored object's child and relation maps. A child item is
// stored as its name and object id; a relation item adds the name of the
// mirroring relation on the other object (key), the relation type (0-5) and
// a value (set only on the type-5 back-link of a map relation).
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollectionItem.h"

class HObjectItem : public HCollectionItem {
public:
    HObjectItem() = default;
    explicit HObjectItem(const HBasicString<>& name) : m_name(name) {}

    // Name (string), then the object id (unsigned 32-bit).
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;

    const HBasicString<>& GetName() const { return m_name; }

protected:
    HBasicString<> m_name;
};

class HRelationItem : public HObjectItem {
public:
    using HObjectItem::HObjectItem;

    // Name, object id, key (string), type (signed 32-bit), value.
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;

    const HBasicString<>& GetKey() const { return m_key; }
    void SetKey(const char* key) { m_key.Assign(key, -1); }
    int32_t GetType() const { return m_type; }
    void SetType(int32_t type) { m_type = type; }
    const HValue& GetValue() const { return m_value; }
    HValue& GetValue() { return m_value; }

private:
    HBasicString<> m_key;
    int32_t m_type = 0;
    HValue m_value;
};

// Stored properties (see HPropertyMap.h).
#include "objects/model/HPropertyMap.h"

#include "TXTools/collections/HashTableGrowth.h"
#include "objects/store/HDatabaseBuffer.h"

HPropertyMap::HPropertyMap() : m_values(false, 7) {}

namespace {

template <class Name>
HValue& SlotOf(HHashMapStringToValue& values, const Name& name)
{
    HValue& value = values[name];
    GrowHashTable(values);
    return value;
}

}  // namespace

HValue& HPropertyMap::operator[](const char* name)
{
    return SlotOf(m_values, name);
}

HValue& HPropertyMap::operator[](const HBasicString<>& name)
{
    return SlotOf(m_values, name);
}

void HPropertyMap::Read(HDatabaseBuffer& stream)
{
    stream.ReadCountedEntries([&] {
        // A name of its own for each entry, which the new entry then keeps
        // instead of a copy.
        HBasicString<> name;
        stream.ReadName(name);
        (*this)[name].Read(stream);
    });
}

void HPropertyMap::Write(HDatabaseBuffer& stream) const
{
    stream.WriteInt(m_values.GetCount());
    for (Position position = m_values.GetStartPosition(); position; position = position->pNext) {
        stream.WriteString(position->key);
        position->value.Write(stream);
    }
}

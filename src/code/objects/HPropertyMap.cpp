// Stored properties (see HPropertyMap.h).
#include "objects/HPropertyMap.h"

#include "TXTools/HashTableGrowth.h"
#include "objects/HDatabaseBuffer.h"

// Keeps named values without regard to case and stores them as a count followed by names and
// values. Read does not clear the map first, and a name met again is read into its existing value.
HPropertyMap::HPropertyMap()
{
    m_values.SetCaseSensitive(false);
    m_values.InitHashTable(7);
}

HValue& HPropertyMap::operator[](const char* name)
{
    HValue& value = m_values[name];
    // The reference is taken before the table grows and returned afterwards, so growth must leave
    // the entries where they are.
    GrowHashTable(m_values);
    return value;
}

void HPropertyMap::Read(HDatabaseBuffer& stream)
{
    HBasicString<> name;
    stream.ReadCountedEntries([&] {
        stream.ReadString(name);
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

// Stored properties (see HPropertyMap.h).
#include "objects/HPropertyMap.h"

#include "objects/HDatabaseBuffer.h"

HPropertyMap::HPropertyMap()
{
    m_values.SetCaseSensitive(false);
    m_values.InitHashTable(7);
}

void HPropertyMap::Read(HDatabaseBuffer& stream)
{
    HBasicString<> name;
    stream.ReadCountedEntries([&] {
        stream.ReadString(name);
        m_values[name].Read(stream);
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

// Stored forms of child and relation items (see HObjectItem.h).
#include "objects/model/HObjectItem.h"

#include "objects/store/HDatabaseBuffer.h"

void HObjectItem::Read(HDatabaseBuffer& stream)
{
    stream.ReadName(m_name);
    m_id = stream.ReadDWord();
}

void HObjectItem::Write(HDatabaseBuffer& stream)
{
    stream.WriteString(m_name);
    stream.WriteDWord(m_id);
}

void HRelationItem::Read(HDatabaseBuffer& stream)
{
    HObjectItem::Read(stream);
    stream.ReadName(m_key);
    m_type = stream.ReadInt();
    m_value.Read(stream);
}

void HRelationItem::Write(HDatabaseBuffer& stream)
{
    HObjectItem::Write(stream);
    stream.WriteString(m_key);
    stream.WriteInt(m_type);
    m_value.Write(stream);
}

// Object identities across a manager's stores (see HDataObjectInfo.h).
#include "objects/model/HDataObjectInfo.h"

#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HObject.h"

int GetDatabaseTypeIndex(const char* name)
{
    return name && StrICmp(name, "Distributed") == 0 ? HDataObjectInfo::kDistributed : HDataObjectInfo::kOrdinary;
}

HDataObjectInfo::HDataObjectInfo(int type, const HValue& key, uint32_t id)
    : m_type(type > kDistributed ? kOrdinary : type), m_key(key), m_id(id)
{
}

int HDataObjectInfo::SetFromObject(HObject* object)
{
    m_type = GetDatabaseTypeIndex(object->GetProperty("DatabaseType")->GetString());
    m_id = object->GetID();
    m_key.Clear();
    return 1;
}

int HDataObjectInfo::Differs(int type, const HValue& key, uint32_t id) const
{
    return type == m_type && key.Compare(m_key) == 0 && id == m_id ? 0 : 1;
}

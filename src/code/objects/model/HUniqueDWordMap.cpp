// Distinct 32-bit keys to values, in the order added (see HUniqueDWordMap.h).
#include "objects/model/HUniqueDWordMap.h"

#include "TXTools/strings/ZeroTerminatedText.h"

HUniqueDWordMap::HUniqueDWordMap()
{
    m_currentKey.SetInt(0);
    m_currentValue.SetInt(0);
}

void* HUniqueDWordMap::GetInterface(int kind)
{
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
}

const HValue* HUniqueDWordMap::GetProperty(const char* name)
{
    // True before the first GetNext, when the position is -1, and after a step past the last
    // entry.
    if (m_position < 0 || m_position >= m_order.GetSize()) {
        m_currentKey.Clear();
        m_currentValue.Clear();
        return &HValue::GetNullValue();
    }
    uint32_t key = m_order.GetAt(m_position);
    if (StrICmp(name, "Key") == 0)
        return &m_currentKey.SetInt(static_cast<int32_t>(key));
    // The lookup cannot miss, because Add and RemoveAll keep the same keys in both containers.
    if (StrICmp(name, "Value") == 0)
        return &(m_currentValue = m_values.at(key));
    return &HValue::GetNullValue();
}

int HUniqueDWordMap::Add(uint32_t key, const HValue& value)
{
    if (ContainsID(key))
        return 0;
    m_order.Add(key);
    try {
        m_values.emplace(key, value);
    } catch (...) {
        // Takes the key back out when storing the value throws; otherwise the walk would meet a
        // key without a value.
        m_order.SetSize(m_order.GetSize() - 1);
        throw;
    }
    return 1;
}

void HUniqueDWordMap::RemoveAll()
{
    m_position = -1;
    m_currentKey.Clear();
    m_currentValue.Clear();
    m_values.clear();
    m_order.SetSize(0);
}

// The map is its own iterator with a single position, so starting a second walk restarts the
// first.
HIterator* HUniqueDWordMap::GetIterator()
{
    m_position = -1;
    return this;
}

HObject* HUniqueDWordMap::GetNext()
{
    ++m_position;
    return this;
}

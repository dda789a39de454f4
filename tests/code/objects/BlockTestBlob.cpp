// Test helper: the stored class of BlockTestBlob.h, registered by name.
#include "BlockTestBlob.h"

#include "objects/store/HDatabaseBuffer.h"
#include "objects/model/HObjectRegistry.h"

namespace {
const HObjectRegister<BlockTestBlob> g_blockTestBlob;
} // namespace

void BlockTestBlob::Read(HDatabaseBuffer& stream)
{
    const int32_t n = stream.ReadInt();
    // A zero or negative length, or one beyond the bytes remaining, gives an empty payload, so a
    // damaged length cannot cause a huge allocation.
    m_data.assign(n > 0 && n <= stream.GetRemaining() ? static_cast<size_t>(n) : 0, '\0');
    stream.ReadBytes(m_data.data(), static_cast<int32_t>(m_data.size()));
}

void BlockTestBlob::Write(HDatabaseBuffer& stream)
{
    // The length goes first because Read sizes the payload from it.
    stream.WriteInt(static_cast<int32_t>(m_data.size()));
    stream.WriteBytes(m_data.data(), static_cast<int32_t>(m_data.size()));
}

void BlockTestBlob::Set(const std::string& data)
{
    m_data = data;
    SetModified();
}

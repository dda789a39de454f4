// Writing compiled template bytes (see HCompiledWriter.h). All integers are
// little-endian; string nodes are padded with zero bytes to four.
#include "script/HCompiledWriter.h"

#include <algorithm>
#include <cstring>

#include "TXTools/process/HException.h"
#include "script/HCompiledNodes.h"
#include "script/HScriptTokens.h"
#include "script/ScriptErrors.h"

HCompiledWriter::HCompiledWriter(uint32_t sourceTime)
{
    m_bytes.reserve(4096);
    m_bytes.resize(compiled::kFileHeaderSize);
    PutU32(0, compiled::kMagic);
    PutU32(4, 0);
    PutU32(8, sourceTime);
}

void HCompiledWriter::PutU16(size_t at, uint32_t value)
{
    if (value > 0xFFFF)
        HTHROW(HServerException, ScriptError::kInternal);
    uint16_t little = htole16(static_cast<uint16_t>(value));
    m_bytes.replace(at, sizeof little, reinterpret_cast<const char*>(&little), sizeof little);
}

void HCompiledWriter::PutU32(size_t at, uint64_t value)
{
    if (value > 0xFFFFFFFFu)
        HTHROW(HServerException, ScriptError::kInternal);
    uint32_t little = htole32(static_cast<uint32_t>(value));
    m_bytes.replace(at, sizeof little, reinterpret_cast<const char*>(&little), sizeof little);
}

size_t HCompiledWriter::Open(uint16_t type, const uint8_t* fields)
{
    size_t start = m_bytes.size();
    uint32_t header = compiled::HeaderSize(type);
    m_bytes.resize(start + header);
    PutU16(start + 4, type);
    if (fields)
        m_bytes.replace(start + 8, header - 8, reinterpret_cast<const char*>(fields), header - 8);
    return start;
}

void HCompiledWriter::Close(size_t start)
{
    PutU32(start, m_bytes.size() - start);
}

size_t HCompiledWriter::OpenFlow(uint16_t type, uint8_t kind, bool hasFirstChild)
{
    const uint8_t fields[4] = {0, 0, kind, static_cast<uint8_t>(hasFirstChild ? 1 : 0)};
    return Open(type, fields);
}

void HCompiledWriter::SetFlowCount(size_t start, size_t count)
{
    PutU16(start + 8, static_cast<uint32_t>(std::min<size_t>(count, 0x10000)));
}

void HCompiledWriter::WriteString(const char* text, int length)
{
    size_t start = Open(compiled::kString);
    PutU32(start + 8, static_cast<uint64_t>(length) + 1);
    m_bytes.append(text, static_cast<size_t>(length));
    m_bytes.push_back('\0');
    Close(start);
    uint32_t padding = (4 - (m_bytes.size() - start) % 4) % 4;
    PutU16(start + 6, padding);
    m_bytes.append(padding, '\0');
}

void HCompiledWriter::WriteTokens(const HScriptTokens& tokens)
{
    size_t start = Open(compiled::kTokens);
    PutU16(start + 8, tokens.HasLoneSign() ? 1 : 0);
    PutU16(start + 10, static_cast<uint32_t>(tokens.GetCount()));
    for (int32_t i = 0; i < tokens.GetCount(); ++i)
        WriteString(tokens[i]);
    Close(start);
}

void HCompiledWriter::WriteEmptyTokens()
{
    Close(Open(compiled::kTokens));
}

void HCompiledWriter::WriteOperand(const char* token, int32_t sign)
{
    const uint8_t fields[4] = {0, 0, static_cast<uint8_t>(sign), 0};
    size_t start = Open(compiled::kOperand, fields);
    WriteString(token, static_cast<int>(std::strlen(token)));
    Close(start);
}

const std::string& HCompiledWriter::Finish()
{
    PutU32(4, m_bytes.size());
    return m_bytes;
}

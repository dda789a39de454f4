// Charset decoding of request names and values.
#include "QV/server/HRequestDecoder.h"

#include <cstring>

#include <unicode/ucnv.h>

#include "TXTools/charset/CharRefsInPlace.h"
#include "TXTools/charset/HCharset.h"

HRequestDecoder::HRequestDecoder(const char* encoding)
{
    HBasicString<> name = encoding ? encoding : "";
    m_ncr = name.FindNoCase(";NCR") >= 0;
    const int semicolon = name.FindChar(';');
    if (semicolon >= 0)
        name.Truncate(semicolon);
    if (!name.IsEmpty())
        m_converter = OpenConverter(GetConverterName(name.GetText()));
    // UTF-8 needs no conversion, and its bad bytes become U+FFFD rather than
    // costing the pair.
    if (m_converter && ucnv_getType(m_converter) == UCNV_UTF8) {
        ucnv_close(m_converter);
        m_converter = nullptr;
    }
}

HRequestDecoder::~HRequestDecoder()
{
    if (m_converter)
        ucnv_close(m_converter);
}

bool HRequestDecoder::Decode(const HRawPair& pair, HBasicString<>& name, HBasicString<>& value) const
{
    if (!DecodeText(pair.name, name) || !DecodeText(pair.value, value))
        return false;
    if (m_ncr)
        DecodeCharRefsInPlace(value, true);
    return true;
}

bool HRequestDecoder::DecodeText(const std::string& bytes, HBasicString<>& out) const
{
    // A text ends at a zero byte: what follows one would be lost.
    if (bytes.find('\0') != std::string::npos)
        return false;
    if (!m_converter || bytes.empty())
        out.Assign(bytes.data(), static_cast<int>(bytes.size()));
    else if (out.Decode(m_converter, bytes.data(), static_cast<int>(bytes.size())) != 1)
        return false;
    out.RepairUTF8();
    // Some charsets spell U+0000 without a zero byte ("+AAA-" in UTF-7).
    return std::memchr(out.GetText(), 0, static_cast<size_t>(out.GetLength())) == nullptr;
}

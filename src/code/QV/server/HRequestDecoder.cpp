// Charset decoding of request names and values.
#include "QV/server/HRequestDecoder.h"

#include <unicode/ucnv.h>

#include "QV/server/RequestPairs.h"
#include "TXTools/CharRefsInPlace.h"
#include "TXTools/HCharset.h"
#include "TXTools/HException.h"

HRequestDecoder::HRequestDecoder(const char* encoding)
{
    HBasicString<> name = encoding ? encoding : "";
    m_ncr = name.FindNoCase(";NCR") >= 0;
    const int semicolon = name.FindChar(';');
    if (semicolon >= 0)
        name.Truncate(semicolon);
    if (!name.IsEmpty())
        m_converter = OpenConverter(GetConverterName(name.GetText()));
}

HRequestDecoder::~HRequestDecoder()
{
    if (m_converter)
        ucnv_close(m_converter);
}

void HRequestDecoder::DecodeName(const std::string& bytes, HBasicString<>& out) const
{
    if (!m_converter || bytes.empty()) {
        out.Assign(bytes.data(), static_cast<int>(bytes.size()));
    } else if (out.Decode(m_converter, bytes.data(), static_cast<int>(bytes.size())) != 1) {
        HTHROW(HServerException, kBadRequestCode);
    }
    out.RepairUTF8();
}

void HRequestDecoder::DecodeValue(const std::string& bytes, HBasicString<>& out) const
{
    DecodeName(bytes, out);
    if (m_ncr)
        DecodeCharRefsInPlace(out, true);
}

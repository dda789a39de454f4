// HRequestDecoder: turns the bytes of request names and values into UTF-8
// text in the request's charset ("Shift_JIS", "Shift_JIS;NCR", ...; empty or
// unknown: taken as UTF-8 with bad bytes as U+FFFD). Text that the charset
// does not allow is refused: a request is read whole or not at all.
#pragma once

#include <string>

#include "TXTools/HBasicString.h"

struct UConverter;

class HRequestDecoder {
public:
    explicit HRequestDecoder(const char* encoding);
    ~HRequestDecoder();
    HRequestDecoder(const HRequestDecoder&) = delete;
    HRequestDecoder& operator=(const HRequestDecoder&) = delete;

    // HServerException kBadRequestCode for bytes the charset does not allow.
    void DecodeName(const std::string& bytes, HBasicString<>& out) const;
    // As DecodeName; with ";NCR" numeric character references are decoded.
    void DecodeValue(const std::string& bytes, HBasicString<>& out) const;

private:
    UConverter* m_converter = nullptr;
    bool m_ncr = false;
};

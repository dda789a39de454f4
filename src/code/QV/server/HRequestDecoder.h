// HRequestDecoder: turns the bytes of request names and values into UTF-8
// text in the request's charset ("Shift_JIS", "Shift_JIS;NCR", ...; UTF-8,
// empty or unknown: taken as UTF-8 with bad bytes as U+FFFD). A pair that
// another charset does not allow is dropped alone; the rest of the request
// stays.
#pragma once

#include "QV/server/RequestPairs.h"
#include "TXTools/strings/HBasicString.h"

struct UConverter;

class HRequestDecoder {
public:
    explicit HRequestDecoder(const char* encoding);
    ~HRequestDecoder();
    HRequestDecoder(const HRequestDecoder&) = delete;
    HRequestDecoder& operator=(const HRequestDecoder&) = delete;

    // The pair's name and value as UTF-8 text, malformed sequences as U+FFFD;
    // with ";NCR" numeric character references in the value are decoded.
    // False when the pair is dropped: bytes the charset reports malformed,
    // or a zero byte in the name or value (texts end there, so it would
    // read as another name or value).
    bool Decode(const HRawPair& pair, HBasicString<>& name, HBasicString<>& value) const;

private:
    bool DecodeText(const std::string& bytes, HBasicString<>& out) const;

    UConverter* m_converter = nullptr;
    bool m_ncr = false;
};

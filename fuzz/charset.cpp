// Every charset conversion, both ways. Decoding any bytes gives valid UTF-8;
// text that the charset holds whole (nothing substituted) survives encoding
// and decoding unchanged; character references written for what it lacks
// decode back to the same text. Detection always answers valid UTF-8 too.
#include <unicode/ucnv.h>

#include <cstdint>
#include <string>

#include "Charsets.h"
#include "FuzzSupport.h"
#include "TXTools/charset/CharRefsInPlace.h"
#include "TXTools/charset/HCharset.h"

namespace {

using HByteString = HBasicString<0, char>;

struct Converter {
    UConverter* handle;
    explicit Converter(const char* charset) : handle(OpenConverter(GetConverterName(charset))) {}
    ~Converter() { ucnv_close(handle); }
};

// A text that every charset can carry through: no references (so those
// written for missing characters can be told apart), no zero bytes, and none
// of the shift and escape controls that stateful charsets take as their own.
bool IsPlain(const HBasicString<>& text)
{
    const std::string bytes = Text(text);
    return bytes.find("&#") == std::string::npos && bytes.find_first_of(std::string("\0\x0E\x0F\x1B", 4)) == std::string::npos;
}

void CheckEncodeDecode(UConverter* converter, const HBasicString<>& text)
{
    HByteString bytes;
    int substituted = 0;
    converter && text.Encode(converter, bytes, false, &substituted);
    HBasicString<> back;
    if (converter && substituted == 0 && IsPlain(text)) {
        back.Decode(converter, bytes);
        FUZZ_CHECK(Text(back) == Text(text));
    }
    substituted = 0;
    if (!converter || !IsPlain(text) || !text.Encode(converter, bytes, true, &substituted))
        return;
    back.Decode(converter, bytes);
    DecodeCharRefsInPlace(back, true);
    FUZZ_CHECK(Text(back) == Text(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const char* charset = kFuzzCharsets[input.TakeByte() % kFuzzCharsetCount];
    const std::string bytes = input.TakeRest();
    Converter converter(charset);
    FUZZ_CHECK(converter.handle != nullptr);

    // Bytes of the charset into text, and that text back.
    HBasicString<> decoded;
    decoded.Decode(converter.handle, bytes.data(), static_cast<int>(bytes.size()));
    FUZZ_CHECK(IsValidUTF8(decoded));
    CheckEncodeDecode(converter.handle, decoded);

    // The same bytes taken as text typed by a user.
    HBasicString<> typed(bytes.data(), static_cast<int>(bytes.size()));
    typed.RepairUTF8();
    FUZZ_CHECK(IsValidUTF8(typed));
    CheckEncodeDecode(converter.handle, typed);

    HByteString raw(bytes.data(), static_cast<int>(bytes.size()));
    HBasicString<> legacy;
    legacy.DecodeShiftJIS(raw);
    FUZZ_CHECK(IsValidUTF8(legacy));
    HByteString shiftJIS;
    int substituted = 0;
    typed.EncodeShiftJIS(shiftJIS, true, &substituted);

    HBasicString<> detected;
    DecodeAutoDetect(detected, bytes.data(), static_cast<int>(bytes.size()));
    FUZZ_CHECK(IsValidUTF8(detected));
    return 0;
}

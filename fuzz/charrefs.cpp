// Numeric character references in stored text, CSV fields and form input:
// decoding in place never lengthens the text, every text written as
// references reads back as itself, and the single-reference readers stay
// inside the text.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "TXTools/charset/CharRefsInPlace.h"
#include "TXTools/charset/HCharRefs.h"

namespace {

// Runs the readers at every position of an exactly sized copy, so a read
// past the terminating zero or the end is a sanitizer fault.
void CheckReferenceReaders(const std::string& text)
{
    const auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    const char* start = copy.get();
    const char* end = start + text.size();
    for (const char* p = start; p < end; ++p) {
        const char* next = nullptr;
        ParseCharRef(p, end, next);
        FUZZ_CHECK(next >= p && next <= end);
        HBasicString<> out;
        const int used = DecodeCharRefs(p, out);
        FUZZ_CHECK(used >= 0 && static_cast<size_t>(used) <= std::strlen(p));
        DecodeUTF8Char(p, nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const bool decodeAscii = input.TakeByte() & 1;
    const std::string text = input.TakePart();

    HBasicString<> decoded(text.data(), static_cast<int>(text.size()));
    DecodeCharRefsInPlace(decoded, decodeAscii);
    FUZZ_CHECK(decoded.GetLength() <= static_cast<int>(text.size()));
    CheckReferenceReaders(text);

    HBasicString<> valid(text.data(), static_cast<int>(text.size()));
    valid.RepairUTF8();
    HBasicString<> references;
    if (EncodeCharRefs(valid.GetText(), valid.GetLength(), references)) {
        DecodeCharRefsInPlace(references, true);
        std::string expected = Text(valid);
        if (expected.rfind("\xEF\xBB\xBF", 0) == 0)
            expected.erase(0, 3);
        FUZZ_CHECK(Text(references) == expected);
    }
    return 0;
}

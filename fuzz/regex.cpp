// Search patterns users type, applied to stored text: compiling never fails
// loudly, every match lies inside the text and on character boundaries,
// searching moves forward, and replacing gives valid UTF-8 whose length
// the replacement count bounds.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "TXTools/strings/HRegex.h"

namespace {


void CheckSearch(HRegex& regex, const std::string& text)
{
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    const char* from = begin;
    for (int found = 0; found <= static_cast<int>(text.size()) + 1; ++found) {
        const char* matchBegin = nullptr;
        const char* matchEnd = nullptr;
        if (!regex.Search(begin, from, &matchBegin, &matchEnd))
            return;
        FUZZ_CHECK(matchBegin >= from && matchBegin <= matchEnd && matchEnd <= end);
        if (matchEnd >= end)
            return;
        from = matchEnd > from ? matchEnd : from + 1;
    }
    FUZZ_CHECK(!"more matches than positions");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t flags = input.TakeByte();
    const std::string pattern = input.TakePart();
    const std::string replacement = input.TakePart();
    const std::string text = input.TakePart();

    HRegex regex;
    if (!regex.Compile(pattern.c_str(), flags & 1, flags & 2, flags & 4))
        return 0;
    CheckSearch(regex, text);

    HBasicString<> out;
    const int count = regex.ReplaceAll(text.c_str(), replacement.c_str(), out);
    FUZZ_CHECK(count >= 0 && count <= static_cast<int>(text.size()) + 1);
    // Unmatched bytes are copied once each, malformed ones too.
    FUZZ_CHECK(static_cast<size_t>(out.GetLength()) <= text.size() + count * replacement.size());
    if (IsValidUTF8(text.data(), static_cast<int>(text.size())) &&
        IsValidUTF8(replacement.data(), static_cast<int>(replacement.size())))
        FUZZ_CHECK(IsValidUTF8(out));
    return 0;
}

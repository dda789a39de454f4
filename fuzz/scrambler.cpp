// Scrambled values come back in cookies: any text scrambles and unscrambles
// to itself with its start position, and unscrambling anything a client
// sends stays within the bytes its symbols can carry.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "TXTools/crypto/TextScrambler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const int start = input.TakeByte();
    const std::string text = input.TakePart();

    HBasicString<> scrambled;
    FUZZ_CHECK(ScrambleText(scrambled, text.c_str(), start) == 1);
    FUZZ_CHECK(scrambled.GetLength() == 2 * static_cast<int>(text.size()) + 2);
    HBasicString<> back;
    int backStart = -1;
    FUZZ_CHECK(UnscrambleText(back, scrambled.GetText(), &backStart));
    FUZZ_CHECK(Text(back) == text);
    FUZZ_CHECK(backStart == start % 24);

    // The same bytes as a scrambled text from a client.
    HBasicString<> decoded;
    UnscrambleText(decoded, text.c_str(), nullptr);
    FUZZ_CHECK(decoded.GetLength() <= static_cast<int>(text.size()) / 2);
    return 0;
}

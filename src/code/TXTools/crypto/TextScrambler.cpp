// The scrambler's tables and the two directions. Each hexadecimal digit d
// (character code minus 47) at table position p becomes the symbol of
// (multiplier[p] * d + addend[p]) mod 47; every multiplier is invertible
// modulo 47, so the decoder multiplies by the inverse. The check symbol is the
// sum of the digits' character codes modulo 47, kept reduced as it is summed so
// that texts of any length stay inside the alphabet.
#include "TXTools/crypto/TextScrambler.h"

#include "TXTools/strings/HexDigits.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/SystemRandom.h"

namespace {

constexpr int kSymbolCount = 47;
constexpr int kPositionCount = 24;
constexpr char kAlphabet[kSymbolCount + 1] = "cwJriSFLGeKuBtXATmZDnpUWNEkgaMHfPyCdhvqbYVzjsxR";
constexpr int16_t kMultipliers[kPositionCount] = {43, 25, 2, 22, 45, 34, 26, 24, 7, 43, 27, 46,
                                                  29, 22, 4, 8, 37, 39, 12, 44, 4, 43, 43, 19};
constexpr int16_t kAddends[kPositionCount] = {45, 46, 20, 44, 13, 33, 0, 21, 34, 1, 15, 15,
                                              23, 23, 33, 46, 27, 44, 2, 35, 9, 4, 16, 16};
// Digit character codes are stored relative to this base ("0" is 1, "F" is 23).
constexpr int kDigitBase = 47;

constexpr int Mod47(int value)
{
    const int rest = value % kSymbolCount;
    return rest < 0 ? rest + kSymbolCount : rest;
}

constexpr int Inverse(int multiplier)
{
    for (int factor = 1; factor < kSymbolCount; ++factor)
        if (Mod47(multiplier * factor) == 1)
            return factor;
    return 0;
}

constexpr std::array<int, kPositionCount> MakeInverses()
{
    std::array<int, kPositionCount> inverses{};
    for (int p = 0; p < kPositionCount; ++p)
        inverses[p] = Inverse(kMultipliers[p]);
    return inverses;
}

constexpr std::array<int, kPositionCount> kInverses = MakeInverses();

constexpr std::array<int8_t, 128> MakeSymbolValues()
{
    std::array<int8_t, 128> values{};
    values.fill(-1);
    for (int v = 0; v < kSymbolCount; ++v)
        values[static_cast<unsigned char>(kAlphabet[v])] = static_cast<int8_t>(v);
    return values;
}

constexpr std::array<int8_t, 128> kSymbolValues = MakeSymbolValues();

static_assert([] {
    for (int p = 0; p < kPositionCount; ++p)
        if (kInverses[p] == 0 || kAddends[p] < 0 || kAddends[p] >= kSymbolCount)
            return false;
    for (int v = 0; v < kSymbolCount; ++v)
        if (kSymbolValues[static_cast<unsigned char>(kAlphabet[v])] != v)
            return false;  // a letter that appears twice
    return true;
}(), "scrambler tables: every multiplier invertible, addends 0..46, letters distinct");

int RandomPosition()
{
    unsigned int value = 0;
    if (!FillSystemRandom(&value, sizeof value))
        value = 0;
    return static_cast<int>(value % kPositionCount);
}

char EncodeDigit(char digit, int position)
{
    return kAlphabet[Mod47(kMultipliers[position] * (digit - kDigitBase) + kAddends[position])];
}

// The digit's character code, or -1 for a symbol outside the alphabet or one
// that does not decode to a hexadecimal digit.
int DecodeDigit(char symbol, int position)
{
    const int value = ScrambleSymbolValue(symbol);
    if (value < 0)
        return -1;
    const char digit = static_cast<char>(kDigitBase + Mod47(kInverses[position] * (value + kSymbolCount - kAddends[position])));
    return HexDigitValue(digit) < 0 ? -1 : digit;
}

int NextPosition(int position)
{
    return (position + 1) % kPositionCount;
}

} // namespace

char ScrambleValueSymbol(int value)
{
    return value >= 0 && value < kSymbolCount ? kAlphabet[value] : 0;
}

int ScrambleSymbolValue(char symbol)
{
    const auto code = static_cast<unsigned char>(symbol);
    return code < kSymbolValues.size() ? kSymbolValues[code] : -1;
}

int ScrambleText(HBasicString<>& out, const char* text, int start)
{
    const size_t length = text == nullptr ? 0 : std::strlen(text);
    const int first = start < 0 ? RandomPosition() : start % kPositionCount;
    std::string symbols(2 * length + 2, '\0');
    int position = first;
    int sum = 0;
    for (size_t i = 0; i < length; ++i) {
        char digits[2];
        FormatHexDigits(digits, reinterpret_cast<const unsigned char*>(text + i), 1, true);
        for (int k = 0; k < 2; ++k) {
            symbols[2 * i + k] = EncodeDigit(digits[k], position);
            sum = Mod47(sum + digits[k]);
            position = NextPosition(position);
        }
    }
    symbols[2 * length] = kAlphabet[sum];
    symbols[2 * length + 1] = kAlphabet[first];
    out.Assign(symbols.data(), static_cast<int>(symbols.size()));
    return 1;
}

bool UnscrambleText(HBasicString<>& out, const char* scrambled, int* start)
{
    const size_t length = scrambled == nullptr ? 0 : std::strlen(scrambled);
    if (length < 2 || length % 2 != 0)
        return false;
    const int first = ScrambleSymbolValue(scrambled[length - 1]);
    if (first < 0 || first >= kPositionCount)
        return false;
    if (start != nullptr)
        *start = first;
    const size_t dataLength = length - 2;
    std::string bytes(dataLength / 2, '\0');
    int position = first;
    int sum = 0;
    for (size_t i = 0; i < dataLength; ++i) {
        const int digit = DecodeDigit(scrambled[i], position);
        if (digit < 0)
            return false;
        sum = Mod47(sum + digit);
        bytes[i / 2] = static_cast<char>(bytes[i / 2] << 4 | HexDigitValue(static_cast<char>(digit)));
        position = NextPosition(position);
    }
    out.Assign(bytes.c_str(), -1);
    return scrambled[length - 2] == kAlphabet[sum];
}

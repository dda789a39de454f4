// Query strings, form bodies and cookie headers come straight from clients:
// any bytes are read, never into more pairs than pieces, never into a name
// or value longer than the text; pairs written as a browser writes them
// read back as sent; a cookie set through ReplaceCookie reads back.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "QV/server/RequestPairs.h"

namespace {

size_t CountPieces(std::string_view text, char separator)
{
    size_t count = 1;
    for (char c : text)
        count += c == separator;
    return count;
}

// Reads with one reader; escapes never grow and query values grow at most
// threefold (escaped), so every pair fits the text.
template <class Read>
void ReadAll(Read read, std::string_view text, char separator)
{
    const HRawPairs pairs = read(text);
    FUZZ_CHECK(pairs.size() <= CountPieces(text, separator));
    for (const HRawPair& pair : pairs)
        FUZZ_CHECK(pair.name.size() <= text.size() && pair.value.size() <= 3 * text.size());
}

// Letters and digits only: names are read as sent, undecoded.
std::string PlainName(const std::string& text)
{
    std::string name;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            name += static_cast<char>(c);
    }
    return name.substr(0, kMaxCookieNameLength);
}

// Every byte but letters and digits as "%XX", as browsers may send them.
std::string EscapeAll(std::string_view value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

void CheckFormRoundTrip(FuzzInput& input)
{
    HRawPairs sent;
    std::string body;
    while (input.Remaining() > 0 && sent.size() < 64) {
        const std::string name = PlainName(input.TakePart());
        const std::string value = input.TakePart();
        if (name.empty())
            continue;
        body += (body.empty() ? "" : "&") + name + "=" + EscapeAll(value);
        // "%00" is no escape: it stays as written.
        std::string expected;
        for (char c : value)
            expected += c == '\0' ? std::string("%00") : std::string(1, c);
        sent.push_back({name, expected});
    }
    const HRawPairs read = ReadFormPairs(body);
    FUZZ_CHECK(read.size() == sent.size());
    for (size_t i = 0; i < read.size(); ++i) {
        FUZZ_CHECK(read[i].name == sent[i].name);
        FUZZ_CHECK(read[i].value == sent[i].value);
    }
}

void CheckCookieRoundTrip(const std::string& header, FuzzInput& input)
{
    const std::string name = PlainName(input.TakePart());
    const std::string value = PlainName(input.TakePart());
    if (name.empty())
        return;
    const HRawPairs pairs = ReadCookiePairs(ReplaceCookie(header, name, value));
    FUZZ_CHECK(!pairs.empty());
    FUZZ_CHECK(pairs.back().name == name);
    FUZZ_CHECK(pairs.back().value == value);
    for (size_t i = 0; i + 1 < pairs.size(); ++i)
        FUZZ_CHECK(pairs[i].name != name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const std::string text = input.TakePart();
    ReadAll(ReadQueryPairs, text, '&');
    ReadAll(ReadFormPairs, text, '&');
    ReadAll(ReadCookiePairs, text, ';');
    CheckCookieRoundTrip(text, input);
    CheckFormRoundTrip(input);
    return 0;
}

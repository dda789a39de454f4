// The token splitter and text edits of the saved-mail writer, over header
// values from received mail. Any text: every token moves the cursor on and
// fits in what it passed over, and the buffer stays terminated. Tokens
// written plain or in double quotes between any delimiters read back as
// written; ReplaceAll, TrimLeft and TrimRight agree with std::string.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "MailFuzzText.h"
#include "QVObject/mailformat/TextBuffer.h"

namespace {

// Puts one input through TextBuffer in three ways: split as a whole, edited, and split again from
// tokens written here. The entry point splits the raw bytes twice, then reads the same bytes from
// the start as parts, three for the edits and what is left for the written tokens. Each check owns
// its buffer, whose constructor and destructor pair Init with Free, so no buffer state passes from
// one check to the next.
struct OwnedBuffer : TextBuffer {
    OwnedBuffer() { Init(); }
    ~OwnedBuffer() { Free(); }
    std::string Text() const { return data ? std::string(data, static_cast<size_t>(length)) : std::string(); }
};

void SplitAnyText(const std::string& text, const char* delimiters)
{
    OwnedBuffer token;
    const char* cursor = text.c_str();
    // The end is the first NUL, not text.size(): bytes behind an embedded NUL are outside what the
    // splitter sees.
    const char* end = cursor + std::strlen(cursor);
    for (;;) {
        const char* before = cursor;
        if (token.NextToken(&cursor, delimiters) == nullptr)
            break;
        FUZZ_CHECK(cursor > before && cursor <= end);
        FUZZ_CHECK(token.length >= 0 && token.length <= cursor - before);
        FUZZ_CHECK(token.data != nullptr && token.data[token.length] == '\0');
    }
    // The call that finds no token must still pass over trailing delimiters.
    FUZZ_CHECK(cursor == end);
}

void CheckWrittenTokensReadBack(FuzzInput& input)
{
    static const char kDelimiters[] = " \t\r\n";
    std::vector<std::string> tokens;
    std::string text;
    while (input.Remaining() > 0 && tokens.size() < 32) {
        const uint8_t shape = input.TakeByte();
        const bool quoted = shape & 1;
        std::string token = Keep(input.TakePart(), "abcdefghijklmnopqrstuvwxyz0123456789=;:,.<>()@ \t");
        // A plain token also loses space and tab, which would split it. Neither alphabet has the
        // double quote, which would end a quoted token early.
        if (!quoted)
            token = Keep(token, "abcdefghijklmnopqrstuvwxyz0123456789=;:,.<>()@");
        // An empty plain token would leave nothing to find, while an empty quoted one is written
        // as "" and must read back as empty.
        if (token.empty() && !quoted)
            continue;
        // At least one delimiter precedes each token. Shape 11 gives three tabs and a quoted
        // token: 1 + 5 % 3 = 3, and index 1 is the tab.
        text += std::string(1 + (shape >> 1) % 3, kDelimiters[(shape >> 3) % 4]);
        text += quoted ? "\"" + token + "\"" : token;
        tokens.push_back(token);
    }
    OwnedBuffer token;
    const char* cursor = text.c_str();
    for (const std::string& expected : tokens) {
        FUZZ_CHECK(token.NextToken(&cursor, nullptr) != nullptr);
        FUZZ_CHECK(token.Text() == expected);
    }
    FUZZ_CHECK(*cursor == '\0');
}

std::string ReplacedAll(std::string text, const std::string& find, const std::string& replacement)
{
    // An empty find matches everywhere, so the loop below would never end.
    if (find.empty())
        return text;
    // The search goes on behind the inserted text: "a" to "aa" turns "aba" into "aabaa" and stops.
    for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + replacement.size()))
        text.replace(at, find.size(), replacement);
    return text;
}

void CheckEdits(const std::string& text, const std::string& find, const std::string& replacement)
{
    OwnedBuffer buffer;
    buffer.Set(text.c_str(), 0, 0, -1);
    buffer.ReplaceAll(find.c_str(), replacement.c_str());
    const std::string expected = ReplacedAll(text, find, replacement);
    FUZZ_CHECK(buffer.Text() == expected);
    FUZZ_CHECK(buffer.data[buffer.length] == '\0');
    buffer.TrimLeft();
    buffer.TrimRight();
    const size_t first = expected.find_first_not_of(" \t");
    // substr throws on npos, hence the case for blank text. For " ab\t", first is 1 and the last
    // is 2, so 2 + 1 - 1 = 2 characters stay.
    const std::string trimmed =
        first == std::string::npos ? std::string() : expected.substr(first, expected.find_last_not_of(" \t") + 1 - first);
    FUZZ_CHECK(buffer.Text() == trimmed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    SplitAnyText(text, nullptr);
    SplitAnyText(text, ",;");
    FuzzInput input(data, size);
    // Named locals fix the order of the parts, since C++ leaves the order of evaluating call
    // arguments open.
    const std::string first = input.TakePart();
    const std::string find = input.TakePart();
    CheckEdits(first, find, input.TakePart());
    CheckWrittenTokensReadBack(input);
    return 0;
}

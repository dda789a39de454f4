// DOCTYPE and XML declaration parts shared by the tokenizers.
#include "script/MarkupDeclarations.h"

#include <cstring>

// Cuts markup text into words, picks a DOCTYPE's name and identifiers out of them by position, and
// sorts declaration items into their fields by exact, case-sensitive name. Splitting comes first:
// HDocTypeParts reads the finished word list, and TakeAll passes Take one name and value per word.
std::vector<HBasicString<>> SplitMarkupWords(const HBasicString<>& text, const char* separators)
{
    std::vector<HBasicString<>> words;
    const char* p = text.GetText();
    const char* end = p + text.GetLength();
    while (p < end) {
        const char* wordEnd = p;
        // strchr also matches the zero that ends separators, so a zero byte is tested first and
        // stays inside its word.
        while (wordEnd < end && (*wordEnd == 0 || !std::strchr(separators, *wordEnd)))
            ++wordEnd;
        if (wordEnd > p)
            words.emplace_back(p, static_cast<int>(wordEnd - p));
        p = wordEnd + 1;
    }
    return words;
}

HDocTypeParts::HDocTypeParts(const std::vector<HBasicString<>>& words)
{
    if (!words.empty())
        name = words[0];
    if (words.size() < 3)
        return;
    // Three words are enough: with PUBLIC and no fourth word, systemId stays empty.
    if (words[1].Compare("PUBLIC") == 0) {
        publicId = words[2];
        if (words.size() > 3)
            systemId = words[3];
    } else if (words[1].Compare("SYSTEM") == 0) {
        systemId = words[2];
    }
}

void HDeclarationItems::Take(const HBasicString<>& name, const HBasicString<>& value)
{
    if (name.Compare("version") == 0)
        version = value;
    else if (name.Compare("encoding") == 0)
        encoding = value;
    else if (name.Compare("standalone") == 0)
        standalone = value;
}

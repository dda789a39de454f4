// The parts of markup that both tokenizers read the same way: quoted strings
// kept whole while collecting, a DOCTYPE's internal subset passed over, and,
// once the markup has been split into words, the DOCTYPE's name and
// identifiers and the three items of an XML declaration. The readers work on
// either cursor: a byte is the character of the same value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TXTools/strings/HBasicString.h"

// One handler pointer per event, not owned, any of them null.
template <class Handler, int Count>
class HEventHandlers {
public:
    // An event index outside 0 .. Count - 1 is ignored.
    void Set(int event, Handler* handler)
    {
        if (event >= 0 && event < Count)
            m_slots[event] = handler;
    }
    void SetAll(Handler* handler)
    {
        for (auto& slot : m_slots)
            slot = handler;
    }
    Handler* operator[](int event) const { return m_slots[event]; }

private:
    Handler* m_slots[Count] = {};
};

// Collects characters up to the first one in stops (ASCII) that is not inside
// a double- or single-quoted string, which is kept with its quotes; that
// character stays current. false at the end of input, an unclosed quote too.
template <class Input>
bool CollectOutsideQuotes(Input& input, const char* stops, HBasicString<>& out)
{
    uint32_t quote = 0;
    for (; input.IsValid(); ++input) {
        const uint32_t c = *input;
        if (quote == 0 && c != 0 && c < 0x80 && std::char_traits<char>::find(stops, std::char_traits<char>::length(stops), static_cast<char>(c)))
            return true;
        if (quote == 0 && (c == '"' || c == '\''))
            quote = c;
        else if (c == quote)
            quote = 0;
        out.AppendChar(c);
    }
    return false;
}

// From the character after "[" to its matching "]", which stays current,
// passing quoted strings and nested angle- and square-bracketed parts whole.
// The open brackets are counted in a string, not on the call stack.
template <class Input>
bool SkipToClosingBracket(Input& input)
{
    std::string closers = "]";
    uint32_t quote = 0;
    for (; input.IsValid(); ++input) {
        const uint32_t c = *input;
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '<') {
            closers.push_back('>');
        } else if (c == '[') {
            closers.push_back(']');
        } else if (c == static_cast<unsigned char>(closers.back())) {
            closers.pop_back();
            if (closers.empty())
                return true;
        }
    }
    return false;
}

// Splits text at any byte of separators; empty words are dropped.
std::vector<HBasicString<>> SplitMarkupWords(const HBasicString<>& text, const char* separators);

// name PUBLIC publicId systemId, or name SYSTEM systemId; identifiers keep
// their quotes.
struct HDocTypeParts {
    HBasicString<> name;
    HBasicString<> systemId;
    HBasicString<> publicId;
    explicit HDocTypeParts(const std::vector<HBasicString<>>& words);
};

// version, encoding and standalone; other items are ignored.
struct HDeclarationItems {
    HBasicString<> version;
    HBasicString<> encoding;
    HBasicString<> standalone;
    void Take(const HBasicString<>& name, const HBasicString<>& value);
    // Takes every word through split(word, name, value); false as soon as
    // split refuses one.
    template <class Split>
    bool TakeAll(const std::vector<HBasicString<>>& words, Split split)
    {
        HBasicString<> name, value;
        for (const auto& word : words) {
            if (!split(word, name, value))
                return false;
            Take(name, value);
        }
        return true;
    }
};

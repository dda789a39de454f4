// HScriptTokens: the words of one template statement line. Blanks separate
// words, a double quote keeps blanks inside one word, and "(" and ")" are
// words of their own. The list remembers whether a lone "+" or "-" stood
// between blanks, which is how an assignment tells arithmetic from a call.
#pragma once

#include <cstdint>
#include <vector>

#include "TXTools/strings/HBasicString.h"

class HScriptTokens {
public:
    HScriptTokens() = default;
    // Splits length bytes of a statement line (the text after its quote).
    HScriptTokens(const char* text, int length);
    // Words already split (those of a compiled template).
    HScriptTokens(std::vector<HBasicString<>> words, bool loneSign) : m_tokens(std::move(words)), m_loneSign(loneSign) {}

    int32_t GetCount() const { return static_cast<int32_t>(m_tokens.size()); }
    // The token at index; the shared empty string past the end, so statements
    // can test optional words without counting first.
    const HBasicString<>& operator[](int32_t index) const;
    bool HasLoneSign() const { return m_loneSign; }
    // Whether the token at index begins with "$" (false past the end).
    bool IsName(int32_t index) const;
    // Whether the token at index equals word, ASCII case ignored.
    bool IsWord(int32_t index, const char* word) const;

private:
    std::vector<HBasicString<>> m_tokens;
    bool m_loneSign = false;
};

// Statement words (see HScriptTokens.h). Nothing but the double quote and the
// two parentheses is special: there is no escape character.
#include "script/HScriptTokens.h"

#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

bool IsBlank(char c)
{
    // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= 9 && c <= 13);
}

bool IsParenthesis(char c)
{
    return c == '(' || c == ')';
}

} // namespace

HScriptTokens::HScriptTokens(const char* text, int length)
{
    int position = 0;
    while (position < length) {
        char c = text[position];
        if (IsBlank(c)) {
            ++position;
        } else if (c == '"') {
            int start = ++position;
            while (position < length && text[position] != '"')
                ++position;
            // Added even when nothing stands between the quotes, so "" keeps its place as an empty
            // word. A quote left open takes the rest of the line.
            m_tokens.emplace_back(text + start, position - start);
            if (position < length)
                ++position;
        } else if (IsParenthesis(c)) {
            m_tokens.emplace_back(text + position, 1);
            ++position;
        } else {
            int start = position;
            // A quote does not end a bare word: a"b c" gives the two words a"b and c".
            while (position < length && !IsBlank(text[position]) && !IsParenthesis(text[position]))
                ++position;
            int size = position - start;
            // A sign that ends the line does not count, and neither does a quoted one, which the
            // branch above has already taken.
            if (size == 1 && (c == '+' || c == '-') && position < length && IsBlank(text[position]))
                m_loneSign = true;
            m_tokens.emplace_back(text + start, size);
        }
    }
}

const HBasicString<>& HScriptTokens::operator[](int32_t index) const
{
    static const HBasicString<> empty;
    return index >= 0 && index < GetCount() ? m_tokens[static_cast<size_t>(index)] : empty;
}

bool HScriptTokens::IsName(int32_t index) const
{
    return (*this)[index].GetText()[0] == '$';
}

bool HScriptTokens::IsWord(int32_t index, const char* word) const
{
    // Without the count test, a missing token would equal an empty word.
    return index < GetCount() && StrICmp((*this)[index].GetText(), word) == 0;
}

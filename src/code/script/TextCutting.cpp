// Cutting and splitting texts (see TextCutting.h).
#include "script/TextCutting.h"

#include <algorithm>
#include <cstring>

#include "TXTools/strings/HStringArray.h"
#include "TXTools/strings/UTF8Boundary.h"

namespace {

// The byte offset after count characters from byte offset from (the length
// when the text ends first); *taken (optional) is the characters passed.
int SkipChars(const HBasicString<>& text, int from, int count, int* taken = nullptr)
{
    const char* bytes = text.GetText();
    const int length = text.GetLength();
    int passed = 0;
    while (from < length && passed < count) {
        from = std::min(length, from + GetUTF8SequenceLength(bytes[from]));
        ++passed;
    }
    if (taken != nullptr)
        *taken = passed;
    return from;
}

void AppendCutMark(HBasicString<>& out, int dots, const char* suffix)
{
    if (dots == 3)
        out.Append(suffix != nullptr ? suffix : "...");
    else if (dots > 0)
        out.Append(".....", std::min(dots, 5));
}

}  // namespace

void TruncateText(const HBasicString<>& text, int maxChars, HBasicString<>& out, int dots,
                  const char* suffix)
{
    const int end = SkipChars(text, 0, std::max(maxChars, 0));
    if (end == text.GetLength()) {
        out = text;
        return;
    }
    HBasicString<> cut(text.GetText(), end);
    AppendCutMark(cut, dots, suffix);
    out = cut;
}

int GetSubstring(const HBasicString<>& text, int start, int count, HBasicString<>& out, int dots,
                 const char* suffix)
{
    const int begin = SkipChars(text, 0, std::max(start, 0));
    if (begin == text.GetLength())
        return 0;
    int taken = 0;
    const int end = SkipChars(text, begin, std::max(count, 0), &taken);
    HBasicString<> piece(text.GetText() + begin, end - begin);
    if (end < text.GetLength())
        AppendCutMark(piece, dots, suffix);
    out = piece;
    return taken;
}

void SplitString(const HBasicString<>& text, const char* separator, HStringArray& list)
{
    list.SetSize(0);
    const int separatorLength = separator != nullptr ? static_cast<int>(std::strlen(separator)) : 0;
    int start = 0;
    if (separatorLength > 0) {
        for (int found; (found = text.Find(separator, start)) >= 0; start = found + separatorLength)
            list.Append(text.GetText() + start, found - start);
    }
    list.Append(text.GetText() + start, text.GetLength() - start);
}

void CollapseBlanks(const HBasicString<>& text, HBasicString<>& out)
{
    const char* bytes = text.GetText();
    const int length = text.GetLength();
    for (int i = 0; i < length;) {
        int runEnd = i;
        while (runEnd < length && bytes[runEnd] != ' ')
            ++runEnd;
        out.Append(bytes + i, runEnd - i);
        i = runEnd;
        while (i < length && bytes[i] == ' ')
            ++i;
        if (i > runEnd && i < length)
            out.Append(" ", 1);
    }
}

void QuoteText(const char* text, HBasicString<>& out)
{
    HBasicString<> quoted;
    for (const char* line = text != nullptr ? text : ""; *line != 0;) {
        const char* lineFeed = std::strchr(line, '\n');
        const char* next = lineFeed != nullptr ? lineFeed + 1 : line + std::strlen(line);
        quoted.Append("> ", 2);
        quoted.Append(line, static_cast<int>(next - line));
        line = next;
    }
    out = quoted;
}

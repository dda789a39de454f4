// The system's regular expression: an ICU pattern and its matcher applied to
// UTF-8 text in place (wrapped as a UTF-8 UText), so every position it reports
// is a byte offset into the UTF-8 text. Failures return 0; nothing throws.
#pragma once

#include <cstdint>

#include <unicode/regex.h>
#include <unicode/utext.h>

#include "TXTools/strings/HBasicString.h"

class HRegex {
public:
    HRegex() = default;
    // Compiles the pattern; one that does not compile leaves the object empty.
    HRegex(const char* pattern, bool caseSensitive = false, bool multiLine = false, bool dotAll = false);
    ~HRegex();
    HRegex(const HRegex&) = delete;
    HRegex& operator=(const HRegex&) = delete;

    void Clear();
    // 1 when the zero-terminated UTF-8 pattern compiled; 0 (object empty) for a
    // null pattern or a compile error. Matching ignores case unless
    // caseSensitive; multiLine lets ^ and $ match at line ends, dotAll lets .
    // match line ends.
    int Compile(const char* pattern, bool caseSensitive, bool multiLine, bool dotAll);

    // The first match in the zero-terminated text at or after from (a pointer
    // into text, moved forward to a character start; null: the text's start).
    // 1 with pointers into text at the match's start and end (each optional);
    // 0 for no match, a null or empty text, or an empty object.
    int Search(const char* text, const char* from, const char** matchBegin, const char** matchEnd);

    // Resets the matcher to text and finds the first match at or after the
    // byte offset start; 1 with the match's byte offsets (each optional).
    int FindFrom(UText* text, int32_t start, int32_t* matchStart, int32_t* matchEnd);
    // The next match after the previous one (an empty match moves on by one
    // character); 0 when there is none or no text was given.
    int FindNext(int32_t* matchStart, int32_t* matchEnd);
    // Byte offsets of the current match; 0 when there is none.
    int GetMatchRange(int32_t* matchStart, int32_t* matchEnd);

    // out = text with every match replaced by replacement taken literally (null:
    // empty). An empty match at a position inserts replacement before the
    // character there; a match at the very end of the text is not replaced.
    // Returns the number of replacements.
    int ReplaceAll(const char* text, const char* replacement, HBasicString<>& out);

private:
    icu::RegexPattern* m_pattern = nullptr;
    icu::RegexMatcher* m_matcher = nullptr;
};

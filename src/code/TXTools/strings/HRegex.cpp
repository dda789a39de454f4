// HRegex over ICU's regular expressions. The pattern is handed to ICU as a
// UnicodeString so that ICU keeps its own copy; the subject text is wrapped,
// never copied, and must outlive the search.
#include "TXTools/strings/HRegex.h"

#include <cstring>
#include <memory>

#include "TXTools/strings/UTF8Boundary.h"

namespace {

struct HUTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

using HUTextPtr = std::unique_ptr<UText, HUTextCloser>;

HUTextPtr OpenUTF8Text(const char* text, int64_t length)
{
    UErrorCode status = U_ZERO_ERROR;
    UText* opened = utext_openUTF8(nullptr, text, length, &status);
    if (U_FAILURE(status)) {
        utext_close(opened);
        return nullptr;
    }
    return HUTextPtr(opened);
}

// The offset of the character after the one at offset, stepping as the
// matcher does after an empty match: a malformed or cut sequence counts as
// one character of as many bytes as ICU's UTF-8 text gives it.
int32_t NextCharacterOffset(UText* text, int32_t offset)
{
    utext_setNativeIndex(text, offset);
    utext_next32(text);
    return static_cast<int32_t>(utext_getNativeIndex(text));
}

} // namespace

HRegex::HRegex(const char* pattern, bool caseSensitive, bool multiLine, bool dotAll)
{
    Compile(pattern, caseSensitive, multiLine, dotAll);
}

HRegex::~HRegex()
{
    Clear();
}

void HRegex::Clear()
{
    delete m_matcher;
    m_matcher = nullptr;
    delete m_pattern;
    m_pattern = nullptr;
}

namespace {

constexpr int32_t kMatchTimeLimit = 2000;

} // namespace

int HRegex::Compile(const char* pattern, bool caseSensitive, bool multiLine, bool dotAll)
{
    if (!pattern)
        return 0;
    Clear();
    uint32_t flags = 0;
    if (!caseSensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (multiLine)
        flags |= UREGEX_MULTILINE;
    if (dotAll)
        flags |= UREGEX_DOTALL;
    UParseError parseError;
    UErrorCode status = U_ZERO_ERROR;
    m_pattern = icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), flags, parseError, status);
    if (U_SUCCESS(status))
        m_matcher = m_pattern->matcher(status);
    // A pattern a user typed must not hold the request: a match that runs
    // this long (about milliseconds) fails as no match.
    if (U_SUCCESS(status) && m_matcher)
        m_matcher->setTimeLimit(kMatchTimeLimit, status);
    if (U_FAILURE(status) || !m_matcher) {
        Clear();
        return 0;
    }
    return 1;
}

int HRegex::Search(const char* text, const char* from, const char** matchBegin, const char** matchEnd)
{
    if (!m_matcher || !text || !*text)
        return 0;
    const auto length = static_cast<int64_t>(strlen(text));
    int64_t start = from && from > text ? from - text : 0;
    if (start > length)
        return 0;
    while (start < length && IsUTF8Continuation(text[start]))
        ++start;
    HUTextPtr wrapped = OpenUTF8Text(text, length);
    if (!wrapped)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    m_matcher->reset(wrapped.get());
    int32_t begin = 0;
    int32_t end = 0;
    if (!m_matcher->find(start, status) || U_FAILURE(status) || !GetMatchRange(&begin, &end))
        return 0;
    if (matchBegin)
        *matchBegin = text + begin;
    if (matchEnd)
        *matchEnd = text + end;
    return 1;
}

int HRegex::FindFrom(UText* text, int32_t start, int32_t* matchStart, int32_t* matchEnd)
{
    if (!m_matcher || !text)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    m_matcher->reset(text);
    if (!m_matcher->find(start, status) || U_FAILURE(status))
        return 0;
    return GetMatchRange(matchStart, matchEnd);
}

int HRegex::FindNext(int32_t* matchStart, int32_t* matchEnd)
{
    // A matcher made without input holds an empty text, which has no next match.
    if (!m_matcher || utext_nativeLength(m_matcher->inputText()) == 0)
        return 0;
    if (!m_matcher->find())
        return 0;
    return GetMatchRange(matchStart, matchEnd);
}

int HRegex::GetMatchRange(int32_t* matchStart, int32_t* matchEnd)
{
    if (!m_matcher)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    const int64_t begin = m_matcher->start64(status);
    const int64_t end = m_matcher->end64(status);
    if (U_FAILURE(status))
        return 0;
    if (matchStart)
        *matchStart = static_cast<int32_t>(begin);
    if (matchEnd)
        *matchEnd = static_cast<int32_t>(end);
    return 1;
}

int HRegex::ReplaceAll(const char* text, const char* replacement, HBasicString<>& out)
{
    out.Empty();
    if (!text || !*text)
        return 0;
    const auto length = static_cast<int32_t>(strlen(text));
    HUTextPtr wrapped = OpenUTF8Text(text, length);
    if (!wrapped)
        return 0;
    int count = 0;
    int32_t position = 0;
    int32_t start = 0;
    int32_t end = 0;
    for (int found = FindFrom(wrapped.get(), 0, &start, &end); found && start < length;
         found = FindNext(&start, &end)) {
        if (start < position)
            break;
        out.Append(text + position, start - position);
        out.Append(replacement, -1);
        if (end == position) {
            const int32_t next = NextCharacterOffset(wrapped.get(), position);
            out.Append(text + position, next - position);
            position = next;
        } else {
            position = end;
        }
        ++count;
    }
    out.Append(text + position, length - position);
    return count;
}

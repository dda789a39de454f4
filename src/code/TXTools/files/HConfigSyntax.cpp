// The token syntax of ini entry lines: keys and values, quoted stretches and
// backslash escapes, and the quoting that makes a written text read back as
// itself. Within quotes a backslash takes the next character as it is (so
// 'C:\new' keeps its "n"); a text holding a line feed cannot be written.
#include "TXTools/files/HConfigFile.h"

#include <cstring>

namespace {

bool IsWhiteSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads a quoted stretch whose opening quote lies just before p; returns the
// position behind its closing quote, or the end of the text.
const char* ReadQuoted(const char* p, char quote, HBasicString<>& out)
{
    for (;;) {
        const char* run = p;
        while (*p && *p != quote && *p != '\\')
            ++p;
        out.Append(run, int(p - run));
        if (*p == quote)
            return p + 1;
        if (!*p || !*++p)
            return p;
        // Bytes of a longer character after the backslash follow as ordinary
        // bytes, so taking one byte literally takes the whole character.
        out.Append(p, 1);
        ++p;
    }
}

// True when an unquoted text would not read back as itself: it holds a quote
// or a token end, starts or ends with a blank that reading trims, or starts
// with "[", which as a key could make its line read as a section header.
bool NeedsQuotes(const char* text)
{
    const size_t length = std::strlen(text);
    return length > 0 && (std::strpbrk(text, "'\"=;") || text[0] == '[' || IsWhiteSpace(text[0]) ||
                          IsWhiteSpace(text[length - 1]));
}

}  // namespace

const char* HConfigFile::ReadToken(const char* text, char stop, HBasicString<>& out)
{
    const char* p = text;
    while (*p && *p != '"' && *p != '\'' && *p != ';' && (!stop || *p != stop))
        ++p;
    out.Assign(text, int(p - text));
    if (!*p)
        return p;
    // A quoted stretch ends the whole token at its closing quote, untrimmed.
    if (*p == '"' || *p == '\'')
        return ReadQuoted(p + 1, *p, out);
    out.Trim();
    return p;
}

bool HConfigFile::ParseEntry(const char* line, HBasicString<>& key, HBasicString<>& value)
{
    const char* end = ReadToken(line, '=', key);
    if (key.IsEmpty())
        return false;
    // Only a quoted key can end before blanks; an unquoted one ends on "=",
    // ";" or the end of the line.
    while (IsWhiteSpace(*end))
        ++end;
    if (*end != '=')
        return false;
    const char* rest = end + 1;
    while (IsWhiteSpace(*rest))
        ++rest;
    ReadToken(rest, 0, value);
    return true;
}

void HConfigFile::QuoteText(const char* text, HBasicString<>& out)
{
    out.Assign(text, -1);
    if (!text || !NeedsQuotes(text))
        return;
    out.Assign("'", 1);
    for (const char* p = text;; ++p) {
        const char* run = p;
        while (*p && *p != '\'' && *p != '\\')
            ++p;
        out.Append(run, int(p - run));
        if (!*p)
            break;
        const char escape[2] = {'\\', *p};
        out.Append(escape, 2);
    }
    out.Append("'", 1);
}

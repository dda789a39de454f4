// Header decoding: one pass over the text that copies ordinary bytes,
// unfolds line breaks, and replaces encoded words and raw ISO-2022-JP runs by
// their UTF-8. Whitespace is held back until the next token shows whether it
// separates two encoded words (dropped) or anything else (kept).
#include "QVObject/mailformat/MimeHeaderDecode.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "TXTools/charset/HCharset.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// An empty run succeeds without reaching the buffer, so callers may pass zero bytes with any
// pointer, as ReadQuotedString does between adjacent escapes.
bool Append(ByteBuffer& out, const char* bytes, uint32_t n) { return n == 0 || out.Append(bytes, n); }

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// An RFC 2047 word found at text[0] ("=?"): the parts, and where it ends.
struct EncodedWord {
    // Both pointers lead into the scanned text and are not zero-terminated, so the word is valid
    // only while that text lives.
    const char* charset = nullptr;
    uint32_t charsetLength = 0;
    char encoding = 0;
    const char* encoded = nullptr;
    uint32_t encodedLength = 0;
    // Counts from the opening "=?" through the closing "?=", so adding it to the start position
    // lands on the first byte behind the word.
    uint32_t wordLength = 0;
};

// 1 when a complete word starts at text, 0 when the characters after "=?"
// do not form one, -1 when the text ends before the word is complete.
int ScanEncodedWord(const char* text, uint32_t length, EncodedWord& word)
{
    // In "=?UTF-8?B?QQ==?=" the charset ends at 7, the encoding letter is at 8, the encoded text
    // fills 10 to 13, the next question mark is at 14, and wordLength becomes 16.
    uint32_t i = 2;
    // Writers that fold long headers at a fixed width may break the encoded
    // text; a line break followed by a blank is a fold there, any other ends
    // the word.
    auto findQuestion = [&](uint32_t from, uint32_t& at, bool folds) {
        for (at = from; at < length; ++at) {
            if (text[at] == '?') {
                return 1;
            }
            if (IsLineBreak(text[at])) {
                // CR LF counts as one break. Without this the LF would be taken for the character
                // behind the CR and a proper fold would end the word.
                uint32_t next = at + (text[at] == '\r' && at + 1 < length && text[at + 1] == '\n' ? 2 : 1);
                // A break that is the last thing in the text passes this test, so the search runs
                // out and answers -1, cut off, rather than 0, malformed.
                if (!folds || (next < length && !IsBlank(text[next]))) {
                    return 0;
                }
                at = next - 1;
            }
        }
        return -1;
    };
    uint32_t charsetEnd = 0;
    int found = findQuestion(i, charsetEnd, false);
    if (found <= 0) {
        return found;
    }
    // The encoding letter and the question mark behind it must both lie inside the text before
    // they are read. This also fixes the encoding at exactly one character.
    if (charsetEnd + 2 >= length) {
        return -1;
    }
    if (text[charsetEnd + 2] != '?') {
        return 0;
    }
    uint32_t textEnd = 0;
    found = findQuestion(charsetEnd + 3, textEnd, true);
    if (found <= 0) {
        return found;
    }
    if (textEnd + 1 >= length) {
        return -1;
    }
    if (text[textEnd + 1] != '=') {
        return 0;
    }
    word.charset = text + 2;
    word.charsetLength = charsetEnd - 2;
    // "=?UTF-8*en?Q?a?=" yields the charset "UTF-8". wordLength was measured before this cut and
    // still covers the language tag.
    for (uint32_t k = 0; k < word.charsetLength; ++k) {
        if (word.charset[k] == '*') {  // RFC 2231 language suffix
            word.charsetLength = k;
            break;
        }
    }
    word.encoding = text[charsetEnd + 1];
    word.encoded = text + charsetEnd + 3;
    word.encodedLength = textEnd - (charsetEnd + 3);
    word.wordLength = textEnd + 2;
    return 1;
}

// The encoded text unfolded: a line break and the blanks behind it become
// one blank, as everywhere in a header.
HBasicString<0, char> UnfoldedText(const char* text, uint32_t length)
{
    HBasicString<0, char> unfolded;
    for (uint32_t i = 0; i < length; ++i) {
        if (!IsLineBreak(text[i])) {
            unfolded.AppendChar(text[i]);
            continue;
        }
        // Swallows the rest of the fold, so "ab", CR LF, two blanks and "cd" become "ab cd".
        // Blanks in front of the break were already copied and stay.
        while (i + 1 < length && (IsLineBreak(text[i + 1]) || IsBlank(text[i + 1]))) {
            ++i;
        }
        unfolded.AppendChar(' ');
    }
    return unfolded;
}

bool AppendEncodedWord(ByteBuffer& out, const EncodedWord& word, int32_t* failure)
{
    HByteBuffer decoded;
    HBasicString<0, char> text = UnfoldedText(word.encoded, word.encodedLength);
    // B in either case selects Base64, and any other letter is decoded as Q. The fold has been
    // removed by now, so the decoder sees one continuous line.
    if (word.encoding == 'B' || word.encoding == 'b') {
        Base64Decode(decoded, text.GetText(), static_cast<uint32_t>(text.GetLength()));
    } else {
        // RFC 2047 "Q": an underscore stands for a blank.
        text.ReplaceChar('_', ' ');
        QuotedPrintableDecode(decoded, text.GetText(), static_cast<uint32_t>(text.GetLength()));
    }
    HBasicString<0, char> charset(word.charset, static_cast<int>(word.charsetLength));
    bool ok = decoded.error != 1 &&
              ConvertToUtf8(out, charset.GetText(), reinterpret_cast<const char*>(decoded.data), decoded.length, failure);
    return ok;
}

// Whitespace between tokens: blanks before a line break as they stand, and
// one blank for a line break with the indentation behind it.
struct Gap {
    uint32_t start = 0;
    uint32_t blanksBeforeBreak = 0;
    bool hasBreak = false;
    bool empty() const { return blanksBeforeBreak == 0 && !hasBreak; }
};

// Returns the index of the first byte that is neither blank nor break. For "a", blank, CR LF, tab,
// "b" scanned from 1, it records one blank and a break and returns 5.
uint32_t ScanGap(const char* text, uint32_t length, uint32_t i, Gap& gap)
{
    gap = Gap();
    gap.start = i;
    for (; i < length && (IsBlank(text[i]) || IsLineBreak(text[i])); ++i) {
        if (IsLineBreak(text[i])) {
            gap.hasBreak = true;
        } else if (!gap.hasBreak) {
            ++gap.blanksBeforeBreak;
        }
    }
    return i;
}

// Writes the gap in its unfolded form: one blank before a break gives two blanks in the output,
// its own and the one for the break. At the end of the value a break writes nothing, so a trailing
// line end leaves no blank behind.
bool AppendGap(ByteBuffer& out, const char* text, const Gap& gap, bool atEnd)
{
    if (!Append(out, text + gap.start, gap.blanksBeforeBreak)) {
        return false;
    }
    return !gap.hasBreak || atEnd || Append(out, " ", 1);
}

// Names whose bytes count as UTF-8 already, a null or empty name included. ConvertToUtf8 copies
// such text unchanged and opens no converter.
bool IsAsciiName(const char* charset)
{
    return charset == nullptr || *charset == '\0' || strcasecmp(charset, "UTF-8") == 0 ||
           strcasecmp(charset, "US-ASCII") == 0 || strcasecmp(charset, "ASCII") == 0;
}

// Accepts the name with or without one colon at the end. The bytes behind the match are read only
// after all n characters agreed, so a shorter name is not read past its zero byte.
bool NameIs(const char* name, const char* expected)
{
    size_t n = strlen(expected);
    return strncasecmp(name, expected, n) == 0 && (name[n] == '\0' || (name[n] == ':' && name[n + 1] == '\0'));
}

}  // namespace

const char* GetIcuConverterName(const char* charset) { return GetConverterName(charset); }

// Appends to out. A false return means the append failed; an unknown charset or a failed decoding
// still returns true and is reported through failure, which is set to 1 and never cleared here, so
// one flag can collect over many calls. It must not be null.
bool ConvertToUtf8(ByteBuffer& out, const char* charset, const char* bytes, uint32_t length, int32_t* failure)
{
    if (length == 0) {
        return true;
    }
    if (IsAsciiName(charset)) {
        return Append(out, bytes, length);
    }
    // Each call opens its own converter, so a stateful charset such as ISO-2022-JP starts in its
    // initial shift state for each word or run.
    std::unique_ptr<UConverter, ConverterCloser> converter(OpenConverter(GetIcuConverterName(charset)));
    if (!converter) {
        *failure = 1;
        return Append(out, bytes, length);
    }
    HBasicString<> text;
    if (text.Decode(converter.get(), bytes, static_cast<int>(length)) == 0) {
        *failure = 1;
    }
    return Append(out, text.GetText(), static_cast<uint32_t>(text.GetLength()));
}

// Appends to what out already holds. Each round takes one gap and then one token: an encoded word,
// a literal "=?", an escape run or ordinary bytes. "=?UTF-8?Q?a?= =?UTF-8?Q?b?= c" gives "ab c":
// the first gap lies between two words and goes, the second stays.
bool DecodeHeaderText(ByteBuffer& out, bool drop, const char* text, uint32_t length, int32_t* failure)
{
    bool afterWord = false;
    uint32_t i = 0;
    while (i < length) {
        Gap gap;
        i = ScanGap(text, length, i, gap);
        if (i >= length) {
            if (!gap.empty() && !AppendGap(out, text, gap, true)) {
                return false;
            }
            break;
        }
        EncodedWord word;
        int scanned = text[i] == '=' && i + 1 < length && text[i + 1] == '?' ? ScanEncodedWord(text + i, length - i, word) : 0;
        // The gap can be written only now, since the scan has just shown what follows it. It must
        // still come before the token's own output to keep the order.
        if (!(scanned == 1 && afterWord) && !gap.empty() && !AppendGap(out, text, gap, false)) {
            return false;
        }
        if (scanned == 1) {
            if (!AppendEncodedWord(out, word, failure)) {
                return false;
            }
            i += word.wordLength;
            afterWord = true;
            continue;
        }
        afterWord = false;
        if (scanned < 0 && drop) {
            break;  // an encoded word cut off at the end of the value
        }
        // Reached for a malformed word, or a cut-off one that is to be kept. Only the two opening
        // characters are copied and scanning resumes behind them, so the loop advances and the
        // rest is read as ordinary text: "=?UTF" comes out as "=?UTF".
        if (scanned != 0 || (text[i] == '=' && i + 1 < length && text[i + 1] == '?')) {
            if (!Append(out, "=?", 2)) {
                return false;
            }
            i += 2;
            continue;
        }
        if (text[i] == '\x1b') {
            // Raw ISO-2022-JP up to the next encoded word or line break.
            uint32_t end = i + 1;
            while (end < length && !IsLineBreak(text[end]) && !(text[end] == '=' && end + 1 < length && text[end + 1] == '?')) {
                ++end;
            }
            // The run goes to the converter in one piece with its escape sequences, because they
            // decide how the bytes behind them are read. Blanks inside it belong to the run and
            // are not treated as gaps.
            if (!ConvertToUtf8(out, "iso-2022-jp", text + i, end - i, failure)) {
                return false;
            }
            i = end;
            continue;
        }
        // Starting one byte further on guarantees progress when the byte is an equals sign that
        // opens no word. The run stops before the next one, so "Re:=?UTF-8?Q?a?=" is recognised
        // without a blank in front and gives "Re:a".
        uint32_t end = i + 1;
        while (end < length && !IsBlank(text[end]) && !IsLineBreak(text[end]) && text[end] != '\x1b' && text[end] != '=') {
            ++end;
        }
        if (!Append(out, text + i, end - i)) {
            return false;
        }
        i = end;
    }
    return out.Terminate() || out.length == 0;
}

bool DecodeHeaderValue(ByteBuffer& out, const char* headerName, const char* text, uint32_t length,
                       int32_t* failure)
{
    // In these two headers a word cut off at the end is discarded with all behind it; in others,
    // or with a null header name, its characters are kept.
    bool drop = headerName != nullptr && (NameIs(headerName, "Content-Type") || NameIs(headerName, "Content-Disposition"));
    return DecodeHeaderText(out, drop, text, length, failure);
}

namespace MimeParameters {

namespace {

// Start of the value of the first parameter that begins with pattern (a
// name and its "="), or null. Parameters begin at the start of the value
// and behind each ';' that is not inside a quoted string, so neither a
// longer name ("filename" for "name") nor quoted text can match.
const char* FindValueStart(const char* headerValue, const char* pattern)
{
    const size_t n = strlen(pattern);
    bool quoted = false;
    bool parameterStart = true;
    for (const char* p = headerValue; *p != '\0'; ++p) {
        if (parameterStart) {
            while (IsBlank(*p) || IsLineBreak(*p)) {
                ++p;
            }
            if (strncasecmp(p, pattern, n) == 0) {
                p += n;
                while (IsLineBreak(*p)) {
                    ++p;
                }
                while (IsBlank(*p)) {
                    ++p;
                }
                return p;
            }
            parameterStart = false;
            // Skipping blanks may have reached the zero byte, as after a closing semicolon and
            // blank. Leaving here keeps the loop's increment from stepping over it.
            if (*p == '\0') {
                break;
            }
        }
        // An escaped quote must not end the quoted state, or a semicolon behind it would be taken
        // for a separator.
        if (quoted && *p == '\\' && p[1] != '\0') {
            ++p;  // a quoted pair
        } else if (*p == '"') {
            quoted = !quoted;
        } else if (*p == ';' && !quoted) {
            parameterStart = true;
        }
    }
    return nullptr;
}

// For "filename", a negative index gives "filename=" or, extended, "filename*="; index 1 gives
// "filename*1=" or "filename*1*=".
HBasicString<0, char> MakePattern(const char* name, int index, bool extended)
{
    HBasicString<0, char> pattern;
    if (index < 0) {
        pattern.Format("%s%s=", name, extended ? "*" : "");
    } else {
        pattern.Format("%s*%d%s=", name, index, extended ? "*" : "");
    }
    return pattern;
}

// Replaces out instead of appending. A segment that is present but empty returns true with an
// empty string, so callers can tell it from a missing one, which ends the sequence.
bool FindSegment(const char* headerValue, const char* name, int index, bool extended, HBasicString<0, char>& out)
{
    HByteBuffer value;
    bool found = FindParameter(headerValue, name, index, extended, value);
    out = found && value.length > 0 ? HBasicString<0, char>(reinterpret_cast<const char*>(value.data), static_cast<int>(value.length))
                                    : HBasicString<0, char>();
    return found;
}

}  // namespace

bool FindParameter(const char* headerValue, const char* name, int index, bool extended, ByteBuffer& out)
{
    if (headerValue == nullptr || name == nullptr) {
        return false;
    }
    const char* p = FindValueStart(headerValue, MakePattern(name, index, extended).GetText());
    if (p == nullptr) {
        return false;
    }
    if (*p == '"') {
        return ReadQuotedString(p, p + strlen(p), out, nullptr) && (out.Terminate() || out.length == 0);
    }
    const char* end = p + strlen(p);
    const char* semicolon = strchr(p, ';');
    if (semicolon != nullptr && semicolon + 1 < end) {
        end = semicolon;
    }
    // Takes off blanks and folds before the separator: "name=a ; x=1" yields "a". A quoted value
    // returned earlier and keeps its blanks.
    while (end > p && (IsBlank(end[-1]) || IsLineBreak(end[-1]))) {
        --end;
    }
    return Append(out, p, static_cast<uint32_t>(end - p)) && (out.Terminate() || out.length == 0);
}

// The argument open must point at the opening quote. Text is copied in runs that break at each
// backslash, so "a\"b" is appended as a and then "b. Without a closing quote everything up to end
// is taken. After a failed append the walk goes on, so behind is still set correctly.
bool ReadQuotedString(const char* open, const char* end, ByteBuffer& out, const char** behind)
{
    const char* p = open + 1;
    const char* run = p;
    bool ok = true;
    while (p < end && *p != '"') {
        if (*p == '\\' && p + 1 < end) {
            ok = ok && Append(out, run, static_cast<uint32_t>(p - run));
            run = ++p;  // the quoted character begins the next run, whatever it is
        }
        ++p;
    }
    ok = ok && Append(out, run, static_cast<uint32_t>(p - run));
    if (behind != nullptr) {
        *behind = p < end ? p + 1 : end;
    }
    return ok;
}

bool GetParameterValue(const char* headerValue, const char* name, ByteBuffer& out)
{
    if (FindParameter(headerValue, name, -1, false, out)) {
        return true;
    }
    int index = 0;
    // Segments are looked up by number, so their order in the header does not matter: "name*1=cd;
    // name*0=ab" gives "abcd". The first missing number ends the value.
    while (index < kMaxSegments && FindParameter(headerValue, name, index, false, out)) {
        ++index;
    }
    return index > 0;
}

// Here extended means that text starts with charset'language', not merely that it is
// percent-encoded. "UTF-8'en'a%20b" sets charset to UTF-8, skips the language and decodes "a b".
// Without the prefix charset is left alone, so later segments keep the one from the first.
bool DecodeRfc2231Value(ByteBuffer& out, bool extended, HBasicString<0, char>& charset, const char* text,
                        uint32_t length)
{
    const char* p = text;
    const char* end = text + length;
    if (extended) {
        const char* first = static_cast<const char*>(memchr(p, '\'', length));
        const char* second = first != nullptr ? static_cast<const char*>(memchr(first + 1, '\'', static_cast<size_t>(end - first - 1))) : nullptr;
        if (second == nullptr) {
            return false;
        }
        charset = HBasicString<0, char>(text, static_cast<int>(first - text));
        p = second + 1;
    }
    PercentDecode(out, p, static_cast<uint32_t>(end - p));
    return out.error != 1;
}

bool DecodeExtendedParameter(const char* headerValue, const char* name, ByteBuffer& out, int32_t* failure)
{
    HBasicString<0, char> value;
    HBasicString<0, char> charset;
    // The unnumbered form wins over numbered segments, and once it is found its result is final,
    // even a failure.
    if (FindSegment(headerValue, name, -1, true, value)) {
        HByteBuffer bytes;
        bool ok = DecodeRfc2231Value(bytes, true, charset, value.GetText(), static_cast<uint32_t>(value.GetLength())) &&
                  ConvertToUtf8(out, charset.GetText(), reinterpret_cast<const char*>(bytes.data), bytes.length, failure);
        return ok && (out.Terminate() || out.length == 0);
    }
    HByteBuffer collected;
    bool any = false;
    bool ok = true;
    for (int index = 0; ok && index < kMaxSegments; ++index) {
        if (FindSegment(headerValue, name, index, true, value)) {
            // Only the first segment carries charset'language'.
            bool prefixed = index == 0 && memchr(value.GetText(), '\'', static_cast<size_t>(value.GetLength())) != nullptr;
            // Bytes of consecutive extended segments are gathered before conversion, because a
            // character may be split between them: %C3 in one and %A9 in the next form a single
            // UTF-8 character.
            ok = DecodeRfc2231Value(collected, prefixed, charset, value.GetText(), static_cast<uint32_t>(value.GetLength()));
            any = true;
            continue;
        }
        // No extended segment has this number, so the gathered bytes are converted before a plain
        // segment is appended, which keeps the output in segment order. Clearing them afterwards
        // prevents a second conversion.
        ok = ConvertToUtf8(out, charset.GetText(), reinterpret_cast<const char*>(collected.data), collected.length, failure);
        collected.Clear();
        if (!ok || !FindSegment(headerValue, name, index, false, value)) {
            break;
        }
        ok = DecodeHeaderText(out, false, value.GetText(), static_cast<uint32_t>(value.GetLength()), failure);
        any = true;
    }
    // Extended segments that run up to the segment limit are converted too.
    if (ok && collected.length > 0) {
        ok = ConvertToUtf8(out, charset.GetText(), reinterpret_cast<const char*>(collected.data), collected.length, failure);
    }
    // Without a single segment found the result is false, although the conversions of nothing
    // succeeded.
    return any && ok && (out.Terminate() || out.length == 0);
}

bool HasExtendedForm(const char* headerValue, const char* name)
{
    return FindValueStart(headerValue, MakePattern(name, -1, true).GetText()) != nullptr ||
           FindValueStart(headerValue, MakePattern(name, 0, true).GetText()) != nullptr;
}

bool DecodeParameter(const char* headerName, const char* headerValue, const char* name, ByteBuffer& out,
                     int32_t* failure)
{
    if (headerValue == nullptr || name == nullptr || *name == '\0') {
        return false;
    }
    HBasicString<0, char> bare(name);
    // Callers may pass "name" or "name="; MakePattern adds its own equals sign, so one given here
    // has to go.
    if (bare.GetLastByte() == '=') {
        bare.Truncate(bare.GetLength() - 1);
    }
    // The extended form takes precedence wherever it stands: "filename=x; filename*=UTF-8''y"
    // gives "y".
    if (HasExtendedForm(headerValue, bare.GetText())) {
        return DecodeExtendedParameter(headerValue, bare.GetText(), out, failure);
    }
    HByteBuffer raw;
    bool found = GetParameterValue(headerValue, bare.GetText(), raw);
    // Encoded words are decoded only after the segments are joined, so a word divided between two
    // segments is whole again.
    bool ok = found && DecodeHeaderValue(out, headerName, reinterpret_cast<const char*>(raw.data), raw.length, failure);
    return ok;
}

}  // namespace MimeParameters

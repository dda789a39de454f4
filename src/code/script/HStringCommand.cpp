// The String object's methods (see HStringCommand.h). One table row per
// method: its name, the least number of arguments it answers to, and the
// function that computes the result.
#include "script/HStringCommand.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "TXTools/strings/HRegex.h"
#include "TXTools/strings/KanaFold.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/UTF8Boundary.h"
#include "TXTools/strings/Words.h"
#include "objects/model/HArgs.h"
#include "objects/model/InputParsing.h"
#include "platform/SystemRandom.h"
#include "script/HScriptHost.h"
#include "script/ScriptObjectSupport.h"
#include "script/TextCutting.h"
#include "script/TextEncodings.h"
#include "script/TextEscapes.h"

namespace {

constexpr int kNoRandomSource = 101;

HBasicString<> Text(HArgs& args, int index)
{
    return ArgumentText(args, index);
}

// Counts characters by jumping from lead byte to lead byte. In "aあ" (1 + 3 bytes) the index goes
// 0, 1, 4, so the count is 2.
int CharCount(const HBasicString<>& text)
{
    int count = 0;
    for (int i = 0; i < text.GetLength(); i += GetUTF8SequenceLength(text.GetText()[i]))
        ++count;
    return count;
}

// The HTML form of StrHead: the entities an escaped text holds are read
// back, the text cut, and the result escaped again with every blank as
// "&nbsp;".
HBasicString<> CutEscapedText(HBasicString<> text, int count)
{
    // "&amp;" is decoded last. Decoded first, "&amp;lt;" would become "&lt;" and then "<",
    // although the text meant a literal "&lt;".
    static const char* const kDecode[][2] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}, {"&amp;", "&"}};
    // "&" is encoded first, or the ampersands of the entities written by the later pairs would be
    // escaped a second time. As the cut happens between the two tables, an entity counts as one
    // character and is never split.
    static const char* const kEncode[][2] = {
        {"&", "&amp;"}, {" ", "&nbsp;"}, {"\"", "&quot;"}, {">", "&gt;"}, {"<", "&lt;"}};
    for (const auto& pair : kDecode)
        text.Replace(pair[0], pair[1]);
    HBasicString<> cut;
    TruncateText(text, count, cut, 3);
    for (const auto& pair : kEncode)
        cut.Replace(pair[0], pair[1]);
    return cut;
}

// A method that changes its one text argument in place.
template <void (*Transform)(HBasicString<>& text)>
const HValue* Transformed(HArgs& args)
{
    // The transform is a template argument, so each instantiation is an ordinary function with the
    // signature the method table needs, and the argument itself is changed only as a local copy.
    HBasicString<> text = Text(args, 0);
    Transform(text);
    return ResultText(text);
}

void PackText(HBasicString<>& text)
{
    // The order matters: Base64 output can hold "+", "/" and "=", which have meanings of their own
    // in a URL, so the URL encoding goes on the outside. UnpackText undoes the two steps in
    // reverse.
    Base64EncodeString(text);
    UrlEncode(text);
}

void UnpackText(HBasicString<>& text)
{
    UrlDecode(text);
    Base64DecodeString(text);
}

void EscapeQuotes(HBasicString<>& text)
{
    // Backslashes are doubled before quotes are escaped. The other way round, the backslash just
    // placed before a quote would be doubled too, and the quote would stand bare again.
    text.Replace("\\", "\\\\");
    text.Replace("\"", "\\\"");
}

// One line: CR LF pairs, then single CRs and LFs, as blanks.
void JoinLines(HBasicString<>& text)
{
    // The pairs go first so that a CR LF becomes one blank; taken singly it would leave two.
    text.Replace("\r\n", " ");
    text.ReplaceChar('\r', ' ');
    text.ReplaceChar('\n', ' ');
}

void EscapeSingleQuotes(HBasicString<>& text)
{
    text.Replace("'", "&#39;");
}

void MakeAsciiLower(HBasicString<>& text)
{
    text.MakeLower();
}

// The plain JavaScript escape of the method, simpler than the text function
// EscapeJavaScriptString: backslashes, both quotes, CR and LF, and "<" as
// the text function writes it, so that no "</script", "<!--" or "<script"
// in the text can end or change the script block the literal stands in.
void EscapeScriptText(HBasicString<>& text)
{
    // Must come before the other replacements, because it doubles every backslash it finds. Run
    // later, it would turn the "\n" written for a line feed into an escaped backslash followed by
    // an "n".
    EscapeQuotes(text);
    text.Replace("'", "\\'");
    text.Replace("\r", "\\r");
    text.Replace("\n", "\\n");
    text.Replace("<", "\\x3C");
}

const HValue* StrLen(HArgs& args)
{
    // The length is in bytes, not characters: "あ" answers 3. CharCount is the one that counts
    // characters.
    return ResultInt(Text(args, 0).GetLength());
}

const HValue* StrHead(HArgs& args)
{
    int count = ArgumentInt(args, 1);
    // A second argument of 0 hands the count over to the third, if there is one. The fourth
    // selects the HTML form, in which the text is taken as already escaped.
    if (count == 0 && args.GetCount() >= 3)
        count = ArgumentInt(args, 2);
    if (ArgumentFlag(args, 3))
        return ResultText(CutEscapedText(Text(args, 0), count));
    HBasicString<> out;
    TruncateText(Text(args, 0), count, out, 3);
    return ResultText(out);
}

const HValue* StrMid(HArgs& args)
{
    // The argument count is tested rather than the value, so an explicit 0 is kept and the default
    // of 3 applies only when the argument is left out.
    int dots = args.GetCount() >= 4 ? ArgumentInt(args, 3) : 3;
    HBasicString<> out;
    int taken = GetSubstring(Text(args, 0), ArgumentInt(args, 1), ArgumentInt(args, 2), out, dots);
    // The number GetSubstring returns goes into the request parameter "len", a second result
    // beside the text. Each call overwrites it.
    SetRequestParameterInt("len", taken);
    return ResultText(out);
}

const HValue* StrTail(HArgs& args)
{
    int count = ArgumentInt(args, 1);
    if (count <= 0)
        return NoResult();
    HBasicString<> text = Text(args, 0);
    // The start is counted in characters from the front: for "abcde" and a count of 2 it is 5 - 2
    // = 3, which leaves "de". A count above the text's length gives a negative start, taken as 0,
    // so the whole text comes back.
    int start = CharCount(text) - count;
    HBasicString<> out;
    GetSubstring(text, start < 0 ? 0 : start, count, out, 0);
    return ResultText(out);
}

const HValue* StrFind(HArgs& args)
{
    HBasicString<> text = Text(args, 0);
    HBasicString<> pattern = Text(args, 1);
    // An empty pattern is decided before any search, and differently in the two modes: ignoring
    // case it is never found, otherwise it is always found.
    if (ArgumentFlag(args, 2))
        return TruthResult(!pattern.IsEmpty() && text.FindNoCase(pattern.GetText()) >= 0);
    return TruthResult(pattern.IsEmpty() || text.Find(pattern.GetText()) >= 0);
}

const HValue* StrReplace(HArgs& args)
{
    HBasicString<> text = Text(args, 0);
    HBasicString<> from = Text(args, 1);
    // An empty search text leaves the text as it is.
    if (!from.IsEmpty())
        text.Replace(from, Text(args, 2));
    return ResultText(text);
}

const HValue* StrMidLong(HArgs& args)
{
    HBasicString<> text = Text(args, 0);
    int start = ArgumentInt(args, 1);
    // The start is a byte offset, unlike the character positions of StrTail. Offsets outside the
    // text answer 0, which covers every offset into an empty text. One that falls inside a
    // multi-byte character is moved back to its first byte before the number is read.
    if (start < 0 || start >= text.GetLength())
        return ResultInt(0);
    HValue number;
    number.SetString(text.GetText() + MoveBackToCharStart(text.GetText(), start));
    return ResultInt(number.GetInt());
}

const HValue* StrCat(HArgs& args)
{
    HBasicString<> text = Text(args, 0);
    text.Append(Text(args, 1));
    return ResultText(text);
}

// Maps an index to the label of a kana index: 1 to 10 are the row heads, 11 to 60 the single kana
// in rows of five, 61 and 62 the two labels for other text, and anything else the label for
// everything.
const HValue* Capital(HArgs& args)
{
    static const char* const kRowHeads[] = {"あ", "か", "さ", "た", "な", "は", "ま", "や", "ら", "わ"};
    // Indexes 11 to 60; null where the table has no label.
    static const char* const kKana[] = {
        "あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ", "さ", "し", "す", "せ", "そ", "た", "ち",
        "つ", "て", "と", "な", "に", "ぬ", "ね", "の", "は", "ひ", "ふ", "へ", "ほ", "ま", "み", "む", "め",
        "も", "や", "ゆ", "よ", nullptr, nullptr, "ら", "り", "る", "れ", "ろ", "わ", "を", "ん", nullptr, nullptr};
    int index = ArgumentInt(args, 0);
    if (index < 1 || index > 62)
        return ResultText("すべて");
    if (index == 61)
        return ResultText("ABC");
    if (index == 62)
        return ResultText("記号");
    if (index <= 10)
        return ResultText(kRowHeads[index - 1]);
    // Index 16 reads entry 5, "か", the first of the second row. Index 49 reads entry 38, one of
    // the gaps that keep each row five entries wide, and answers no result. Removing a null would
    // shift all later labels.
    const char* kana = kKana[index - 11];
    return kana ? ResultText(kana) : NoResult();
}

const HValue* Normalize(HArgs& args)
{
    HBasicString<> key;
    NormalizeReading(key, Text(args, 0).GetText());
    return ResultText(key);
}

const HValue* DevideBySpace(HArgs& args)
{
    HBasicString<> text = Text(args, 0);
    if (text.IsEmpty())
        return NoResult();
    HBasicString<> first;
    HBasicString<> rest;
    SplitFirstWord(text.GetText(), first, rest);
    // One split serves both halves: the flag picks the rest instead of the first word, so a page
    // can peel off words by passing the rest back in.
    return ResultText(ArgumentFlag(args, 1) ? rest : first);
}

const HValue* LineFeed(HArgs&)
{
    return ResultText("\n");
}

const HValue* CRLF(HArgs&)
{
    return ResultText("\r\n");
}

const HValue* NBSP(HArgs&)
{
    // The UTF-8 bytes of the character U+00A0, not the entity "&nbsp;".
    return ResultText("\xC2\xA0");
}

const HValue* ConvertStrDate(HArgs& args)
{
    HBasicString<> text = Text(args, 0);
    if (text.IsEmpty())
        return NoResult();
    text.ReplaceChar('/', '.');
    // A colon marks a time of day. "2020/1/2 10:30:00" becomes "2020.1.2.10.30.00.0", while the
    // plain date "2020/1/2" becomes just "2020.1.2". Blanks are replaced only when there is a
    // time.
    if (text.FindChar(':') >= 0) {
        text.ReplaceChar(' ', '.');
        text.ReplaceChar(':', '.');
        text.Append(".0");
    }
    HValue value;
    value.Parse(text.GetText(), text.GetLength());
    return ResultValue(value);
}

const HValue* StrTrim(HArgs& args)
{
    HBasicString<> text = Text(args, 0);
    TrimSpaces(text, ArgumentFlag(args, 1));
    return ResultText(text);
}

// -1, 0 or 1, or with noCase the difference of the first differing folded
// bytes; limit > 0 compares only that many bytes.
int CompareTexts(const HBasicString<>& a, const HBasicString<>& b, bool noCase, int limit)
{
    // Empty texts are settled before the loop, so they give -1, 0 or 1 even with noCase, and
    // whatever the limit.
    if (b.IsEmpty())
        return a.IsEmpty() ? 0 : 1;
    if (a.IsEmpty())
        return -1;
    // Bytes are compared unsigned, so the bytes of multi-byte characters sort after ASCII on every
    // platform, whether or not char is signed.
    const auto* left = reinterpret_cast<const unsigned char*>(a.GetText());
    const auto* right = reinterpret_cast<const unsigned char*>(b.GetText());
    for (int i = 0; limit <= 0 || i < limit; ++i) {
        int x = left[i];
        int y = right[i];
        if (noCase) {
            // Only ASCII letters are folded. "a" against "C" gives 97 - 99 = -2 here, where the
            // exact comparison would give 1.
            x = x >= 'A' && x <= 'Z' ? x + 32 : x;
            y = y >= 'A' && y <= 'Z' ? y + 32 : y;
        }
        if (x != y)
            return noCase ? x - y : (x < y ? -1 : 1);
        // Both texts end here. If only one had ended, its terminator would have differed from the
        // other's byte above, so the loop never reads past either end, and a text sorts before its
        // own extensions.
        if (x == 0)
            break;
    }
    return 0;
}

const HValue* StrCompare(HArgs& args)
{
    return ResultInt(CompareTexts(Text(args, 0), Text(args, 1), false, 0));
}

const HValue* CompareNoCase(HArgs& args)
{
    return ResultInt(CompareTexts(Text(args, 0), Text(args, 1), true, ArgumentInt(args, 2)));
}

const HValue* ParseDateMethod(HArgs& args)
{
    // Static, so the expression is built once, on the first call.
    static HRegex pattern("[0-9]+/[0-9]+/[0-9]+", true, false, false);
    HBasicString<> text = Text(args, 0);
    HValue value;
    const char* begin = nullptr;
    const char* end = nullptr;
    // A match only looks like a date. When ParseDate refuses it, the search goes on from its end,
    // and the first accepted match wins. With none, the answer is the host's today, so a caller
    // cannot tell a missing date from today's.
    for (const char* from = nullptr; pattern.Search(text.GetText(), from, &begin, &end); from = end) {
        // Copied because the match ends in the middle of the text, while ParseDate takes a
        // terminated string.
        HBasicString<> match(begin, static_cast<int>(end - begin));
        HDate date;
        if (ParseDate(match.GetText(), date))
            return ResultValue(value.SetDate(date));
    }
    return ResultValue(value.SetDate(GetScriptHost().GetToday()));
}

const HValue* ShortenSpace(HArgs& args)
{
    HBasicString<> out;
    CollapseBlanks(Text(args, 0), out);
    return ResultText(out);
}

const HValue* StrSanitize(HArgs& args)
{
    HBasicString<> out;
    EscapeHtml(Text(args, 0), out);
    return ResultText(out);
}

const HValue* CensorURLFileName(HArgs& args)
{
    HBasicString<> text = Text(args, 0);
    // The limit is worked out from the name as it came in: arguments are evaluated before
    // CleanFileName starts to change the text.
    CleanFileName(text, ArgumentFlag(args, 1), GetScriptHost().GetDownloadNameLimit(text.GetText()));
    return ResultText(text);
}

const HValue* GetResource(HArgs& args)
{
    // Without a second argument the number is 1. A key "Msg%02d" with the number 7 looks up
    // "Msg07".
    int number = args.GetCount() >= 2 ? ArgumentInt(args, 1) : 1;
    HBasicString<> key = FormatResourceKey(Text(args, 0).GetText(), number);
    return ResultText(GetScriptHost().GetResourceText(key.GetText()));
}

const HValue* Unchanged(HArgs& args)
{
    return ResultText(Text(args, 0));
}

const HValue* UTF8ToCP932(HArgs& args)
{
    // The text is not converted. A third argument names a request parameter that is set to 1, as a
    // sign of success; the second argument is not read.
    if (args.GetCount() >= 3)
        SetRequestParameterInt(Text(args, 2).GetText(), 1);
    return ResultText(Text(args, 0));
}

// "&#x%X;" of every character; false (out unchanged) for malformed UTF-8.
bool WriteHexReferences(const HBasicString<>& text, HBasicString<>& out)
{
    // ICU replaces malformed bytes with U+FFFD instead of failing, so the text is converted back
    // and compared: any difference means that the input was not well-formed.
    icu::UnicodeString units = text.ToUnicode();
    HBasicString<> roundTrip(units);
    if (roundTrip.Compare(text) != 0)
        return false;
    HBasicString<> references;
    // Steps by code point, so a surrogate pair gives one reference: U+1F600 becomes "&#x1F600;".
    // The longest, "&#x10FFFF;", has ten characters and fits the buffer. A byte order mark is
    // dropped only at the very start.
    for (int32_t i = 0; i < units.length(); i = units.moveIndex32(i, 1)) {
        UChar32 c = units.char32At(i);
        if (i == 0 && c == 0xFEFF)
            continue;
        char reference[16];
        std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(c));
        references.Append(reference);
    }
    out = references;
    return true;
}

const HValue* UTF8ToNCR(HArgs& args)
{
    HBasicString<> out;
    // For malformed text out stays empty, so the method answers an empty text, and the parameter
    // named by the second argument, if given, tells this apart (0) from an empty input (1).
    bool converted = WriteHexReferences(Text(args, 0), out);
    if (args.GetCount() >= 2)
        SetRequestParameterInt(Text(args, 1).GetText(), converted ? 1 : 0);
    return ResultText(out);
}

bool IsPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

const HValue* BaseName(HArgs& args)
{
    HBasicString<> path = Text(args, 0);
    const char* text = path.GetText();
    int position = path.GetLength() - 1;
    // A final separator stays with the name: the search starts before it.
    if (position >= 0 && IsPathSeparator(text[position]))
        --position;
    // For "dir/sub/" the search starts at index 6, stops at the separator at 3 and answers "sub/".
    // With no separator found, position ends at -1 and the whole path is the answer, as for "/"
    // alone or an empty path.
    while (position >= 0 && !IsPathSeparator(text[position]))
        --position;
    return ResultText(position < 0 ? text : text + position + 1);
}

// Pages use it for names that must not be guessed, so the number comes from
// the kernel's random source rather than the clock-seeded generator.
const HValue* Rand(HArgs&)
{
    uint32_t number = 0;
    // Without random bytes the request fails with an exception rather than answering a name built
    // from the process id alone.
    if (!FillSystemRandom(&number, sizeof number))
        HTHROW(HServerException, kNoRandomSource);
    char text[24];
    std::snprintf(text, sizeof text, "%08x%08x", static_cast<unsigned>(getpid()), static_cast<unsigned>(number));
    return ResultText(text);
}

// Several names may share a function: Encode, EncodeURLEncode and JSEscape all run UrlEncode. Mind
// the two JavaScript rows: JSEncode runs the text function EscapeJavaScriptString, while the
// method of that name runs EscapeScriptText.
constexpr HScriptMethodRow kMethods[] = {
    {"StrLen", 1, StrLen},
    {"StrHead", 2, StrHead},
    {"StrMid", 3, StrMid},
    {"StrTail", 2, StrTail},
    {"StrFind", 2, StrFind},
    {"StrReplace", 3, StrReplace},
    {"StrMidLong", 2, StrMidLong},
    {"StrCat", 2, StrCat},
    {"Encode", 1, Transformed<UrlEncode>},
    {"JSEncode", 1, Transformed<EscapeJavaScriptString>},
    {"Capital", 1, Capital},
    {"Normalize", 1, Normalize},
    {"DevideBySpace", 1, DevideBySpace},
    {"LineFeed", 0, LineFeed},
    {"CRLF", 0, CRLF},
    {"NBSP", 0, NBSP},
    {"Pack", 0, Transformed<PackText>},
    {"EncodeURLEncode", 0, Transformed<UrlEncode>},
    {"Unpack", 0, Transformed<UnpackText>},
    {"DecodeURLEncode", 0, Transformed<UrlDecode>},
    {"JSEscape", 0, Transformed<UrlEncode>},
    {"EscapeQuote", 0, Transformed<EscapeQuotes>},
    {"ConvertStrDate", 1, ConvertStrDate},
    {"LineMemo", 1, Transformed<JoinLines>},
    {"StrTrim", 1, StrTrim},
    {"StrCompare", 0, StrCompare},
    {"CompareNoCase", 2, CompareNoCase},
    {"ParseDate", 0, ParseDateMethod},
    {"ShortenSpace", 1, ShortenSpace},
    {"StrSanitize", 0, StrSanitize},
    {"CensorURLFileName", 0, CensorURLFileName},
    {"StrEscSingleQuot", 1, Transformed<EscapeSingleQuotes>},
    {"MakeLower", 1, Transformed<MakeAsciiLower>},
    {"GetResource", 1, GetResource},
    {"CP932ToUTF8", 1, Unchanged},
    {"UTF8ToCP932", 1, UTF8ToCP932},
    {"UTF8ToNCR", 1, UTF8ToNCR},
    {"EscapeJavaScriptString", 1, Transformed<EscapeScriptText>},
    {"BaseName", 1, BaseName},
    {"Rand", 0, Rand},
};

// Longest conversion taken, after its "%": a few flags, width and "ll".
constexpr int kMaxConversionLength = 8;

// Length of the integer conversion at text ("%" already passed): flags,
// width, an optional "l" or "ll", then one of d i u x X o; 0 when it is not one.
int IntegerConversionLength(const char* text)
{
    // The test for the terminator is needed because strchr also finds the zero that ends its own
    // list, and the scan would run past the key.
    int i = 0;
    while (text[i] && std::strchr("-+ 0#", text[i]))
        ++i;
    // Two digits of width at most: a key must not make a huge text.
    for (int digits = 0; text[i] >= '0' && text[i] <= '9'; ++digits, ++i) {
        if (digits == 2)
            return 0;
    }
    int lengthModifier = 0;
    // Takes two "l" at most, so a third is met as the conversion letter and refused. For "03ld"
    // the flag and the width give i = 2, the modifier 1, and the result is 4.
    while (text[i + lengthModifier] == 'l' && lengthModifier < 2)
        ++lengthModifier;
    if (text[i + lengthModifier] && std::strchr("diuxXo", text[i + lengthModifier]))
        return i + lengthModifier + 1;
    return 0;
}

} // namespace

const HValue* HStringCommand::Call(const char* method, HArgs& args)
{
    return CallMethodTable(kMethods, method, args);
}

HBasicString<> FormatResourceKey(const char* key, int number)
{
    HBasicString<> out;
    bool formatted = false;
    for (const char* p = key; *p; ++p) {
        if (*p != '%') {
            out.AppendChar(*p);
            continue;
        }
        if (p[1] == '%') {
            out.AppendChar('%');
            ++p;
            continue;
        }
        // Once one conversion has been written, later ones count as none and keep their "%", since
        // there is only one number to print.
        int length = formatted ? 0 : IntegerConversionLength(p + 1);
        if (length == 0 || length > kMaxConversionLength) {
            out.AppendChar('%');
            continue;
        }
        // Rebuilt as an int conversion: the "l" modifiers would read a long.
        char spec[24] = "%";
        // For "%03ld" the length is 4: "0" and "3" are kept, "l" is dropped and "d" is added,
        // which gives "%03d". The length limit keeps this well inside spec, whose zero-filled rest
        // ends the string.
        int kept = 0;
        for (int i = 1; i < length; ++i)
            if (p[i] != 'l')
                spec[++kept] = p[i];
        spec[++kept] = p[length];
        char text[48];
        std::snprintf(text, sizeof text, spec, number);
        out.Append(text);
        formatted = true;
        // Leaves p on the conversion letter; the loop's own step then passes it.
        p += length;
    }
    return out;
}

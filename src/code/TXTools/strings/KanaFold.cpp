// The two kana foldings, character by character over UTF-8. Each folding is
// one function from a code point to at most two code points; a character it
// leaves alone is copied as its original bytes, so text that is not valid
// UTF-8 passes through unchanged.
#include "TXTools/strings/KanaFold.h"

#include "TXTools/charset/HCharRefs.h"
#include "TXTools/strings/Words.h"

namespace {

constexpr uint32_t kHalfWidthVoiced = 0xFF9E;
constexpr uint32_t kHalfWidthSemiVoiced = 0xFF9F;
constexpr uint32_t kFullWidthOffset = 0xFEE0;  // full-width ASCII minus ASCII
constexpr uint32_t kNotDecoded = 0xFFFFFFFF;

// Half-width form of each katakana U+30A1 to U+30F6 and its voicing mark (0:
// none). Small kana fold to their large forms, ヰ ヱ to ｲ ｴ.
constexpr uint16_t kKatakanaFold[][2] = {
    {0xFF71, 0}, {0xFF71, 0}, {0xFF72, 0}, {0xFF72, 0}, {0xFF73, 0}, {0xFF73, 0},           // ァ ア ィ イ ゥ ウ
    {0xFF74, 0}, {0xFF74, 0}, {0xFF75, 0}, {0xFF75, 0}, {0xFF76, 0}, {0xFF76, 0xFF9E},      // ェ エ ォ オ カ ガ
    {0xFF77, 0}, {0xFF77, 0xFF9E}, {0xFF78, 0}, {0xFF78, 0xFF9E}, {0xFF79, 0}, {0xFF79, 0xFF9E},  // キ ギ ク グ ケ ゲ
    {0xFF7A, 0}, {0xFF7A, 0xFF9E}, {0xFF7B, 0}, {0xFF7B, 0xFF9E}, {0xFF7C, 0}, {0xFF7C, 0xFF9E},  // コ ゴ サ ザ シ ジ
    {0xFF7D, 0}, {0xFF7D, 0xFF9E}, {0xFF7E, 0}, {0xFF7E, 0xFF9E}, {0xFF7F, 0}, {0xFF7F, 0xFF9E},  // ス ズ セ ゼ ソ ゾ
    {0xFF80, 0}, {0xFF80, 0xFF9E}, {0xFF81, 0}, {0xFF81, 0xFF9E}, {0xFF82, 0}, {0xFF82, 0},       // タ ダ チ ヂ ッ ツ
    {0xFF82, 0xFF9E}, {0xFF83, 0}, {0xFF83, 0xFF9E}, {0xFF84, 0}, {0xFF84, 0xFF9E}, {0xFF85, 0},  // ヅ テ デ ト ド ナ
    {0xFF86, 0}, {0xFF87, 0}, {0xFF88, 0}, {0xFF89, 0}, {0xFF8A, 0}, {0xFF8A, 0xFF9E},      // ニ ヌ ネ ノ ハ バ
    {0xFF8A, 0xFF9F}, {0xFF8B, 0}, {0xFF8B, 0xFF9E}, {0xFF8B, 0xFF9F}, {0xFF8C, 0}, {0xFF8C, 0xFF9E},  // パ ヒ ビ ピ フ ブ
    {0xFF8C, 0xFF9F}, {0xFF8D, 0}, {0xFF8D, 0xFF9E}, {0xFF8D, 0xFF9F}, {0xFF8E, 0}, {0xFF8E, 0xFF9E},  // プ ヘ ベ ペ ホ ボ
    {0xFF8E, 0xFF9F}, {0xFF8F, 0}, {0xFF90, 0}, {0xFF91, 0}, {0xFF92, 0}, {0xFF93, 0},      // ポ マ ミ ム メ モ
    {0xFF94, 0}, {0xFF94, 0}, {0xFF95, 0}, {0xFF95, 0}, {0xFF96, 0}, {0xFF96, 0},           // ャ ヤ ュ ユ ョ ヨ
    {0xFF97, 0}, {0xFF98, 0}, {0xFF99, 0}, {0xFF9A, 0}, {0xFF9B, 0}, {0xFF9C, 0},           // ラ リ ル レ ロ ヮ
    {0xFF9C, 0}, {0xFF72, 0}, {0xFF74, 0}, {0xFF66, 0}, {0xFF9D, 0}, {0xFF73, 0xFF9E},      // ワ ヰ ヱ ヲ ン ヴ
    {0xFF76, 0}, {0xFF79, 0},                                                               // ヵ ヶ
};
constexpr uint32_t kFirstKatakana = 0x30A1;
constexpr uint32_t kLastKatakana = 0x30F6;
static_assert(sizeof kKatakanaFold / sizeof kKatakanaFold[0] == kLastKatakana - kFirstKatakana + 1);

bool InRange(uint32_t c, uint32_t first, uint32_t last)
{
    return c >= first && c <= last;
}

// The result of folding one character: up to two code points.
struct Folded {
    int count;
    uint32_t c[2];
};

Folded One(uint32_t c)
{
    return Folded{1, {c, 0}};
}

constexpr Folded kDropped{0, {0, 0}};

// Hiragana to katakana, full-width and ASCII lower-case letters to upper case.
uint32_t ToKatakanaUpper(uint32_t c)
{
    if (InRange(c, 0x3041, 0x3096))
        return c + 0x60;
    if (InRange(c, 0xFF41, 0xFF5A) || InRange(c, 'a', 'z'))
        return c - 0x20;
    return c;
}

bool FoldKatakana(uint32_t c, Folded& folded)
{
    if (!InRange(c, kFirstKatakana, kLastKatakana))
        return false;
    const uint16_t* entry = kKatakanaFold[c - kFirstKatakana];
    folded = Folded{entry[1] != 0 ? 2 : 1, {entry[0], entry[1]}};
    return true;
}

// The combining and spacing voicing marks to their half-width forms.
bool FoldVoicingMark(uint32_t c, Folded& folded)
{
    if (c == 0x3099 || c == 0x309B)
        folded = One(kHalfWidthVoiced);
    else if (c == 0x309A || c == 0x309C)
        folded = One(kHalfWidthSemiVoiced);
    else
        return false;
    return true;
}

Folded FoldReadingChar(uint32_t c)
{
    c = ToKatakanaUpper(c);
    Folded folded{};
    if (FoldKatakana(c, folded) || FoldVoicingMark(c, folded))
        return folded;
    if (InRange(c, 0xFF21, 0xFF3A) || InRange(c, 0xFF10, 0xFF19))
        return One(c - kFullWidthOffset);
    switch (c) {
    case 0x30FB:
        return One(0xFF65);
    case 0x30FC:
    case 0xFF70:
    case 0x00B0:
        return kDropped;
    case 0x3000:
        return One('0');
    default:
        return One(c);
    }
}

bool IsSearchIgnored(uint32_t c)
{
    switch (c) {
    case '\t': case '\n': case '\r': case ' ': case '-':
    case 0x00B0: case 0x3000: case 0x30FB: case 0x30FC: case 0xFF0D: case 0xFF65: case 0xFF70:
        return true;
    default:
        return false;
    }
}

// Full-width forms that fold to ASCII; the full-width backslash U+FF3C stays.
bool IsFoldedFullWidthAscii(uint32_t c)
{
    return InRange(c, 0xFF10, 0xFF19) || InRange(c, 0xFF21, 0xFF3A) || c == 0xFF01 || InRange(c, 0xFF03, 0xFF06) ||
           InRange(c, 0xFF08, 0xFF0C) || c == 0xFF0E || c == 0xFF0F || InRange(c, 0xFF1A, 0xFF20) || c == 0xFF3B ||
           InRange(c, 0xFF3D, 0xFF40) || InRange(c, 0xFF5B, 0xFF5E);
}

uint32_t FoldPunctuation(uint32_t c)
{
    switch (c) {
    case 0x2018: case 0x2019: case 0xFF07:
        return '\'';
    case 0x201C: case 0x201D: case 0xFF02:
        return '"';
    case 0x3001:
        return 0xFF64;
    case 0x3002:
        return 0xFF61;
    case 0x300C:
        return 0xFF62;
    case 0x300D:
        return 0xFF63;
    case 0xFFE5:
        return '\\';
    default:
        return c;
    }
}

// Small half-width kana to their large forms.
uint32_t EnlargeHalfWidthKana(uint32_t c)
{
    if (InRange(c, 0xFF67, 0xFF6B))
        return c + 10;
    if (InRange(c, 0xFF6C, 0xFF6E))
        return c + 40;
    if (c == 0xFF6F)
        return 0xFF82;
    return c;
}

Folded FoldSearchChar(uint32_t c)
{
    c = ToKatakanaUpper(c);
    if (IsSearchIgnored(c))
        return kDropped;
    Folded folded{};
    if (FoldKatakana(c, folded) || FoldVoicingMark(c, folded))
        return folded;
    if (IsFoldedFullWidthAscii(c))
        return One(c - kFullWidthOffset);
    return One(EnlargeHalfWidthKana(FoldPunctuation(c)));
}

// Appends the folding of every character of text to out. A byte that
// starts no valid sequence is copied as it is.
void AppendFolded(HBasicString<>& out, const char* text, Folded (*fold)(uint32_t))
{
    if (text == nullptr)
        return;
    for (const char* p = text; *p != '\0';) {
        unsigned length = 0;
        const uint32_t c = DecodeUTF8Char(p, &length);
        if (c == kNotDecoded)
            length = 1;
        const Folded folded = c == kNotDecoded ? One(c) : fold(c);
        if (folded.count == 1 && folded.c[0] == c) {
            out.Append(p, static_cast<int>(length));
        } else {
            for (int i = 0; i < folded.count; ++i)
                out.AppendChar(folded.c[i]);
        }
        p += length;
    }
}

} // namespace

void NormalizeReading(HBasicString<>& key, const char* text)
{
    key.Empty();
    AppendFolded(key, text, FoldReadingChar);
}

void FoldKanaWidth(HBasicString<>& out, const char* text)
{
    AppendFolded(out, text, FoldSearchChar);
}

void NormalizeKana(HBasicString<>& text)
{
    HBasicString<> folded;
    FoldKanaWidth(folded, text.GetText());
    text = folded;
}

void NormalizePersonName(HBasicString<>& name)
{
    if (name.IsEmpty())
        return;
    HBasicString<> first;
    HBasicString<> rest;
    SplitFirstWord(name.GetText(), first, rest);
    NormalizeKana(first);
    NormalizeKana(rest);
    name = first;
    if (!rest.IsEmpty()) {
        name.AppendChar(' ');
        name.Append(rest);
    }
}

// The checks of stored style texts: hexadecimal colours and the named
// colours of CSS (level 3, plus "transparent"), compared without regard to
// ASCII case.
#include "QVObject/db/styles/DBCSSValues.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Sorted, lower case.
constexpr std::string_view kColorNames[] = {
    "aliceblue", "antiquewhite", "aqua", "aquamarine", "azure", "beige", "bisque", "black", "blanchedalmond",
    "blue", "blueviolet", "brown", "burlywood", "cadetblue", "chartreuse", "chocolate", "coral", "cornflowerblue",
    "cornsilk", "crimson", "cyan", "darkblue", "darkcyan", "darkgoldenrod", "darkgray", "darkgreen", "darkgrey",
    "darkkhaki", "darkmagenta", "darkolivegreen", "darkorange", "darkorchid", "darkred", "darksalmon",
    "darkseagreen", "darkslateblue", "darkslategray", "darkslategrey", "darkturquoise", "darkviolet", "deeppink",
    "deepskyblue", "dimgray", "dimgrey", "dodgerblue", "firebrick", "floralwhite", "forestgreen", "fuchsia",
    "gainsboro", "ghostwhite", "gold", "goldenrod", "gray", "green", "greenyellow", "grey", "honeydew", "hotpink",
    "indianred", "indigo", "ivory", "khaki", "lavender", "lavenderblush", "lawngreen", "lemonchiffon", "lightblue",
    "lightcoral", "lightcyan", "lightgoldenrodyellow", "lightgray", "lightgreen", "lightgrey", "lightpink",
    "lightsalmon", "lightseagreen", "lightskyblue", "lightslategray", "lightslategrey", "lightsteelblue",
    "lightyellow", "lime", "limegreen", "linen", "magenta", "maroon", "mediumaquamarine", "mediumblue",
    "mediumorchid", "mediumpurple", "mediumseagreen", "mediumslateblue", "mediumspringgreen", "mediumturquoise",
    "mediumvioletred", "midnightblue", "mintcream", "mistyrose", "moccasin", "navajowhite", "navy", "oldlace",
    "olive", "olivedrab", "orange", "orangered", "orchid", "palegoldenrod", "palegreen", "paleturquoise",
    "palevioletred", "papayawhip", "peachpuff", "peru", "pink", "plum", "powderblue", "purple", "red", "rosybrown",
    "royalblue", "saddlebrown", "salmon", "sandybrown", "seagreen", "seashell", "sienna", "silver", "skyblue",
    "slateblue", "slategray", "slategrey", "snow", "springgreen", "steelblue", "tan", "teal", "thistle", "tomato",
    "transparent", "turquoise", "violet", "wheat", "white", "whitesmoke", "yellow", "yellowgreen"};

// Plain range tests do not depend on the locale, and a char with a negative value simply fails
// them.
bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Lowers a copy of the text and looks it up in the table. "DarkRed" becomes "darkred" and is
// found; "dark red" stops at the space.
bool IsColorName(const char* text)
{
    const size_t length = std::strlen(text);
    // This bound keeps the copy inside lower[33]. The longest name in the table,
    // "lightgoldenrodyellow", has 20 characters, so the limit rejects no real name.
    if (length > 32)
        return false;
    char lower[33];
    for (size_t i = 0; i < length; ++i) {
        if (!IsLetter(text[i]))
            return false;
        // Setting bit 0x20 turns an ASCII capital into its small letter and leaves small letters
        // alone: 'R' is 0x52 and becomes 0x72, 'r'.
        lower[i] = static_cast<char>(text[i] | 0x20);
    }
    // The search works only while kColorNames stays sorted and in lower case; a name added out of
    // order could be missed. The copy has no terminating zero, so its length is passed along.
    return std::binary_search(std::begin(kColorNames), std::end(kColorNames), std::string_view(lower, length));
}

} // namespace

// "#fff" and "#A0b1C2" pass; "#ffff" fails on its length, "#ggg" on its digits and "fff" because
// it is taken for a name.
bool IsCSSColor(const char* text)
{
    if (!text || !*text)
        return false;
    if (text[0] != '#')
        return IsColorName(text);
    // Counted after the "#", so 3 and 6 are numbers of digits.
    const size_t length = std::strlen(text + 1);
    return (length == 3 || length == 6) && std::all_of(text + 1, text + 1 + length, IsHexDigit);
}

// Only the shape is checked, not whether the property knows the word: "middle" and "text-top"
// pass, and so would "sideways". "10px" fails on its first character, "left;" on the semicolon.
bool IsCSSKeyword(const char* text)
{
    // The first character is tested apart because the loop would also let a leading "-" through. A
    // text of length zero fails here too, as its terminating zero is no letter.
    if (!text || !IsLetter(*text))
        return false;
    for (const char* p = text; *p; ++p)
        if (!IsLetter(*p) && *p != '-')
            return false;
    return std::strlen(text) <= 32;
}

// Unlike a keyword, a class name has no length limit. A space or a dot fails, so a prefix is one
// single class and never a longer selector.
bool IsCSSClassName(const char* text)
{
    if (!text || !IsLetter(*text))
        return false;
    for (const char* p = text; *p; ++p)
        if (!IsLetter(*p) && !(*p >= '0' && *p <= '9') && *p != '-' && *p != '_')
            return false;
    return true;
}

// The HTML sanitizer is the boundary between mail and user HTML and the
// system's pages. Its output, read again by the tokenizer, holds no element
// that runs or loads script, no event-handler attribute, no script URL in a
// link or image source as a browser would decode it and no style that loads
// a URL; it is valid UTF-8; and sanitizing it again changes nothing.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "TXTools/process/HException.h"
#include "script/HHtmlSanitizer.h"

namespace {

constexpr const char* kScriptElements[] = {
    "script", "style", "iframe", "frame", "frameset", "object", "embed", "applet", "svg", "math", "link",
    "meta", "base", "form", "input", "button", "textarea", "select", "title", "xmp", "plaintext", "noembed",
    "noframes", "template", "isindex",
};

std::string Lower(const HBasicString<>& text)
{
    std::string lower = Text(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The URL as a browser would take it: references decoded (with or without
// ";", either case of "x"), "&colon;" as ":", then every control character
// and blank dropped, in lower case.
std::string BrowserUrl(const std::string& value)
{
    std::string decoded;
    for (size_t i = 0; i < value.size();) {
        if (value.compare(i, 7, "&colon;") == 0) {
            decoded += ':';
            i += 7;
            continue;
        }
        if (value.compare(i, 2, "&#") != 0) {
            decoded += value[i++];
            continue;
        }
        size_t j = i + 2;
        const bool hex = j < value.size() && (value[j] == 'x' || value[j] == 'X');
        j += hex;
        unsigned long number = 0;
        const size_t digits = j;
        while (j < value.size() && (hex ? std::isxdigit(static_cast<unsigned char>(value[j]))
                                        : std::isdigit(static_cast<unsigned char>(value[j])))) {
            number = std::min(number * (hex ? 16 : 10) + std::stoul(std::string(1, value[j]), nullptr, 16), 0x110000ul);
            ++j;
        }
        if (j == digits) {
            decoded += value[i++];
            continue;
        }
        decoded += number < 0x80 ? static_cast<char>(number) : '?';
        i = j + (j < value.size() && value[j] == ';');
    }
    std::string url;
    for (char c : decoded)
        if (static_cast<unsigned char>(c) > 0x20)
            url += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return url;
}

// A style as a browser reads it: with no backslash there are no CSS escapes,
// and a comment between a name and its "(" makes no function call, so a
// call that loads a URL would show as its name, blanks and "(".
void CheckStyle(const std::string& style)
{
    FUZZ_CHECK(style.find('\\') == std::string::npos);
    FUZZ_CHECK(style.find("expression") == std::string::npos && style.find("url") == std::string::npos);
    FUZZ_CHECK(style.find("@import") == std::string::npos);
    for (const char* name : {"image-set", "image", "cross-fade", "element", "src"}) {
        for (size_t at = style.find(name); at != std::string::npos; at = style.find(name, at + 1)) {
            const size_t after = style.find_first_not_of(' ', at + std::strlen(name));
            FUZZ_CHECK(after == std::string::npos || style[after] != '(');
        }
    }
}

class OutputCheck : public HHtmlParseEventHandler {
public:
    int StartElement(HHtmlParser*, const HBasicString<>& name, HHashMapStringToString& attributes) override
    {
        const std::string element = Lower(name);
        for (const char* bad : kScriptElements)
            FUZZ_CHECK(element != bad);
        for (auto* node = attributes.GetStartPosition(); node; node = node->pNext) {
            const std::string attribute = Lower(node->key);
            FUZZ_CHECK(attribute.rfind("on", 0) != 0);
            if (attribute == "href" || attribute == "src") {
                const std::string url = BrowserUrl(Text(node->value));
                for (const char* scheme : {"javascript:", "vbscript:", "data:", "livescript:"})
                    FUZZ_CHECK(url.rfind(scheme, 0) != 0);
            }
            if (attribute == "style")
                CheckStyle(Lower(node->value));
        }
        return 1;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const bool allowExternal = input.TakeByte() & 1;
    const std::string html = input.TakePart();
    HHtmlSanitizer sanitizer;
    sanitizer.SetAllowExternalContent(allowExternal);
    if (!sanitizer.Sanitize(html.c_str()))
        return 0;
    const std::string once = Text(sanitizer.GetResult());
    FUZZ_CHECK(IsValidUTF8(sanitizer.GetResult()));

    OutputCheck check;
    HHtmlParser parser;
    parser.SetAllHandlers(&check);
    HHtmlParser::Input reread(once.data(), static_cast<int32_t>(once.size()));
    try {
        parser.Parse("", reread);
    } catch (const HException&) {
        FUZZ_CHECK(!"the output reads as HTML");
    }

    if (!once.empty()) {
        FUZZ_CHECK(sanitizer.Sanitize(once.c_str()) == 1);
        FUZZ_CHECK(Text(sanitizer.GetResult()) == once);
    }
    return 0;
}

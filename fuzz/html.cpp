// The HTML tokenizer reads mail and message bodies: any bytes are either read
// or refused with one of its own codes, never read past the end, and every
// name is a tag or attribute name and every text valid UTF-8.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "TXTools/process/HException.h"
#include "script/HHtmlParser.h"

namespace {

bool IsName(const HBasicString<>& name)
{
    const char* p = name.GetText();
    if (name.IsEmpty() || !std::isalpha(static_cast<unsigned char>(p[0])))
        return false;
    for (int i = 1; i < name.GetLength(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(p[i])) && !std::strchr("-.:_", p[i]))
            return false;
    return true;
}

class TextCheck : public HHtmlParseEventHandler {
public:
    int CData(HHtmlParser*, const HBasicString<>& text) override { return Valid(text); }
    int Comment(HHtmlParser*, const HBasicString<>& text) override { return Valid(text); }
    int StartElement(HHtmlParser*, const HBasicString<>& name, HHashMapStringToString& attributes) override
    {
        FUZZ_CHECK(IsName(name));
        for (auto* node = attributes.GetStartPosition(); node; node = node->pNext)
            FUZZ_CHECK(IsName(node->key) && IsValidUTF8(node->value));
        return 1;
    }
    int EndElement(HHtmlParser*, const HBasicString<>& name) override
    {
        FUZZ_CHECK(IsName(name));
        return 1;
    }
    int Characters(HHtmlParser*, const HBasicString<>& text) override
    {
        FUZZ_CHECK(text.FindChar('<') < 0);
        return Valid(text);
    }

private:
    static int Valid(const HBasicString<>& text)
    {
        FUZZ_CHECK(IsValidUTF8(text));
        return 1;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto copy = std::make_unique<char[]>(size ? size : 1);
    std::memcpy(copy.get(), data, size);
    TextCheck check;
    HHtmlParser parser;
    parser.SetAllHandlers(&check);
    HHtmlParser::Input input(copy.get(), static_cast<int32_t>(size));
    try {
        parser.Parse("", input);
    } catch (const HServerException& e) {
        FUZZ_CHECK(e.GetCode() >= 11104 && e.GetCode() <= 11112);
    }
    return 0;
}

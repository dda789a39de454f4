// The XML tokenizer reads documents from outside (XML-RPC messages): any bytes
// are either read or refused with one of its own codes, never read past the
// end; an accepted document's elements nest properly, and every name and
// text reaches the handler as valid UTF-8.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "TXTools/strings/HBasicStringInputIterator.h"
#include "TXTools/process/HException.h"
#include "script/HXmlParser.h"

namespace {

class NestingCheck : public HXmlParseEventHandler {
public:
    int StartElement(HXmlParser*, const HBasicString<>& name, HHashMapStringToString& attributes) override
    {
        FUZZ_CHECK(!name.IsEmpty() && IsValidUTF8(name));
        for (auto* node = attributes.GetStartPosition(); node; node = node->pNext)
            FUZZ_CHECK(!node->key.IsEmpty() && IsValidUTF8(node->key) && IsValidUTF8(node->value));
        m_open.push_back(Text(name));
        return 1;
    }
    int EndElement(HXmlParser*, const HBasicString<>& name) override
    {
        FUZZ_CHECK(!m_open.empty() && m_open.back() == Text(name));
        m_open.pop_back();
        return 1;
    }
    int Characters(HXmlParser*, const HBasicString<>& text) override
    {
        FUZZ_CHECK(!m_open.empty() && !text.IsEmpty() && IsValidUTF8(text));
        return 1;
    }
    void EndDocument(HXmlParser*) override { m_ended = true; }

    std::vector<std::string> m_open;
    bool m_ended = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exactly sized copy: a read past the end is an AddressSanitizer fault.
    const auto copy = std::make_unique<char[]>(size ? size : 1);
    std::memcpy(copy.get(), data, size);
    NestingCheck check;
    HXmlParser parser;
    parser.SetAllHandlers(&check);
    HBasicStringInputIterator<0, unsigned char> input(copy.get(), static_cast<int32_t>(size));
    try {
        parser.Parse(nullptr, input);
        FUZZ_CHECK(check.m_ended && check.m_open.empty());
    } catch (const HServerException& e) {
        FUZZ_CHECK(e.GetCode() >= 11003 && e.GetCode() <= 11014);
    }
    return 0;
}

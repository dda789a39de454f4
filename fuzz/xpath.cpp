// XML documents from outside (web service answers, SOAP envelopes) are
// parsed and queried without a crash, and the two questions agree: an
// expression gives a text exactly when it selects one node.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "script/HXPathDocument.h"

namespace {

const char* const kExpressions[] = {"/*", "//*", "//@*", "//text()", "/*/*[1]", "count(//*)", "//x:*"};

void CheckAgreement(HXPathDocument& document, const char* expression)
{
    const int count = document.Count(expression);
    FUZZ_CHECK(count >= 0);
    HBasicString<> text = "unchanged";
    const int found = document.GetText(expression, text);
    FUZZ_CHECK(found == (count == 1 ? 1 : 0));
    if (!found)
        FUZZ_CHECK(Text(text) == "unchanged");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const std::string expression = input.TakePart();
    const std::string xml = input.TakeRest();
    HXPathDocument document;
    if (!document.Parse(HBasicString<>(xml.data(), static_cast<int>(xml.size()))))
        return 0;
    document.RegisterNamespace("x", "urn:x");
    for (const char* fixed : kExpressions)
        CheckAgreement(document, fixed);
    CheckAgreement(document, expression.c_str());
    return 0;
}

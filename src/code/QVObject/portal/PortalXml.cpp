// The portal's XML documents (see PortalXml.h).
#include "QVObject/portal/PortalXml.h"

#include "script/HXPathDocument.h"

bool ParsePortalDocument(HXPathDocument& document, const HBasicString<>& text)
{
    return document.Parse(text) == 1 && !document.HasDocumentType();
}

std::string PortalText(HXPathDocument& document, const char* expression)
{
    HBasicString<> text;
    if (document.GetText(expression, text) != 1 || !text.GetText())
        return std::string();
    return std::string(text.GetText(), text.GetLength());
}

size_t PortalCount(HXPathDocument& document, const char* expression)
{
    const int count = document.Count(expression);
    return count > 0 ? static_cast<size_t>(count) : 0;
}

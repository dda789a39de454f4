// The portal's XML documents (see PortalXml.h).
#include "QVObject/portal/PortalXml.h"

#include "QVObject/portal/BizLogic.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "script/HXPathDocument.h"

namespace {

std::string PropertyPath(size_t property)
{
    return "/event/eventproperty[" + std::to_string(property) + "]";
}

std::string DayPath(size_t property, size_t day)
{
    return PropertyPath(property) + "/date[" + std::to_string(day) + "]";
}

} // namespace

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

bool IsEventDocument(HXPathDocument& document, const char* id)
{
    return StrICmp(PortalText(document, "/event/id/text()").c_str(), id) == 0 && CountEventProperties(document) > 0;
}

size_t CountEventProperties(HXPathDocument& document)
{
    return PortalCount(document, "/event/eventproperty");
}

size_t CountEventDays(HXPathDocument& document, size_t property)
{
    return PortalCount(document, (PropertyPath(property) + "/date").c_str());
}

std::string EventPropertyText(HXPathDocument& document, size_t property, const char* name)
{
    return PortalText(document, (PropertyPath(property) + "/" + name + "/text()").c_str());
}

std::string EventDayText(HXPathDocument& document, size_t property, size_t day, const char* name)
{
    return PortalText(document, (DayPath(property, day) + "/" + name + "/text()").c_str());
}

void ParseEventDocument(HXPathDocument& document, const HBasicString<>& text, const char* id)
{
    if (!ParsePortalDocument(document, text) || !IsEventDocument(document, id))
        HTHROW(HQVException, HBizLogic::kFetchFailed);
}

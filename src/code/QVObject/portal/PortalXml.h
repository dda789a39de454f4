// The XML documents of the portal's outside services (the weather, the
// calendar days, the design list): parsed without network access, DTD
// loading or entity substitution, and refused when they declare a document
// type at all, which none of them needs, so that nothing in a document can
// make the program fetch or expand anything.
#pragma once

#include <cstddef>
#include <string>

#include "TXTools/strings/HBasicString.h"

class HXPathDocument;

// True when the text gave a document without a document type declaration.
bool ParsePortalDocument(HXPathDocument& document, const HBasicString<>& text);
// The text of the one node the expression selects; empty when it selects
// none or several.
std::string PortalText(HXPathDocument& document, const char* expression);
// The number of nodes the expression selects.
size_t PortalCount(HXPathDocument& document, const char* expression);

// The two documents of the network-service API share one layout: an
// "event" whose "id" names the document and one "eventproperty" per area
// or year, with one "date" element per day. Indexes count from 1.
// The id matches (ASCII case ignored) and there is at least one property.
bool IsEventDocument(HXPathDocument& document, const char* id);
// The text parsed as the event document of that id; HQVException 18001
// when it is none.
void ParseEventDocument(HXPathDocument& document, const HBasicString<>& text, const char* id);
size_t CountEventProperties(HXPathDocument& document);
size_t CountEventDays(HXPathDocument& document, size_t property);
// The text of the property's element of that name.
std::string EventPropertyText(HXPathDocument& document, size_t property, const char* name);
// The text of the element of that name in the property's day.
std::string EventDayText(HXPathDocument& document, size_t property, size_t day, const char* name);

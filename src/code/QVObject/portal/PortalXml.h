// The XML documents of the portal's outside services (the weather, the
// calendar days, the design list): parsed without network access, DTD
// loading or entity substitution, and refused when they declare a document
// type at all, which none of them needs, so that nothing in a document can
// make the program fetch or expand anything.
#pragma once

#include <cstddef>
#include <string>

#include "TXTools/HBasicString.h"

class HXPathDocument;

// True when the text gave a document without a document type declaration.
bool ParsePortalDocument(HXPathDocument& document, const HBasicString<>& text);
// The text of the one node the expression selects; empty when it selects
// none or several.
std::string PortalText(HXPathDocument& document, const char* expression);
// The number of nodes the expression selects.
size_t PortalCount(HXPathDocument& document, const char* expression);

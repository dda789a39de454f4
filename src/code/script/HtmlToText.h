// Plain text from an HTML mail or message body: inline markup dropped, line
// feeds at block boundaries, rows and cells, BR and HR; every other tag
// removed and the five common entities decoded once.
#pragma once

#include "TXTools/strings/HBasicString.h"

void HtmlToText(const HBasicString<>& html, HBasicString<>& out);

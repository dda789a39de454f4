// Text escapes shared by the template language and its built-in objects.
#pragma once

#include "TXTools/HBasicString.h"

// A JavaScript string literal that is also safe inside HTML and script
// blocks: backslash doubled, CR removed, LF as "\n", both quotes escaped,
// "/", ">" and "&" as "\u002f", "\u003e" and "\u0026".
void EscapeJavaScriptString(HBasicString<>& text);

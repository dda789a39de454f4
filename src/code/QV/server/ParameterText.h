// ParameterText: a text of "name=value" pairs joined by '&', as a page
// builds it, turned into request parameters. Nothing is decoded: '%' and
// '+' stay as they are, and names and values may be of any length.
#pragma once

#include <string_view>

class HCGIArgs;

// Each pair sets the first parameter of its name (ASCII case ignored; a
// missing one is added) to its value read by HValue::Parse ("ts.", "da.",
// "tm.", "dt." forms and numbers become typed values). A pair without '='
// sets the empty value; a pair with an empty name changes nothing. A zero
// byte ends the text.
void SetParametersFromText(std::string_view text, HCGIArgs& args);

// Reading a JSON document, the body of a JSON API request: malformed UTF-8
// is repaired first, the whole text must be one JSON value (white space
// around it allowed), arrays and objects nest at most kMaxJsonDepth deep and
// numbers must fit a double, so a hostile body can neither overflow the
// stack, nor throw, nor be half read.
#pragma once

#include <picojson.h>

constexpr int kMaxJsonDepth = picojson::DEFAULT_MAX_DEPTHS;

// False, with out unspecified, when the text is not one JSON value.
bool ReadJsonDocument(const char* text, int length, picojson::value& out);

// AdminTexts: the small text tests the administration's imports share.
#pragma once

#include <string>

// The text without ASCII white space at both ends.
std::string TrimmedText(const std::string& text);
// One ASCII digit or more and nothing else.
bool IsDigitText(const std::string& text);

// TextLines: the line lists that pages post in one text field (partners,
// menu names). A line ends at LF, a CR before it belongs to the line end,
// and empty lines carry nothing. And the test for a posted text that holds
// nothing but blanks.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> SplitNonEmptyLines(const std::string& text);
// Only tabs, line ends, vertical tabs, form feeds, spaces and ideographic
// spaces (U+3000), or nothing; a null text too.
bool IsBlankText(const char* text);

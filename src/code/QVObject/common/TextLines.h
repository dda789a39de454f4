// TextLines: the line lists that pages post in one text field (partners,
// menu names). A line ends at LF, a CR before it belongs to the line end,
// and empty lines carry nothing.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> SplitNonEmptyLines(const std::string& text);

// Line lists of posted text fields (see TextLines.h).
#include "QVObject/common/TextLines.h"

std::vector<std::string> SplitNonEmptyLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        size_t length = end - start;
        if (length > 0 && text[start + length - 1] == '\r')
            --length;
        if (length > 0)
            lines.push_back(text.substr(start, length));
        start = end + 1;
    }
    return lines;
}

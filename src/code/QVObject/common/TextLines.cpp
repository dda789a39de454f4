// Line lists of posted text fields (see TextLines.h).
#include "QVObject/common/TextLines.h"

#include <cstring>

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

bool IsBlankText(const char* text)
{
    static constexpr char kIdeographicSpace[] = "\xE3\x80\x80";
    for (const char* p = text ? text : ""; *p;) {
        if ((*p >= 9 && *p <= 13) || *p == ' ')
            ++p;
        else if (std::strncmp(p, kIdeographicSpace, 3) == 0)
            p += 3;
        else
            return false;
    }
    return true;
}

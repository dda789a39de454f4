// Walking the lines of a text held in memory, for the readers of small files
// that take their bytes whole (and so can be run on any bytes in tests).
#pragma once

#include <cstddef>
#include <string_view>

// The line at position, without its LF or CR LF end, and position moved past
// it; false at the end of the text. A last line without a line end counts.
inline bool NextTextLine(std::string_view text, size_t& position, std::string_view& line)
{
    if (position >= text.size())
        return false;
    const size_t end = text.find('\n', position);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    line = text.substr(position, stop - position);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    position = end == std::string_view::npos ? text.size() : end + 1;
    return true;
}

// One timed entry as page scripts read it (see HSchedEvent.h).
#include "QV/command/HSchedEvent.h"

#include <string>
#include <string_view>

#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string Trimmed(std::string_view text, bool left, bool right)
{
    while (left && !text.empty() && IsAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (right && !text.empty() && IsAsciiSpace(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

HValue Parsed(const std::string& text)
{
    HValue value;
    value.Parse(text.c_str(), static_cast<int>(text.size()));
    return value;
}

// The argument text's value of the name: "name=value" pieces, options
// ("-e") followed by their value or standing alone (true); false when the
// name does not occur.
bool FindArgument(const std::string& text, const char* name, HValue& out)
{
    std::string pending;
    bool found = false;
    auto settle = [&](const std::string& option, const HValue& value) {
        if (option == name) {
            out = value;
            found = true;
        }
    };
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        const std::string_view raw(text.data() + start, end - start);
        start = end + 1;
        if (raw.empty()) {
            if (last)
                break;
            continue;
        }
        const std::string piece = Trimmed(raw, true, false);
        const size_t equals = piece.find('=');
        if (equals != std::string::npos) {
            if (!pending.empty())
                settle(pending, HValue().SetInt(1));
            pending.clear();
            settle(Trimmed(std::string_view(piece).substr(0, equals), false, true),
                   Parsed(Trimmed(std::string_view(piece).substr(equals + 1), true, false)));
        } else if (!piece.empty() && piece.front() == '-') {
            if (!pending.empty())
                settle(pending, HValue().SetInt(1));
            pending = piece;
            if (last) {
                settle(pending, HValue().SetInt(1));
                pending.clear();
            }
        } else if (!pending.empty()) {
            const std::string value = Trimmed(piece, true, true);
            settle(pending, value.empty() ? HValue().SetInt(1) : Parsed(value));
            pending.clear();
        }
        if (last)
            break;
    }
    return found;
}

bool IsValidStart(const HTime& time)
{
    return time.hour == 24 ? time.minute == 0 && time.second == 0 && time.hundredths == 0
                           : time.hour < 24 && time.minute < 60;
}

} // namespace

HSchedEvent::HSchedEvent(const HConfigSection& section)
{
    for (auto* node = section.GetStartPosition(); node; section.GetNextPosition(node))
        m_section.SetAt(section.GetKeyAt(node), section.GetValueAt(node));
}

bool HSchedEvent::GetArgument(const char* name, const HValue& arguments, HValue& out)
{
    HValue found;
    if (!FindArgument(arguments.GetString(), name, found)) {
        out = HValue::GetNullValue();
        return false;
    }
    if (found.IsEmpty())
        return false;
    out = found;
    return true;
}

const HValue* HSchedEvent::GetProperty(const char* name)
{
    HValue value;
    if (StrICmp(name, "WDay") == 0) {
        const bool one = m_section.Lookup("week", value) && value.GetTag() == HValue::kInteger;
        return &m_result.SetInt(one ? value.GetInt() : -1);
    }
    HTime start = HTime::None();
    HValue minute;
    if (m_section.Lookup("hour", value) && value.GetTag() == HValue::kInteger) {
        m_section.Lookup("minute", minute);
        start.Set(value.GetInt(), minute.GetInt(), 0, 0);
    }
    if (StrICmp(name, "StartTime") == 0)
        return &m_result.SetTime(start);
    if (StrICmp(name, "EndTime") == 0) {
        HValue arguments, limit;
        m_section.Lookup("arguments", arguments);
        HTime end = HTime::None();
        if (IsValidStart(start) && GetArgument("-e", arguments, limit) && limit.GetTag() == HValue::kInteger &&
            limit.GetInt() >= 1) {
            const int32_t seconds = limit.GetInt();
            int hour = start.hour + seconds / 3600;
            int minutes = start.minute + (seconds % 3600) / 60;
            hour += minutes / 60;
            minutes %= 60;
            if (hour > 23)
                hour -= 24;
            end.Set(hour, minutes, 0, 0);
        }
        return &m_result.SetTime(end);
    }
    if (m_section.Lookup(name, value))
        return &(m_result = value);
    HValue arguments;
    m_section.Lookup("arguments", arguments);
    if (GetArgument(name, arguments, value))
        return &(m_result = value);
    return &HValue::GetNullValue();
}

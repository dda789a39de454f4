// A scheduler entry read back for the pages. The end time is the start plus
// the run's time limit ("-e" seconds), wrapped once past midnight.
#include "QV/batch/HSchedEvent.h"

#include <string>

#include "TXTools/collections/HHashMapStringToValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/HTime.h"

namespace {

// Gives page scripts the properties of one scheduler entry, worked out from a private copy of its
// config section. GetProperty computes the weekday, start and end time, and looks up other names
// in the section first and then in the argument text. That text is parsed again by
// ParseArgumentMap at each GetArgument call, so nothing parsed is kept. Results are placed in
// m_result, one slot shared by all properties.
std::string TrimLeft(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t\r\n\f\v");
    return start == std::string::npos ? std::string() : text.substr(start);
}

std::string TrimRight(const std::string& text)
{
    const size_t end = text.find_last_not_of(" \t\r\n\f\v");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Parse picks the type of the value from the text, which is what lets the "-e" limit be tested as
// an integer later.
HValue ParsedValue(const std::string& text)
{
    HValue value;
    value.Parse(text.c_str(), static_cast<int>(text.size()));
    return value;
}

HValue TrueValue()
{
    HValue value;
    value.SetInt(1);
    return value;
}

// The start time of the entry, or the none time.
HTime StartTimeOf(HConfigSection& section)
{
    // The hour decides: without an integer hour there is no start time, while a minute that is
    // missing or not an integer counts as 0.
    HValue hour, minute;
    if (!section.Lookup("hour", hour) || hour.GetTag() != HValue::kInteger)
        return HTime::None();
    section.Lookup("minute", minute);
    HTime time{};
    time.Set(hour.GetInt(), minute.GetTag() == HValue::kInteger ? minute.GetInt() : 0, 0, 0);
    return time;
}

} // namespace

// The keys are copied one by one, so the entry no longer depends on the config file it came from.
HSchedEvent::HSchedEvent(const HConfigSection& section) : m_section(section.GetName().GetText())
{
    for (auto* position = section.GetStartPosition(); position; section.GetNextPosition(position))
        m_section.SetAt(section.GetKeyAt(position), section.GetValueAt(position));
}

// An option waits in pending until the next piece settles it. With "-t -e 60 a=b", "-e" shows that
// "-t" has no value and makes it 1, "60" becomes the value of "-e", and "a=b" is stored directly.
// A piece starting with a minus is read as an option, not as a value, and a bare word with no
// option waiting is dropped.
void HSchedEvent::ParseArgumentMap(const char* text, HHashMapStringToValue& out)
{
    const std::string whole = text ? text : "";
    std::string pending;
    size_t start = 0;
    for (;;) {
        const size_t at = whole.find(' ', start);
        const bool last = at == std::string::npos;
        const std::string raw = whole.substr(start, last ? std::string::npos : at - start);
        start = last ? whole.size() : at + 1;
        if (!raw.empty()) {
            const std::string piece = TrimLeft(raw);
            if (const size_t equals = piece.find('='); equals != std::string::npos) {
                if (!pending.empty())
                    out.SetAt(pending.c_str(), TrueValue());
                pending.clear();
                const std::string name = TrimRight(piece.substr(0, equals));
                if (!name.empty())
                    out.SetAt(name.c_str(), ParsedValue(TrimLeft(piece.substr(equals + 1))));
            } else if (!piece.empty() && piece[0] == '-') {
                if (!pending.empty())
                    out.SetAt(pending.c_str(), TrueValue());
                pending = TrimRight(piece);
                // No piece follows that could be its value, so an option at the very end is stored
                // as 1 here.
                if (last)
                    out.SetAt(pending.c_str(), TrueValue());
            } else if (!pending.empty()) {
                const std::string value = TrimRight(piece);
                out.SetAt(pending.c_str(), value.empty() ? TrueValue() : ParsedValue(value));
                pending.clear();
            }
        }
        if (last)
            return;
    }
}

bool HSchedEvent::GetArgument(const char* name, const HValue& argumentsValue, HValue& out)
{
    HHashMapStringToValue arguments;
    ParseArgumentMap(argumentsValue.GetString(), arguments);
    HValue found;
    if (!arguments.Lookup(name, found)) {
        out.Clear();
        return false;
    }
    if (found.IsEmpty())
        return false;
    out = found;
    return true;
}

// The pointer leads to m_result or to the shared null value, so a caller must use the result
// before asking for another property.
const HValue* HSchedEvent::GetProperty(const char* name)
{
    if (!name)
        return &HValue::GetNullValue();
    if (StrICmp(name, "WDay") == 0) {
        HValue week;
        // -1 stands for every day, the same value that RegisterEvent takes; a week field that is
        // not an integer reads as -1 too.
        m_result.SetInt(m_section.Lookup("week", week) && week.GetTag() == HValue::kInteger ? week.GetInt() : -1);
        return &m_result;
    }
    if (StrICmp(name, "StartTime") == 0) {
        m_result.SetTime(StartTimeOf(m_section));
        return &m_result;
    }
    if (StrICmp(name, "EndTime") == 0) {
        const HTime start = StartTimeOf(m_section);
        HValue arguments, limit;
        m_section.Lookup("arguments", arguments);
        // The end needs both a valid start and an integer limit of at least one second; otherwise
        // it is the none time.
        if (!start.IsValid() || !GetArgument("-e", arguments, limit) || limit.GetTag() != HValue::kInteger ||
            limit.GetInt() < 1) {
            m_result.SetTime(HTime::None());
            return &m_result;
        }
        const int seconds = limit.GetInt();
        // With a start of 23:30 and a limit of 5400, hour is 23 + 1 = 24 and minute 30 + 30 = 60;
        // the carry makes that 25:00, and taking off 24 gives 01:00. Seconds short of a full
        // minute are dropped.
        int hour = start.hour + seconds / 3600;
        int minute = start.minute + (seconds % 3600) / 60;
        hour += minute / 60;
        minute %= 60;
        if (hour > 23)
            hour -= 24;
        HTime end{};
        end.Set(hour, minute, 0, 0);
        m_result.SetTime(end);
        return &m_result;
    }
    // A section key hides an argument of the same name.
    if (m_section.Lookup(name, m_result))
        return &m_result;
    HValue arguments;
    m_section.Lookup("arguments", arguments);
    if (GetArgument(name, arguments, m_result))
        return &m_result;
    return &HValue::GetNullValue();
}

// Crontab fields. Numbers are plain decimal digits; unlike atol, a piece
// without digits is an error, so "x" cannot stand for 0.
#include "QV/batch/HCrontabSchedule.h"

#include <cctype>
#include <vector>

namespace {

struct FieldRange {
    const char* name;
    int minimum;
    int maximum;
};

constexpr FieldRange kRanges[HCrontabSchedule::kFieldCount] = {
    {"minute", 0, 59}, {"hour", 0, 23}, {"day", 1, 31}, {"month", 1, 12}, {"week", 0, 6},
};

std::string Trim(const std::string& text)
{
    size_t start = 0, end = text.size();
    while (start < end && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(start, end - start);
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return pieces;
        start = at + 1;
    }
}

bool ReadNumber(const std::string& text, const FieldRange& range, int& out)
{
    if (text.empty() || text.size() > 2)
        return false;
    out = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + (c - '0');
    }
    return out >= range.minimum && out <= range.maximum;
}

} // namespace

const char* HCrontabSchedule::GetFieldName(int field)
{
    return field >= 0 && field < kFieldCount ? kRanges[field].name : "";
}

bool HCrontabSchedule::ParseField(int field, const std::string& text, std::string& error)
{
    const FieldRange& range = kRanges[field];
    std::bitset<64> allowed;
    bool any = false;
    int pieces = 0;
    for (const std::string& raw : Split(text, ',')) {
        const std::string piece = Trim(raw);
        if (piece.empty())
            continue;
        ++pieces;
        const auto refuse = [&] {
            error = std::string(range.name) + " field: \"" + piece + "\"";
            return false;
        };
        std::string base = piece;
        int step = 1;
        if (const size_t slash = piece.find('/'); slash != std::string::npos) {
            base = piece.substr(0, slash);
            if (!ReadNumber(piece.substr(slash + 1), range, step) || step == 0)
                return refuse();
        }
        int first = range.minimum, last = range.maximum;
        if (base == "*") {
            any = any || step == 1;
        } else if (const size_t dash = base.find('-'); dash != std::string::npos) {
            if (!ReadNumber(base.substr(0, dash), range, first) || !ReadNumber(base.substr(dash + 1), range, last) ||
                first > last)
                return refuse();
        } else {
            if (!ReadNumber(base, range, first))
                return refuse();
            // "5/15" is every 15th from 5 to the end, as in cron.
            if (base.size() == piece.size())
                last = first;
        }
        for (int value = first; value <= last; value += step)
            allowed.set(static_cast<size_t>(value));
    }
    if (pieces == 0) {
        error = std::string(range.name) + " field is empty";
        return false;
    }
    m_allowed[field] = allowed;
    m_any[field] = any;
    return true;
}

bool HCrontabSchedule::Parse(const std::string& text, std::string& error)
{
    std::vector<std::string> fields = Split(text, ' ');
    if (!fields.empty() && fields.back().empty())
        fields.pop_back();
    if (fields.size() != kFieldCount) {
        error = "five fields expected: \"" + text + "\"";
        return false;
    }
    for (int field = 0; field < kFieldCount; ++field) {
        if (!ParseField(field, fields[static_cast<size_t>(field)], error))
            return false;
    }
    return true;
}

bool HCrontabSchedule::Matches(const struct tm& local) const
{
    if (!m_allowed[kMinute].test(static_cast<size_t>(local.tm_min)) ||
        !m_allowed[kHour].test(static_cast<size_t>(local.tm_hour)) ||
        !m_allowed[kMonth].test(static_cast<size_t>(local.tm_mon + 1)))
        return false;
    const bool day = m_allowed[kDay].test(static_cast<size_t>(local.tm_mday));
    const bool week = m_allowed[kWeek].test(static_cast<size_t>(local.tm_wday));
    if (m_any[kDay] || m_any[kWeek])
        return day && week;
    return day || week;
}

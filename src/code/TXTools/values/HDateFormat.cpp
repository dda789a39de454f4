// HDateFormat: the era table, the code dispatch and the text builders.
#include "TXTools/values/HDateFormat.h"

#include <cstdio>
#include <cstring>

#include "TXTools/process/HPageOutput.h"

namespace {

// First days of the eras, oldest first, matching the name lists.
constexpr HDate kEraFirstDays[HDateFormat::kEraCount] = {
    {1868, 9, 8},   // Meiji
    {1912, 7, 30},  // Taisho
    {1926, 12, 25}, // Showa
    {1989, 1, 8},   // Heisei
    {2019, 5, 1},   // Reiwa
};
const char* const kEraNames[HDateFormat::kEraCount] = {"明治", "大正", "昭和", "平成", "令和"};
const char* const kEraShortNames[HDateFormat::kEraCount] = {"M", "T", "S", "H", "R"};

constexpr char kYear[] = "年";
constexpr char kMonth[] = "月";
constexpr char kDay[] = "日";
constexpr char kHour[] = "時";
constexpr char kMinute[] = "分";
constexpr char kSecond[] = "秒";
constexpr char kFirstEraYear[] = "元";
constexpr char kMorning[] = "午前";
constexpr char kAfternoon[] = "午後";

bool Is(const char* code, const char* name)
{
    return code != nullptr && std::strcmp(code, name) == 0;
}

bool IsAfternoon(const HTime& time)
{
    return time.hour >= 12 && time.hour <= 23;
}

void AppendTwoDigits(HBasicString<>& out, int n)
{
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, "%02d", n);
    out.Append(digits, length);
}

void AppendDateCode(HBasicString<>& out, const HDate& date, const char* code)
{
    if (Is(code, "nmd")) {
        HDateFormat::AppendSlashDate(out, date, false);
    } else if (Is(code, "emddt")) {
        HDateFormat::AppendEra(out, date, kEraShortNames, false);
        out.Append(".");
        AppendNumber(out, date.month);
        out.Append(".");
        AppendNumber(out, date.day);
    } else if (Is(code, "emdjp") || Is(code, "emnjp")) {
        HDateFormat::AppendEraDate(out, date, Is(code, "emdjp"));
    } else if (Is(code, "ymdjp") || Is(code, "ymnjp") || Is(code, "nmdjp") || Is(code, "nmnjp")) {
        HDateFormat::AppendJapaneseDate(out, date, code[0] == 'y', code[2] == 'd');
    } else if (Is(code, "y") || Is(code, "ym") || Is(code, "ymd")) {
        const size_t length = std::strlen(code);
        HDateFormat::AppendDateParts(out, date, true, length >= 2, length == 3);
    } else {
        HDateFormat::AppendSlashDate(out, date, true);
    }
}

void Print(const HBasicString<>& text)
{
    GetPageOutput().Write(text.GetText(), text.GetLength());
}

} // namespace

void AppendNumber(HBasicString<>& out, long n)
{
    char digits[24];
    const int length = std::snprintf(digits, sizeof digits, "%ld", n);
    out.Append(digits, length);
}

void AppendHour12(HBasicString<>& out, const HTime& time)
{
    const int hour = time.hour % 12;
    AppendNumber(out, hour == 0 ? 12 : hour);
}

void HDateFormat::FormatDate(HBasicString<>& out, const HDate& date, const char* code)
{
    AppendDateCode(out, date, code);
}

void HDateFormat::FormatDateTime(HBasicString<>& out, const HDateTime& dateTime, const char* code, bool withSeconds)
{
    using TimeBuilder = void (*)(HBasicString<>&, const HTime&, bool);
    static const struct {
        const char* code;
        const char* dateCode;  // null: the slash form
        TimeBuilder time;      // null: no time part
    } kCodes[] = {
        {"12", nullptr, Append12HourTime},
        {"24emdjp", "emdjp", Append24HourTimeJP}, {"12emdjp", "emdjp", Append12HourTimeJP},
        {"24ymdjp", "ymdjp", Append24HourTimeJP}, {"12ymdjp", "ymdjp", Append12HourTimeJP},
        {"24nmdjp", "nmdjp", Append24HourTimeJP}, {"12nmdjp", "nmdjp", Append12HourTimeJP},
        {"y", "y", nullptr}, {"ym", "ym", nullptr}, {"ymd", "ymd", nullptr},
    };
    for (const auto& entry : kCodes) {
        if (!Is(code, entry.code))
            continue;
        AppendDateCode(out, dateTime.date, entry.dateCode);
        if (entry.time != nullptr) {
            out.Append(" ");
            entry.time(out, dateTime.time, withSeconds);
        }
        return;
    }
    AppendSlashDateTime(out, dateTime, withSeconds);
}

void HDateFormat::FormatTime(HBasicString<>& out, const HTime& time, const char* code, bool withSeconds)
{
    if (Is(code, "12"))
        Append12HourTime(out, time, withSeconds);
    else if (Is(code, "24jp"))
        Append24HourTimeJP(out, time, withSeconds);
    else if (Is(code, "12jp"))
        Append12HourTimeJP(out, time, withSeconds);
    else
        Append24HourTime(out, time, withSeconds);
}

void HDateFormat::PrintDate(const HDate& date, const char* code)
{
    HBasicString<> text;
    FormatDate(text, date, code);
    Print(text);
}

void HDateFormat::PrintDateTime(const HDateTime& dateTime, const char* code, bool withSeconds)
{
    HBasicString<> text;
    FormatDateTime(text, dateTime, code, withSeconds);
    Print(text);
}

void HDateFormat::PrintTime(const HTime& time, const char* code, bool withSeconds)
{
    HBasicString<> text;
    FormatTime(text, time, code, withSeconds);
    Print(text);
}

void HDateFormat::AppendSlashDate(HBasicString<>& out, const HDate& date, bool withYear)
{
    AppendDateParts(out, date, withYear, true, true);
}

void HDateFormat::AppendEraDate(HBasicString<>& out, const HDate& date, bool withDay)
{
    AppendEra(out, date, kEraNames, true);
    out.Append(kYear);
    AppendJapaneseDate(out, date, false, withDay);
}

void HDateFormat::AppendJapaneseDate(HBasicString<>& out, const HDate& date, bool withYear, bool withDay)
{
    if (withYear) {
        AppendNumber(out, date.year);
        out.Append(kYear);
    }
    AppendNumber(out, date.month);
    out.Append(kMonth);
    if (withDay) {
        AppendNumber(out, date.day);
        out.Append(kDay);
    }
}

void HDateFormat::AppendSlashDateTime(HBasicString<>& out, const HDateTime& dateTime, bool withSeconds)
{
    AppendSlashDate(out, dateTime.date, true);
    out.Append(" ");
    Append24HourTime(out, dateTime.time, withSeconds);
}

void HDateFormat::AppendEra(HBasicString<>& out, const HDate& date, const char* const names[kEraCount], bool useGan)
{
    for (int era = kEraCount - 1; era >= 0; --era) {
        const HDate& firstDay = kEraFirstDays[era];
        if (firstDay.Compare(date) > 0)
            continue;
        out.Append(names[era]);
        const long eraYear = date.year - firstDay.year + 1;
        if (eraYear == 1 && useGan)
            out.Append(kFirstEraYear);
        else
            AppendNumber(out, eraYear);
        return;
    }
    AppendNumber(out, date.year);
}

void HDateFormat::AppendDateParts(HBasicString<>& out, const HDate& date, bool withYear, bool withMonth, bool withDay)
{
    const struct {
        bool wanted;
        long value;
    } parts[] = {{withYear, date.year}, {withMonth, date.month}, {withDay, date.day}};
    bool first = true;
    for (const auto& part : parts) {
        if (!part.wanted)
            continue;
        if (!first)
            out.Append("/");
        AppendNumber(out, part.value);
        first = false;
    }
}

void HDateFormat::Append24HourTime(HBasicString<>& out, const HTime& time, bool withSeconds)
{
    AppendNumber(out, time.hour);
    out.Append(":");
    AppendMinutes(out, time);
    if (withSeconds)
        AppendColonSeconds(out, time);
}

void HDateFormat::Append12HourTime(HBasicString<>& out, const HTime& time, bool withSeconds)
{
    AppendHour12(out, time);
    out.Append(":");
    AppendMinutes(out, time);
    if (withSeconds)
        AppendColonSeconds(out, time);
    out.Append(IsAfternoon(time) ? " PM" : " AM");
}

void HDateFormat::Append24HourTimeJP(HBasicString<>& out, const HTime& time, bool withSeconds)
{
    AppendNumber(out, time.hour);
    out.Append(kHour);
    AppendMinutes(out, time);
    out.Append(kMinute);
    if (withSeconds)
        AppendSecondsJP(out, time);
}

void HDateFormat::Append12HourTimeJP(HBasicString<>& out, const HTime& time, bool withSeconds)
{
    out.Append(IsAfternoon(time) ? kAfternoon : kMorning);
    AppendHour12(out, time);
    out.Append(kHour);
    AppendMinutes(out, time);
    out.Append(kMinute);
    if (withSeconds)
        AppendSecondsJP(out, time);
}

void HDateFormat::AppendMinutes(HBasicString<>& out, const HTime& time)
{
    AppendTwoDigits(out, time.minute);
}

void HDateFormat::AppendColonSeconds(HBasicString<>& out, const HTime& time)
{
    out.Append(":");
    AppendTwoDigits(out, time.second);
}

void HDateFormat::AppendSecondsJP(HBasicString<>& out, const HTime& time)
{
    AppendTwoDigits(out, time.second);
    out.Append(kSecond);
}

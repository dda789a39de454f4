// Modifiers: the formatting words after a value's name ("$d.Year",
// "$t.hour00", "$n.number", "$v.Selected_3"). The tests run in a fixed
// order and the first that applies decides; table entries marked exact
// compare case-sensitively, so "month" and "MONTH" give names while any
// other spelling of "Month" gives the number.
#include <cstdio>
#include <cstring>

#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HMap.h"
#include "objects/model/HObject.h"
#include "script/HScriptHost.h"
#include "script/ScriptNames.h"
#include "script/TextEscapes.h"

namespace {

// Turns a value and a modifier word into a new value: a part of a date or time, a moved date, a
// colour, a grouped number, a form attribute word or escaped text. ApplyModifier looks at the
// value's type, finds the word in the date or time table and hands the resulting enumerator to
// DateModifier or TimeModifier; the other words it compares itself. Today, the week start and the
// holidays come from the script host, so the same date can give different results on different
// days or settings.
enum Modifier {
    kYear, kYear00, kYearCE, kMonth00, kMonthName, kMonthFullName, kMonth, kDay, kDay00, kWeekdayName,
    kWeekdayFullName, kWeekdaySign, kWeekdayNumber, kBoldDay, kColor, kHolidayColor, kTextColor, kIsToday,
    kNextDay, kNextWeek, kNextMonth, kNextYear, kPrevDay, kPrevWeek, kPrevMonth, kPrevYear, kLastDay, kPrevFirstDay,
    kHour12, kHour12Padded, kHour, kHour00, kMinute, kMinute00, kSecond, kSecond00, kAmPm, kUnknown,
};

// One spelling of a modifier; several entries may share their letters and differ only in case.
struct ModifierEntry {
    const char* name;
    bool exact;
    Modifier modifier;
};

// Find takes the first match, so an exact entry must stand before the case-insensitive one with
// the same letters. With "Month" ahead of "month", the month names could not be reached; the same
// holds for "wday" and "WDAY" before "WDay".
constexpr ModifierEntry kDateModifiers[] = {
    {"Year", false, kYear}, {"Year00", false, kYear00}, {"YearCE", false, kYearCE},
    {"Month00", false, kMonth00}, {"month", true, kMonthName}, {"MONTH", true, kMonthFullName},
    {"Month", false, kMonth}, {"Day", false, kDay}, {"Day00", false, kDay00},
    {"wday", true, kWeekdayName}, {"WDAY", true, kWeekdayFullName}, {"WDay", false, kWeekdaySign},
    {"WDayNum", false, kWeekdayNumber}, {"BDay", false, kBoldDay}, {"Color", false, kColor},
    {"HDColor", false, kHolidayColor}, {"FGColor", false, kTextColor}, {"IsToday", false, kIsToday},
    {"NextDay", false, kNextDay}, {"NextWeek", false, kNextWeek}, {"NextMonth", false, kNextMonth},
    {"NextYear", false, kNextYear}, {"PrevDay", false, kPrevDay}, {"PrevWeek", false, kPrevWeek},
    {"PrevMonth", false, kPrevMonth}, {"PrevYear", false, kPrevYear}, {"LastDay", false, kLastDay},
    {"PrevFDay", false, kPrevFirstDay},
};

// Here case chooses the clock: "hour" is the 12-hour form, while "Hour" or "HOUR" falls through to
// the 24-hour entry. The two exact entries must therefore stay in front.
constexpr ModifierEntry kTimeModifiers[] = {
    {"hour", true, kHour12}, {"hour00", true, kHour12Padded}, {"Hour", false, kHour},
    {"Hour00", false, kHour00}, {"Minute", false, kMinute}, {"Minute00", false, kMinute00},
    {"Second", false, kSecond}, {"Second00", false, kSecond00}, {"ampm", false, kAmPm},
};

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kMonthFullNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kWeekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kWeekdayFullNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kWeekdaySigns[] = {"日", "月", "火", "水", "木", "金", "土"};

// Returns kUnknown when no entry matches, which lets ApplyModifier go on to its next test.
template <size_t N>
Modifier Find(const ModifierEntry (&table)[N], const char* modifier)
{
    for (const ModifierEntry& entry : table) {
        if (entry.exact ? std::strcmp(entry.name, modifier) == 0 : StrICmp(entry.name, modifier) == 0)
            return entry.modifier;
    }
    return kUnknown;
}

HValue Text(const char* text)
{
    HValue value;
    return value.SetString(text);
}

// The buffer holds 63 bytes and the closing zero; snprintf cuts anything longer, so a new format
// must stay within that.
template <class... Args>
HValue Formatted(const char* format, Args... args)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return Text(buffer);
}

HValue Integer(int32_t number)
{
    HValue value;
    return value.SetInt(number);
}

HValue DateValue(const HDate& date)
{
    HValue value;
    return value.SetDate(date);
}

// False when holiday colouring is off, when there is no system object, or when its "Holidays" is
// not a map. The date is looked up as a date value, so the map must hold its days in that form.
bool IsHoliday(const HDate& date)
{
    HScriptHost& host = GetScriptHost();
    HObject* system = host.GetSystemObject();
    if (!host.IsHolidayColouringOn() || !system)
        return false;
    HMap* holidays = InterfaceOf<HMap>(system->GetObject("Holidays"));
    return holidays && holidays->Contains(DateValue(date));
}

// Sundays and holidays are tested before Saturday, so a holiday that falls on a Saturday gets the
// Sunday colour. kTextColor picks the strong text shades; the other two pick pale ones and differ
// only on ordinary days.
HValue DayColour(const HDate& date, int weekday, Modifier modifier)
{
    bool text = modifier == kTextColor;
    long colour = modifier == kColor ? 0xFFFFFF : modifier == kHolidayColor ? 0xFFFFCC : 0x000000;
    if (weekday == 0 || IsHoliday(date))
        colour = text ? 0xFF0000 : 0xFFCCCC;
    else if (weekday == 6)
        colour = text ? 0x0000FF : 0xCCFFFF;
    // Padding to six digits keeps leading zeros: 0x0000FF becomes "#0000ff" and black "#000000".
    return Formatted("#%06lx", colour);
}

// The first day 1 to 7 days away whose weekday is the week start.
HDate StepWeek(HDate date, bool forward)
{
    int weekStart = GetScriptHost().GetWeekStart();
    if (forward)
        date.NextWeekday(weekStart);
    else
        date.PrevWeekday(weekStart);
    return date;
}

// An invalid date gives an empty value for every modifier, so the cases below can use its fields
// without testing them again.
HValue DateModifier(const HDate& date, Modifier modifier)
{
    if (!date.IsValid())
        return HValue();
    HDate today = GetScriptHost().GetToday();
    HDate moved = date;
    int weekday = date.GetDayOfWeek();
    // This range test depends on the order of the enumerators: those from kWeekdayName to
    // kTextColor use the weekday, some as an array index. A new modifier that needs the weekday
    // must be placed between them, or a negative weekday would reach the arrays.
    bool needsWeekday = modifier >= kWeekdayName && modifier <= kTextColor;
    if (needsWeekday && weekday < 0)
        return HValue();
    switch (modifier) {
    case kYear:
        return Integer(date.year);
    case kYear00:
        return Formatted("%04d", date.year);
    case kYearCE:
        // The last two digits, padded: 2005 gives "05".
        return Formatted("%02d", date.year % 100);
    case kMonth00:
        return Formatted("%02d", date.month);
    case kMonthName:
        // Months count from 1 and the array from 0, so the month must be 1 to 12 here.
        return Text(kMonthNames[date.month - 1]);
    case kMonthFullName:
        return Text(kMonthFullNames[date.month - 1]);
    case kMonth:
        return Integer(date.month);
    case kDay:
        return Integer(date.day);
    case kDay00:
        return Formatted("%02d", date.day);
    case kWeekdayName:
        return Text(kWeekdayNames[weekday]);
    case kWeekdayFullName:
        return Text(kWeekdayFullNames[weekday]);
    case kWeekdaySign:
        return Text(kWeekdaySigns[weekday]);
    case kWeekdayNumber:
        return Integer(weekday);
    case kBoldDay:
        // The day with its weekday sign, such as "5(日)" for a Sunday the 5th; only today's date is
        // wrapped in bold tags.
        return Formatted(date == today ? "<b>%d(%s)</b>" : "%d(%s)", date.day, kWeekdaySigns[weekday]);
    case kColor:
    case kHolidayColor:
    case kTextColor:
        return DayColour(date, weekday, modifier);
    case kIsToday:
        return Integer(date == today ? 1 : 0);
    case kNextDay:
        moved.NextDay();
        return DateValue(moved);
    case kPrevDay:
        moved.PrevDay();
        return DateValue(moved);
    case kNextWeek:
    case kPrevWeek:
        return DateValue(StepWeek(date, modifier == kNextWeek));
    case kNextMonth:
        moved.NextMonth(1);
        return DateValue(moved);
    case kPrevMonth:
        moved.PrevMonth(1);
        return DateValue(moved);
    case kNextYear:
        moved.NextYear(1, 1);
        return DateValue(moved);
    case kPrevYear:
        moved.PrevYear(12, 31);
        return DateValue(moved);
    case kLastDay:
        return Integer(date.GetDaysInMonth());
    case kPrevFirstDay:
        // Later in the month the date goes back to the 1st of the same month: 15 March gives 1
        // March. On the 1st itself that would not move it, so it steps into the month before.
        if (date.day == 1)
            moved.PrevMonth(1);
        else
            moved.day = 1;
        return DateValue(moved);
    default:
        return HValue();
    }
}

HValue TimeModifier(const HTime& time, Modifier modifier)
{
    if (!time.IsValid())
        return HValue();
    // Only hours above 12 are reduced: 13 gives 1 and 24 gives 12, while 0 and 12 stay as they
    // are.
    int hour12 = time.hour > 12 ? time.hour - 12 : time.hour;
    switch (modifier) {
    case kHour12:
        return Integer(hour12);
    case kHour12Padded:
        return Formatted("%02d", hour12);
    case kHour:
        return Integer(time.hour);
    case kHour00:
        return Formatted("%02d", time.hour);
    case kMinute:
        return Integer(time.minute);
    case kMinute00:
        return Formatted("%02d", time.minute);
    case kSecond:
        return Integer(time.second);
    case kSecond00:
        return Formatted("%02d", time.second);
    // Of the time table's modifiers only kAmPm has no case of its own and ends here. Hour 24
    // counts as AM like hour 0, and hour 12 as PM.
    default:
        return Text(time.hour < 12 || time.hour == 24 ? "AM" : "PM");
    }
}

// The compact form of lists: the time today, month and day this year (or
// late last year), else the full date.
HValue Omit(const HDateTime& dateTime)
{
    if (!dateTime.IsValid())
        return HValue();
    HDate today = GetScriptHost().GetToday();
    const HDate& date = dateTime.date;
    // The minute is padded and the hour is not: five past nine gives "9:05".
    if (date == today)
        return Formatted("%ld:%02ld", static_cast<long>(dateTime.time.hour), static_cast<long>(dateTime.time.minute));
    // Last year's dates drop the year only when their month is later than the current one. With
    // today in March 2024, 5 April 2023 gives "4/5", but 20 March 2023 gives "2023/3/20".
    if (date.year == today.year || (date.year == today.year - 1 && date.month > today.month))
        return Formatted("%ld/%ld", static_cast<long>(date.month), static_cast<long>(date.day));
    return Formatted("%ld/%ld/%ld", static_cast<long>(date.year), static_cast<long>(date.month),
                     static_cast<long>(date.day));
}

// Digit groups of three; negative values below -999 group their digits too.
HValue GroupedNumber(int32_t number)
{
    // Widened before the sign is changed, because -2147483648 has no positive counterpart in 32
    // bits.
    long long magnitude = number < 0 ? -static_cast<long long>(number) : number;
    const char* sign = number < 0 ? "-" : "";
    // Each group is cut out by remainder and division: 1234567 gives 0 billions, 1 million, 234
    // thousands and 567 units.
    long long billions = magnitude / 1000000000, millions = magnitude % 1000000000 / 1000000;
    long long thousands = magnitude % 1000000 / 1000, units = magnitude % 1000;
    // The first group shown is unpadded and those after it take three digits, so 1000005 becomes
    // "1,000,005" and keeps its inner zeros.
    if (billions > 0)
        return Formatted("%s%lld,%03lld,%03lld,%03lld", sign, billions, millions, thousands, units);
    if (millions > 0)
        return Formatted("%s%lld,%03lld,%03lld", sign, millions, thousands, units);
    if (thousands > 0)
        return Formatted("%s%lld,%03lld", sign, thousands, units);
    return Formatted("%s%lld", sign, units);
}

// Whether an integer equals the decimal digits of target (empty reads as 0).
bool DigitsEqual(const char* target, int32_t number)
{
    // A sign is not a digit, so a negative number never matches. Leading zeros do not matter:
    // "007" equals 7.
    long long value = 0;
    for (const char* c = target; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + (*c - '0');
        // Stopping here keeps a long digit string from overflowing value; anything above this
        // limit is beyond an int32_t anyway.
        if (value > 0xFFFFFFFFLL)
            return false;
    }
    return value == number;
}

bool HasPrefixNoCase(const char* text, const char* prefix)
{
    return StrNICmp(text, prefix, static_cast<int>(std::strlen(prefix))) == 0;
}

} // namespace

// found may be null. It is set to 1 but never cleared, so the caller must initialise it. An empty
// result with found set means that the modifier applied and had nothing to show.
HValue ApplyModifier(const HValue& value, const char* modifier, int* found)
{
    auto setFound = [found] {
        if (found)
            *found = 1;
    };
    int32_t tag = value.GetTag();
    bool hasDateTime = tag == HValue::kDateTime || tag == HValue::kTimeStamp;
    if (hasDateTime) {
        HDateTime dateTime = *value.GetDateTime();
        if (StrICmp(modifier, "Date") == 0) {
            setFound();
            return DateValue(dateTime.date);
        }
        if (StrICmp(modifier, "Time") == 0) {
            setFound();
            HValue time;
            return time.SetTime(dateTime.time);
        }
        if (StrICmp(modifier, "Omit") == 0) {
            setFound();
            return Omit(dateTime);
        }
    }
    // A date-time may use both tables, and they share no name, so a word missing from the date
    // table can still match in the time table.
    if (hasDateTime || tag == HValue::kDate) {
        Modifier dateModifier = Find(kDateModifiers, modifier);
        if (dateModifier != kUnknown) {
            setFound();
            return DateModifier(*value.GetDate(), dateModifier);
        }
    }
    if (hasDateTime || tag == HValue::kTime) {
        Modifier timeModifier = Find(kTimeModifiers, modifier);
        if (timeModifier != kUnknown) {
            setFound();
            return TimeModifier(*value.GetTime(), timeModifier);
        }
    }
    // An empty value or empty string counts as the number 0 here: "RChecked" gives "checked" and
    // "number" gives "0".
    bool isEmpty = tag == HValue::kEmpty || (tag == HValue::kString && value.IsEmpty());
    if (tag == HValue::kInteger || isEmpty) {
        int32_t number = tag == HValue::kInteger ? value.GetInt() : 0;
        // When the condition fails, nothing is returned yet and the word goes on to the later
        // tests.
        bool checked = StrICmp(modifier, "checked") == 0 && number != 0;
        bool reverseChecked = StrICmp(modifier, "RChecked") == 0 && number == 0;
        if (checked || reverseChecked) {
            setFound();
            return Text("checked");
        }
        if (StrICmp(modifier, "number") == 0) {
            setFound();
            return GroupedNumber(number);
        }
    }
    if (tag == HValue::kInteger || tag == HValue::kString) {
        bool selected = HasPrefixNoCase(modifier, "Selected_");
        if (selected || HasPrefixNoCase(modifier, "Checked_")) {
            // Set before the comparison, because a choice that does not match is still a known
            // modifier; its result is just empty.
            setFound();
            // 9 and 8 are the lengths of "Selected_" and "Checked_", so "Selected_3" leaves "3" as
            // the target.
            const char* target = modifier + (selected ? 9 : 8);
            // Integers compare by numeric value, strings byte for byte with case, although the
            // prefix itself ignores case.
            bool match = tag == HValue::kInteger ? DigitsEqual(target, value.GetInt())
                                                 : std::strcmp(value.GetText(), target) == 0;
            return match ? Text(selected ? "selected" : "checked") : HValue();
        }
    }
    if (StrICmp(modifier, "jsescape") == 0) {
        // The escaping works in place, so it is done on a local text and value is left unchanged.
        HBasicString<> text(GetValueText(value));
        EscapeJavaScriptString(text);
        HValue escaped;
        return escaped.SetString(text);
    }
    return HValue();
}

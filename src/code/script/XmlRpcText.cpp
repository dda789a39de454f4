// XML escapes and ISO 8601 date-times (see XmlRpcText.h). Every field is read
// with sscanf and must be filled, so a short or garbled text is refused
// rather than half read.
#include "script/XmlRpcText.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "TXTools/values/LocalTime.h"

// Converts between values and the texts that stand for them in XML. XmlEscape and XmlUnescape
// rewrite a string in place. ParseIso8601 cuts a date-time into date, time and zone and lets
// ReadDate, ReadTime and ReadZone judge one piece each; Iso8601ToTimeT builds on it to reach a
// time stamp, and FormatIso8601 goes the other way from an HValue. The parser leaves year and
// month as written, so its caller must shift them before using the C time functions.
void XmlEscape(HBasicString<>& text)
{
    // The ampersand goes first because the other replacements insert ampersands; done last, it
    // would turn "&lt;" into "&amp;lt;".
    text.Replace("&", "&amp;");
    text.Replace("\"", "&quot;");
    text.Replace(">", "&gt;");
    text.Replace("<", "&lt;");
}

void XmlUnescape(HBasicString<>& text)
{
    // One pass, so that "&amp;lt;" becomes "&lt;" and not "<".
    static constexpr struct {
        const char* reference;
        char character;
    } kReferences[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&amp;", '&'}};
    if (text.FindChar('&') < 0)
        return;
    HBasicString<> out;
    const char* p = text.GetText();
    const char* end = p + text.GetLength();
    while (p < end) {
        bool replaced = false;
        for (const auto& entry : kReferences) {
            const size_t length = std::strlen(entry.reference);
            // The length is tested first so that a reference cut off at the end, such as "&l", is
            // not compared past the buffer; it is copied as it stands.
            if (static_cast<size_t>(end - p) >= length && std::memcmp(p, entry.reference, length) == 0) {
                out.Append(&entry.character, 1);
                p += length;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out.Append(p++, 1);
    }
    // p walks through the buffer of text, so the result is assigned after the loop.
    text = out;
}

namespace {

// sscanf that must fill every one of count fields.
template <class... Fields>
bool ReadAll(const std::string& text, const char* format, Fields*... fields)
{
    // sscanf does not report text left over after the last field, so ReadDate, ReadTime and
    // ReadZone look at the size before they call this.
    return std::sscanf(text.c_str(), format, fields...) == static_cast<int>(sizeof...(Fields));
}

// Sixty times a tenth fraction digit, truncated.
int FromTenths(int digit)
{
    // The fraction is a part of the next smaller unit: 5 gives 30, half an hour in minutes or half
    // a minute in seconds.
    return static_cast<int>(digit * 0.1 * 60);
}

bool ReadDate(const std::string& date, std::tm& fields)
{
    if (date.find('-') != std::string::npos)
        return date.size() == 10 && ReadAll(date, "%04d-%02d-%02d", &fields.tm_year, &fields.tm_mon, &fields.tm_mday);
    // Without hyphens the field widths keep the digits apart: "20240131" gives 2024, 1 and 31.
    return date.size() == 8 && ReadAll(date, "%04d%02d%02d", &fields.tm_year, &fields.tm_mon, &fields.tm_mday);
}

// The length picks the form. Fields that a form lacks keep the zeros ParseIso8601 has set, so an
// empty time is midnight.
bool ReadTime(const std::string& time, std::tm& fields)
{
    int& h = fields.tm_hour;
    int& m = fields.tm_min;
    int& s = fields.tm_sec;
    int f = 0;
    const bool dot = time.find('.') != std::string::npos;
    const bool comma = time.find(',') != std::string::npos;
    switch (time.size()) {
    case 0:
        return true;
    case 4:
        // "12.5" is half past twelve, while four characters without a mark are hours and minutes.
        if (dot || comma) {
            if (!ReadAll(time, dot ? "%02d.%d" : "%02d,%d", &h, &f))
                return false;
            m = FromTenths(f);
            return true;
        }
        return ReadAll(time, "%02d%02d", &h, &m);
    case 5:
        return ReadAll(time, "%02d:%02d", &h, &m);
    case 6:
        if (dot || comma) {
            if (!ReadAll(time, dot ? "%02d%02d.%d" : "%02d%02d,%d", &h, &m, &f))
                return false;
            s = FromTenths(f);
            return true;
        }
        return ReadAll(time, "%02d%02d%02d", &h, &m, &s);
    case 7:
        // Both decimal marks are tried in turn; "12:30.5" gives 30 seconds.
        if (!ReadAll(time, "%02d:%02d.%d", &h, &m, &f) && !ReadAll(time, "%02d:%02d,%d", &h, &m, &f))
            return false;
        s = FromTenths(f);
        return true;
    case 8:
    // Ten characters leave room for a fraction, as in "12:30:15.5"; it is not read.
    case 10:
        return ReadAll(time, "%02d:%02d:%02d", &h, &m, &s);
    default:
        return false;
    }
}

// -1 refused, 0 no zone, 1 a zone.
int ReadZone(const std::string& zone, int& hours, int& minutes)
{
    hours = minutes = 0;
    if (zone.empty())
        return 0;
    if (zone == "Z")
        return 1;
    const std::string offset = zone.substr(1);
    bool read = false;
    if (offset.size() == 2)
        read = ReadAll(offset, "%02d", &hours);
    else if (offset.size() == 4)
        read = ReadAll(offset, "%02d%02d", &hours, &minutes);
    else if (offset.size() == 5)
        read = ReadAll(offset, "%02d:%02d", &hours, &minutes);
    if (!read)
        return -1;
    // The sign is applied after reading so that it reaches the minutes too: "-0330" gives -3 and
    // -30.
    if (zone[0] == '-') {
        hours = -hours;
        minutes = -minutes;
    }
    return 1;
}

} // namespace

int ParseIso8601(const char* text, std::tm& fields, int& zoneHours, int& zoneMinutes)
{
    // Null counts as empty text, which ReadDate then refuses.
    const std::string whole = text ? text : "";
    const size_t t = whole.find('T');
    const std::string date = whole.substr(0, t);
    std::string time = t == std::string::npos ? std::string() : whole.substr(t + 1);
    std::string zone;
    // The zone is sought behind the "T", so the hyphens of the date cannot be taken for its sign.
    if (!time.empty() && time.back() == 'Z') {
        zone.push_back('Z');
        time.pop_back();
    } else if (size_t sign = time.find('+'); sign != std::string::npos || (sign = time.find('-')) != std::string::npos) {
        zone = time.substr(sign);
        time.erase(sign);
    }
    fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
    // A refusal here leaves the zone arguments untouched, though fields may already be partly
    // filled.
    if (!ReadDate(date, fields) || !ReadTime(time, fields))
        return -1;
    return ReadZone(zone, zoneHours, zoneMinutes);
}

int Iso8601ToTimeT(const char* text, time_t& stamp)
{
    std::tm fields{};
    int zoneHours = 0;
    int zoneMinutes = 0;
    const int zoned = ParseIso8601(text, fields, zoneHours, zoneMinutes);
    if (zoned < 0)
        return 0;
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    // With a zone the fields are converted as if they were UTC and corrected below; without one,
    // -1 lets mktime work out daylight saving time.
    fields.tm_isdst = zoned ? 0 : -1;
    const time_t converted = zoned ? timegm(&fields) : std::mktime(&fields);
    if (converted == static_cast<time_t>(-1))
        return 0;
    // Zones east of UTC are ahead of it, so the offset is subtracted: 09:00+09:00 is midnight UTC.
    // Without a zone both offsets are 0.
    stamp = converted - zoneHours * 3600 - zoneMinutes * 60;
    return 1;
}

int FormatIso8601(const HValue& value, HBasicString<>& out)
{
    HValue parsed;
    // Points at the value itself or at the parsed text, so a value that is no string needs no
    // copy.
    const HValue* source = &value;
    if (value.GetTag() == HValue::kString) {
        const char* text = value.GetString();
        parsed.Parse(text, static_cast<int>(std::strlen(text)));
        source = &parsed;
    }
    const HDateTime* dateTime = source->GetDateTime();
    int32_t stamp = 0;
    if (!dateTime
        || !MakeTimeT(stamp, dateTime->date.year, dateTime->date.month, dateTime->date.day,
                      dateTime->time.hour, dateTime->time.minute, dateTime->time.second))
        return 0;
    // gmtime_r takes a pointer to time_t, so the 32-bit stamp is widened first.
    const time_t utc = stamp;
    std::tm fields{};
    gmtime_r(&utc, &fields);
    out.Format("%04d-%02d-%02dT%02d:%02d:%02dZ", fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
               fields.tm_hour, fields.tm_min, fields.tm_sec);
    return 1;
}

// vCalendar writing is fixed text around the event's fields; reading splits
// each line into name, parameters and decoded value and lets later lines of
// a property replace earlier ones.
#include "QVObject/mailformat/MailVCalendar.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "QVObject/mailformat/HMailPart.h"
#include "QVObject/mailformat/MailDate.h"
#include "TXTools/process/HException.h"
#include "TXTools/charset/MailTransferEncoding.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

// Handed to CollectVObjectLines as its end test. "END:VEVENT" does not match, so the inner block's
// end is not taken for the calendar's.
bool IsCalendarEnd(const std::string& line)
{
    if (!StartsWithNoCase(line, "END:")) {
        return false;
    }
    return StartsWithNoCase(line.substr(4), "VCALENDAR");
}

// The writer leaves out or replaces whatever these two tests report as unset.
bool IsDateSet(const HDate& date) { return date.year != HDate::kNoYear && date.IsValid(); }
bool IsTimeSet(const HTime& time) { return time.IsValid(); }

// Seconds are written as 00. The blank before the line end makes the value 16 characters long, as
// in "20240305T093000 "; ParseVCalendarDateTime accepts 15 or 16, and converts from UTC only when
// the sixteenth is a Z.
void AppendDateTimeLine(HBasicString<0, char>& out, const char* word, const HDate& date, const HTime& time)
{
    HBasicString<0, char> line;
    line.Format("%s:%04d%02d%02dT%02d%02d00 \r\n", word, date.year, date.month, date.day, time.hour, time.minute);
    out.Append(line);
}

// The VALUE=DATE parameter is what makes ExtractEvent read the value as a date alone; eight digits
// without it would fail the length test in ParseVCalendarDateTime.
void AppendDateLine(HBasicString<0, char>& out, const char* word, const HDate& date)
{
    HBasicString<0, char> line;
    line.Format("%s;VALUE=DATE:%04d%02d%02d\r\n", word, date.year, date.month, date.day);
    out.Append(line);
}

// Packs kind and day into one number, which the LoopCodeTo functions and DecodeLoopCode take apart
// again: kind 4 with day 3 gives "33", kind 8 with day 15 gives "115", and kind 8 with day 0 gives
// "199". An unlisted kind leaves the value empty.
void AppendLoopCode(HBasicString<0, char>& out, int kind, int day)
{
    HBasicString<0, char> code;
    switch (kind) {
    case 0: code = "0"; break;
    case 9: code = "1"; break;
    case 1: code.Format("1%d", day); break;
    case 3: case 4: case 5: case 6: case 7: code.Format("%d%d", kind - 1, day); break;
    case 8: code = day == 0 ? HBasicString<0, char>("199") : HBasicString<0, char>(); if (day != 0) code.Format("1%02d", day); break;
    default: break;
    }
    out.Append("X-ZT-DTLOOP-START:");
    out.Append(code);
    out.Append("\r\n");
}

// A user's text as it may stand in a property line: without control
// characters (a line break would end the line and start a property of the
// sender's choosing) and, inside double quotes, each quote doubled, as the
// reader takes it back.
HBasicString<> ParameterText(const HBasicString<>& text, bool quoted)
{
    std::string out;
    for (const char* p = text.GetText(); *p != '\0'; ++p) {
        // Without the cast, bytes of UTF-8 characters would be negative where char is signed, and
        // would be dropped as control characters.
        if (static_cast<unsigned char>(*p) < 32 || *p == 127) {
            continue;
        }
        if (quoted && *p == '"') {
            out += '"';
        }
        out += *p;
    }
    return HBasicString<>(out.c_str(), static_cast<int>(out.size()));
}

// The first c at or after from (which lies outside double quotes) that is
// not inside double quotes, or npos.
size_t FindUnquoted(const std::string& text, char c, size_t from)
{
    bool quoted = false;
    for (size_t at = from; at < text.size(); ++at) {
        // A doubled quote inside a quoted value flips the state twice and so leaves it unchanged;
        // no escape handling is needed.
        if (text[at] == '"') {
            quoted = !quoted;
        } else if (text[at] == c && !quoted) {
            return at;
        }
    }
    return std::string::npos;
}

// A date and time given in UTC (a value ending in "Z") as the server's
// local date and time, in which the schedule keeps its events.
void ToLocalTime(HDateTime& when)
{
    struct tm utc = {};
    utc.tm_year = when.date.year - 1900;
    utc.tm_mon = when.date.month - 1;
    utc.tm_mday = when.date.day;
    utc.tm_hour = when.time.hour;
    utc.tm_min = when.time.minute;
    // timegm reads the fields as UTC whatever TZ is set to. With a server at +09:00, 20:00 UTC on
    // 5 March becomes 05:00 on 6 March, so the date has to be replaced together with the time.
    time_t stamp = timegm(&utc);
    struct tm local = {};
    // If the conversion fails, the UTC values stay in place.
    if (localtime_r(&stamp, &local) == nullptr) {
        return;
    }
    when.date = HDate{static_cast<int16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
                      static_cast<uint8_t>(local.tm_mday)};
    when.time = HTime{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min), 0, 0};
}

// -1 marks a text that is too short, a value which the range checks in ParseVCalendarDateTime
// refuse.
int TwoDigits(const std::string& text, size_t at)
{
    return at + 2 <= text.size() ? atoi(text.substr(at, 2).c_str()) : -1;
}

}  // namespace

// The fine reading of a loop code, undoing AppendLoopCode: 15 gives 1, 33 gives 33 / 10 + 1 = 4,
// and 115 and 199 give 8. Codes that belong to no group, such as 5 or 80, give -1, as does a value
// that was never set.
int LoopCodeToRepeatKind(const HValue& value)
{
    if (value.IsEmpty()) {
        return -1;
    }
    long c = value.GetInt();
    if (c == 0) return 0;
    if (c == 1) return 9;
    if (c >= 10 && c <= 19) return 1;
    if (c >= 20 && c <= 69) return static_cast<int>(c / 10) + 1;
    if (c > 100) return 8;
    return -1;
}

// The coarse reading: codes which LoopCodeToRepeatKind spreads over 1 and 3 to 7 all fall into
// class 1 here.
int LoopCodeToRepeatClass(const HValue& value)
{
    if (value.IsEmpty()) {
        return -1;
    }
    long c = value.GetInt();
    if (c == 0) return 0;
    if (c == 1) return 9;
    if (c == 199 || c > 100) return 8;
    return 1;
}

// The day part of a code: 33 gives 3, 115 gives 15, 199 gives 0. Codes that carry no day, such as
// 0 and 1, give -1.
int DecodeLoopCode(long c)
{
    if (c >= 10 && c <= 69) return static_cast<int>(c % 10);
    if (c >= 101 && c <= 131) return static_cast<int>(c - 100);
    return c == 199 ? 0 : -1;
}

// Code 1000 is set apart for banners. An unset value is neither banner nor repeat, so the two
// tests are not opposites; a code of 0 that was read does count as repeat.
bool IsBannerLoopCode(const HValue& value) { return !value.IsEmpty() && value.GetInt() == 1000; }
bool IsRepeatLoopCode(const HValue& value) { return !value.IsEmpty() && value.GetInt() != 1000; }

const char* GetVCalendarFileName() { return "schedule.vcs"; }

// Writes everything behind the property name, colon included. The ENCODING parameter is what
// ParseBody uses to choose the decoder, so it must agree with the encoding applied here.
void AppendVCalendarText(const HBasicString<>& value, HBasicString<0, char>& out)
{
    if (value.IsEmpty()) {
        out.Append(":");
        return;
    }
    HByteBuffer encoded;
    QuotedPrintableEncode(encoded, value.GetText());
    out.Append(";ENCODING=QUOTED-PRINTABLE:");
    out.Append(encoded.Text(), static_cast<int>(encoded.length));
}

int WriteVCalendarEvent(const VCalendarEvent& e, HBasicString<0, char>& out)
{
    out.Empty();
    out.Append("BEGIN:VCALENDAR\r\nPRODID:-//Tarvex, Inc.//Tarvex Quaden 8.0//JP\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\n");
    HBasicString<0, char> line;
    line.Format("UID:%lu\r\nDTSTAMP:%04d%02d%02dT%02d%02d%02d \r\n", static_cast<unsigned long>(e.userId), e.stampYear,
                e.stampMonth, e.stampDay, e.stampHour, e.stampMinute, e.stampSecond);
    out.Append(line);
    // The table holds references into e and serves this loop only; an empty text leaves out its
    // whole line.
    const struct {
        const char* word;
        const HBasicString<>& text;
    } texts[] = {{"X-ZT-EVENT", e.eventType}, {"SUMMARY", e.summary}, {"DESCRIPTION", e.description}};
    for (const auto& t : texts) {
        if (!t.text.IsEmpty()) {
            out.Append(t.word);
            AppendVCalendarText(t.text, out);
            out.Append("\r\n");
        }
    }
    bool startDate = IsDateSet(e.startDate);
    bool startTime = IsTimeSet(e.startTime);
    bool endDate = IsDateSet(e.endDate);
    bool endTime = IsTimeSet(e.endTime);
    if (startDate) {
        startTime ? AppendDateTimeLine(out, "DTSTART", e.startDate, e.startTime) : AppendDateLine(out, "DTSTART", e.startDate);
    } else if (startTime) {
        // A time without a date is written with eight zeros for the date, the form that
        // ParseVCalendarDateTime recognises as time only.
        line.Format("DTSTART:00000000T%02d%02d00 \r\n", e.startTime.hour, e.startTime.minute);
        out.Append(line);
    }
    // Missing halves of the end are filled from the start: an end time alone is put on the start
    // date, and an end date alone takes the start time if there is one. A banner's end is written
    // as a date only.
    if (!e.banner) {
        if (endTime && endDate) {
            AppendDateTimeLine(out, "DTEND", e.endDate, e.endTime);
        } else if (endTime) {
            AppendDateTimeLine(out, "DTEND", e.startDate, e.endTime);
        } else if (endDate) {
            startTime ? AppendDateTimeLine(out, "DTEND", e.endDate, e.startTime) : AppendDateLine(out, "DTEND", e.endDate);
        }
    } else if (endDate) {
        AppendDateLine(out, "DTEND", e.endDate);
    }
    // The banner code takes the place of a repeat code, so a banner's repeatKind is not written.
    if (e.banner) {
        out.Append("X-ZT-DTLOOP-START:1000\r\n");
    } else if (e.repeatKind != -1) {
        AppendLoopCode(out, e.repeatKind, e.repeatDay);
    }
    if (e.limited && IsDateSet(e.limitDate)) {
        line.Format("X-ZT-DTLOOP-END:%04d%02d%02dT000000 \r\n", e.limitDate.year, e.limitDate.month, e.limitDate.day);
        out.Append(line);
    }
    out.Append(e.isPrivate ? "CLASS:PRIVATE\r\n" : "CLASS:PUBLIC\r\n");
    for (HObject* attendee : e.attendees) {
        HBasicString<> name = ParameterText(attendee->GetProperty("Name")->GetString(), true);
        // An attendee without a name is left out, even when a mail address is known.
        if (name.IsEmpty()) {
            continue;
        }
        HBasicString<> mail = ParameterText(attendee->GetProperty("Mail")->GetString(), false);
        // The CN value stands between quotes, so the name had its own quotes doubled by
        // ParameterText; CollectAttendees reverses that.
        line.Format("ATTENDEE;CN=\"%s\";ROLE=REQ-PARTICIPANT;RSVP=TRUE:", name.GetText());
        out.Append(line);
        if (!mail.IsEmpty()) {
            line.Format("MAILTO:%s", mail.GetText());
            out.Append(line);
        }
        out.Append("\r\n");
    }
    AppendTimeZoneLine(out);
    out.Append("END:VEVENT\r\nEND:VCALENDAR\r\n");
    return 1;
}

// out is filled before the final validity checks, so its contents count only when the result is
// true.
bool ParseVCalendarDateTime(const HBasicString<>& value, HDateTime& out, int dateOnly)
{
    std::string text = value.GetText();
    // Dates written with hyphens, such as "2024-03-05", are refused.
    if (text.find('-') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    // A full value has 15 characters, or 16 with one more behind the seconds. Any other length is
    // accepted only if the text itself contains VALUE=DATE, and the date is then read from behind
    // the colon. Without a colon nothing is left to read and the year check refuses it.
    if (!dateOnly && text.size() != 15 && text.size() != 16) {
        if (strcasestr(text.c_str(), "VALUE=DATE") == nullptr) {
            return false;
        }
        start = text.find(':');
        start = start == std::string::npos ? text.size() : start + 1;
        dateOnly = 1;
    }
    std::string date = text.substr(start);
    int year = 0, month = 0, day = 0;
    // With the zero date the fields stay 0 and skip the range checks; later only the time has to
    // be valid.
    bool timeOnly = date.compare(0, 8, "00000000") == 0;
    if (!timeOnly) {
        year = date.size() >= 4 ? atoi(date.substr(0, 4).c_str()) : -1;
        month = TwoDigits(date, 4);
        day = TwoDigits(date, 6);
        if (year < 1970 || year > 2038 || month < 1 || month > 12 || day < 1 || day > 31) {
            return false;
        }
    }
    // 99 remains as the time of a date-only value, for which only the date is checked.
    int hour = 99, minute = 99;
    if (!dateOnly) {
        hour = TwoDigits(date, 9);
        minute = TwoDigits(date, 11);
        if (hour < 0 || hour > 24 || minute < 0 || minute > 60) {
            return false;
        }
    }
    out.date = HDate{static_cast<int16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
    out.time = HTime{static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), 0, 0};
    if (dateOnly) {
        return out.date.IsValid();
    }
    if (timeOnly) {
        return out.time.IsValid();
    }
    bool valid = out.date.IsValid() && out.time.IsValid();
    // Index 15 is the character behind "20240305T093000". Conversion waits until date and time are
    // known to be valid.
    if (valid && date.size() > 15 && (date[15] == 'Z' || date[15] == 'z')) {
        ToLocalTime(out);
    }
    return valid;
}

// False is returned only for user 0; a part that is not found or has another type throws
// HServerException. The members are set after all checks, so a failed call leaves an earlier
// opened part in place.
bool MailVCalendar::Open(unsigned userId, HObject* mail, const char* partPath)
{
    if (userId == 0) {
        return false;
    }
    HObject* current = mail;
    const char* p = partPath != nullptr ? partPath : "";
    // Each round takes one index of a path such as "1.2" and steps down into that part's list. An
    // empty path stays at the mail itself; anything other than digits and dots ends the search.
    while (current != nullptr && *p != '\0') {
        while (*p == '.') {
            ++p;
        }
        if (*p < '0' || *p > '9') {
            current = nullptr;
            break;
        }
        char* end = nullptr;
        long index = strtol(p, &end, 10);
        p = end;
        auto* parts = dynamic_cast<HMailPartList*>(current->GetObject("Parts"));
        // strtol gives the largest long on overflow, so the limit is tested before the cast to 32
        // bits.
        current = parts != nullptr && index <= INT32_MAX ? parts->GetAt(static_cast<int32_t>(index)) : nullptr;
    }
    auto* part = dynamic_cast<HMailPart*>(current);
    if (mail == nullptr || part == nullptr) {
        HTHROW(HServerException, 501);
    }
    part->Classify();
    if (StrICmp(part->mimeType.GetText(), "text/calendar") != 0) {
        HTHROW(HServerException, 501);
    }
    m_userId = userId;
    m_mail = mail;
    m_part = part;
    m_opened = 1;
    return true;
}

bool MailVCalendar::Parse()
{
    // Cleared before reading, so after a failed read GetEventInfo refuses instead of giving out
    // the previous event.
    m_parsed = 0;
    VObjectPart part;
    return ReadVObjectPart(m_part != nullptr ? m_part->GetEntity() : nullptr, part) &&
           ParseBody(part.body.data(), part.body.size(), part.transferEncoding.c_str());
}

bool MailVCalendar::ParseBody(const char* body, size_t length, const char* transferEncoding)
{
    m_parsed = 0;
    std::vector<std::string> lines = CollectVObjectLines(body, length, "VCALENDAR", IsCalendarEnd);
    if (lines.empty()) {
        return false;
    }
    // Soft breaks are joined before the lines are split: a continuation line has no property name
    // and would be lost or misread on its own.
    JoinSoftLineBreaks(lines, TransferEncodingOf(transferEncoding) == kVObjectQuotedPrintable);
    m_lines.clear();
    for (const std::string& raw : lines) {
        // Quoted parameter values (attendee names) may hold ':' and ';'.
        size_t colon = FindUnquoted(raw, ':', 0);
        if (colon == std::string::npos) {
            continue;
        }
        Line line;
        // The closing colon stays in namePart, so a line without parameters is stored as
        // "SUMMARY:". The prefix comparisons in ExtractEvent match it all the same.
        std::string namePart = raw.substr(0, colon + 1);
        size_t semicolon = namePart.find(';');
        line.name = semicolon == std::string::npos ? namePart : namePart.substr(0, semicolon);
        VObjectEncoding encoding = kVObjectPlain;
        // at stands on a semicolon outside quotes in each round, as FindUnquoted requires of its
        // starting point. Without parameters it is npos and the loop does not run.
        for (size_t at = semicolon; at != std::string::npos;) {
            size_t next = FindUnquoted(namePart, ';', at + 1);
            std::string item = namePart.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
            size_t equals = item.find('=');
            Parameter parameter{equals == std::string::npos ? item : item.substr(0, equals),
                                equals == std::string::npos ? "" : item.substr(equals + 1)};
            // Prefix comparison lets "BASE64:" match when this is the last parameter before the
            // value. An unknown encoding is read as plain, and a later ENCODING replaces an
            // earlier one.
            if (StartsWithNoCase(parameter.key, "ENCODING")) {
                encoding = StartsWithNoCase(parameter.value, "BASE64")             ? kVObjectBase64
                           : StartsWithNoCase(parameter.value, "QUOTED-PRINTABLE") ? kVObjectQuotedPrintable
                                                                                   : kVObjectPlain;
            }
            line.parameters.push_back(std::move(parameter));
            at = next;
        }
        // From the colon found above, which a quoted ':' may lie before.
        line.hasValue = DecodeVObjectValue(raw.substr(colon), encoding, line.value);
        m_lines.push_back(std::move(line));
    }
    CollectAttendees();
    m_parsed = 1;
    ExtractEvent();
    return true;
}

void MailVCalendar::CollectAttendees()
{
    m_attendees.clear();
    for (const Line& line : m_lines) {
        if (StrICmp(line.name.c_str(), "ATTENDEE") != 0) {
            continue;
        }
        std::string name;
        for (const Parameter& parameter : line.parameters) {
            if (StrICmp(parameter.key.c_str(), "CN") == 0) {
                // Enclosing quotes go first: inside them a quote is doubled.
                const std::string& raw = parameter.value;
                const bool enclosed = raw.size() >= 2 && raw.front() == '"' && raw.back() == '"';
                const std::string v = enclosed ? raw.substr(1, raw.size() - 2) : raw;
                // The value "A ""B"" C" with its enclosing quotes gives A "B" C: the first of two
                // quotes is kept and the second skipped. A single quote is dropped.
                for (size_t i = 0; i < v.size(); ++i) {
                    if (v[i] != '"') {
                        name += v[i];
                    } else if (i + 1 < v.size() && v[i + 1] == '"') {
                        name += '"';
                        ++i;
                    }
                }
                break;
            }
        }
        // A line without a CN still adds an empty name; GetEventInfo leaves those out.
        m_attendees.push_back(name);
    }
}

bool MailVCalendar::HasParameter(const Line& line, const char* key, const char* value) const
{
    for (const Parameter& parameter : line.parameters) {
        if (StartsWithNoCase(parameter.key, key) && StartsWithNoCase(parameter.value, value)) {
            return true;
        }
    }
    return false;
}

void MailVCalendar::ExtractEvent()
{
    // Cleared first, so a property absent from this calendar does not keep its value from an
    // earlier parse.
    for (HValue* value : {&m_loopCode, &m_loopEnd, &m_start, &m_end, &m_eventType, &m_summary, &m_description, &m_class}) {
        *value = HValue();
    }
    for (const Line& line : m_lines) {
        HBasicString<> value(line.value.data(), static_cast<int>(line.value.size()));
        HDateTime when = HDateTime::None();
        if (StartsWithNoCase(line.name, "X-ZT-DTLOOP-START")) {
            m_loopCode.SetInt(static_cast<int32_t>(atol(line.value.c_str())));
        } else if (StartsWithNoCase(line.name, "X-ZT-DTLOOP-END")) {
            if (ParseVCalendarDateTime(value, when, 0)) {
                m_loopEnd.SetDateTime(when);
            }
        } else if (StartsWithNoCase(line.name, "DTSTART") || StartsWithNoCase(line.name, "DTEND")) {
            int dateOnly = HasParameter(line, "VALUE", "DATE") ? 1 : 0;
            // A date that cannot be read leaves the value of an earlier line, if there was one.
            if (ParseVCalendarDateTime(value, when, dateOnly)) {
                (StartsWithNoCase(line.name, "DTSTART") ? m_start : m_end).SetDateTime(when);
            }
        } else if (StartsWithNoCase(line.name, "X-ZT-EVENT")) {
            m_eventType.SetString(value);
        } else if (StartsWithNoCase(line.name, "SUMMARY")) {
            m_summary.SetString(value);
        } else if (StartsWithNoCase(line.name, "DESCRIPTION")) {
            m_description.SetString(value);
        } else if (StartsWithNoCase(line.name, "CLASS")) {
            m_class.SetString(value);
        }
    }
}

bool MailVCalendar::GetEventInfo(VCalendarEvent& info) const
{
    // Needs a successful Open and then a successful parse; until then info is left untouched.
    if (!m_opened || m_userId == 0 || m_mail == nullptr || m_part == nullptr || !m_parsed) {
        return false;
    }
    info.banner = IsBannerLoopCode(m_loopCode) ? 1 : 0;
    info.repeat = IsRepeatLoopCode(m_loopCode) ? 1 : 0;
    info.eventType = m_eventType.GetString();
    info.summary = m_summary.GetString();
    info.description = m_description.GetString();
    auto dateTimeOf = [](const HValue& value) {
        const HDateTime* when = value.GetDateTime();
        return when != nullptr ? *when : HDateTime::None();
    };
    HDateTime start = dateTimeOf(m_start);
    HDateTime end = dateTimeOf(m_end);
    HDateTime loopEnd = dateTimeOf(m_loopEnd);
    info.startDate = start.date;
    info.startTime = start.time;
    info.endDate = end.date;
    info.endTime = end.time;
    // Code 33 gives repeatKind 1, repeatWeek 4 and repeatDay 3. Without a loop code repeatDay
    // keeps what the caller had put there.
    info.repeatKind = LoopCodeToRepeatClass(m_loopCode);
    info.repeatWeek = LoopCodeToRepeatKind(m_loopCode);
    info.repeatDay = info.repeatKind != -1 ? DecodeLoopCode(m_loopCode.GetInt()) : info.repeatDay;
    info.limited = loopEnd.IsValid() ? 1 : 0;
    info.limitDate = loopEnd.date;
    info.isPrivate = StrICmp(m_class.GetString(), "PRIVATE") == 0 ? 1 : 0;
    // Names are appended to whatever info.attendeeNames already holds; the list is not emptied
    // here.
    for (const std::string& name : m_attendees) {
        if (!name.empty()) {
            info.attendeeNames.Append(name.c_str(), static_cast<int32_t>(name.size()));
        }
    }
    return true;
}

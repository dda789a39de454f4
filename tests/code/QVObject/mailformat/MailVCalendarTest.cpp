/*
 * Tests vCalendar events in both directions: WriteVCalendarEvent produces text from an event, and
 * MailVCalendar reads such text, or a fixed one, back into an event. The reader works on a part of
 * a mail, so CalendarMail first wraps the text in a two-part message; Read then opens the part,
 * parses it and fetches the event. Times ending in Z come back as local time, so expected hours
 * depend on the zone of the process.
 */
#include "QVObject/mailformat/MailVCalendar.h"

#include <gtest/gtest.h>

#include <string>

#include "MailTestSupport.h"

#include "QVObject/mailformat/HMailPart.h"
#include "TXTools/process/HException.h"

namespace {

using Entity = TestEntity;

// A received mail with the calendar text as its part .1.
struct CalendarMail {
    // The transfer argument is placed inside the part's header, so it must be empty or hold
    // complete header lines, each with its CR LF; the blank line that ends the header is added
    // after it.
    explicit CalendarMail(const std::string& calendar, const char* transfer = "")
        : entity("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nsee it\r\n"
                 "--b\r\nContent-Type: text/calendar\r\n" + std::string(transfer) + "\r\n" + calendar + "\r\n--b--\r\n"),
          mail(&entity, nullptr, "")
    {
    }
    // Must stay declared before mail: members are built in this order and destroyed in reverse,
    // and mail is given the address of entity.
    Entity entity;
    HMailPart mail;
};

// Returns false at the first step that refuses. The order is fixed: GetEventInfo has nothing to
// give before Open and Parse have succeeded. An exception from Open passes through to the test.
bool Read(const std::string& calendar, VCalendarEvent& info)
{
    CalendarMail mail(calendar);
    MailVCalendar reader;
    // The first argument must not be 0, which Open refuses.
    if (!reader.Open(7, &mail.mail, ".1") || !reader.Parse()) {
        return false;
    }
    return reader.GetEventInfo(info);
}

// Stands in for an attendee object by answering the properties Name and Mail; another property
// name gets an empty string, not null.
class Attendee : public HObject {
public:
    Attendee(const char* name, const char* mail) : m_name(name), m_mail(mail) {}
    const HValue* GetProperty(const char* name) override
    {
        // The answer lives in the object and is reused, so a returned pointer shows the new value
        // after the next call.
        m_answer.SetString(std::string(name) == "Name" ? m_name : std::string(name) == "Mail" ? m_mail : "");
        return &m_answer;
    }

private:
    // Only the pointers are kept, so the strings passed in must outlive the object; the tests pass
    // literals.
    const char* m_name;
    const char* m_mail;
    HValue m_answer;
};

// The casts are needed because braces do not accept a narrowing from int. They also cut silently,
// so the arguments must fit the fields.
HDate Date(int y, int m, int d) { return HDate{static_cast<int16_t>(y), static_cast<uint8_t>(m), static_cast<uint8_t>(d)}; }
HTime Time(int h, int m) { return HTime{static_cast<uint8_t>(h), static_cast<uint8_t>(m), 0, 0}; }

// The example event of the vCalendar 1.0 specification.
TEST(MailVCalendarTest, ReadsTheSpecificationExample)
{
    VCalendarEvent info;
    ASSERT_TRUE(Read("BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nCATEGORIES:MEETING\r\nSTATUS:NEEDS ACTION\r\n"
                     "DTSTART:19960401T073000Z\r\nDTEND:19960401T083000Z\r\nSUMMARY:Steve's Proposal Review\r\n"
                     "DESCRIPTION:Steve and John to review newest proposal material\r\nCLASS:PRIVATE\r\n"
                     "END:VEVENT\r\nEND:VCALENDAR\r\n",
                     info));
    // The times are UTC ("Z"): the suite runs in Japan's time, nine hours on.
    EXPECT_TRUE(info.startDate == Date(1996, 4, 1));
    EXPECT_TRUE(info.startTime == Time(16, 30));
    EXPECT_TRUE(info.endTime == Time(17, 30));
    EXPECT_STREQ(info.summary.GetText(), "Steve's Proposal Review");
    EXPECT_STREQ(info.description.GetText(), "Steve and John to review newest proposal material");
    EXPECT_EQ(info.isPrivate, 1);
    EXPECT_EQ(info.banner, 0);
    EXPECT_EQ(info.repeat, 0);
    // Without a repeat rule in the text, the kind is -1, while repeat itself is 0.
    EXPECT_EQ(info.repeatKind, -1);
}

TEST(MailVCalendarTest, RepeatRulesRoundTrip)
{
    // The first three fields are written, code is the value expected in the text, and the last
    // three are read back. The trip is not symmetric: kind 7 with day 6 is written as 66 and comes
    // back as class 1, kind 7, day 6. Kind 9 with day 0 returns day -1, and a banner is written as
    // 1000 and returns kind 8 although it went in as -1.
    struct Case {
        int kind;
        int day;
        int banner;
        const char* code;
        int readClass;
        int readKind;
        int readDay;
    } cases[] = {
        {1, 3, 0, "13", 1, 1, 3},   {8, 5, 0, "105", 8, 8, 5}, {8, 0, 0, "199", 8, 8, 0}, {0, 0, 0, "0", 0, 0, -1},
        {9, 0, 0, "1", 9, 9, -1},   {7, 6, 0, "66", 1, 7, 6},  {-1, 0, 1, "1000", 8, 8, -1},
    };
    for (const Case& c : cases) {
        VCalendarEvent event;
        event.userId = 5;
        event.startDate = Date(2022, 2, 1);
        event.repeatKind = c.kind;
        event.repeatDay = c.day;
        event.banner = c.banner;
        event.limited = 1;
        event.limitDate = Date(2022, 12, 31);
        HBasicString<0, char> text;
        WriteVCalendarEvent(event, text);
        // The line end belongs to the search, otherwise code 1 would also be satisfied by 13 or
        // 105.
        EXPECT_NE(std::string(text.GetText()).find(std::string("X-ZT-DTLOOP-START:") + c.code + "\r\n"), std::string::npos)
            << c.code;
        VCalendarEvent info;
        ASSERT_TRUE(Read(text.GetText(), info)) << text.GetText();
        EXPECT_EQ(info.repeatKind, c.readClass) << c.code;
        // For repeating events repeatWeek carries the kind as it was written, while repeatKind
        // carries its class: 7 here against 1 there.
        EXPECT_EQ(info.repeatWeek, c.readKind) << c.code;
        EXPECT_EQ(info.repeatDay, c.readDay) << c.code;
        EXPECT_EQ(info.banner, c.banner) << c.code;
        // A banner does not count as repeating, yet its limit date is still written and read back.
        EXPECT_EQ(info.repeat, c.banner ? 0 : 1) << c.code;
        EXPECT_EQ(info.limited, 1);
        EXPECT_TRUE(info.limitDate == Date(2022, 12, 31));
    }
}

TEST(MailVCalendarTest, DatesAndTimesRoundTrip)
{
    // Each event leaves one half unset, so the test shows that a missing time or date stays
    // missing instead of turning into midnight or some default day.
    VCalendarEvent dateOnly;
    dateOnly.startDate = Date(2022, 2, 1);
    dateOnly.endDate = Date(2022, 2, 3);
    VCalendarEvent timeOnly;
    timeOnly.startTime = Time(9, 15);
    timeOnly.endTime = Time(10, 0);
    HBasicString<0, char> text;
    WriteVCalendarEvent(dateOnly, text);
    EXPECT_NE(std::string(text.GetText()).find("DTSTART;VALUE=DATE:20220201\r\n"), std::string::npos);
    VCalendarEvent info;
    ASSERT_TRUE(Read(text.GetText(), info));
    EXPECT_TRUE(info.startDate == Date(2022, 2, 1));
    EXPECT_FALSE(info.startTime.IsValid());
    EXPECT_TRUE(info.endDate == Date(2022, 2, 3));
    WriteVCalendarEvent(timeOnly, text);
    // Zeros fill the place of the missing date, and a blank follows the time. The reader has to
    // accept both, and gives back an invalid date with 09:15.
    EXPECT_NE(std::string(text.GetText()).find("DTSTART:00000000T091500 \r\n"), std::string::npos);
    VCalendarEvent timed;
    ASSERT_TRUE(Read(text.GetText(), timed));
    EXPECT_FALSE(timed.startDate.IsValid());
    EXPECT_TRUE(timed.startTime == Time(9, 15));
}

TEST(MailVCalendarTest, DateTimeValues)
{
    constexpr int kUtc = -1;  // the local hour of 10:30 UTC
    // A date alone is accepted if dateOnly is 1 or the value itself carries VALUE=DATE, and its
    // hour reads 99. The trailing blank is allowed because the writer produces it. Dashes and
    // colons, years before 1970, month 13 and hour 25 are refused.
    struct Case {
        const char* value;
        int dateOnly;
        bool accepted;
        int hour;
    } cases[] = {
        {"20220201T103000Z", 0, true, kUtc}, {"20220201T103000", 0, true, 10}, {"2022-02-01T10:30:00", 0, false, 0},
        {"20220201T103000 ", 0, true, 10},  {"20220201T103000z", 0, true, kUtc},
        {"20220201", 1, true, 99},          {"19690101T000000", 0, false, 0}, {"20221301T000000", 0, false, 0},
        {"20220201T253000", 0, false, 0},   {"2022", 0, false, 0},           {"", 0, false, 0},
        {"x;VALUE=DATE:20220201", 0, true, 99},
    };
    // 2022-02-01 10:30 UTC in the zone the suite runs under (several).
    const time_t utcStamp = 1643711400;
    struct tm local = {};
    localtime_r(&utcStamp, &local);
    for (const Case& c : cases) {
        HDateTime out = HDateTime::None();
        EXPECT_EQ(ParseVCalendarDateTime(HBasicString<>(c.value), out, c.dateOnly), c.accepted) << c.value;
        if (c.accepted) {
            // kUtc is no real hour but a mark for rows ending in Z, whose hour is taken from
            // localtime_r; the other rows keep the hour as written.
            EXPECT_EQ(out.time.hour, c.hour == kUtc ? local.tm_hour : c.hour) << c.value;
        }
    }
    HDateTime utc = HDateTime::None();
    ASSERT_TRUE(ParseVCalendarDateTime(HBasicString<>("20220201T103000Z"), utc, 0));
    // The day can move as well: in a zone 14 hours ahead, 10:30 UTC is 00:30 on 2 February. So the
    // date is also compared with the local fields.
    EXPECT_TRUE(utc.date == Date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
    EXPECT_TRUE(utc.time == Time(local.tm_hour, local.tm_min));
}

TEST(MailVCalendarTest, TextsAndAttendees)
{
    Attendee taro("山田 太郎", "taro@example.jp");
    Attendee nameless("", "x@example.jp");
    Attendee noMail("Hanako", "");
    VCalendarEvent event;
    // In quoted-printable text the equals sign starts an escape and lines are limited to 76
    // characters, so this summary and the 100 characters below are the awkward cases; both must
    // return unchanged.
    event.summary = "会議 = 定例";
    event.description = std::string(100, 'd').c_str();
    event.eventType = "Meeting";
    event.isPrivate = 1;
    // The event holds pointers to the attendees, which are declared before it and so outlive it.
    event.attendees = {&taro, &nameless, &noMail};
    HBasicString<0, char> text;
    WriteVCalendarEvent(event, text);
    VCalendarEvent info;
    ASSERT_TRUE(Read(text.GetText(), info)) << text.GetText();
    EXPECT_STREQ(info.summary.GetText(), "会議 = 定例");
    EXPECT_STREQ(info.description.GetText(), std::string(100, 'd').c_str());
    EXPECT_STREQ(info.eventType.GetText(), "Meeting");
    EXPECT_EQ(info.isPrivate, 1);
    // Three went in: the one without a name is dropped, the one without a mail address is kept.
    ASSERT_EQ(info.attendeeNames.GetSize(), 2);
    EXPECT_STREQ(info.attendeeNames.GetAt(0).GetText(), "山田 太郎");
    EXPECT_STREQ(info.attendeeNames.GetAt(1).GetText(), "Hanako");

    // Names with quotes, separators and line breaks come back as written,
    // the line breaks left out: no line of the sender's choosing appears.
    Attendee hostile("A \"B\"; C:D\r\nATTENDEE;CN=X:MAILTO:x", "m@x\r\nCLASS:PUBLIC");
    VCalendarEvent withHostile;
    withHostile.isPrivate = 1;
    withHostile.attendees = {&hostile};
    text.Empty();
    WriteVCalendarEvent(withHostile, text);
    VCalendarEvent back;
    ASSERT_TRUE(Read(text.GetText(), back)) << text.GetText();
    // A second entry would mean that the ATTENDEE text inside the name had become a line of its
    // own.
    ASSERT_EQ(back.attendeeNames.GetSize(), 1) << text.GetText();
    EXPECT_STREQ(back.attendeeNames.GetAt(0).GetText(), "A \"B\"; C:DATTENDEE;CN=X:MAILTO:x");
    // The mail address contains CLASS:PUBLIC after a line break; the event must stay private as it
    // was written.
    EXPECT_EQ(back.isPrivate, 1);

    VCalendarEvent quoted;
    // Inside the enclosing quotes a doubled quote stands for one, and the name ends at the closing
    // quote before ROLE. The reader also takes lines that stand directly in VCALENDAR, without a
    // VEVENT around them.
    ASSERT_TRUE(Read("BEGIN:VCALENDAR\r\nATTENDEE;CN=\"A \"\"B\"\" C\";ROLE=X:MAILTO:a@x\r\nEND:VCALENDAR\r\n", quoted));
    ASSERT_EQ(quoted.attendeeNames.GetSize(), 1);
    EXPECT_STREQ(quoted.attendeeNames.GetAt(0).GetText(), "A \"B\" C");

    // Names that begin or end with a quote: the enclosing quotes are told
    // from the doubled ones.
    for (const char* name : {"\"", "\"\"", "\"A\"", "A\"", "\"A"}) {
        // In this form a name of a single quote is four quotes in a row: the outer two enclose it,
        // the inner pair stands for one.
        Attendee one(name, "");
        VCalendarEvent withOne;
        withOne.isPrivate = 1;
        withOne.attendees = {&one};
        text.Empty();
        WriteVCalendarEvent(withOne, text);
        VCalendarEvent read;
        ASSERT_TRUE(Read(text.GetText(), read)) << name;
        ASSERT_EQ(read.attendeeNames.GetSize(), 1) << name;
        EXPECT_STREQ(read.attendeeNames.GetAt(0).GetText(), name);
    }
}

TEST(MailVCalendarTest, OpenAndParseRefusals)
{
    CalendarMail mail("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    MailVCalendar reader;
    // The other arguments are valid, so 0 alone causes the refusal, which is a plain false. A bad
    // part or a missing mail throws instead: .0 is the plain text part, .5 does not exist and .x
    // is no number.
    EXPECT_FALSE(reader.Open(0, &mail.mail, ".1"));
    EXPECT_THROW(reader.Open(1, &mail.mail, ".0"), HServerException);
    EXPECT_THROW(reader.Open(1, &mail.mail, ".5"), HServerException);
    EXPECT_THROW(reader.Open(1, &mail.mail, ".x"), HServerException);
    EXPECT_THROW(reader.Open(1, nullptr, ".1"), HServerException);
    VCalendarEvent info;
    // After these failed calls the reader still has no event to give.
    EXPECT_FALSE(reader.GetEventInfo(info));
    CalendarMail empty("no calendar");
    MailVCalendar second;
    // The part number works without its dot too. Open does not judge the content, so text that is
    // no calendar is refused only by Parse.
    ASSERT_TRUE(second.Open(1, &empty.mail, "1"));
    EXPECT_FALSE(second.Parse());
    EXPECT_FALSE(second.GetEventInfo(info));
    EXPECT_STREQ(GetVCalendarFileName(), "schedule.vcs");
}

TEST(MailVCalendarTest, QuotedPrintablePartJoinsSoftBreaks)
{
    // The transfer encoding is 7bit, so the escapes are left for the property's own ENCODING to
    // decode. The equals sign at the line end joins the next line first: E4 BC 9A and E8 AD B0
    // then form the two characters of the summary. The line break before the closing boundary
    // belongs to the boundary, so END:VCALENDAR is also read without a line end.
    CalendarMail mail("BEGIN:VCALENDAR\r\nSUMMARY;ENCODING=QUOTED-PRINTABLE:=E4=BC=9A=\r\n=E8=AD=B0\r\nEND:VCALENDAR",
                      "Content-Transfer-Encoding: 7bit\r\n");
    MailVCalendar reader;
    ASSERT_TRUE(reader.Open(3, &mail.mail, ".1"));
    ASSERT_TRUE(reader.Parse());
    VCalendarEvent info;
    ASSERT_TRUE(reader.GetEventInfo(info));
    EXPECT_STREQ(info.summary.GetText(), "会議");
}

}  // namespace

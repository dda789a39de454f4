// Schedule events as vCalendar 1.0 texts in mail: WriteVCalendarEvent writes
// one event (the draft's "schedule.vcs"), MailVCalendar reads the
// text/calendar part of a received mail back into the values the schedule
// entry page needs. What vCalendar has no word for travels in the
// extension properties X-ZT-EVENT, X-ZT-DTLOOP-START (the repeat rule, 1000
// for a period event) and X-ZT-DTLOOP-END.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/mailformat/VObjectLines.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDate.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/strings/HStringArray.h"
#include "TXTools/values/HTime.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"

class HMailPart;

// Repeat kinds of the schedule as the loop codes carry them.
int LoopCodeToRepeatKind(const HValue& code);
int LoopCodeToRepeatClass(const HValue& code);
// The repeat day of a code (only meaningful when its class is not -1).
int DecodeLoopCode(long code);
bool IsBannerLoopCode(const HValue& code);
bool IsRepeatLoopCode(const HValue& code);

struct VCalendarEvent {
    int32_t banner = 0;
    int32_t repeat = 0;
    uint32_t userId = 0;
    HBasicString<> eventType;
    HBasicString<> summary;
    HBasicString<> description;
    int stampYear = 0, stampMonth = 0, stampDay = 0, stampHour = 0, stampMinute = 0, stampSecond = 0;
    HDate startDate = HDate::None();
    HTime startTime = HTime::None();
    HDate endDate = HDate::None();
    HTime endTime = HTime::None();
    int32_t repeatKind = -1;
    int32_t repeatWeek = 0;
    int32_t repeatDay = 0;
    int32_t limited = 0;
    HDate limitDate = HDate::None();
    int32_t isPrivate = 0;
    // For the writer: user objects giving "Name" and "Mail".
    std::vector<HObject*> attendees;
    // For the reader: the attendee names that are not empty.
    HStringArray attendeeNames;
};

// out becomes the vCalendar text; 1.
int WriteVCalendarEvent(const VCalendarEvent& event, HBasicString<0, char>& out);
// ";ENCODING=QUOTED-PRINTABLE:" and the quoted-printable value; ":" for an
// empty value.
void AppendVCalendarText(const HBasicString<>& value, HBasicString<0, char>& out);
const char* GetVCalendarFileName();
// A DTSTART / DTEND / X-ZT-DTLOOP-END value (basic form only; one ending in
// "Z" is UTC and given as the server's local time); whether it gives a
// valid date (date-only), time (a time-only value) or both.
bool ParseVCalendarDateTime(const HBasicString<>& value, HDateTime& out, int dateOnly);

class MailVCalendar {
public:
    // The part at partPath of mail (".1.0": the first sub-part of the second
    // part; resolved through the "Parts" lists), which must be text/calendar.
    // False for user id 0; HServerException 501 for a missing part or
    // another type.
    bool Open(unsigned userId, HObject* mail, const char* partPath);
    bool Parse();
    // Reads a calendar from a part body (transfer encoding undone) and the
    // part's Content-Transfer-Encoding value.
    bool ParseBody(const char* body, size_t length, const char* transferEncoding);
    bool GetEventInfo(VCalendarEvent& info) const;

private:
    struct Parameter {
        std::string key;
        std::string value;
    };
    struct Line {
        std::string name;
        std::vector<Parameter> parameters;
        std::string value;
        bool hasValue = false;
    };

    void CollectAttendees();
    void ExtractEvent();
    bool HasParameter(const Line& line, const char* key, const char* value) const;

    int32_t m_opened = 0;
    int32_t m_parsed = 0;
    unsigned m_userId = 0;
    HObject* m_mail = nullptr;
    HMailPart* m_part = nullptr;
    HValue m_loopCode;
    HValue m_loopEnd;
    HValue m_start;
    HValue m_end;
    HValue m_eventType;
    HValue m_summary;
    HValue m_description;
    HValue m_class;
    std::vector<Line> m_lines;
    std::vector<std::string> m_attendees;
};

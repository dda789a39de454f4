// iCalendar export of a user's schedule (RFC 5545): the events listed for
// the user over a period are gathered into records first, so that the
// document is written from plain data after every store read has been
// done, and a failure while reading leaves no half-written event behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TXTools/values/HDateTime.h"
#include "TXTools/values/HValue.h"

struct ICalEventRecord {
    HDate FirstDate = HDate::None();  // the first day of the period listing the event
    uint32_t EventID = 0;
    HValue CTime, MTime;
    bool IsRepeating = false;
    int32_t Banner = 0;
    bool AllDay = false;
    int32_t Private = 0;
    int32_t Temporary = 0;
    HValue SetTime, EndTime, EndDate;
    std::string RepeatType;
    int32_t RepeatDay = 0;
    std::string CompanyText;
    std::string Event, Detail, Memo;
    std::vector<std::string> Participants, Facilities, AttachFiles;
    std::vector<HDate> ExceptionDates;
};

// Appends a record for each event listed in the user's schedule on any day
// from..to (both included), once per event, in listing order. Events that
// the request's user may not read are left out.
void CollectICalEvents(uint32_t userId, const HDate& from, const HDate& to, std::vector<ICalEventRecord>& records);
// Writes the whole document to the page output and flushes it.
// HServerException 101 for a date-time that cannot be written in UTC.
void WriteICalendar(const std::vector<ICalEventRecord>& records);

// One content line "name:value" folded at 75 octets, value as given.
void WriteICalLine(const char* name, const std::string& value);
// The same with the value escaped as TEXT (backslash, ";", ",", line breaks).
void WriteICalTextLine(const char* name, const std::string& value);

// HDateFormat: display texts of dates and times in the forms the user
// interface offers, chosen by a short code: slash forms (2023/2/26),
// Japanese forms (2023年2月26日), Japanese era forms (令和5年2月26日,
// R5.2.26) and 12- or 24-hour times. Every operation appends to its output.
// The era table is constant data; the class holds no state.
#pragma once

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDateTime.h"

class HDateFormat {
public:
    static constexpr int kEraCount = 5;

    // Codes: default (also null or unknown) year/month/day; "nmd" month/day;
    // "emddt" R5.2.26; "emdjp" 令和5年2月26日 (元 for an era's first year);
    // "emnjp" without the day; "ymdjp", "ymnjp", "nmdjp", "nmnjp" the
    // Japanese forms with or without year and day; "y", "ym", "ymd" slash
    // parts.
    static void FormatDate(HBasicString<>& out, const HDate& date, const char* code);
    // The date part, a blank, the time part: default slash and 24-hour,
    // "12" slash and 12-hour, "24emdjp", "12emdjp", "24ymdjp", "12ymdjp",
    // "24nmdjp", "12nmdjp" Japanese forms; "y", "ym", "ymd" the date only.
    static void FormatDateTime(HBasicString<>& out, const HDateTime& dateTime, const char* code, bool withSeconds);
    // "12" 12-hour, "24jp" and "12jp" Japanese, anything else 24-hour.
    static void FormatTime(HBasicString<>& out, const HTime& time, const char* code, bool withSeconds);

    // The same, written to the page output.
    static void PrintDate(const HDate& date, const char* code);
    static void PrintDateTime(const HDateTime& dateTime, const char* code, bool withSeconds);
    static void PrintTime(const HTime& time, const char* code, bool withSeconds);

    // [year "/"] month "/" day.
    static void AppendSlashDate(HBasicString<>& out, const HDate& date, bool withYear);
    // Era name and era year "年" month "月" [day "日"].
    static void AppendEraDate(HBasicString<>& out, const HDate& date, bool withDay);
    // [year "年"] month "月" [day "日"].
    static void AppendJapaneseDate(HBasicString<>& out, const HDate& date, bool withYear, bool withDay);
    // The slash date, a blank and the 24-hour time.
    static void AppendSlashDateTime(HBasicString<>& out, const HDateTime& dateTime, bool withSeconds);
    // The name of the date's era (names oldest first) and the year in it,
    // "元" for its first year when useGan is set; before the first era the
    // Gregorian year alone. An era begins on its first day.
    static void AppendEra(HBasicString<>& out, const HDate& date, const char* const names[kEraCount], bool useGan);
    // The chosen parts, each after the first preceded by "/".
    static void AppendDateParts(HBasicString<>& out, const HDate& date, bool withYear, bool withMonth, bool withDay);

    // h ":" mm [":" ss]
    static void Append24HourTime(HBasicString<>& out, const HTime& time, bool withSeconds);
    // h12 ":" mm [":" ss] " AM" or " PM" (PM from 12:00 to 23:59).
    static void Append12HourTime(HBasicString<>& out, const HTime& time, bool withSeconds);
    // h "時" mm "分" [ss "秒"]
    static void Append24HourTimeJP(HBasicString<>& out, const HTime& time, bool withSeconds);
    // "午前" or "午後", h12 "時" mm "分" [ss "秒"]
    static void Append12HourTimeJP(HBasicString<>& out, const HTime& time, bool withSeconds);
    // Two digits.
    static void AppendMinutes(HBasicString<>& out, const HTime& time);
    static void AppendColonSeconds(HBasicString<>& out, const HTime& time);
    static void AppendSecondsJP(HBasicString<>& out, const HTime& time);
};

// Appends n in decimal.
void AppendNumber(HBasicString<>& out, long n);
// Appends the 12-hour hour of the time: h modulo 12, 0 shown as 12.
void AppendHour12(HBasicString<>& out, const HTime& time);

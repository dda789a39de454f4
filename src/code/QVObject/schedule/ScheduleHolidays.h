// ScheduleHolidays: the installation's holidays (Calendar/"Holidays", one
// named entry per date) and the logged-in user's anniversaries (one named
// entry per month and day, for every year). Both lists are banner maps whose
// entries are plain objects with a "Name"; the maps are made on first use.
#pragma once

#include <cstdint>
#include <string>

#include "TXTools/values/HDateTime.h"

class HBannerMap;
class HHttpResponse;

HBannerMap* GetHolidayMap();
// The logged-in user's anniversaries (HServerException 10102 for a guest).
HBannerMap* GetAnniversaryMap();

// Changing holidays is an administrator's (10102 for a guest, 10104 for
// another user). HServerException 502 when the date has a holiday already.
void AddHoliday(const HDate& date, const std::string& name);
// HServerException 501 when the date has no holiday.
void ModifyHoliday(const HDate& date, const std::string& name);
bool DeleteHoliday(const HDate& date);
// Every holiday from 1 January to 31 December of the date's year.
void DeleteHolidaysOfYear(const HDate& date);
// The holiday's name; empty when the date has none.
std::string GetHolidayName(const HDate& date);
// Saturdays, Sundays and holidays are not; a date whose weekday is unknown
// is unless it has a holiday.
bool IsWorkday(const HDate& date);
// Removes the date's holiday and adds one of that name.
void ReplaceHoliday(const HDate& date, const std::string& name);
// The same without the administrator check, for the operator's timed import.
void ReplaceHolidayUnchecked(const HDate& date, const std::string& name);

// Where the address of the holiday data service comes from (the resource
// text "HolidayDataURL" of "Calendar"; the program shell installs it).
void SetHolidayDataUrlSource(std::string (*source)());
// The system's HTTP service as the download uses it, bound at program start:
// its GET that no cache may answer (HServerException when no request can be
// made) and the record of a failed response for the error page. Unbound,
// every download fails.
struct HHolidayHttpHooks {
    HHttpResponse& (*getNoCache)(const char* url) = nullptr;
    void (*recordHttpError)(const HHttpResponse& response) = nullptr;
};
void SetHolidayHttpHooks(const HHolidayHttpHooks& hooks);
const HHolidayHttpHooks& GetHolidayHttpHooks();
// Downloads the holiday data into the holiday data file "Calendar/Holiday"
// of the file folder, which the holiday CSV import reads. Only a complete
// answer with status 200 replaces the file, all at once; anything else (no
// address, no connection, another status, a body cut short) is HQVException
// 14327 with the old file as it was, and an answer that is no 200 is
// recorded as the request's HTTP error first. HServerException 101 when the
// folder or the file cannot be written.
void ImportHolidays();
// The marker of the timed holiday download, in which the job keeps the time
// of its last import: "system/autoImportHoliday" of the data folder, whose
// folder is made when missing (HServerException 101 when it cannot be).
std::string GetAutoImportHolidayMarkerPath();
// The start of the quarter that the holiday download last fell due: two
// hours before the time (the request time when invalid), back to day 1 of
// March, June, September or December at 02:00. The download runs once per
// such boundary.
HDateTime GetHolidayImportBoundary(const HDateTime& time);

// HServerException 10401 for a month and day that year 0 does not have,
// 502 when they have an anniversary already.
void AddAnniversary(int month, int day, const std::string& name);
bool DeleteAnniversary(int month, int day);
void DeleteAllAnniversaries();
std::string GetAnniversaryName(int month, int day);
// Removes the month and day's anniversary and adds one of that name.
void ReplaceAnniversary(int month, int day, const std::string& name);

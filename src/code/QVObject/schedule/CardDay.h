// The working day of the time card: a card day with date D runs from D at the
// day-change hour (DateHour) up to D + 1 day at that hour, so a night shift
// stays on the card of the day it began. Status file names are compared with
// the ten-character bound "YYYYMMDDHH" of a card day's start.
#pragma once

#include <string>

#include "TXTools/values/HDate.h"
#include "TXTools/values/HTime.h"

// The date of the card day a moment belongs to: its date, or the day before
// when its hour is below dateHour.
HDate GetCardDate(const HDate& date, const HTime& time, int dateHour);
// The date a day later (or earlier with a negative count).
HDate AddDays(HDate date, int days);
// "%04d%02d%02d%02d" of the date and the hour.
std::string FormatCardDayBound(const HDate& date, int dateHour);
// True when name sorts below bound over the bound's characters.
bool IsNamedBefore(const std::string& name, const std::string& bound);
// Order of two times on one card: a time whose hour is below dateHour counts
// as later than every time at or after dateHour; -1, 0 or 1.
int CompareCardTimes(const HTime& first, const HTime& second, int dateHour);

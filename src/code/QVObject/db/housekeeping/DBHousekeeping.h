// Small services of the database application that belong to no one object:
// users by name, the retention of deleted databases ("Dusts" of the
// catalogue's "System", in days) and the trimming of a numbered log.
#pragma once

#include <cstdint>

#include "TXTools/values/HDate.h"

class HObject;

// The first member of the system's "Users" whose "Name" is the name, ASCII
// case ignored; null when there is none.
HObject* FindDatabaseUserByName(const char* name);
int32_t CountSystemUsers();

// The days a deleted database is kept: 0, a negative or no value is 1.
// Reading makes nothing.
int32_t GetDusts();
// The system administrator's, by a posted form.
void SetDusts(int32_t days);

// The holder's "Logs" (a map by log number) loses its entries from
// "TopNumber" upward while each exists and its "Date" is not after the
// date; "TopNumber" becomes the first one kept. Nothing without "Logs",
// with "TopNumber" 0 or "LastNumber" below it. The system administrator's,
// by a posted form.
void TrimLogs(HObject* holder, const HDate& date);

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

// The catalogue's "System" "InvalidLibrarySearch" := text. The system
// administrator's, by a posted form.
void SetInvalidLibrarySearch(const char* text);
// Every database of the catalogue loses its operation-log files dated on
// or before the date. The system administrator's, by a posted form.
void DeleteAllLibraryLogs(const HDate& last);

// The link schemes that rich text may hold beyond the built-in ones: the
// main store's "Config" "ExtraWhiteList", one entry per scheme with "Name"
// and "Desc", addressed by object id. All three are the system
// administrator's, by a posted form.
// The scheme is trimmed of blanks and control bytes 9-13 at both ends;
// HServerException 10204 when nothing is left, 10201 for a text that is no
// scheme name, HQVException 13708 for a built-in or listed scheme. Answers
// the new entry's id.
uint32_t AddExtraLinkScheme(const char* scheme, const char* description);
// Nothing for an id of 0 or less or without "Config"; HServerException
// 501 for an id the list lacks.
void ModifyExtraLinkScheme(int32_t id, const char* description);
void DeleteExtraLinkScheme(int32_t id);

// What the Schedule service's writing actions share: opening the stores
// they write, counting and reading their items, the date key of a stored
// event, and the ids and id pairs of their answers.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"

class HPApiParamsFinder;
class HSharedCalendarMap;
class HXmlRpcValue;

// The "Calendar" store read-write; before anything reads it (the menu names
// do), or it stays read-only for the request.
void OpenCalendarForWriting();
// Also the message store and its numbered files, which hold the follows.
void OpenCalendarAndMessagesForWriting();

// The number of items (every parameter element but the request token);
// none is a missing parameter of that name.
int32_t CountScheduleItems(HPApiParamsFinder& finder, const char* cause);

// The date an event is listed under first: the date of its "SetTime", or
// of a series its first date (501 when no event has the id). Copied out at
// once, as the next lookup refills the shared view.
HValue EventDateKey(HSharedCalendarMap* map, uint32_t id, bool* repeating = nullptr, bool* temporary = nullptr);

void AddEventId(HXmlRpcValue* result, uint32_t id);
// The request's id marked as the original, then the id the change left
// the dates with.
void AddEventPair(HXmlRpcValue* result, uint32_t original, uint32_t changed);

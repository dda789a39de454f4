// CalendarEventMarks: a user's own marks on events as they appear on a date
// (a short text the page chooses), kept in the user's personal store below
// Personal/"Calendar"/"EventMark". A normal event's mark sits both in the
// event map (with the date it was set for) and in the date's record, so it
// can follow the event to a new date; a repeating event's marks sit in the
// date records only, one per occurrence; a banner's in one record of texts
// "da.Y.M.D:mark", so that it follows the banner across its days.
#pragma once

#include <cstdint>
#include <string>

class HDate;
class HObject;
class HRecord;

// Sets the mark, or clears it with an empty text; 1. HServerException 501
// for an invalid date or event id 0.
int SetEventMark(const HDate& date, uint32_t eventId, bool banner, bool repeating, const std::string& mark);
// Whether the event (an item view) has a mark for the date; the mark in out.
// Reading moves a normal event's or a banner's mark to the date asked, and
// hands a split-off event its parent's mark of that date.
bool GetEventMark(const HDate& date, HObject* eventView, std::string& out);
// Drops the marks of dates on or before the cutoff (date records up to it,
// banner marks up to it); a normal event's mark that has moved to a later
// date stays.
void DeleteEventMarksBefore(const HDate& cutoff);

HObject* GetEventMarkObject();
HObject* GetEventMarkDateMap();
HObject* GetEventMarkEventMap();
HRecord* GetEventMarkBannerRecord();
// The record of the date; null without one unless create.
HRecord* GetEventMarkDateRecord(const HDate& date, bool create);
// The event map's object of the id; null without one unless create.
HObject* GetEventMarkEntry(uint32_t eventId, bool create);
// The id of a split-off parent of the event (an item view or the event)
// that has an entry in the record; 0 for none.
uint32_t FindSplitOrigin(HObject* eventView, HRecord* record);

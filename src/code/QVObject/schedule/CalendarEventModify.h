// CalendarEventModify: changing existing schedule events, and splitting a
// repeating series when one date or the dates from one date on change. The
// split gives the old series' dates up (an exception date, or an earlier
// end), makes a new event for them and links the two, so that deleting one
// of a family later keeps the others' ancestry. Every operation checks the
// logged-in user's rights before it writes; what lives in higher layers
// (alerts, mails, comment threads) is reached through hooks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/schedule/CalendarEventCreate.h"
#include "TXTools/values/HDateTime.h"

class HArgs;
class HObject;
class HSharedCalendarMap;
class HValue;

// What higher layers do when events change or go; a null hook does nothing.
struct HEventChangeHooks {
    // The change alert; previous holds the member ids before the change.
    void (*alertModify)(HSharedCalendarMap* map, uint32_t eventId, HArgs& dates, const HIdList& previous,
                        bool mail) = nullptr;
    void (*alertDelete)(HSharedCalendarMap* map, uint32_t eventId, const HValue& dateKey) = nullptr;
    // A temporary event was fixed; candidates lists every candidate id.
    void (*alertFix)(HSharedCalendarMap* map, uint32_t eventId, HArgs& dates, const HIdList& candidates) = nullptr;
    // The change mail of a temporary event to its members.
    void (*mailTemporaryChange)(const HIdList& members, HObject* event, bool last) = nullptr;
    // Deletes the event's comment thread in its message store.
    void (*removeFollowThread)(HObject* event) = nullptr;
    // Commits the message store of that id after comment threads went.
    void (*commitMessageStore)(uint32_t storeId) = nullptr;
    // The report of that id has no event any more.
    void (*reportLosesEvent)(uint32_t reportId) = nullptr;
    // The request value "FirstDate" (the page's first shown date).
    void (*noteFirstDate)(const HDate& date) = nullptr;
};
void SetEventChangeHooks(const HEventChangeHooks& hooks);
const HEventChangeHooks& GetEventChangeHooks();

enum HSplitMode : int32_t {
    SPLIT_WHOLE_SERIES = 0,
    SPLIT_THIS_DATE = 1,  // "this"
    SPLIT_FROM_DATE = 2,  // "after"
};
// ASCII case ignored; any other text (also null) is the whole series.
HSplitMode ParseSplitMode(const char* text);

// The logged-in user's draft files to attach (looked up and checked before
// anything changes: 501, 14906) and attachment ids of the event to remove
// (ids it does not hold are passed over).
struct HFileChanges {
    HIdList attach;
    HIdList remove;
};

// The rule of a repeating event as the request gives it.
struct HSeriesRule {
    HDate first = HDate::None();
    HDate last = HDate::None(); // none: endless
    std::string type;
    int32_t day = 0;
    HTime startTime = HTime::None();
    HTime endTime = HTime::None();
};

// Each addresses the event by the date key it was listed under and its id.
int ModifyEvent(const HValue& dateKey, uint32_t eventId, const HDateTime& start, const HDateTime& end,
                const HNewEvent& entry, const HFileChanges& files);
int ModifyBannerEvent(const HValue& dateKey, uint32_t eventId, const HDate& first, const HDate& last,
                      const HNewEvent& entry, const HFileChanges& files);
// Answers the id of the event that now carries the changed dates. occurrence
// is the new date of the single date split off with "this".
uint32_t ModifyRepeatingEvent(const HValue& dateKey, uint32_t eventId, const char* splitMode,
                              const HDate& occurrence, const HSeriesRule& rule, const HNewEvent& entry);
// The common core: dates is the event map's argument list.
int UpdateCalendarEvent(const HValue& dateKey, uint32_t eventId, bool usersFilter, HArgs& dates,
                        const HNewEvent& entry, const HFileChanges& files, bool notify);
// Makes the occurrence of the series on the date a normal event of its own
// (for comments on one date); its id, or 0 when the event is not found there
// or is not repeating. Needs the right to comment on the series (14303).
uint32_t DetachRepeatingOccurrence(const HDate& date, uint32_t eventId);

// The split bookkeeping, run inside the checked operations above and in
// removal: 1, or 0 when an object is not found in the "Calendar" store.
int LinkSplitEvent(uint32_t parentId, uint32_t childId);
// Before the event goes: its split-off events move to its own parent and
// learn its id as a deleted ancestor.
int UnlinkSplitEvents(uint32_t eventId);

// Ends the series (event) at the day before the date key; the old series
// keeps only the exception dates inside its new period. With handOver the
// exception dates from the date key on go to a new value vector, which is
// answered (null when there were none). A series left without occurrences
// is deleted with its event and what hangs on it.
HObject* EndSeriesBefore(HSharedCalendarMap* map, const HValue& dateKey, uint32_t eventId, HObject* event,
                         bool handOver);
// Gives the date key ("this") or the dates from it on ("after") of the
// series up and makes the new event of the dates (a span or a rule), linked
// as split off from the series; its id. The caller has checked the rights.
uint32_t SplitSeries(HSharedCalendarMap* map, const HValue& dateKey, uint32_t eventId, HObject* event,
                     HSplitMode mode, HArgs& dates, const HNewEvent& entry);
// The first date of the part of a series from date on: date itself, except
// for a two-weekly series, whose weeks count from its own first date.
HDate SeriesStartFrom(const HDate& date, int32_t kind, const HDate& seriesFirst);

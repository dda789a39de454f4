// CalendarEventCreate: making schedule events. The three front operations
// (normal, banner, repeating) check what only they know and all end in
// CreateCalendarEvent, which every other maker of events calls too. Every
// refusal that needs no stored object is raised before the event is made;
// one raised while it is indexed removes the half-made event again, so a
// refused request leaves the "Calendar" store as it was. What lives in
// higher layers (alerts, read times, reply options, the server's event
// limit) is reached through hooks the program installs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "QVObject/schedule/CalendarLogicAccess.h"
#include "TXTools/values/HDateTime.h"

class HArgs;
class HObject;
class HSharedCalendarMap;

// What the caller tells about a new event besides its dates.
struct HNewEvent {
    std::string menu; // the stored menu form ("p,", "s<colour>," or "dd," + name)
    std::string detail;
    std::string memo;
    bool isPrivate = false;
    HIdList users;
    HIdList facilities;
    std::optional<std::string> partners;
    int32_t companyId = 0;
    // The logged-in user's draft files to attach; only AddEvent and
    // AddBannerEvent take them (changes name theirs in HFileChanges).
    HIdList files;
};

// How CreateCalendarEvent reports and marks the event.
struct HEventCreation {
    bool banner = false;
    bool changed = false; // the alert says "changed" instead of "added"
    bool notify = true;
    bool mail = true;
    bool readMark = true;
    HObject* exceptions = nullptr; // exception dates of a split-off series
    // Made on behalf of this user or group instead of the logged-in user.
    HObject* creator = nullptr;
    // Draft files of the logged-in user to attach (see EventAttachments.h).
    HIdList files;
};

// What higher layers do for a new event; a null hook does nothing.
struct HEventCreationHooks {
    void (*alert)(HSharedCalendarMap* map, uint32_t eventId, HArgs& dates, bool changed, bool mail) = nullptr;
    void (*markRead)(HObject* event, uint32_t eventId) = nullptr;
    // The simple-reply and questionnaire options of the request.
    void (*applyRequestOptions)(HObject* event, bool isNew) = nullptr;
    // The server's upper limit of events; 1500000 without the hook.
    int32_t (*eventLimit)() = nullptr;
    // The entry mail of a new temporary event (its first candidate) to its
    // members; eachFacility: the candidates come from a search facility by
    // facility.
    void (*mailTemporaryEntry)(const HIdList& members, HObject* event, bool eachFacility) = nullptr;
};
void SetEventCreationHooks(const HEventCreationHooks& hooks);
const HEventCreationHooks& GetEventCreationHooks();

// Each answers the new event's id. The draft files of the entry are looked
// up and checked before the event is made (501, 14906).
uint32_t AddEvent(const HDateTime& start, const HDateTime& end, const HNewEvent& entry, bool notify);
uint32_t AddBannerEvent(const HDate& first, const HDate& last, const HNewEvent& entry);
// The last date none makes an endless series.
uint32_t AddRepeatingEvent(const HDate& first, const HDate& last, const char* typeName, int32_t day,
                           const HTime& startTime, const HTime& endTime, const HNewEvent& entry);
// The dates are the argument list of the event map (two date-times, or the
// six values of a repeating rule).
uint32_t CreateCalendarEvent(HArgs& dates, const HNewEvent& entry, const HEventCreation& how);

// The event map's argument lists: two date-times, or the six values of a
// repeating rule (a last date none makes an endless series).
void MakeSpanDates(HArgs& dates, const HDateTime& start, const HDateTime& end);
void MakeSeriesDates(HArgs& dates, const HDate& first, const HDate& last, const char* typeName, int32_t day,
                     const HTime& startTime, const HTime& endTime);

// Refill the event's "Users" or "Facilities" with the given ids that name an
// existing user or group (facility); others are dropped. With filter (always
// for facilities) a non-empty result becomes the map's filter of that name.
// Answer the number kept.
int32_t SetEventUsers(HSharedCalendarMap* map, HObject* event, bool filter, const HIdList& ids);
int32_t SetEventFacilities(HSharedCalendarMap* map, HObject* event, const HIdList& ids);
// "Partners": one text per non-empty line (LF or CR LF); none removes them.
void SetEventPartners(HObject* event, const std::optional<std::string>& partners);

// Queues the removal of every attached file of the event ("Calendar/<id>"
// below the file folder, for each entry of "AttachFiles"), run after the
// commit.
void RemoveEventFiles(HObject* event);
// Queues the removal of one attached file ("Calendar/<id>").
void QueueAttachmentRemoval(uint32_t fileId);

// The local date of the request time.
HDate GetRequestDate();

// The schedule-wide checks: a facility reserved no further ahead than
// "Advance" months (at most 6) from the request date (14313), private
// events allowed (14326), the event limit not reached (14337).
void CheckAdvanceLimit(const HDate& date);
// A series with facilities: only where "Regular" allows it (14325), and
// within "Advance" up to the limit date, which none passes (14313).
void CheckRepeatingFacilityLimits(const HIdList& facilities, const HDate& limitDate);
void CheckPrivateAllowed();
void CheckEventCountLimit(HSharedCalendarMap* map);
// Removes events that ended more than "SaveMonths" (12 when unset; below 1
// never) before the request date, a bounded number a call.
void PurgeExpiredEvents(HSharedCalendarMap* map);
// Stores the menu form, detail, memo and private flag; a blank title
// removes "Event" and "Detail".
void SetEventTexts(HObject* event, const std::string& menu, const std::string& detail, const std::string& memo,
                   bool isPrivate);

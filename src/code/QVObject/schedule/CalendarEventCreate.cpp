// Making schedule events (see CalendarEventCreate.h).
#include "QVObject/schedule/CalendarEventCreate.h"

#include <algorithm>
#include <string>

#include "QVObject/common/TextLines.h"
#include "QVObject/schedule/CalendarEventMenus.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/EventAttachments.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ScheduleMonthSpans.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Turns the texts, members and dates of a request into a stored event and indexes it in the shared
// event map. AddEvent, AddBannerEvent and AddRepeatingEvent make their own checks, pack the dates
// into an argument list and hand it to CreateCalendarEvent, which fills the object and passes it
// to AddNewEvent. Limits come from settings of the "Calendar" root object and from g_hooks. The
// map's "Users" and "Facilities" filters are state shared with the event being made: they are set
// before it is indexed and cleared when making it fails.
constexpr int kBadRange = 10406;
constexpr int kNoMember = 14309;
constexpr int kBeyondAdvance = 14313;
constexpr int kNoRegularFacility = 14325;
constexpr int kNoPrivate = 14326;
constexpr int kTooManyEvents = 14337;
// Caps the "Advance" setting: a stored 9 still counts as 6 months.
constexpr int kMaxAdvanceMonths = 6;
constexpr int kDefaultSaveMonths = 12;
constexpr int32_t kDefaultEventLimit = 1500000;

HEventCreationHooks g_hooks;

HObject* CalendarRoot()
{
    HObject* root = GetGeneralSystem()->GetObject("Calendar");
    if (!root)
        HTHROW(HServerException, 501);
    return root;
}

// What 0 means is up to the caller: for "Regular" and "Private" it refuses, for "Advance" it lifts
// the limit.
int32_t RootSetting(const char* name)
{
    return CalendarRoot()->GetProperty(name)->GetInt();
}

} // namespace

// Taken from the request time rather than the clock, so the limits checked within one request
// agree on the day even when it runs past midnight.
HDate GetRequestDate()
{
    HDateTime now = HDateTime::None();
    now.SetTimeT(GetGeneralSystem()->GetRequestTime());
    return now.date;
}

namespace {

// The child is emptied before it is answered, so filling it again replaces the former entries
// instead of adding to them.
HObject* FreshItems(HObject* event, const char* name)
{
    HObject* items = GetChildObject(event, name, IFACE_VECTOR, "Items");
    InterfaceOf<HVector>(items)->RemoveAll();
    return items;
}

// Repeated ids are not merged: {7, 0, 7} with an existing 7 adds it twice and answers 2.
int32_t KeepIds(HObject* items, const HIdList& ids, bool (*exists)(uint32_t))
{
    HVector* vector = InterfaceOf<HVector>(items);
    int32_t kept = 0;
    for (uint32_t id : ids) {
        if (id != 0 && exists(id)) {
            vector->Add(HValue().SetInt(static_cast<int32_t>(id)));
            ++kept;
        }
    }
    return kept;
}

bool IsUserOrGroup(uint32_t id)
{
    return SystemCollectionHolds("Users", id) || SystemCollectionHolds("Groups", id);
}

bool IsFacility(uint32_t id)
{
    return SystemCollectionHolds("Facilities", id);
}

// Applies the same test as KeepIds without touching an object, so that CreateCalendarEvent can
// refuse an event without members before making it.
bool AnyOf(const HIdList& ids, bool (*exists)(uint32_t))
{
    return std::any_of(ids.begin(), ids.end(), [&](uint32_t id) { return id != 0 && exists(id); });
}

void AddToEventList(HObject* event)
{
    if (!GetEventList()->Add(event))
        HTHROW(HServerException, 502);
}

// Tells a span from a series by its shape: MakeSpanDates gives two values, MakeSeriesDates six.
// The count is tested first, so index 1 is read only when it exists.
bool IsTwoDateList(HArgs& dates)
{
    return dates.GetCount() == 2 && dates.GetAt(0)->GetDateTime() && dates.GetAt(1)->GetDateTime();
}

// Undoes a half-made event: the map's filters point into its children.
void DiscardEvent(HSharedCalendarMap* map, HPersist* event)
{
    map->SetObject("Users", nullptr);
    map->SetObject("Facilities", nullptr);
    event->Delete();
}

} // namespace

// Only queues the files; the entries of "AttachFiles" stay, and an event without that collection
// is passed over.
void RemoveEventFiles(HObject* event)
{
    HCollection* files = InterfaceOf<HCollection>(event->GetObject("AttachFiles"));
    for (HIterator* it = files ? files->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* file = it->GetNext())
            QueueAttachmentRemoval(file->GetID());
    }
}

void QueueAttachmentRemoval(uint32_t fileId)
{
    HGeneralSystem* system = GetGeneralSystem();
    const std::string path = std::string(system->GetFileDirectory()) + "/Calendar/" + std::to_string(fileId);
    system->GetFileActions().QueueFileRemove(path.c_str());
}

void SetEventCreationHooks(const HEventCreationHooks& hooks)
{
    g_hooks = hooks;
}

const HEventCreationHooks& GetEventCreationHooks()
{
    return g_hooks;
}

void MakeSpanDates(HArgs& dates, const HDateTime& start, const HDateTime& end)
{
    dates.Add(HValue().SetDateTime(start));
    dates.Add(HValue().SetDateTime(end));
}

void MakeSeriesDates(HArgs& dates, const HDate& first, const HDate& last, const char* typeName, int32_t day,
                     const HTime& startTime, const HTime& endTime)
{
    dates.Add(HValue().SetDate(first));
    // An empty value holds the place of a missing last date, so the type name stays at index 4 and
    // the day at index 5.
    dates.Add(last.IsValid() ? HValue().SetDate(last) : HValue());
    dates.Add(HValue().SetTime(startTime));
    dates.Add(HValue().SetTime(endTime));
    dates.Add(HValue().SetString(typeName));
    dates.Add(HValue().SetInt(day));
}

void CheckRepeatingFacilityLimits(const HIdList& facilities, const HDate& limitDate)
{
    if (facilities.empty())
        return;
    if (RootSetting("Regular") == 0)
        HTHROW(HQVException, kNoRegularFacility);
    if (limitDate.IsValid())
        CheckAdvanceLimit(limitDate);
    else if (RootSetting("Advance") != 0)
        HTHROW(HQVException, kBeyondAdvance);
}

void CheckAdvanceLimit(const HDate& date)
{
    const int32_t advance = RootSetting("Advance");
    if (advance == 0)
        return;
    // With "Advance" 3 and a request on 10 May the limit is 10 August: that day still passes, 11
    // August is refused.
    const HDate limit = MonthsAway(GetRequestDate(), std::min(advance, kMaxAdvanceMonths));
    if (!date.IsValid() || date.Compare(limit) > 0)
        HTHROW(HQVException, kBeyondAdvance);
}

void CheckPrivateAllowed()
{
    if (RootSetting("Private") == 0)
        HTHROW(HQVException, kNoPrivate);
}

void CheckEventCountLimit(HSharedCalendarMap* map)
{
    const int32_t limit = g_hooks.eventLimit ? g_hooks.eventLimit() : kDefaultEventLimit;
    // The count is taken before the new event is added, so with a limit of 100 the hundredth event
    // is made and the next one refused.
    if (map->GetProperty("Count")->GetInt() >= limit)
        HTHROW(HQVException, kTooManyEvents);
}

void PurgeExpiredEvents(HSharedCalendarMap* map)
{
    const HValue* setting = CalendarRoot()->GetProperty("SaveMonths");
    // An unset value and a stored 0 differ: unset means 12 months, 0 keeps old events for good.
    const int32_t months = setting->IsEmpty() ? kDefaultSaveMonths : setting->GetInt();
    if (months < 1)
        return;
    map->PurgeBefore(HValue().SetDate(MonthsAway(GetRequestDate(), -months)));
}

void SetEventTexts(HObject* event, const std::string& menu, const std::string& detail, const std::string& memo,
                   bool isPrivate)
{
    ApplyEventMenu(event, menu);
    event->SetProperty("Detail", detail.c_str());
    event->SetProperty("Memo", memo.c_str());
    // "Title" is not written here; it is read once the menu and detail are stored, so the test
    // must stay behind them. The memo is kept even when the title is blank.
    if (IsBlankText(event->GetProperty("Title")->GetString())) {
        event->RemoveProperty("Event");
        event->RemoveProperty("Detail");
    }
    if (isPrivate)
        event->SetProperty("Private", 1);
    else
        event->RemoveProperty("Private");
}

int32_t SetEventUsers(HSharedCalendarMap* map, HObject* event, bool filter, const HIdList& ids)
{
    HObject* users = FreshItems(event, "Users");
    const int32_t kept = KeepIds(users, ids, IsUserOrGroup);
    // When no id is kept, the map's present filter is left as it is, not cleared.
    if (kept > 0 && filter)
        map->SetObject("Users", users);
    return kept;
}

int32_t SetEventFacilities(HSharedCalendarMap* map, HObject* event, const HIdList& ids)
{
    HObject* facilities = FreshItems(event, "Facilities");
    const int32_t kept = KeepIds(facilities, ids, IsFacility);
    if (kept > 0)
        map->SetObject("Facilities", facilities);
    return kept;
}

void SetEventPartners(HObject* event, const std::optional<std::string>& partners)
{
    // No value leaves the event without "Partners", while an empty text leaves an empty list.
    event->RemoveProperty("Partners");
    if (!partners)
        return;
    HVector* lines = InterfaceOf<HVector>(FreshItems(event, "Partners"));
    for (const std::string& line : SplitNonEmptyLines(*partners))
        lines->Add(HValue().SetString(line.data(), static_cast<int>(line.size())));
}

// Works in three stages: checks that need no event, filling and indexing inside the try, then
// steps for an event already in the map. Only what is thrown inside the try reaches DiscardEvent.
uint32_t CreateCalendarEvent(HArgs& dates, const HNewEvent& entry, const HEventCreation& how)
{
    HSharedCalendarMap* map = GetSharedCalendarMap();
    CheckEventCountLimit(map);
    if (entry.isPrivate)
        CheckPrivateAllowed();
    if (!AnyOf(entry.users, IsUserOrGroup) && !AnyOf(entry.facilities, IsFacility))
        HTHROW(HQVException, kNoMember);
    const std::vector<HObject*> drafts = FindAttachableDrafts(how.files);

    HPersist* event = CreateObjectByClassName("CalendarEvent", map);
    try {
        SetEventTexts(event, entry.menu, entry.detail, entry.memo, entry.isPrivate);
        if (how.exceptions)
            event->SetObject("Exception", how.exceptions);
        if (how.banner)
            event->SetProperty("Banner", 1);
        // Members become a map filter for banners only, facilities for every kind of event. Both
        // calls must come before AddNewEvent.
        SetEventUsers(map, event, how.banner, entry.users);
        SetEventFacilities(map, event, entry.facilities);
        if (entry.partners)
            SetEventPartners(event, entry.partners);
        SetCreatorInfo(event, nullptr);
        // Comes after SetCreatorInfo, so that the id and name of the given creator are the ones
        // that remain.
        if (how.creator) {
            event->SetProperty("UID", how.creator->GetID());
            event->SetProperty("Creator", *how.creator->GetProperty("Name"));
        }
        event->SetProperty("Version", *event->GetProperty("CTime"));
        if (map->AddNewEvent(dates, event) != 1)
            HTHROW(HServerException, 502);
    } catch (...) {
        DiscardEvent(map, event);
        throw;
    }
    // Banners and series stay out of the event list.
    if (!how.banner && IsTwoDateList(dates))
        AddToEventList(event);
    if (entry.companyId > 0)
        event->SetProperty("CompanyID", entry.companyId);
    AttachDraftFiles(event, drafts);
    const uint32_t id = event->GetID();
    // The hooks run last, when the company and the attached files are already on the event.
    if (how.notify && g_hooks.alert)
        g_hooks.alert(map, id, dates, how.changed, how.mail);
    if (how.readMark && g_hooks.markRead)
        g_hooks.markRead(event, id);
    if (g_hooks.applyRequestOptions)
        g_hooks.applyRequestOptions(event, true);
    return id;
}

uint32_t AddEvent(const HDateTime& start, const HDateTime& end, const HNewEvent& entry, bool notify)
{
    // The end is measured, not the start, so a booking that begins within the limit but ends past
    // it is refused.
    if (!entry.facilities.empty() && end.date.IsValid())
        CheckAdvanceLimit(end.date);
    CheckEntryAccess(entry.users, entry.facilities);
    // From 3 May 10:00 to 4 May without a time raises 10406; a start time alone is fine when both
    // dates are the same.
    if (start.date.Compare(end.date) != 0 && start.time.IsValid() && !end.time.IsValid())
        HTHROW(HServerException, kBadRange);
    // Done before CreateCalendarEvent counts the events, so the room gained here already helps
    // against the limit.
    PurgeExpiredEvents(GetSharedCalendarMap());
    HArgs dates;
    MakeSpanDates(dates, start, end);
    HEventCreation how;
    how.notify = notify;
    how.files = entry.files;
    return CreateCalendarEvent(dates, entry, how);
}

uint32_t AddBannerEvent(const HDate& first, const HDate& last, const HNewEvent& entry)
{
    HArgs dates;
    MakeSpanDates(dates, HDateTime{first, HTime::None()}, HDateTime{last, HTime::None()});
    CheckEntryAccess(entry.users, entry.facilities);
    HNewEvent banner = entry;
    // Cleared on a copy, so a banner is stored as public and CheckPrivateAllowed is not asked.
    banner.isPrivate = false;
    HEventCreation how;
    how.banner = true;
    how.files = entry.files;
    return CreateCalendarEvent(dates, banner, how);
}

uint32_t AddRepeatingEvent(const HDate& first, const HDate& last, const char* typeName, int32_t day,
                           const HTime& startTime, const HTime& endTime, const HNewEvent& entry)
{
    CheckRepeatingFacilityLimits(entry.facilities, last);
    CheckEntryAccess(entry.users, entry.facilities);
    HArgs dates;
    MakeSeriesDates(dates, first, last, typeName, day, startTime, endTime);
    return CreateCalendarEvent(dates, entry, HEventCreation{});
}

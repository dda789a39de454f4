// The shared event map: working state, the listing of a date, the conflict
// query and the facility check of new entries (see HSharedCalendarMap.h).
#include "QVObject/schedule/HSharedCalendarMap.h"

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestNotes.h"
#include "QVObject/schedule/FacilityConflicts.h"
#include "QVObject/schedule/HCalendarEvent.h"
#include "TXTools/process/HException.h"
#include "objects/calendar/CalendarEventForm.h"
#include "objects/model/HArgs.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// Serves calendar pages from one event map whose behaviour depends on values set beforehand.
// SetProperty and SetObject store the filters, ranges and modes; Lookup then picks banners, a text
// search or a single day from them. All three go through ListDate, which refills the map's one
// collection for a date, so a range lookup leaves that collection on the last day it visited.
// Conflict queries are separate: they build a fresh checker over the stored facilities and leave
// the conflicting facility's id in m_conflictFacility, which CheckEventEntry reports before it
// throws.
constexpr int kBadDate = 10401;
// Also a search without its date range.
constexpr int kNoTimeOfDay = 10404;
constexpr int kStartNotBeforeEnd = 10411;
constexpr int kFacilityReserved = 14312;

constexpr const char* kUsers = "Users";
constexpr const char* kFacilities = "Facilities";

// Only the number 1 counts as true; an empty value or 2 does not.
bool IsTrue(const HValue& value)
{
    return !value.IsEmpty() && value.GetInt() == 1;
}

// A value that names an id: empty, or a number.
uint32_t IdOf(const HValue& value)
{
    return value.IsEmpty() ? 0 : value.GetDWord();
}

bool IsValueVector(HObject* object)
{
    return InterfaceOf<HVector>(object) != nullptr;
}

// Each step may come back null, so an unknown group or a missing relation gives null instead of a
// member list.
HCollection* GroupMembers(uint32_t groupId)
{
    HCollection* groups = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Groups"));
    HTarget* group = groups ? InterfaceOf<HTarget>(groups->GetByID(groupId)) : nullptr;
    return group ? InterfaceOf<HCollection>(group->GetRelation(kUsers, RELATION_MUTUAL_LIST, nullptr)) : nullptr;
}

} // namespace

bool GroupHoldsUser(uint32_t groupId, uint32_t userId)
{
    // Id 0 stands for no group or no user, so it is turned away before any group is loaded.
    if (groupId == 0 || userId == 0)
        return false;
    HCollection* members = GroupMembers(groupId);
    return members && members->ContainsID(userId);
}

int HSharedCalendarMap::SetProperty(const char* name, const HValue& value)
{
    if (IsPropertyName(name, "NoPrivate")) {
        m_noPrivate = value.GetInt();
    } else if (IsPropertyName(name, "SID")) {
        m_selected = value;
    } else if (IsPropertyName(name, "LID")) {
        // Accepted for the pages; the viewer is the request's user.
    } else if (IsPropertyName(name, "ConflictString")) {
        m_conflictText = value.GetString();
    } else if (IsPropertyName(name, "PrivateString")) {
        m_privateText = value.GetString();
    } else if (IsPropertyName(name, "MultiSearch")) {
        m_multiSearch = value.GetInt();
    } else if (IsPropertyName(name, "SearchText")) {
        m_search.GetSearchText().Assign(value.GetString(), -1);
        // Parsed at once, so the terms are ready before a lookup runs; a non-empty text also
        // switches Lookup to searching.
        m_search.ParseSearchText();
    } else if (IsPropertyName(name, "SearchSetDate")) {
        m_searchStart = *value.GetDate();
    } else if (IsPropertyName(name, "SearchEndDate")) {
        m_searchEnd = *value.GetDate();
    } else if (IsPropertyName(name, "Rows")) {
        m_rows = value.GetInt();
    } else if (IsPropertyName(name, "IDCheck")) {
        m_idCheck = value.GetInt();
    } else if (IsPropertyName(name, "Position")) {
        m_position = value.GetInt();
    } else if (IsPropertyName(name, "AddSearchItem")) {
        // Adds to the fields instead of replacing them: setting this name twice leaves two search
        // fields.
        m_search.GetSearchItems().Add(value);
    } else if (IsPropertyName(name, "GetBanners")) {
        m_getBanners = value.GetInt();
    } else if (IsPropertyName(name, "BannerSetDate")) {
        m_bannerStart = *value.GetDate();
    } else if (IsPropertyName(name, "BannerEndDate")) {
        m_bannerEnd = *value.GetDate();
    } else if (IsPropertyName(name, "BannersSort")) {
        m_bannersSort = value.GetInt();
    } else {
        return HCalendarMap::SetProperty(name, value);
    }
    return 1;
}

int HSharedCalendarMap::SetObject(const char* name, HObject* object)
{
    HObject** slot = IsPropertyName(name, "Users")        ? &m_users
                     : IsPropertyName(name, "Facilities") ? &m_facilities
                     : IsPropertyName(name, "UIDs")       ? &m_searchUsers
                     : IsPropertyName(name, "FIDs")       ? &m_searchFacilities
                                                          : nullptr;
    // An unknown name changes nothing, whereas a known name with an object that is not a value
    // vector clears its slot. Both answer 0.
    if (!slot)
        return 0;
    *slot = IsValueVector(object) ? object : nullptr;
    return *slot ? 1 : 0;
}

const HValue* HSharedCalendarMap::Call(const char* method, HArgs& args)
{
    if (IsPropertyName(method, "CheckConflict"))
        return GetSharedIntegerValue(CheckConflict(args));
    return HCalendarMap::Call(method, args);
}

HObject* HSharedCalendarMap::GetObject(const char* name)
{
    if (IsPropertyName(name, "SearchItems"))
        return &m_search.GetSearchItems();
    return HCalendarMap::GetObject(name);
}

HObject* HSharedCalendarMap::Lookup(const HValue& key)
{
    // The key must be a valid date in every mode, although banners and searches take their range
    // from the stored dates and use the key no further.
    if (key.GetTag() != HValue::kDate || !key.GetDate()->IsValid())
        return nullptr;
    // Order matters here: banners win over a search text that is still set, and both win over the
    // plain day listing.
    if (m_getBanners != 0)
        return CollectBanners();
    if (m_search.GetSearchText().GetLength() > 0)
        return RunSearch();
    return ListDate(*key.GetDate()) ? &GetCollection() : nullptr;
}

// True means the date was listed, even if no event fell on it; the range loops rely on this to go
// on past empty days.
bool HSharedCalendarMap::ListDate(const HDate& date)
{
    if (!date.IsValid())
        return false;
    HDatabase* store = GetStore();
    // The multi-search filter takes precedence, so a selected id is ignored while it is on.
    if (m_multiSearch != 0) {
        GetCollection().Show(date, GetDayLists().Entries(date), [&](HCalendarItem* entry) {
            HObject* event = entry->GetObject(store);
            return event && MatchesMultiSearch(event);
        });
    } else if (!m_selected.IsEmpty()) {
        // Starts from the entries indexed under the selected id, not the whole day, then drops
        // those the viewer may not see.
        GetCollection().Show(date, m_members.EntriesOf(date, IdOf(m_selected)), [&](HCalendarItem* entry) {
            HObject* event = entry->GetObject(store);
            return event && IsSelectionVisible(event, *entry);
        });
    } else {
        GetCollection().Fill(date);
    }
    return true;
}

HObject* HSharedCalendarMap::CollectBanners()
{
    m_banners.ResetLines(m_bannersSort);
    m_bannerView.SetFirstDay(m_bannerStart);
    HDatabase* store = GetStore();
    // The end date is exclusive: March 1 to March 8 visits seven days, the 1st to the 7th.
    for (HDate date = m_bannerStart; date.IsValid() && date.Compare(m_bannerEnd) < 0 && ListDate(date);) {
        GetCollection().VisitListed([&](HCalendarItem* entry) {
            HObject* event = entry->GetObject(store);
            // A repeating entry carries only its times: the occurrence ends
            // on the day it is listed, which must keep its line taken.
            if (event && event->GetProperty("Banner")->GetInt() != 0)
                m_banners.AddBanner(date, event->GetID(), entry->IsRegular() ? date : entry->GetEnd().date);
        });
        if (!date.NextDay())
            HTHROW(HServerException, kBadDate);
    }
    return &m_banners;
}

HObject* HSharedCalendarMap::RunSearch()
{
    m_search.Reset();
    if (!m_searchStart.IsValid() || !m_searchEnd.IsValid())
        HTHROW(HServerException, kNoTimeOfDay);
    // Widened to 64 bits before adding, so a large Position plus Rows cannot overflow.
    const int64_t limit = int64_t{m_position} + m_rows;
    int64_t found = 0;
    const uint32_t viewer = LoginUserID();
    HDatabase* store = GetStore();
    HDate date = m_searchStart;
    bool more = false;
    // Unlike the banner range, the end date is included: March 1 to March 8 visits up to eight
    // days.
    for (; !more && date.Compare(m_searchEnd) <= 0 && ListDate(date);) {
        GetCollection().VisitListed([&](HCalendarItem* entry) {
            // The visit goes through the rest of the day after the limit is hit, so later entries
            // are turned away here.
            HObject* event = more ? nullptr : entry->GetObject(store);
            if (!event || !IsPrivateVisible(event, viewer) || !m_search.HitTest(event))
                return;
            // With IDCheck an event lasting three days is kept once, under the first day it
            // matched; without it, once for each day.
            if (m_idCheck != 0 && m_search.ContainsID(event->GetID()))
                return;
            m_search.Add(date, event->GetID());
            // With Position 20 and Rows 10 the limit is 30, and adding the 30th match stops the
            // search. Rows 0 means no limit.
            more = m_rows != 0 && ++found >= limit;
        });
        // The date stays put when the limit stops the search, so the stop date is the day of the
        // last match kept.
        if (!more && !date.NextDay())
            HTHROW(HServerException, kBadDate);
    }
    // Entries before Position are stored as well, since the walk skips them by count.
    m_search.SetSkipped(m_position);
    m_search.SetStop(date, more);
    return &m_search;
}

// An event not marked private is open to everyone. A private one needs a known viewer who is among
// its users or is its "UID".
bool HSharedCalendarMap::IsPrivateVisible(HObject* event, uint32_t viewer)
{
    if (!IsTrue(*event->GetProperty("Private")))
        return true;
    if (viewer == 0)
        return false;
    return VectorHoldsId(event->GetObject(kUsers), viewer) || IdOf(*event->GetProperty("UID")) == viewer;
}

bool HSharedCalendarMap::IsSelectionVisible(HObject* event, const HCalendarItem& entry)
{
    const uint32_t selected = IdOf(m_selected);
    if (VectorHoldsId(event->GetObject(kUsers), selected)) {
        // The viewer is the request's user whatever the page set as "LID".
        const uint32_t viewer = LoginUserID();
        // With NoPrivate at 0 an event with a start time passes even if private, while one without
        // a time must meet a later test. The check for viewer 0 keeps a request without a user
        // from matching a selected id of 0.
        return (m_noPrivate == 0 && entry.GetStart().time.IsValid()) || (viewer != 0 && selected == viewer) ||
               IsPrivateVisible(event, viewer) || GroupHoldsUser(selected, viewer);
    }
    // Reached when the selected id is not among the event's users; as a facility it needs no
    // privacy test.
    return VectorHoldsId(event->GetObject(kFacilities), selected);
}

// One shared id in either list is enough. An unset filter matches nothing, so with neither set no
// event passes.
bool HSharedCalendarMap::MatchesMultiSearch(HObject* event)
{
    return (m_searchUsers && FirstSharedId(event->GetObject(kUsers), m_searchUsers) != 0) ||
           (m_searchFacilities && FirstSharedId(event->GetObject(kFacilities), m_searchFacilities) != 0);
}

bool HSharedCalendarMap::CanReadEvent(HObject* event)
{
    const uint32_t viewer = LoginUserID();
    if (IsPrivateVisible(event, viewer))
        return true;
    // The event's user list may hold group ids, so membership in one of those groups also grants
    // reading a private event.
    HVector* users = InterfaceOf<HVector>(event->GetObject(kUsers));
    for (int32_t i = 0, count = users ? users->GetCount() : 0; i < count; ++i) {
        if (GroupHoldsUser(users->GetAt(i)->GetDWord(), viewer))
            return true;
    }
    return false;
}

bool HSharedCalendarMap::HasRangeConflict(const HDateTime& start, const HDateTime& end, uint32_t excluded)
{
    HFacilityConflicts conflicts(*this, m_facilities);
    const bool found = conflicts.HasRangeConflict(start, end, excluded);
    // Set to 0 when nothing is found, so the id from an earlier conflict does not linger.
    m_conflictFacility = found ? conflicts.GetConflictFacility() : 0;
    return found;
}

bool HSharedCalendarMap::HasRepeatConflict(const HRepeatRule& rule, uint32_t excluded)
{
    HFacilityConflicts conflicts(*this, m_facilities);
    const bool found = conflicts.HasRepeatConflict(rule, excluded);
    m_conflictFacility = found ? conflicts.GetConflictFacility() : 0;
    return found;
}

// The argument forms are those of a new event (ReadEventForm): fewer than
// 2 values give 0.
int HSharedCalendarMap::CheckConflict(HArgs& args)
{
    const HEventForm form = ReadEventForm(args);
    if (form.kind == HEventForm::kSpot)
        return HasRangeConflict(form.start, form.end, 0) ? 1 : 0;
    if (form.kind != HEventForm::kRegular)
        return 0;
    // Two missing times stand for the whole day in the order test only.
    const bool wholeDay = !form.startTime.IsValid() && !form.endTime.IsValid();
    // Equal times are refused too, so 10:00 to 10:00 throws; the exemption needs both times
    // missing, not just one.
    if (!wholeDay && form.startTime.Compare(form.endTime) >= 0)
        HTHROW(HServerException, kStartNotBeforeEnd);
    return HasRepeatConflict(
               HRepeatRule{form.periodStart, form.periodEnd, form.startTime, form.endTime, form.type, form.day}, 0)
               ? 1
               : 0;
}

void HSharedCalendarMap::CheckEventEntry(const HEventForm& form, HObject* event)
{
    HVector* facilities = InterfaceOf<HVector>(event->GetObject(kFacilities));
    // Without facilities there is nothing to reserve, so not even the times are checked. The
    // event's own list only decides whether to go on; the queries below use the facilities stored
    // in the map.
    if (!facilities || facilities->GetCount() == 0)
        return;
    const uint32_t id = event->GetID();
    bool found = false;
    if (form.kind == HEventForm::kSpot) {
        // An all-day event cannot reserve a facility.
        if (!form.start.IsValid() || !form.end.IsValid())
            HTHROW(HServerException, kNoTimeOfDay);
        if (form.start.Compare(form.end) >= 0)
            HTHROW(HServerException, kStartNotBeforeEnd);
        found = HasRangeConflict(form.start, form.end, id);
    } else if (form.kind == HEventForm::kRegular) {
        // No whole-day exemption applies here, unlike in CheckConflict.
        if (form.startTime.Compare(form.endTime) >= 0)
            HTHROW(HServerException, kStartNotBeforeEnd);
        found = HasRepeatConflict(HRepeatRule{form.periodStart, form.periodEnd, form.startTime, form.endTime,
                                              form.type, form.day},
                                  id);
    }
    if (found) {
        // Noted before the throw, so the facility's id is already recorded for the request when
        // the exception leaves.
        NoteRequestValue("ErrorFID", m_conflictFacility, false);
        HTHROW(HQVException, kFacilityReserved);
    }
}

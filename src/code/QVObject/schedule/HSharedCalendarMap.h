// HSharedCalendarMap: the one event map of the installation (class
// "SharedCalendarMap", Calendar/"SharedCalendar"). On top of the calendar
// map it keeps the request's working state that page scripts set (whose
// schedule is listed, the filters of the multi-search and of the facility
// check, the texts of event links), lists a date's events for the selected
// member with private events filtered for the viewer, and refuses to index
// an event that would hold a facility another event holds at the same time.
// The viewer is always the request's logged-in user: a script value never
// widens what a request may read.
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/schedule/HBannerCalendarCollection.h"
#include "QVObject/schedule/HCalendarDayMembers.h"
#include "QVObject/schedule/HCalendarSearchCollection.h"
#include "QVObject/schedule/HEventDateList.h"
#include "QVObject/schedule/HListedEventWrapper.h"
#include "TXTools/values/HValue.h"
#include "objects/calendar/HCalendarMap.h"

class HSharedCalendarMap : public HCalendarMap {
public:
    static constexpr const char* kClassName = "SharedCalendarMap";

    explicit HSharedCalendarMap(HDatabase* store)
        : HCalendarMap(store), m_bannerView(*this), m_eventView(*this), m_members(*this), m_banners(*this, m_bannerView),
          m_search(*this, m_eventView)
    {
        // The day list marks overlapping events for the pages.
        GetCollection().SetConflictState(HCalendarCollection::kConflictsPending);
    }

    const char* ClassName() const override { return kClassName; }
    using HCalendarMap::SetProperty;
    // "NoPrivate", "SID", "LID", "ConflictString", "PrivateString",
    // "MultiSearch", the search's "SearchText", "SearchSetDate",
    // "SearchEndDate", "Rows", "IDCheck", "Position", "AddSearchItem" and the
    // banners' "GetBanners", "BannerSetDate", "BannerEndDate", "BannersSort"
    // (ASCII case ignored); other names go to the calendar map.
    int SetProperty(const char* name, const HValue& value) override;
    // "SearchItems": the search's fields; other names as the calendar map.
    HObject* GetObject(const char* name) override;
    // "Users", "Facilities", "UIDs", "FIDs": value vectors, not owned (the
    // script keeps them for the request). An object that is no value vector
    // clears the slot and gives 0; other names give 0.
    int SetObject(const char* name, HObject* object) override;
    // "CheckConflict": the conflict query as a shared integer 1 or 0.
    const HValue* Call(const char* method, HArgs& args) override;
    // Null unless the key is a valid date value. With "GetBanners" the
    // banner events of the banner range, else with a search text the search
    // result, else the events of the key's date for the selected member.
    HObject* Lookup(const HValue& key) override;
    // Whether the event may be read by the request's user: not private, or
    // the user is its creator, a member, or in a member group.
    bool CanReadEvent(HObject* event) override;
    // The item view's "View": writes the entry's link (HSharedCalendarMap-
    // Link.cpp) and answers the empty value.
    const HValue* ViewItem(HCalendarItem* item, HCalendarWrapper& wrapper, HArgs& args) override;

    // 1 when the described span or rule would share a facility of the
    // filter (every overlapping event without a filter); see the argument
    // forms in HSharedCalendarMap.cpp. HServerException 1040x for bad
    // arguments.
    int CheckConflict(HArgs& args);
    // The facility named by the last conflict found; 0 for none.
    uint32_t GetConflictFacility() const { return m_conflictFacility; }
    const std::string& GetConflictText() const { return m_conflictText; }
    const std::string& GetPrivateText() const { return m_privateText; }

protected:
    // The remove hook of the purge (CalendarEventRemove.cpp): an event that
    // loads goes with its attachments, comment thread, report link, split
    // family and the user's read time; one that does not keeps its entry.
    bool KeepOnPurge(const HValue& date, uint32_t id) override;
    // Events with facilities: a one-off event needs both date-times with a
    // time of day (10404) in order (10411), a repeating one ordered times
    // (10411); a conflict throws HQVException 14312.
    void CheckEventEntry(const HEventForm& form, HObject* event) override;

private:
    // The date's events for the selected member (or the multi-search) in
    // the day collection; false when the date cannot be listed.
    bool ListDate(const HDate& date);
    HObject* CollectBanners();
    // HServerException 10404 without a valid search range.
    HObject* RunSearch();
    void WriteItemLink(HCalendarItem& item, HObject& event, HCalendarWrapper& wrapper, HArgs& args);
    bool IsSelectionVisible(HObject* event, const HCalendarItem& entry);
    bool MatchesMultiSearch(HObject* event);
    bool IsPrivateVisible(HObject* event, uint32_t viewer);
    bool HasRangeConflict(const HDateTime& start, const HDateTime& end, uint32_t excluded);
    bool HasRepeatConflict(const struct HRepeatRule& rule, uint32_t excluded);

    HObject* m_users = nullptr;
    HObject* m_facilities = nullptr;
    HObject* m_searchUsers = nullptr;
    HObject* m_searchFacilities = nullptr;
    std::string m_conflictText = "×";
    std::string m_privateText = "（非公開）";
    int32_t m_noPrivate = 0;
    int32_t m_multiSearch = 0;
    HValue m_selected;
    // The views come before the lists that hand them out.
    HBannersEventWrapper m_bannerView;
    HCalendarEventWrapper m_eventView;
    HCalendarDayMembers m_members;
    HBannerCalendarCollection m_banners;
    HDate m_bannerStart = HDate::None();
    HDate m_bannerEnd = HDate::None();
    int32_t m_getBanners = 0;
    int32_t m_bannersSort = 0;
    HCalendarSearchCollection m_search;
    HDate m_searchStart = HDate::None();
    HDate m_searchEnd = HDate::None();
    int32_t m_rows = 0;
    int32_t m_position = 0;
    int32_t m_idCheck = 0;
    uint32_t m_conflictFacility = 0;
    HValue m_answer;
};

// Whether the group of that id (in the system's "Groups") lists the user.
bool GroupHoldsUser(uint32_t groupId, uint32_t userId);

// HBannerMap: the banner calendar (class "BannerMap"), a stored index of
// date spans that never share a day, each tying a banner object to the days
// from its start to its end date. It answers which banner covers a day,
// adds, moves and removes spans, purges the spans that ended, and shows an
// entry through its wrapper with the days it covers in a displayed window.
// Every span is checked before anything changes, so a refused add or move
// leaves the entries, the count and the banner objects as they were.
#pragma once

#include <cstdint>

#include "objects/calendar/HBTreeCalendar.h"
#include "objects/calendar/HBannerItem.h"
#include "objects/calendar/HBannerWrapper.h"

class HArgs;

class HBannerMap : public HBTreeCalendar<HBannerItem> {
public:
    static constexpr const char* kClassName = "BannerMap";

    explicit HBannerMap(HDatabase* store) : HBTreeCalendar(store), m_wrapper(*this) {}

    const char* ClassName() const override { return kClassName; }
    Node* CreateNode() override;
    // The wrapper on the entry, with no current date.
    HObject* GetItemObject(HBannerItem* item) override;
    using HBTreeCalendar::SetProperty;
    // "SetDate" (a date value) and "Days": the displayed window; other names
    // as every map.
    int SetProperty(const char* name, const HValue& value) override;

    // Returns only when the span is valid and no day of it belongs to an
    // entry; HServerException 10401 (invalid date), 10411 (start after end),
    // 10412 (taken) otherwise.
    virtual void CheckSpanFree(const HDate& start, const HDate& end);
    // Indexes the object over the span after CheckSpanFree; the count and
    // the object are the caller's.
    virtual HBannerItem* AddBanner(const HDate& start, const HDate& end, HPersist* object);

    // A one-day banner.
    int Add(const HValue& key, HObject* object) override;
    int RemoveKey(const HValue& key) override;
    HObject* GetEntryObject(const HValue& key, uint32_t id) override;
    HObject* Lookup(const HValue& key) override;
    int ChangeKey(const HValue& oldKey, uint32_t id, const HValue& newKey) override;
    // Positions 0 and 1: start and end date.
    int AddNewEvent(HArgs& args, HObject* object) override;
    int ChangeEvent(const HValue& date, uint32_t id, HArgs& args) override;
    // Removes (and deletes) the banners whose span ended before the date.
    int PurgeBefore(const HValue& date) override;

    const HDate& GetWindowStart() const { return m_windowStart; }
    int32_t GetWindowLength() const { return m_windowLength; }
    HBannerWrapper& GetWrapper() { return m_wrapper; }

protected:
    // The wrapper on the entry found for the date; null when none or when
    // its object does not load.
    HObject* ShowEntry(HBannerItem* item, const HDate& date);

private:
    void CheckSpan(const HDate& start, const HDate& end, const HBannerItem* ignored);

    HDate m_windowStart = HDate::None();
    int32_t m_windowLength = 7;
    HBannerWrapper m_wrapper;
};

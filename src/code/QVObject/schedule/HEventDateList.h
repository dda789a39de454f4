// HEventDateList: a list of events of a calendar map, each with the date on
// which it was found, as the banner and search lookups of the shared map
// hand it to scripts. It keeps ids and dates, not index entries, so that a
// change of the map between the lookup and the walk cannot leave it pointing
// at freed entries: each walk step finds the entry again and shows it
// through the list's view, as listed on its day. It also carries the search text and fields
// that decide which events the search lookup keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "TXTools/values/HDate.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HSearch.h"

class HCalendarMap;
class HListedEventWrapper;

class HEventDateList : public HObject, public HCollection, public HIterator, public HSearch {
public:
    HEventDateList(HCalendarMap& map, HListedEventWrapper& view) : m_map(map), m_view(view) {}

    // Kind 5 only.
    void* GetInterface(int kind) override;
    // "More": 1 when the search stopped at its row limit (else empty);
    // "StopDate": the date the search stopped at.
    const HValue* GetProperty(const char* name) override;

    int32_t GetCount() override { return static_cast<int32_t>(m_items.size()); }
    int ContainsID(uint32_t id) override;
    // The view of the first item of that event.
    HObject* GetByID(uint32_t id) override;
    // Walks from the skipped count (the search's position) on.
    HIterator* GetIterator() override;
    int HasNext() override;
    HObject* GetNext() override;

    // Empties the items and the walk state, and the view shows nothing;
    // the search text stays.
    void Reset();
    // Only the lookups fill the list; the collection's Add still refuses
    // an object.
    using HCollection::Add;
    void Add(const HDate& date, uint32_t id) { m_items.push_back(Item{date, id}); }
    void SetSkipped(int32_t skipped) { m_skipped = skipped < 0 ? 0 : skipped; }
    void SetStop(const HDate& date, bool more)
    {
        m_stopDate = date;
        m_more = more;
    }
    int32_t GetSkipped() const { return m_skipped; }
    bool IsMore() const { return m_more; }

protected:
    void InsertAt(size_t index, const HDate& date, uint32_t id)
    {
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), Item{date, id});
    }
    // The index of the next item of the walk.
    size_t GetPosition() const { return m_position; }

private:
    struct Item {
        HDate date;
        uint32_t id;
    };
    // The view showing the item, or null when the event has gone.
    HObject* Show(const Item& item);
    void SkipGone();

    HCalendarMap& m_map;
    HListedEventWrapper& m_view;
    std::vector<Item> m_items;
    size_t m_position = 0;
    int32_t m_skipped = 0;
    HDate m_stopDate = HDate::None();
    bool m_more = false;
    HValue m_answer;
};

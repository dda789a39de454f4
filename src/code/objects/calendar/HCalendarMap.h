// HCalendarMap: the stored index of one calendar's events (class
// "CalendarMap"). It holds an index of one-off events and one of repeating
// events, whose counts and roots make up its whole record, and the day
// collection and wrapper through which scripts see a day. Events are stored
// objects of their own; the map adds them from script argument lists, moves
// them, ends repetitions, keeps their exception dates and deletes them when
// their entries go. Every change is checked before anything is touched, so
// a refused or failing request leaves the entries, the counts and the events
// as they were.
#pragma once

#include <cstdint>

#include "TXTools/values/HDateTime.h"
#include "TXTools/values/HValue.h"
#include "objects/calendar/HCalendar.h"
#include "objects/calendar/HCalendarCollection.h"
#include "objects/calendar/HCalendarDays.h"
#include "objects/calendar/HCalendarWrapper.h"
#include "objects/model/HPersist.h"
#include "objects/calendar/HRegularMap.h"
#include "objects/calendar/HSpotMap.h"

class HArgs;
class HRegularNode;
struct HEventForm;

class HCalendarMap : public HPersist, public HCalendar {
public:
    static constexpr const char* kClassName = "CalendarMap";

    explicit HCalendarMap(HDatabase* store);

    // Kinds 7 and 8: the calendar interface.
    void* GetInterface(int kind) override;
    // "Count": the entries of both indexes.
    const HValue* GetProperty(const char* name) override;
    using HPersist::SetProperty;
    // "Days": the window length of the wrapper's "DateSpan".
    int SetProperty(const char* name, const HValue& value) override;
    // "Spot", "Regular": the two indexes.
    HObject* GetObject(const char* name) override;
    int SetObject(const char*, HObject*) override { return 0; }
    const char* ClassName() const override { return kClassName; }
    // Spot count and root id, regular count and root id.
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;

    // Whether PurgeBefore must keep the entry that it would remove.
    virtual bool KeepOnPurge(const HValue& date, uint32_t id);
    // Index a repeating or one-off event after CheckRegular or CheckSpot;
    // the entry counts are the callers' business.
    virtual HRegularItem* AddRegular(const HDate& periodStart, const HDate& periodEnd, const HTime& startTime,
                                     const HTime& endTime, int32_t kind, int32_t day, HPersist* event);
    virtual HSpotItem* AddSpot(const HDateTime& start, const HDateTime& end, HPersist* event);
    virtual void SetRegularItem(HRegularItem* item, HRegularNode* node, const HTime& startTime, const HTime& endTime,
                                int32_t kind, int32_t day);
    // The wrapper's method "View"; the shared null value here.
    virtual const HValue* ViewItem(HCalendarItem* item, HCalendarWrapper& wrapper, HArgs& args);
    // Asked before a one-off event is deleted with its entry.
    virtual bool CanDeleteEvent(HObject* event);
    // Asked before a one-off event moves to a new span.
    virtual bool CanMoveEvent(const HValue& date, const HDateTime& start, const HDateTime& end, HObject* event);
    // Asked before the wrapper passes a read to the event of its entry.
    virtual bool CanReadEvent(HObject* event);

    // Counts both indexes entry by entry and stores the counts.
    void RecountEntries();

    // The calendar interface.
    int Remove(const HValue& key, uint32_t id) override;
    void RemoveAll() override;
    int Exists(const HValue& key, uint32_t id) override;
    HObject* GetEntryObject(const HValue& key, uint32_t id) override;
    // The entry of the event listed under the key's date whose event loads;
    // null otherwise. Unlike GetEntryObject it leaves the day list and the
    // wrapper as they are.
    HCalendarItem* FindLoadedEntry(const HValue& key, uint32_t id);
    // The day collection of the key's date; null unless the key is a valid
    // date value.
    HObject* Lookup(const HValue& key) override;
    // HToolsException 1: a calendar map is listed by day, not iterated.
    HIterator* Iterate() override;
    int Detach(const HValue& key, HObject* object) override;
    int AddNewEvent(HArgs& args, HObject* event) override;
    int ChangeEvent(const HValue& date, uint32_t id, HArgs& args) override;
    int EndRepeat(const HValue& date, uint32_t id, const HValue& periodEnd) override;
    int AddException(const HValue& date, uint32_t id, const HValue& secondDate) override;
    // Removes the entries (and events) that ended before the date, at most
    // 151 a call; callers call again until nothing is left.
    int PurgeBefore(const HValue& date) override;
    int AddStoredEvent(HArgs& args, HObject* event) override;
    int GetExceptions(const HValue& date, uint32_t id, HDate& from, HDate& to, HObject* out) override;
    int PruneExceptions(const HValue& date, uint32_t id) override;
    // Whether the series listed under the date occurs on a day up to last;
    // false when there is no such series.
    bool RepeatsUpTo(const HValue& date, uint32_t id, const HDate& last);

    HSpotMap& GetSpotMap() { return m_spot; }
    HRegularMap& GetRegularMap() { return m_regular; }
    HCalendarCollection& GetCollection() { return m_collection; }
    HCalendarDays& GetDayLists() { return m_dayLists; }
    HCalendarWrapper& GetWrapper() { return m_wrapper; }
    int32_t GetDays() const { return m_days; }

protected:
    // Throws when the event may not be indexed as the form says; called
    // before an event is added or moved, while nothing is changed yet.
    virtual void CheckEventEntry(const HEventForm& form, HObject* event);

private:
    // The entry is made in the index that takes the form, whose count grows
    // by one.
    void IndexEvent(const HEventForm& form, HPersist* event);
    int MoveSpot(HSpotItem* item, const HValue& dateValue, uint32_t id, HArgs& args);
    int MoveRegular(const HDate& date, uint32_t id, HArgs& args);
    // The entry of the event removed without its event coming back: one
    // entry less.
    template <class Map>
    int LostEvent(Map& map);
    // The event object of the entry (id) on the date, with its period read
    // through the wrapper.
    HObject* ExceptionOwner(const HValue& date, uint32_t id, HDate& periodStart, HDate& periodEnd);
    // Removes the entries of the index that ended before the date, unless
    // KeepOnPurge keeps them, while removed stays within the call's limit;
    // false once the limit is passed.
    bool PurgeSpot(const HDate& before, int32_t& removed);
    bool PurgeRegular(const HDate& before, int32_t& removed);

    HSpotMap m_spot;
    HRegularMap m_regular;
    HCalendarDays m_dayLists;
    HCalendarCollection m_collection;
    HCalendarWrapper m_wrapper;
    int32_t m_days = 7;
};

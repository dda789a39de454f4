// Test fixture of changing and removing schedule events: the access fixture
// (Alice, Bob in the group, Carol, a room) with Alice logged in on a fixed
// request date, the hooks of the higher layers recording their calls, and
// helpers that make events and ask the event map on which days an event
// occurs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarEventModify.h"
#include "ScheduleAccessFixture.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HVector.h"

// Keeps what the event change hooks report, so a test can change or delete an event and then read
// which calls followed. SetUp empties the record, installs hooks that append to it and logs Alice
// in; TearDown takes the hooks out again. Vectors filled by the same hook run in parallel: entry i
// of modified, previousMembers and modifyMails belongs to one call, as do fixed with fixCandidates
// and mailed with mailLast. The fixture's helpers make events and query the event map that is
// current at the time of the call.
struct EventChangeCalls {
    std::vector<uint32_t> modified;
    std::vector<HIdList> previousMembers;
    std::vector<bool> modifyMails;
    std::vector<uint32_t> deleted;
    std::vector<uint32_t> fixed;
    std::vector<HIdList> fixCandidates;
    std::vector<uint32_t> mailed;
    std::vector<bool> mailLast;
    std::vector<uint32_t> threads;
    std::vector<uint32_t> reports;
    std::vector<uint32_t> messageStores;
    std::vector<std::string> firstDates;
};
// The hook lambdas capture nothing and reach the record as a global; inline gives the program one
// object however many test files include this header.
inline EventChangeCalls g_changes;

class EventChange : public ScheduleAccess {
protected:
    void SetUp() override
    {
        ScheduleAccess::SetUp();
        // The global outlives a test object, so entries of the test before would otherwise count
        // towards this one.
        g_changes = {};
        HEventChangeHooks hooks;
        hooks.alertModify = [](HSharedCalendarMap*, uint32_t id, HArgs&, const HIdList& previous, bool mail) {
            g_changes.modified.push_back(id);
            g_changes.previousMembers.push_back(previous);
            g_changes.modifyMails.push_back(mail);
        };
        hooks.alertDelete = [](HSharedCalendarMap*, uint32_t id, const HValue&) { g_changes.deleted.push_back(id); };
        hooks.alertFix = [](HSharedCalendarMap*, uint32_t id, HArgs&, const HIdList& candidates) {
            g_changes.fixed.push_back(id);
            g_changes.fixCandidates.push_back(candidates);
        };
        // Takes the ID during the call, so the record holds no pointer to an event that may be
        // gone when the test looks.
        hooks.mailTemporaryChange = [](const HIdList&, HObject* event, bool last) {
            g_changes.mailed.push_back(event->GetID());
            g_changes.mailLast.push_back(last);
        };
        hooks.removeFollowThread = [](HObject* event) { g_changes.threads.push_back(event->GetID()); };
        hooks.commitMessageStore = [](uint32_t store) { g_changes.messageStores.push_back(store); };
        hooks.reportLosesEvent = [](uint32_t report) { g_changes.reports.push_back(report); };
        hooks.noteFirstDate = [](const HDate& date) {
            // A date such as 2024-01-31 needs 10 characters and the terminator; snprintf would cut
            // off a longer text rather than overrun the buffer.
            char text[16];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
            g_changes.firstDates.push_back(text);
        };
        SetEventChangeHooks(hooks);
        As(alice);
        // A fixed request time keeps results independent of the day on which the tests run.
        system.requestTime = NoonOf(Day(2024, 1, 31));
        Setting("Private", 1);
        Setting("Regular", 1);
    }
    void TearDown() override
    {
        // Empty hooks go in before the base class tears down, so later calls no longer reach the
        // recording lambdas.
        SetEventChangeHooks({});
        ScheduleAccess::TearDown();
    }

    static int32_t NoonOf(const HDate& date)
    {
        HDateTime noon{date, Clock(12)};
        return noon.GetTimeT();
    }
    void Setting(const char* name, int32_t value) { store.GetRoot()->SetProperty(name, value); }
    static HNewEvent Entry(const HIdList& users, const HIdList& rooms = {})
    {
        HNewEvent entry;
        entry.menu = "dd,Meeting";
        entry.detail = "Budget";
        entry.users = users;
        entry.facilities = rooms;
        return entry;
    }
    static HValue Key(const HDate& date) { return HValue().SetDate(date); }
    // The event map as it is now (a commit and reload replaces it).
    static HSharedCalendarMap* Map() { return GetSharedCalendarMap(); }
    HPersist* Stored(uint32_t id) { return store.LoadObject(id, nullptr, nullptr); }
    // Whether the event map lists the event on the day.
    static bool Occurs(uint32_t id, const HDate& day)
    {
        // One map pointer serves both lookups; the spot map is asked only if the regular map finds
        // nothing.
        HSharedCalendarMap* map = Map();
        return map->GetRegularMap().FindByDate(day, id, nullptr) || map->GetSpotMap().FindByDate(day, id, nullptr);
    }
    static std::vector<std::string> Dates(HObject* vector)
    {
        std::vector<std::string> dates;
        HVector* items = InterfaceOf<HVector>(vector);
        // A null or non-vector argument gives a count of 0 and so an empty list. The items
        // themselves must hold dates, since the result of GetDate is dereferenced.
        for (int32_t i = 0, count = items ? items->GetCount() : 0; i < count; ++i) {
            const HDate& d = *items->GetAt(i)->GetDate();
            char text[16];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
            dates.push_back(text);
        }
        return dates;
    }
    static HIdList SplitChildren(HObject* event)
    {
        HIdList ids;
        // An object that is no HTarget, or has no "SplitEvents" collection, leaves set null, and
        // the result is then empty.
        auto* target = dynamic_cast<HTarget*>(event);
        HCollection* set = target ? InterfaceOf<HCollection>(target->GetRelation("SplitEvents")) : nullptr;
        for (HIterator* it = set ? set->GetIterator() : nullptr; it && it->HasNext();) {
            if (HObject* child = it->GetNext())
                ids.push_back(child->GetID());
        }
        return ids;
    }
    uint32_t Weekly(const HDate& first, const HDate& last, const HIdList& users, const HIdList& rooms = {})
    {
        // The weekday is taken from first, so the rule always falls on the weekday of its own
        // start date.
        return AddRepeatingEvent(first, last, "week", first.GetDayOfWeek(), Clock(9), Clock(10), Entry(users, rooms));
    }
    uint32_t OneHour(const HDate& day, const HIdList& users, int hour = 9)
    {
        // The end is the next full hour: the default 9 gives 9:00 to 10:00. Pass at most 22, as 23
        // would ask for hour 24.
        return AddEvent(At(day, hour), At(day, hour + 1), Entry(users), true);
    }
    // A failed ASSERT_EQ returns from this helper only; the calling test is marked as failed but
    // runs on.
    void Exclude(uint32_t id, const HDate& day) { ASSERT_EQ(Map()->AddException(Key(day), id, Key(day)), 1); }
};

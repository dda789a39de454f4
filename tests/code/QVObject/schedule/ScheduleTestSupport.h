// Test fixture of the schedule: a real SQLite "Calendar" store in a scratch
// folder whose root the system object hands out as "Calendar", a login user
// that a test picks (0: a guest), the schedule's classes registered, and
// makers of events with members, facilities and exception dates.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "QVObject/schedule/HCalendarEvent.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ScheduleClasses.h"
#include "ArgumentsHost.h"
#include "RecordedFileActions.h"
#include "ScratchDirectory.h"
#include "TXTools/values/HDateTime.h"
#include "objects/calendar/CalendarClasses.h"
#include "objects/model/HArgs.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HVector.h"

// A user object that only has an id (no groups, no stored record).
class ScheduleTestUser : public HObject {
public:
    explicit ScheduleTestUser(uint32_t userId) : id(userId) {}
    uint32_t GetID() const override { return id; }

    uint32_t id;
};

class ScheduleTestSystem : public HGeneralSystem {
public:
    explicit ScheduleTestSystem(HDatabase& calendar) : m_calendar(calendar) { SetSystem(this); }
    ~ScheduleTestSystem() override { SetSystem(nullptr); }

    int IsLoggedIn() override { return GetLoginUser() != nullptr; }
    HObject* GetLoginUser() override
    {
        if (loginUser)
            return loginUser;
        return user.GetID() != 0 ? &user : nullptr;
    }
    bool IsAdmin() override { return admin; }
    bool IsFormPost() override { return formPost; }
    int32_t GetRequestTime() override { return requestTime; }
    const char* GetFileDirectory() override { return fileDirectory.c_str(); }
    HFileActions& GetFileActions() override { return actions; }
    // The store root is "Calendar"; its child "System" holds the system
    // collections ("Users", "Groups", "Facilities") that a test makes, and
    // its child "Personal" stands for the logged-in user's personal root.
    HObject* GetObject(const char* name) override
    {
        HObject* root = m_calendar.GetRoot();
        if (std::strcmp(name, "Calendar") == 0)
            return root;
        if (std::strcmp(name, "Personal") == 0)
            return IsLoggedIn() ? root->GetObject("Personal") : nullptr;
        HObject* collections = root->GetObject("System");
        return collections ? collections->GetObject(name) : nullptr;
    }

    // The logged-in user: a stored user object, else one that only has an id.
    HObject* loginUser = nullptr;
    ScheduleTestUser user{0};
    bool admin = false;
    // The request is a form posted with the session's form key.
    bool formPost = true;
    int32_t requestTime = 1700000000;
    std::string fileDirectory = "/nonexistent";
    RecordedFileActions actions;

private:
    HDatabase& m_calendar;
};

inline HDate Day(int year, int month, int day)
{
    HDate date = HDate::None();
    date.Set(year, month, day);
    return date;
}

// The day that many days after the date.
inline HDate Later(HDate date, int days)
{
    while (days-- > 0)
        date.NextDay();
    return date;
}

inline HTime Clock(int hour, int minute = 0)
{
    HTime time = HTime::None();
    time.Set(hour, minute, 0, 0);
    return time;
}

inline HDateTime At(const HDate& date, int hour, int minute = 0)
{
    return HDateTime{date, Clock(hour, minute)};
}

using Values = std::vector<HValue>;

struct ScheduleArgs : HArgs {
    ScheduleArgs(std::initializer_list<HValue> values)
    {
        for (const HValue& value : values)
            Add(value);
    }
    explicit ScheduleArgs(const Values& values)
    {
        for (const HValue& value : values)
            Add(value);
    }
};

inline HValue DateArg(const HDate& date)
{
    return date.IsValid() ? HValue().SetDate(date) : HValue();
}

inline HValue TimeArg(const HTime& time)
{
    return HValue().SetTime(time);
}

inline HValue TextArg(const char* text)
{
    return HValue().SetString(text);
}

inline HValue IntArg(int32_t number)
{
    return HValue().SetInt(number);
}

inline Values SpanValues(const HDateTime& start, const HDateTime& end)
{
    return Values{HValue().SetDateTime(start), HValue().SetDateTime(end)};
}

inline Values RuleValues(const HDate& first, const HDate& last, const HTime& start, const HTime& end,
                         const char* kind, int32_t day)
{
    return Values{DateArg(first), DateArg(last), TimeArg(start), TimeArg(end), TextArg(kind), IntArg(day)};
}

inline ScheduleArgs SpanArgs(const HDateTime& start, const HDateTime& end)
{
    return ScheduleArgs(SpanValues(start, end));
}

inline ScheduleArgs RuleArgs(const HDate& first, const HDate& last, const HTime& start, const HTime& end,
                             const char* kind, int32_t day)
{
    return ScheduleArgs(RuleValues(first, last, start, end, kind, day));
}

// The process's server with its defaults, which the mail sends ask for (as
// they ask the script host for the request's parameters).
class ScheduleTestServer : public HGeneralServer {
public:
    ScheduleTestServer() { SetServer(this); }
    ~ScheduleTestServer() override { SetServer(nullptr); }
};

class ScheduleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterCalendarClasses();
        RegisterScheduleClasses();
        ASSERT_TRUE(store.Create((scratch / "calendar.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        map = dynamic_cast<HSharedCalendarMap*>(store.CreateObject(HSharedCalendarMap::kClassName));
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("SharedCalendar", map), 1);
    }

    void LogIn(uint32_t id) { system.user.id = id; }

    // A value vector of the ids, not yet stored.
    HObject* Ids(std::initializer_list<uint32_t> ids)
    {
        HPersist* items = store.CreateObject("Items");
        for (uint32_t id : ids)
            InterfaceOf<HVector>(items)->Add(HValue().SetInt(static_cast<int32_t>(id)));
        return items;
    }
    // A new event with the members and facilities (no "Facilities" child
    // when none are given), not yet indexed.
    HCalendarEvent* NewEvent(std::initializer_list<uint32_t> users, std::initializer_list<uint32_t> facilities)
    {
        auto* event = dynamic_cast<HCalendarEvent*>(store.CreateObject(HCalendarEvent::kClassName));
        event->SetObject("Users", Ids(users));
        if (facilities.size() > 0)
            event->SetObject("Facilities", Ids(facilities));
        return event;
    }
    // Indexes the event; its id.
    uint32_t Add(HCalendarEvent* event, HArgs&& args)
    {
        EXPECT_EQ(map->AddNewEvent(args, event), 1);
        return event->GetID();
    }
    int32_t Count() { return map->GetProperty("Count")->GetInt(); }
    int Conflict(HArgs&& args) { return map->CheckConflict(args); }
    // A member of the system collection ("Users", "Groups", "Facilities",
    // made on first use) with the "Name"; its id.
    uint32_t AddNamed(const char* collection, const char* name)
    {
        auto* root = static_cast<HTarget*>(store.GetRoot());
        if (!root->GetObject("System")) {
            EXPECT_EQ(root->SetObject("System", store.CreateObject("Object")), 1);
        }
        auto* collections = static_cast<HTarget*>(root->GetObject("System"));
        if (!collections->GetObject(collection)) {
            EXPECT_EQ(collections->SetObject(collection, store.CreateObject("List")), 1);
        }
        auto* list = dynamic_cast<HContainerList*>(collections->GetObject(collection));
        auto* member = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        member->SetProperty("Name", name);
        EXPECT_EQ(list->AddTail(member), 1);
        return member->GetID();
    }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
    ScheduleTestServer server;
    ArgumentsHost host;
    ScheduleTestSystem system{store};
    HSharedCalendarMap* map = nullptr;
};

// Test fixture of the schedule's comment threads: the message store fixture
// (real numbered message files of a real manager, users Alice, Bob and
// Carol) plus a real "Calendar" store whose root the system hands out as
// "Calendar", with the logged-in user's "Personal" object and the system
// "Config" below it, and a scratch file folder. File actions are recorded.
#pragma once

#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/HCalendarEvent.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ScheduleClasses.h"
#include "ScheduleTestSupport.h"
#include "message/MessageStoreFixture.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/calendar/CalendarClasses.h"
#include "objects/access/HAccess.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

// Monday 13 May 2024 (the day of the fixture's events), 12:00 in the local
// zone of the test run.
inline int32_t EventDayNoon()
{
    std::tm noon{};
    noon.tm_year = 2024 - 1900;
    noon.tm_mon = 4;
    noon.tm_mday = 13;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    return static_cast<int32_t>(std::mktime(&noon));
}

class EventCommentSystem : public MessageTestSystem {
public:
    EventCommentSystem(HSQLiteDatabase& calendar, std::string files) : m_calendar(calendar), m_files(std::move(files))
    {
    }

    const char* GetFileDirectory() override { return m_files.c_str(); }
    HObject* GetObject(const char* name) override
    {
        const std::string wanted(name);
        HObject* root = m_calendar.GetRoot();
        if (wanted == "Calendar")
            return root;
        if (wanted == "Config")
            return root->GetObject("Config");
        if (wanted == "Personal")
            return user ? GetChildObject(root, ("Personal" + std::to_string(user->GetID())).c_str(), IFACE_TARGET,
                                         "Object")
                        : nullptr;
        return MessageTestSystem::GetObject(name);
    }

private:
    HSQLiteDatabase& m_calendar;
    std::string m_files;
};

class EventCommentTest : public MessageStoreTest {
protected:
    EventCommentTest()
    {
        RegisterCalendarClasses();
        RegisterScheduleClasses();
        RegisterBTreeApplicationClasses();
        std::filesystem::create_directories(files);
        EXPECT_TRUE(calendar.Create((scratch / "calendar.odbx").c_str(), 3, nullptr)) << calendar.GetErrorText();
        StartRequest();
        alice = UserID("Alice");
        bob = UserID("Bob");
        carol = UserID("Carol");
    }
    ~EventCommentTest() override { system.reset(); }

    // A new system object (as a new process makes it) over the same stores.
    void StartRequest()
    {
        const uint32_t loggedIn = system && system->user ? system->user->GetID() : 0;
        system.reset();
        system = std::make_unique<EventCommentSystem>(calendar, files);
        if (loggedIn)
            system->user = InterfaceOf<HCollection>(system->GetObject("Users"))->GetByID(loggedIn);
    }
    // Commits every store and starts the next request of the same user.
    void Next()
    {
        system->Commit();
        ASSERT_TRUE(calendar.Commit(1));
        StartRequest();
    }

    // A stored event (listed in the calendar's event list) of the members.
    HCalendarEvent* StoredEvent(std::initializer_list<uint32_t> members)
    {
        HCalendarEvent* event = NewEvent(members);
        HObject* stored = GetChildObject(calendar.GetRoot(), "StoredEvents", IFACE_COLLECTION, "List");
        EXPECT_EQ(InterfaceOf<HCollection>(stored)->AddTail(event), 1);
        EXPECT_EQ(GetEventList()->Add(event), 1);
        return event;
    }
    // A new event of the members, not yet stored.
    HCalendarEvent* NewEvent(std::initializer_list<uint32_t> members)
    {
        auto* event = dynamic_cast<HCalendarEvent*>(calendar.CreateObject(HCalendarEvent::kClassName));
        HPersist* users = calendar.CreateObject("Items");
        for (uint32_t id : members)
            InterfaceOf<HVector>(users)->Add(HValue().SetInt(static_cast<int32_t>(id)));
        event->SetObject("Users", users);
        event->SetProperty("Detail", "会議");
        return event;
    }
    HObject* EventById(uint32_t id) { return GetEventList()->GetByID(id); }

    // An event of the members listed on 13 May 2024 from 9:00 to 10:00 (or,
    // with weekly, every Monday from then on), created by the creator; its id.
    uint32_t MapEvent(std::initializer_list<uint32_t> members, uint32_t creator, bool weekly = false)
    {
        const HDate day = Day(2024, 5, 13);
        return MapEventWith(members, creator,
                            weekly ? RuleArgs(day, HDate::None(), Clock(9), Clock(10), "week", 1)
                                   : SpanArgs(At(day, 9), At(day, 10)));
    }
    // An event of the members on the dates of the event map's arguments.
    uint32_t MapEventWith(std::initializer_list<uint32_t> members, uint32_t creator, ScheduleArgs&& args)
    {
        HCalendarEvent* event = NewEvent(members);
        event->SetProperty("UID", creator);
        EXPECT_EQ(GetSharedCalendarMap()->AddNewEvent(args, event), 1);
        EXPECT_EQ(GetEventList()->Add(event), 1);
        return event->GetID();
    }
    static HValue EventDay(int day = 13) { return DateArg(Day(2024, 5, day)); }
    // The member's schedule opens to the member alone.
    void CloseSchedule(uint32_t id)
    {
        auto* access = dynamic_cast<HAccess*>(calendar.CreateObject("Access"));
        access->SetValue(id, HValue().SetInt(HAccess::kFull));
        ASSERT_EQ(GetCalendarUserData(id)->SetObject("Access", access), 1);
    }

    std::string files = scratch / "files";
    uint32_t alice = 0;
    uint32_t bob = 0;
    uint32_t carol = 0;
    HSQLiteDatabase calendar;
};

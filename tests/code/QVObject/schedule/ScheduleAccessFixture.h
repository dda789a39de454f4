// Test fixture of the schedule's access rights: stored users Alice, Bob
// (member of the group) and Carol, one group and one facility in the system
// collections, Alice's and Carol's schedules open to themselves only. A
// check run through Code must leave the store without pending changes when
// it refuses; the refused ids noted as "ErrorUID" are kept in order.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "QVObject/common/RequestNotes.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "ScheduleTestSupport.h"
#include "ThrownCode.h"
#include "objects/access/HAccess.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HRelationList.h"

inline std::vector<uint32_t> g_errorIds;

inline void RecordNote(const char* name, uint32_t id, bool append)
{
    if (std::string(name) == "ErrorUID" && append)
        g_errorIds.push_back(id);
}

// Alice, Bob (member of the group) and Carol; one group; one facility.
// Alice's and Carol's schedules are open to themselves only; the group's
// and the facility's are open to everybody.
class ScheduleAccess : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        SetRequestNoteWriter(&RecordNote);
        g_errorIds.clear();
        collections = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("System", collections), 1);
        users = List("Users");
        groups = List("Groups");
        facilities = List("Facilities");
        alice = Member(users, "Groups", "Users");
        bob = Member(users, "Groups", "Users");
        carol = Member(users, "Groups", "Users");
        group = Member(groups, "Users", "Groups");
        room = Member(facilities, nullptr, nullptr);
        // The mutual list enters Bob into the group's "Users" as well.
        ASSERT_EQ(Relation(bob, "Groups")->Add(group), 1);
        ASSERT_TRUE(Relation(group, "Users")->ContainsID(bob->GetID()));
        CloseSchedule(alice);
        CloseSchedule(carol);
    }
    void TearDown() override { SetRequestNoteWriter(nullptr); }

    HContainerList* List(const char* name)
    {
        auto* list = dynamic_cast<HContainerList*>(store.CreateObject("List"));
        EXPECT_EQ(collections->SetObject(name, list), 1);
        return list;
    }
    HTarget* Member(HContainerList* list, const char* relation, const char* key)
    {
        auto* member = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        EXPECT_EQ(list->AddTail(member), 1);
        if (relation) {
            EXPECT_EQ(member->AddRelation(relation, store.CreateObject("Relation"), key, RELATION_MUTUAL_LIST), 1);
        }
        return member;
    }
    static HCollection* Relation(HTarget* object, const char* name)
    {
        return InterfaceOf<HCollection>(object->GetRelation(name, RELATION_MUTUAL_LIST, nullptr));
    }
    void CloseSchedule(HTarget* owner)
    {
        HObject* entry = GetCalendarUserData(owner->GetID());
        auto* access = dynamic_cast<HAccess*>(store.CreateObject("Access"));
        access->SetValue(owner->GetID(), HValue().SetInt(HAccess::kFull));
        ASSERT_EQ(entry->SetObject("Access", access), 1);
    }
    void As(HTarget* user, bool admin = false)
    {
        system.loginUser = user;
        system.admin = admin;
    }
    // A stored event of the members, created by the creator.
    HCalendarEvent* Event(std::initializer_list<uint32_t> members, uint32_t creator, bool isPrivate)
    {
        HCalendarEvent* event = NewEvent(members, {});
        event->SetProperty("UID", creator);
        if (isPrivate)
            event->SetProperty("Private", 1);
        Add(event, SpanArgs(At(Day(2024, 5, 13), 9), At(Day(2024, 5, 13), 10)));
        return event;
    }
    // The refusal code of the check run as the user; -1 when it passes.
    // A refusal must leave the store without a pending change.
    int Code(HTarget* user, const std::function<void()>& check, bool admin = false)
    {
        EXPECT_TRUE(store.Commit(0));
        As(user, admin);
        const int code = ThrownCode<HServerException>(check);
        if (code != -1) {
            EXPECT_EQ(store.GetModifiedList().GetCount(), 0);
        }
        return code;
    }
    uint32_t Id(HTarget* user) { return user->GetID(); }

    HTarget* collections = nullptr;
    HContainerList* users = nullptr;
    HContainerList* groups = nullptr;
    HContainerList* facilities = nullptr;
    HTarget* alice = nullptr;
    HTarget* bob = nullptr;
    HTarget* carol = nullptr;
    HTarget* group = nullptr;
    HTarget* room = nullptr;
};

// Schedule access rights against real stored users, groups, facilities and
// calendar entries: each check called as a guest, as a user without rights,
// as the owner or a member, and as an administrator, with the refusal codes,
// the "ErrorUID" notes in order, and the stores left unchanged by a refusal.
#include "QVObject/CalendarLogicAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "QVObject/CalendarLogic.h"
#include "QVObject/RequestNotes.h"
#include "ScheduleTestSupport.h"
#include "ThrownCode.h"
#include "objects/HAccess.h"
#include "objects/HCollection.h"
#include "objects/HContainerList.h"
#include "objects/HRelationList.h"

namespace {

// Shared by the free function below and the fixture. Ids pile up across checks until a test clears
// them, so a second comparison in one test needs a clear() first.
std::vector<uint32_t> g_errorIds;

void RecordNote(const char* name, uint32_t id, bool append)
{
    // Notes written without append are dropped, so a check that overwrote "ErrorUID" instead of
    // appending would show up as missing ids.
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
        // The three lists hang under the root's "System" object; GetGroups() is later expected to
        // return the very list created here.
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
    // The writer is not tied to the fixture object, so it is taken out again before the next test.
    void TearDown() override { SetRequestNoteWriter(nullptr); }

    HContainerList* List(const char* name)
    {
        auto* list = dynamic_cast<HContainerList*>(store.CreateObject("List"));
        EXPECT_EQ(collections->SetObject(name, list), 1);
        return list;
    }
    // Relation and key mirror each other: a user holds "Groups" keyed by "Users", a group holds
    // "Users" keyed by "Groups". That pairing lets an Add on one side appear on the other. A null
    // relation, as for the facility, creates none.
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
    // Stores an access object whose single entry gives the owner full rights. Bob, the group and
    // the facility get no such object, and the tests rely on their schedules staying open.
    void CloseSchedule(HTarget* owner)
    {
        HObject* entry = GetCalendarUserData(owner->GetID());
        auto* access = dynamic_cast<HAccess*>(store.CreateObject("Access"));
        access->SetValue(owner->GetID(), HValue().SetInt(HAccess::kFull));
        ASSERT_EQ(entry->SetObject("Access", access), 1);
    }
    // A null user stands for a guest. Administration mode is set on each call, so it falls back to
    // off unless asked for again.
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
        // Every event gets the same hour, 9 to 10 on 13 May 2024, so cases differ only in members,
        // creator and the private flag.
        Add(event, SpanArgs(At(Day(2024, 5, 13), 9), At(Day(2024, 5, 13), 10)));
        return event;
    }
    // The refusal code of the check run as the user; -1 when it passes.
    // A refusal must leave the store without a pending change.
    int Code(HTarget* user, const std::function<void()>& check, bool admin = false)
    {
        // Flushes what the test itself changed, so that the list of modified objects counted after
        // a refusal holds only what the check touched.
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

TEST_F(ScheduleAccess, EnteringForMembersNeedsEveryMembersSchedule)
{
    const HIdList both{Id(alice), Id(carol)};
    const HIdList none;
    // The guest is refused before any member is looked at. The ids are not cleared afterwards, so
    // the exact list expected for Bob also proves that this call noted none.
    EXPECT_EQ(Code(nullptr, [&] { CheckEntryAccess(both, none); }), 10102);
    EXPECT_EQ(Code(bob, [&] { CheckEntryAccess(both, none); }), 14302);
    EXPECT_EQ(g_errorIds, (std::vector<uint32_t>{Id(alice), Id(carol)}));
    g_errorIds.clear();
    // Alice passes her own closed schedule, which leaves Carol as the only id noted.
    EXPECT_EQ(Code(alice, [&] { CheckEntryAccess(both, none); }), 14302);
    EXPECT_EQ(g_errorIds, (std::vector<uint32_t>{Id(carol)}));
    // Her own schedule counts as accessible, and those of Bob, the group and the facility are
    // open, so nothing stands in the way.
    EXPECT_EQ(Code(alice, [&] { CheckEntryAccess({Id(alice), Id(bob), Id(group)}, {Id(room)}); }), -1);
    // Ids that name nobody (deleted users) are passed over.
    EXPECT_EQ(Code(bob, [&] { CheckEntryAccess({Id(bob), 99999}, {}); }), -1);
}

TEST_F(ScheduleAccess, OneOpenMemberScheduleLetsAUserAnswerButNotEnterForAll)
{
    // The group's schedule is open and Alice's is closed to Bob. Answering needs one accessible
    // member schedule, entering needs all of them, so the same pair passes the first check and
    // fails the second with 14302.
    HCalendarEvent* event = Event({Id(group), Id(alice)}, Id(alice), false);
    EXPECT_EQ(Code(bob, [&] { CheckEventModifyAccess(event); }), -1);
    EXPECT_EQ(Code(bob, [&] { CheckEntryAccess({Id(group), Id(alice)}, {}); }), 14302);
    // Carol is no member, yet the group's open schedule is enough to let her comment.
    EXPECT_FALSE(IsCommentDenied(event, Id(carol), false));
    HCalendarEvent* alicesOnly = Event({Id(alice)}, Id(alice), false);
    EXPECT_EQ(Code(nullptr, [&] { CheckEventModifyAccess(alicesOnly); }), 10102);
    EXPECT_EQ(Code(bob, [&] { CheckEventModifyAccess(alicesOnly); }), 14303);
    EXPECT_EQ(Code(alice, [&] { CheckEventModifyAccess(alicesOnly); }), -1);
    EXPECT_TRUE(IsCommentDenied(alicesOnly, Id(carol), false));
    // IsModifyDenied takes no user and goes by the login, so the login is switched by hand here
    // instead of through Code().
    As(bob);
    EXPECT_TRUE(IsModifyDenied(alicesOnly));
    As(alice);
    EXPECT_FALSE(IsModifyDenied(alicesOnly));
}

TEST_F(ScheduleAccess, PrivateEventsPassTheirOwnPeopleOnly)
{
    // Bob gets in through the group and Carol as creator, though she is not a member. Alice is
    // neither, and the group's open schedule does not help her with a private event.
    HCalendarEvent* event = Event({Id(group)}, Id(carol), true);
    const struct {
        HTarget* user;
        int code;
    } cases[] = {{nullptr, 10102}, {alice, 14303}, {bob, -1}, {carol, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(Code(c.user, [&] { CheckEventModifyAccess(event); }), c.code);
    EXPECT_TRUE(IsCommentDenied(event, Id(alice), false));
    EXPECT_FALSE(IsCommentDenied(event, Id(bob), false));
}

TEST_F(ScheduleAccess, ProtectedEventsChangeOnlyForTheirListedPeople)
{
    HCalendarEvent* event = Event({Id(group)}, Id(carol), false);
    EXPECT_EQ(Code(bob, [&] { CheckEventModifyAccess(event); }), -1);
    // The flag sits on the store's root, not on the event, so the same event that Bob could change
    // a moment ago is now closed to him. His membership through the group does not count here,
    // unlike for private events; Carol still passes as creator.
    store.GetRoot()->SetProperty("Protected", 1);
    EXPECT_EQ(Code(bob, [&] { CheckEventModifyAccess(event); }), 14303);
    EXPECT_EQ(Code(bob, [&] { CheckEventDeleteAccess(event); }), 14304);
    EXPECT_EQ(Code(carol, [&] { CheckEventDeleteAccess(event); }), -1);
}

TEST_F(ScheduleAccess, OnlyAnAdministratorDeletesAnOrphanedPrivateEvent)
{
    // Neither the member id nor the creator id belongs to a stored user, so nobody could claim
    // this event by right.
    HCalendarEvent* event = Event({99998}, 99997, true);
    EXPECT_EQ(Code(bob, [&] { CheckEventDeleteAccess(event); }), 14304);
    EXPECT_EQ(Code(bob, [&] { CheckEventDeleteAccess(event); }, true), -1);
    // Administration mode does not replace a login: without a user the answer is still 10102.
    EXPECT_EQ(Code(nullptr, [&] { CheckEventDeleteAccess(event); }, true), 10102);
    // While the creator exists, administration mode alone is no right.
    HCalendarEvent* carols = Event({Id(carol)}, Id(carol), true);
    EXPECT_EQ(Code(bob, [&] { CheckEventDeleteAccess(carols); }, true), 14304);
}

TEST_F(ScheduleAccess, ChangingMembersNeedsTheSchedulesOfThoseAddedAndRemoved)
{
    HCalendarEvent* event = Event({Id(bob), Id(alice)}, Id(bob), false);
    // Alice stays a member, so her closed schedule is not asked for; only the added facility is,
    // and it is open.
    EXPECT_EQ(Code(bob, [&] { CheckMembersChangeAccess(event, {Id(bob), Id(alice)}, {Id(room)}); }), -1);
    // Adding Carol needs her closed schedule and gives 14305; dropping Alice in the next call
    // needs hers and gives 14306.
    EXPECT_EQ(Code(bob, [&] { CheckMembersChangeAccess(event, {Id(bob), Id(alice), Id(carol)}, {}); }), 14305);
    EXPECT_EQ(Code(bob, [&] { CheckMembersChangeAccess(event, {Id(bob)}, {}); }), 14306);
    // Alice may remove Bob because his schedule is open and she keeps her own place.
    EXPECT_EQ(Code(alice, [&] { CheckMembersChangeAccess(event, {Id(alice)}, {}); }), -1);
}

TEST_F(ScheduleAccess, OnlyTheWriterDeletesAComment)
{
    HCalendarEvent* event = Event({Id(bob), Id(carol)}, Id(bob), false);
    auto* comment = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    // The writer is read from the comment's own "UID". Bob created the event and is a member of
    // it, and is still refused with 14322.
    comment->SetProperty("UID", Id(carol));
    EXPECT_EQ(Code(nullptr, [&] { CheckCommentDeleteAccess(event, comment); }), 10102);
    EXPECT_EQ(Code(bob, [&] { CheckCommentDeleteAccess(event, comment); }), 14322);
    EXPECT_EQ(Code(carol, [&] { CheckCommentDeleteAccess(event, comment); }), -1);
}

} // namespace

namespace {

TEST_F(ScheduleAccess, PublicCalendarSettingsBelongToAnExistingUser)
{
    HObject* ical = GetUserIcalConfig(Id(alice));
    ASSERT_NE(ical, nullptr);
    // A repeated call must hand back the same stored object, not a fresh one, and it must be
    // reachable under the user's "Config".
    EXPECT_EQ(GetUserIcalConfig(Id(alice)), ical);
    EXPECT_EQ(alice->GetObject("Config")->GetObject("Ical"), ical);
    // An unknown user id throws 501 instead of returning null.
    EXPECT_EQ(ThrownCode<HServerException>([] { GetUserIcalConfig(99999); }), 501);
    EXPECT_EQ(GetGroups(), groups);
}

TEST_F(ScheduleAccess, TemporaryEventCandidatesAreTheListedNormalEvents)
{
    auto* list = dynamic_cast<HCollection*>(store.CreateObject("TreeSet"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("EventList", dynamic_cast<HObject*>(list)), 1);
    HCalendarEvent* first = Event({Id(alice)}, Id(alice), false);
    HCalendarEvent* second = Event({Id(alice)}, Id(alice), false);
    ASSERT_EQ(list->AddStored(first), 1);
    ASSERT_EQ(list->AddStored(second), 1);
    HCalendarEvent* temporary = NewEvent({Id(alice)}, {});
    temporary->SetProperty("Temporary", 1);
    // 99999 names no event and drops out of the result, while the other two keep their order, or
    // come reversed when the second argument is true.
    temporary->SetObject("TempEvents", Ids({first->GetID(), 99999, second->GetID()}));
    EXPECT_EQ(GetTemporaryEventCandidates(temporary, false), (HIdList{first->GetID(), second->GetID()}));
    EXPECT_EQ(GetTemporaryEventCandidates(temporary, true), (HIdList{second->GetID(), first->GetID()}));
    // "TempEvents" is still filled, so the empty result comes from the "Temporary" flag alone.
    temporary->SetProperty("Temporary", 0);
    EXPECT_TRUE(GetTemporaryEventCandidates(temporary, false).empty());
}

} // namespace

// Schedule access rights against real stored users, groups, facilities and
// calendar entries: each check called as a guest, as a user without rights,
// as the owner or a member, and as an administrator, with the refusal codes,
// the "ErrorUID" notes in order, and the stores left unchanged by a refusal.
#include "QVObject/schedule/CalendarLogicAccess.h"

#include "ScheduleAccessFixture.h"

namespace {

// Code gives the refusal code of the call it runs, or -1 when nothing was refused; a null user
// stands for a guest, whose calls end in 10102 in each of these tests.
TEST_F(ScheduleAccess, EnteringForMembersNeedsEveryMembersSchedule)
{
    const HIdList both{Id(alice), Id(carol)};
    const HIdList none;
    EXPECT_EQ(Code(nullptr, [&] { CheckEntryAccess(both, none); }), 10102);
    EXPECT_EQ(Code(bob, [&] { CheckEntryAccess(both, none); }), 14302);
    // The check does not stop at the first closed schedule: both members refused to Bob are noted,
    // in the order of the list.
    EXPECT_EQ(g_errorIds, (std::vector<uint32_t>{Id(alice), Id(carol)}));
    g_errorIds.clear();
    // Alice's own schedule passes, so Carol's alone causes the refusal and is the one id noted.
    EXPECT_EQ(Code(alice, [&] { CheckEntryAccess(both, none); }), 14302);
    EXPECT_EQ(g_errorIds, (std::vector<uint32_t>{Id(carol)}));
    EXPECT_EQ(Code(alice, [&] { CheckEntryAccess({Id(alice), Id(bob), Id(group)}, {Id(room)}); }), -1);
    // Ids that name nobody (deleted users) are passed over.
    EXPECT_EQ(Code(bob, [&] { CheckEntryAccess({Id(bob), 99999}, {}); }), -1);
}

TEST_F(ScheduleAccess, OneOpenMemberScheduleLetsAUserAnswerButNotEnterForAll)
{
    // The group's schedule is open to Bob and Alice's is not. One open schedule is enough to
    // modify the event, while entering for the same two members needs both.
    HCalendarEvent* event = Event({Id(group), Id(alice)}, Id(alice), false);
    EXPECT_EQ(Code(bob, [&] { CheckEventModifyAccess(event); }), -1);
    EXPECT_EQ(Code(bob, [&] { CheckEntryAccess({Id(group), Id(alice)}, {}); }), 14302);
    // Carol is neither listed nor the second argument of Event, yet she may comment because of the
    // group; on the event of Alice alone below she may not.
    EXPECT_FALSE(IsCommentDenied(event, Id(carol), false));
    HCalendarEvent* alicesOnly = Event({Id(alice)}, Id(alice), false);
    EXPECT_EQ(Code(nullptr, [&] { CheckEventModifyAccess(alicesOnly); }), 10102);
    EXPECT_EQ(Code(bob, [&] { CheckEventModifyAccess(alicesOnly); }), 14303);
    EXPECT_EQ(Code(alice, [&] { CheckEventModifyAccess(alicesOnly); }), -1);
    EXPECT_TRUE(IsCommentDenied(alicesOnly, Id(carol), false));
    // IsModifyDenied takes no user, so As must set the acting one before each call.
    As(bob);
    EXPECT_TRUE(IsModifyDenied(alicesOnly));
    As(alice);
    EXPECT_FALSE(IsModifyDenied(alicesOnly));
}

TEST_F(ScheduleAccess, PrivateEventsPassTheirOwnPeopleOnly)
{
    HCalendarEvent* event = Event({Id(group)}, Id(carol), true);
    // Bob passes through the listed group and Carol as the event's second argument. Alice may
    // enter for the group, as the first test shows, but that gives her no right to a private
    // event.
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
    // The flag sits on the store's root, not on the event: the same unchanged event passes Bob
    // before it and refuses him after, although the group is still listed.
    store.GetRoot()->SetProperty("Protected", 1);
    EXPECT_EQ(Code(bob, [&] { CheckEventModifyAccess(event); }), 14303);
    EXPECT_EQ(Code(bob, [&] { CheckEventDeleteAccess(event); }), 14304);
    EXPECT_EQ(Code(carol, [&] { CheckEventDeleteAccess(event); }), -1);
}

TEST_F(ScheduleAccess, OnlyAnAdministratorDeletesAnOrphanedPrivateEvent)
{
    // Neither id names a stored user, so nobody is left who could own the event.
    HCalendarEvent* event = Event({99998}, 99997, true);
    EXPECT_EQ(Code(bob, [&] { CheckEventDeleteAccess(event); }), 14304);
    // The last argument turns on administration mode; it lets Bob through here, but a guest is
    // still refused.
    EXPECT_EQ(Code(bob, [&] { CheckEventDeleteAccess(event); }, true), -1);
    EXPECT_EQ(Code(nullptr, [&] { CheckEventDeleteAccess(event); }, true), 10102);
    // While the creator exists, administration mode alone is no right.
    HCalendarEvent* carols = Event({Id(carol)}, Id(carol), true);
    EXPECT_EQ(Code(bob, [&] { CheckEventDeleteAccess(carols); }, true), 14304);
}

TEST_F(ScheduleAccess, ChangingMembersNeedsTheSchedulesOfThoseAddedAndRemoved)
{
    HCalendarEvent* event = Event({Id(bob), Id(alice)}, Id(bob), false);
    // Only the difference between old and new members is checked: Alice stays listed, so her
    // closed schedule does not matter. Adding Carol gives 14305 and dropping Alice 14306.
    EXPECT_EQ(Code(bob, [&] { CheckMembersChangeAccess(event, {Id(bob), Id(alice)}, {Id(room)}); }), -1);
    EXPECT_EQ(Code(bob, [&] { CheckMembersChangeAccess(event, {Id(bob), Id(alice), Id(carol)}, {}); }), 14305);
    EXPECT_EQ(Code(bob, [&] { CheckMembersChangeAccess(event, {Id(bob)}, {}); }), 14306);
    // Alice removes Bob, whose schedule is open to her.
    EXPECT_EQ(Code(alice, [&] { CheckMembersChangeAccess(event, {Id(alice)}, {}); }), -1);
}

TEST_F(ScheduleAccess, OnlyTheWriterDeletesAComment)
{
    HCalendarEvent* event = Event({Id(bob), Id(carol)}, Id(bob), false);
    auto* comment = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    // UID names the comment's writer. Bob is refused below even though the event is his own.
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
    // A second call returns the same object, which hangs under the user's Config, so settings are
    // kept with the user and not made anew.
    EXPECT_EQ(GetUserIcalConfig(Id(alice)), ical);
    EXPECT_EQ(alice->GetObject("Config")->GetObject("Ical"), ical);
    // An id without a user throws instead of yielding settings.
    EXPECT_EQ(ThrownCode<HServerException>([] { GetUserIcalConfig(99999); }), 501);
    EXPECT_EQ(GetGroups(), groups);
}

TEST_F(ScheduleAccess, TemporaryEventCandidatesAreTheListedNormalEvents)
{
    HCollection* list = GetEventList();
    HCalendarEvent* first = Event({Id(alice)}, Id(alice), false);
    HCalendarEvent* second = Event({Id(alice)}, Id(alice), false);
    ASSERT_EQ(list->Add(first), 1);
    ASSERT_EQ(list->Add(second), 1);
    HCalendarEvent* temporary = NewEvent({Id(alice)}, {});
    temporary->SetProperty("Temporary", 1);
    temporary->SetObject("TempEvents", Ids({first->GetID(), 99999, second->GetID()}));
    // Of the three ids 99999 is dropped, as no listed event has it; passing true gives the
    // remaining two in the opposite order.
    EXPECT_EQ(GetTemporaryEventCandidates(temporary, false), (HIdList{first->GetID(), second->GetID()}));
    EXPECT_EQ(GetTemporaryEventCandidates(temporary, true), (HIdList{second->GetID(), first->GetID()}));
    // TempEvents is still set, but without the flag it yields no candidates.
    temporary->SetProperty("Temporary", 0);
    EXPECT_TRUE(GetTemporaryEventCandidates(temporary, false).empty());
}

} // namespace

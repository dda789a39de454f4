// Tests of placing, moving, trashing and removing personal-folder elements.
#include <gtest/gtest.h>

#include "MyFolderFixture.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolders.h"
#include "TXTools/values/Clock.h"
#include "objects/btree/HTimeStampMap.h"

namespace {

using Elements = MyFolderTest;

// Seconds in one day. The Trash clean-up test shifts the clock by whole days with it to age
// elements against the keep days.
constexpr int32_t kDay = 86400;

// A negative count is treated as zero before the step is applied: incrementing -3 gives 1, not -2,
// and decrementing -2 gives 0, not -3. The count is written directly as a property, which is how
// the table reaches negative starting values.
TEST_F(Elements, UnreadCountsNeverGoBelowZero)
{
    const struct {
        int32_t before;
        bool increment;
        int32_t after;
    } cases[] = {{-3, true, 1}, {0, true, 1}, {4, true, 5}, {1, false, 0}, {0, false, 0}, {-2, false, 0}, {5, false, 4}};
    HFolder* folder = GetMyFolderInbox();
    for (const auto& c : cases) {
        folder->SetProperty("UnreadCount", c.before);
        if (c.increment)
            folder->IncrementUnreadCount();
        else
            folder->DecrementUnreadCount();
        EXPECT_EQ(Unread(folder), c.after) << c.before << (c.increment ? " +1" : " -1");
    }
}

// Follows one unread message from the Inbox to a folder, into the Trash and back, checking after
// each move that the source folder loses the count and the target gains it.
TEST_F(Elements, AnUnreadMessageCarriesItsCountThroughMovesAndTheTrash)
{
    HFolder* inbox = GetMyFolderInbox();
    const uint32_t work = AddMyFolder("Work", "", 0);
    const uint32_t id = AddMessage(inbox, 5, other, 100)->GetID();
    // This one is added as read, so the Inbox holds two elements but an unread count of 1.
    AddMessage(inbox, 6, other, 101, true);
    EXPECT_EQ(Unread(inbox), 1);

    EXPECT_EQ(MoveMyFolderElement(id, GetMyFolder(work)), 1);
    EXPECT_EQ(Unread(GetMyFolderInbox()), 0);
    EXPECT_EQ(Unread(GetMyFolder(work)), 1);
    // Moving an element to the folder it is already in returns 0, where a real move returns 1.
    EXPECT_EQ(MoveMyFolderElement(id, GetMyFolder(work)), 0) << "already there";

    EXPECT_EQ(MoveMyFolderElement(id, GetMyFolderTrash()), 1);
    EXPECT_EQ(Unread(GetMyFolder(work)), 0);
    EXPECT_EQ(Unread(GetMyFolderTrash()), 1);
    // While an element is in the Trash, FID holds the ID of the folder it came from, here Work
    // rather than the Inbox where it started.
    EXPECT_EQ(GetMyFolderElement(id)->GetProperty("FID")->GetDWord(), work);

    // The moves have to survive a commit. From here on, folders and the element are looked up
    // again instead of going through the earlier inbox pointer.
    Reload();
    // An ordinary move also takes an element out of the Trash. It has to undo the Trash
    // bookkeeping as well: DTime becomes empty and the element's entry in the Trash deletion index
    // goes away, as checked below.
    EXPECT_EQ(MoveMyFolderElement(id, GetMyFolderInbox()), 1);
    EXPECT_EQ(Unread(GetMyFolderTrash()), 0);
    EXPECT_EQ(Unread(GetMyFolderInbox()), 1);
    HTarget* element = GetMyFolderElement(id);
    EXPECT_EQ(GetElementFolder(element), GetMyFolderInbox());
    EXPECT_TRUE(element->GetProperty("DTime")->IsEmpty());
    EXPECT_EQ(GetTrashDeletesRelation()->GetEntryCount(), 0);
    // Two elements: the read message 6 that never left, and message 5 that came back. The
    // what's-new index of the Inbox must agree with that number.
    EXPECT_EQ(CountElements(GetMyFolderInbox()), 2);
    EXPECT_EQ(GetFolderWhatsNewRelation(GetMyFolderInbox())->GetEntryCount(), 2);
}

// Restoring is valid for an element in the Trash; this one sits in the Inbox, so the call throws
// 501.
TEST_F(Elements, RestoringAnElementThatIsNotInTheTrashIsRefused)
{
    const uint32_t id = AddMessage(GetMyFolderInbox(), 5, other, 100)->GetID();
    EXPECT_EQ(ThrownText([&] { RestoreElementFromTrash(id, GetMyFolderInbox()->GetID()); }), "server 501");
}

// The same call does two different things depending on where the element is: outside the Trash it
// moves the element there, inside the Trash it removes it for good.
TEST_F(Elements, DeletingAReceivedMessageTrashesItThenRemovesItForGood)
{
    // FindMessage returns null for an eid without an entry here, so the message must exist before
    // the service calls can name it.
    services.messages[5].eid = 5;
    const uint32_t id = AddMessage(GetMyFolderInbox(), 5, other, 100)->GetID();

    EXPECT_EQ(DeleteMyFolderElement(id, false), 1);
    EXPECT_TRUE(IsMyFolderElementInTrash(GetMyFolderElement(id)));
    // The whole call log is compared, so the order counts too: the message is confirmed first and
    // then marked as deleted but not removed.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"confirm 5 by " + std::to_string(owner),
                                                        "mark 5 removed 0 deleted 1"}));
    EXPECT_EQ(GetMyFolderElement(id)->GetProperty("DeleteTime")->GetTimeStamp(), system.now);

    // Clearing the log lets the next comparison see the second deletion alone.
    services.calls.clear();
    // With this flag set, the removal ends in deleting the message itself. The test without the
    // Trash leaves the flag alone and expects no delete call.
    services.removedByAll = true;
    EXPECT_EQ(DeleteMyFolderElement(id, false), 1);
    EXPECT_EQ(FindMyFolderElement(id), nullptr);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"mark 5 removed 1 deleted 1",
                                                        "confirm 5 by " + std::to_string(owner),
                                                        "delete 5 kind 0"}));
    EXPECT_EQ(CountElements(GetMyFolderTrash()), 0);
    EXPECT_EQ(GetTrashDeletesRelation()->GetEntryCount(), 0);
    EXPECT_EQ(GetMyFolderElementMap()->GetEntryCount(), 0);
    EXPECT_EQ(DeleteMyFolderElement(id, false), 1) << "an unknown id is no failure";
}

// With the Trash off, a single deletion removes the element and lowers the unread count, but the
// message itself must stay.
TEST_F(Elements, WithoutTheTrashADeletionRemovesAtOnceAndKeepsAMessageOthersStillHold)
{
    services.messages[5].eid = 5;
    SetMyFolderTrash(0, nullptr);
    const uint32_t id = AddMessage(GetMyFolderInbox(), 5, other, 100)->GetID();
    EXPECT_EQ(Unread(GetMyFolderInbox()), 1);
    EXPECT_EQ(DeleteMyFolderElement(id, false), 1);
    EXPECT_EQ(FindMyFolderElement(id), nullptr);
    EXPECT_EQ(Unread(GetMyFolderInbox()), 0);
    EXPECT_EQ(CountElements(GetMyFolderInbox()), 0);
    // rfind with position 0 can match just at the start of the text, so npos means that the call
    // does not begin with "delete".
    for (const std::string& call : services.calls)
        EXPECT_EQ(call.rfind("delete", 0), std::string::npos) << call;
}

// The result here is 1 for a removed element and 0 for an unknown one. DeleteMyFolderElement
// differs: it returns 1 for an unknown id as well.
TEST_F(Elements, RemovingOneElementSaysWhetherItWasThere)
{
    services.messages[6].eid = 6;
    const uint32_t id = AddMessage(GetMyFolderInbox(), 6, other, 100)->GetID();
    EXPECT_EQ(RemoveMyFolderElements(id, false), 1);
    EXPECT_EQ(FindMyFolderElement(id), nullptr);
    EXPECT_EQ(CountElements(GetMyFolderInbox()), 0);
    // Gone, or never there: nothing was removed.
    EXPECT_EQ(RemoveMyFolderElements(id, false), 0);
    EXPECT_EQ(RemoveMyFolderElements(999999, false), 0);
}

// With true as second argument the element skips the Trash even though the Trash is on. The log
// holds the delete call alone: for the owner's own message there is no confirm and no mark.
TEST_F(Elements, PurgingOwnMessageDeletesTheMessageWithoutATrashStop)
{
    services.messages[8].eid = 8;
    const uint32_t id = AddMessage(GetMyFolderSent(), 8, owner, 100, true)->GetID();
    EXPECT_EQ(DeleteMyFolderElement(id, true), 1);
    EXPECT_EQ(FindMyFolderElement(id), nullptr);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"delete 8 kind 0"}));
}

// Two elements carry the same eid 9 and the owner's UID, one in Sent and one in the Inbox.
// Deleting the first must not mark the message as deleted while the second is still outside the
// Trash.
TEST_F(Elements, ACopyOfOwnMessageOutsideTheTrashKeepsTheMessageUndeleted)
{
    services.messages[9].eid = 9;
    const uint32_t sent = AddMessage(GetMyFolderSent(), 9, owner, 100, true)->GetID();
    const uint32_t received = AddMessage(GetMyFolderInbox(), 9, owner, 100)->GetID();
    EXPECT_EQ(FindOtherOwnMessageElement(GetMyFolderElement(sent)), received);
    EXPECT_EQ(DeleteMyFolderElement(sent, false), 1);
    EXPECT_TRUE(IsMyFolderElementInTrash(GetMyFolderElement(sent)));
    for (const std::string& call : services.calls)
        EXPECT_EQ(call.rfind("mark", 0), std::string::npos) << call;
    // Once the copy is in the Trash too, the deletion is recorded.
    EXPECT_EQ(DeleteMyFolderElement(received, false), 1);
    EXPECT_EQ(services.calls.back(), "mark 9 removed 0 deleted 1");
}

// The clock is set back to age the two elements: one enters the Trash 6 days before start, the
// other 4 days. With the default of 5 keep days, the first has expired and the second has not.
TEST_F(Elements, TrashCleanUpHonoursKeepDaysAndItsInterval)
{
    HFolder* inbox = GetMyFolderInbox();
    const uint32_t old = AddMessage(inbox, 1, other, 100)->GetID();
    const uint32_t recent = AddMessage(inbox, 2, other, 101)->GetID();
    const int32_t start = system.now;
    system.now = start - 6 * kDay;
    MoveElementToTrash(old);
    system.now = start - 4 * kDay;
    MoveElementToTrash(recent);
    system.now = start;
    Reload();

    // The result is 1 although the expired message stays, so the return value does not tell
    // whether anything was removed.
    EXPECT_EQ(CleanMyFolderTrash(false), 1);
    EXPECT_NE(FindMyFolderElement(old), nullptr) << "messages wait for a clean-up that includes them";
    // Dropping the time of the last clean-up lets the next call run at once instead of being held
    // back by the interval.
    GetMyFolderObject()->RemoveProperty("CleanTrashTime");
    EXPECT_EQ(CleanMyFolderTrash(true), 1);
    EXPECT_EQ(FindMyFolderElement(old), nullptr);
    EXPECT_NE(FindMyFolderElement(recent), nullptr);

    system.now = start + 300;
    // With 3 keep days the 4-day-old element has expired too, so the interval alone explains why
    // it is still there at 300 seconds. One second later it goes.
    GetMyFolderObject()->SetProperty("Dusts", 3);
    EXPECT_EQ(CleanMyFolderTrash(true), 1);
    EXPECT_NE(FindMyFolderElement(recent), nullptr) << "within 300 seconds of the last clean-up";
    system.now = start + 301;
    EXPECT_EQ(CleanMyFolderTrash(true), 1);
    EXPECT_EQ(FindMyFolderElement(recent), nullptr);
}

// Without a stored value, or with one below 1, the answer is 5 days; values above 10 are cut to
// 10.
TEST_F(Elements, KeepDaysAreBounded)
{
    const struct {
        int32_t dusts;
        int32_t days;
    } cases[] = {{0, 5}, {-1, 5}, {1, 1}, {10, 10}, {11, 10}};
    EXPECT_EQ(GetTrashKeepDays(), 5);
    for (const auto& c : cases) {
        GetMyFolderObject()->SetProperty("Dusts", c.dusts);
        EXPECT_EQ(GetTrashKeepDays(), c.days) << c.dusts;
    }
}

// Days outside 1 to 10 are refused on writing, whereas GetTrashKeepDays adjusts a stored value on
// reading. The refused calls also ask to turn the Trash off, so the Trash still being in use shows
// that neither half of the request was applied.
TEST_F(Elements, ARefusedTrashSettingChangesNothing)
{
    const int32_t seven = 7;
    SetMyFolderTrash(1, &seven);
    Reload();
    for (int32_t bad : {0, 11, -1}) {
        EXPECT_EQ(ThrownText([&] { SetMyFolderTrash(0, &bad); }), "server 10201") << bad;
        EXPECT_TRUE(IsMyFolderTrashUsed());
        EXPECT_EQ(GetTrashKeepDays(), 7);
    }
    EXPECT_FALSE(HasChanges());
}

// Removal works in portions with a commit after each, and drops the handled ids from the caller's
// list. What is left in the list is therefore exactly what a repeated call still has to do.
TEST_F(Elements, BulkRemovalStopsAtTheDeadlineAndARepeatFinishes)
{
    // With the Trash off, the elements are removed outright instead of being moved.
    SetMyFolderTrash(0, nullptr);
    const int32_t start = 1800000000;
    SetNow(start);
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 250; ++i)
        ids.push_back(AddMessage(GetMyFolderInbox(), 1000 + i, other, 100 + static_cast<int32_t>(i))->GetID());
    ids.insert(ids.begin() + 10, 777777);  // gone already: skipped
    Reload();
    // Each portion commit reloads the store; the second one is past the deadline.
    ExpireAtSecondCommit(start);
    bool timedOut = false;
    EXPECT_EQ(RemoveMessageElements(ids, false, &timedOut), 1);
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(services.commits, 2);
    // 251 ids went in and 48 remain. The unknown id was used up without removing anything, so 202
    // of the 250 elements are gone, and 250 - 202 = 48 matches the map, the folder and the unread
    // count.
    EXPECT_EQ(ids.size(), 251u - 203u) << "202 removed plus the unknown id";
    EXPECT_EQ(GetMyFolderElementMap()->GetEntryCount(), 48);
    EXPECT_EQ(CountElements(GetMyFolderInbox()), 48);
    EXPECT_EQ(Unread(GetMyFolderInbox()), 48);

    // The next request has its own deadline and finishes the list.
    GetElementRemovalDeadline().Reset();
    // The commit hook is still installed, but it moves the clock at commit number 2 alone. Commits
    // of this second run count from 3, so they just reload.
    timedOut = false;
    EXPECT_EQ(RemoveMessageElements(ids, false, &timedOut), 1);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(GetMyFolderElementMap()->GetEntryCount(), 0);
    EXPECT_EQ(CountElements(GetMyFolderInbox()), 0);
    EXPECT_EQ(GetFolderWhatsNewRelation(GetMyFolderInbox())->GetEntryCount(), 0);
    EXPECT_EQ(Unread(GetMyFolderInbox()), 0);
}

// An empty list returns 0, while closed stores raise an error before any element is touched. The
// timeout pointer may be null in both calls.
TEST_F(Elements, BulkRemovalNeedsItsStoresAndAList)
{
    std::vector<uint32_t> none;
    EXPECT_EQ(RemoveMessageElements(none, false, nullptr), 0);
    std::vector<uint32_t> ids{AddMessage(GetMyFolderInbox(), 1, other, 100)->GetID()};
    services.storesOpen = false;
    EXPECT_EQ(ThrownText([&] { RemoveMessageElements(ids, false, nullptr); }), "server 101");
    EXPECT_NE(FindMyFolderElement(ids[0]), nullptr);
}

// Marking lowers the count once per unread received message; a sent message, or a second marking
// of the same element, leaves it alone.
TEST_F(Elements, MarkingReadCountsOnlyUnreadReceivedMessages)
{
    HFolder* inbox = GetMyFolderInbox();
    HTarget* unread = AddMessage(inbox, 1, other, 100);
    HTarget* sent = AddMessage(inbox, 2, owner, 101, true);
    sent->SetProperty("Sent", 1);
    // The count is set by hand to 3, well above the floor of zero, so a wrong extra decrement
    // would show.
    inbox->SetProperty("UnreadCount", 3);
    MarkMyFolderElementRead(sent);
    EXPECT_EQ(Unread(inbox), 3);
    MarkMyFolderElementRead(unread);
    EXPECT_EQ(Unread(inbox), 2);
    EXPECT_TRUE(IsMyFolderElementRead(unread));
    MarkMyFolderElementRead(unread);
    EXPECT_EQ(Unread(inbox), 2);
}

// Elements 4 in the Inbox and 4 in Sent are copies of one message. Confirming the first clears
// both, and message 5 stays unconfirmed.
TEST_F(Elements, ConfirmationClearsEveryCopyOfTheMessage)
{
    HTarget* first = AddMessage(GetMyFolderInbox(), 4, other, 100);
    HTarget* copy = AddMessage(GetMyFolderSent(), 4, other, 100);
    HTarget* unrelated = AddMessage(GetMyFolderInbox(), 5, other, 100);
    for (HTarget* element : {first, copy, unrelated}) {
        SetUnconfirmedMessageElement(element);
        // All three entries share the stamp 100, so the one entry left at the end shows that
        // clearing goes by message and not by time.
        AddUnconfirmedElement(element, 100);
    }
    // The IDs are taken before the reload, since the elements are looked up again by ID
    // afterwards.
    const uint32_t firstID = first->GetID(), copyID = copy->GetID(), unrelatedID = unrelated->GetID();
    Reload();
    EXPECT_EQ(ConfirmMyFolderElement(firstID, 4, 100), 0);
    EXPECT_TRUE(IsConfirmedMessageElement(GetMyFolderElement(firstID)));
    EXPECT_TRUE(IsConfirmedMessageElement(GetMyFolderElement(copyID)));
    EXPECT_FALSE(IsConfirmedMessageElement(GetMyFolderElement(unrelatedID)));
    EXPECT_EQ(GetUnconfirmedRelation()->GetEntryCount(), 1);
}

// Registering a second copy still reports 1 but adds no entry, and a memo is refused with 0. The
// index belongs to the sender named by the UID, here the other user.
TEST_F(Elements, TheSenderIndexHoldsEachMessageOnce)
{
    HTarget* first = AddMessage(GetMyFolderInbox(), 4, other, 100);
    HTarget* copy = AddMessage(GetMyFolderSent(), 4, other, 100);
    HTarget* memo = CreateMyFolderElement(GetMyFolderElementMap(), "Memo", 100, 100);
    EXPECT_EQ(RegisterSenderElement(first), 1);
    EXPECT_EQ(RegisterSenderElement(copy), 1) << "the message is registered already";
    EXPECT_EQ(RegisterSenderElement(memo), 0);
    auto* sentDist = dynamic_cast<HTimeStampMap*>(GetSenderObject(other)->GetRelation("SentDist", RELATION_MAP, nullptr));
    ASSERT_NE(sentDist, nullptr);
    EXPECT_EQ(sentDist->GetEntryCount(), 1);
}

}  // namespace

namespace {

// An element is tied to its folder by two links. With WFolder removed, the folder can still be
// found through the remaining link, but a move refuses to work on the half-linked element and
// throws 101.
TEST_F(Elements, AnElementWhoseTwoLinksDisagreeIsNotMoved)
{
    const uint32_t work = AddMyFolder("Work", "", 0);
    HTarget* element = AddMessage(GetMyFolderInbox(), 5, other, 100);
    ASSERT_EQ(element->RemoveRelation("WFolder"), 1);
    const uint32_t id = element->GetID();
    Reload();
    EXPECT_EQ(ThrownText([&] { MoveMyFolderElement(id, GetMyFolder(work)); }), "server 101");
    EXPECT_EQ(GetElementFolder(GetMyFolderElement(id)), GetMyFolderInbox());
}

}  // namespace

// Tests of personal-folder filters, subscriptions and the latest what's-new entry.
#include <gtest/gtest.h>

#include "MyFolderFixture.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderFilters.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolderWhatsNew.h"
#include "QVObject/myfolder/MyFolders.h"
#include "objects/model/HContainerList.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Adds two helpers to the shared fixture. NewMessage leaves the element without a folder, so that
// a test can let the filters choose one, and Filter fetches a stored filter by ID, which also
// works after a reload has replaced the objects.
class Filters : public MyFolderTest {
protected:
    // A new message element (not yet in a folder) with subject and creator.
    HTarget* NewMessage(uint32_t eid, const char* subject, const char* creator)
    {
        // Unlike AddMessage, this sets no Read property; once placed, such an element still counts
        // as unread.
        HTarget* element = CreateMyFolderElement(GetMyFolderElementMap(), "Message", 100, 100);
        element->SetProperty("EID", eid);
        element->SetProperty("Subject", subject);
        element->SetProperty("Creator", creator);
        return element;
    }
    HTarget* Filter(uint32_t id) { return InterfaceOf<HTarget>(GetMyFolderFilterList()->GetByID(id)); }
};

// The form's single condition is dropped when stored: neither ConditionCount nor Type0 is kept,
// though the filter itself remains with Message set to 1. A filter without conditions does not act
// as a catch-all, so the element falls through to the Inbox.
TEST_F(Filters, TheBlankConditionIsStoredAsNoConditionAndMatchesNothing)
{
    const uint32_t folder = AddMyFolder("Reports", "", 0);
    FakeRequest form;
    form.Set("Name", "Everything").Set("ConditionCount", 1).Set("Type0", "Subject").Set("Text0", "").Set("Expr0", "CO");
    const uint32_t id = AddMyFolderFilter(&form, folder);
    Reload();
    HTarget* filter = Filter(id);
    EXPECT_TRUE(filter->GetProperty("ConditionCount")->IsEmpty());
    EXPECT_TRUE(filter->GetProperty("Type0")->IsEmpty());
    EXPECT_EQ(filter->GetProperty("Message")->GetInt(), 1);
    EXPECT_EQ(FindFilterFolder(NewMessage(1, "anything", "someone")), GetMyFolderInbox());
}

// Filters are tried in the order in which they were added, and an element that none of them
// matches goes to the Inbox.
TEST_F(Filters, TheFirstMatchingFilterPlacesTheElement)
{
    const uint32_t reports = AddMyFolder("Reports", "", 0);
    const uint32_t boss = AddMyFolder("Boss", "", 0);
    FakeRequest first;
    first.Set("Name", "reports").Set("ConditionCount", 1).Set("Type0", "Subject").Set("Text0", "report").Set("Expr0", "CO");
    FakeRequest second;
    second.Set("Name", "boss").Set("ConditionCount", 1).Set("Type0", "From").Set("Text0", "Tanaka").Set("Expr0", "SA");
    AddMyFolderFilter(&first, reports);
    AddMyFolderFilter(&second, boss);
    Reload();

    // This element meets both filters, by subject and by creator. Reports wins because its filter
    // was added first.
    HTarget* both = NewMessage(1, "weekly report", "tanaka");
    PlaceElementByFilters(both);
    EXPECT_EQ(GetElementFolder(both)->GetID(), reports);
    EXPECT_EQ(Unread(GetMyFolder(reports)), 1);
    // The stored text is "Tanaka", so this creator and the lower-case one show that the comparison
    // ignores case.
    HTarget* fromBoss = NewMessage(2, "lunch", "TANAKA");
    PlaceElementByFilters(fromBoss);
    EXPECT_EQ(GetElementFolder(fromBoss)->GetID(), boss);
    HTarget* neither = NewMessage(3, "lunch", "suzuki");
    PlaceElementByFilters(neither);
    EXPECT_EQ(GetElementFolder(neither), GetMyFolderInbox());
}

// A negative receiver condition holds when no receiver breaks it, while a positive one needs a
// single matching receiver.
TEST_F(Filters, ReceiversMustAllPassANegativeCondition)
{
    // A reference into the fake's own table, so the changes made in the loop are what the filter
    // code sees in GetReceiverNames.
    FakeMessage& message = services.messages[5];
    message.eid = 5;
    FakeRequest form;
    form.Set("Name", "no x").Set("ConditionCount", 1).Set("Type0", "to").Set("Text0", "x").Set("Expr0", "nco");
    const uint32_t folder = AddMyFolder("NoX", "", 0);
    HTarget* filter = Filter(AddMyFolderFilter(&form, folder));
    // "xavier" contains x and spoils the second case. An empty but known receiver list passes, as
    // nobody breaks the condition. In the last case "Sato" alone would pass, but hasReceivers is
    // false and the result is no match.
    const struct {
        std::vector<std::string> names;
        bool hasReceivers;
        bool match;
    } cases[] = {
        {{"Sato", "Ito"}, true, true},
        {{"Sato", "xavier"}, true, false},
        {{}, true, true},
        {{"Sato"}, false, false},
    };
    for (const auto& c : cases) {
        message.receiverNames = c.names;
        message.hasReceivers = c.hasReceivers;
        EXPECT_EQ(MatchFilterConditions("s", "c", 0, 5, filter), c.match) << c.names.size();
    }
    // Message 6 is not in the table, so FindMessage returns null and even the negative condition
    // fails.
    EXPECT_FALSE(MatchFilterConditions("s", "c", 0, 6, filter)) << "no message: no receivers";
    // The same names now match under CO, because "xavier" alone is enough.
    form.Set("Expr0", "CO");
    ModifyMyFolderFilter(filter->GetID(), &form, folder);
    message.receiverNames = {"Sato", "xavier"};
    message.hasReceivers = true;
    EXPECT_TRUE(MatchFilterConditions("s", "c", 0, 5, Filter(filter->GetID())));
}

// Covers filters that keep their conditions in fixed fields instead of numbered ones. The fields
// that are set must hold together, so each step adds or changes one field and checks the result
// again.
TEST_F(Filters, LegacyFilters)
{
    FakeMessage& message = services.messages[5];
    message.eid = 5;
    message.receiverNames = {"Yamada Taro"};
    HTarget* filter = InterfaceOf<HTarget>(CreateObjectByClassName("Object", GetMyFolderFilterList()));
    GetMyFolderFilterList()->AddTail(filter);
    filter->SetProperty("Message", 1);
    // BE compares the start of the subject and respects case: "Re: plans" passes and "re: plans"
    // does not.
    filter->SetProperty("SubjectExpr", "BE");
    filter->SetProperty("Subject", "Re:");
    EXPECT_TRUE(MatchLegacyFilter("Re: plans", "a", 0, 5, filter));
    EXPECT_FALSE(MatchLegacyFilter("re: plans", "a", 0, 5, filter));
    // Receivers are compared in part and without regard to case, so "YAMADA" finds "Yamada Taro".
    filter->SetProperty("To", "YAMADA");
    EXPECT_TRUE(MatchLegacyFilter("Re: plans", "a", 0, 5, filter));
    // From is also a partial match: "Mr Ito" passes, an empty creator does not.
    filter->SetProperty("From", "Ito");
    EXPECT_FALSE(MatchLegacyFilter("Re: plans", "", 0, 5, filter));
    EXPECT_TRUE(MatchLegacyFilter("Re: plans", "Mr Ito", 0, 5, filter));
    // SA wants the whole subject, and "Re: plans" is more than "Re:".
    filter->SetProperty("SubjectExpr", "SA");
    EXPECT_FALSE(MatchLegacyFilter("Re: plans", "Mr Ito", 0, 5, filter));
    // With Message at 0 the filter does not apply to messages at all. BE is put back so that the
    // subject would match and this flag alone decides.
    filter->SetProperty("Message", 0);
    filter->SetProperty("SubjectExpr", "BE");
    EXPECT_FALSE(MatchLegacyFilter("Re: plans", "Mr Ito", 0, 5, filter));
}

// Each refusal must come before the first write: a form that fails may not leave a half-changed
// filter or a new folder behind.
TEST_F(Filters, RefusedFilterFormsChangeNothing)
{
    const uint32_t trash = GetMyFolderTrash()->GetID();
    const uint32_t folder = AddMyFolder("F", "", 0);
    // Returns the form it was given, so a case can replace one field of the valid form in the same
    // statement.
    auto fill = [](FakeRequest& form) -> FakeRequest& {
        return form.Set("Name", "ok").Set("ConditionCount", 1).Set("Type0", "Subject").Set("Text0", "a").Set("Expr0", "CO");
    };
    FakeRequest good, intoTrash, badName, tooMany;
    fill(good);
    fill(intoTrash);
    // The byte C3 opens a two-byte UTF-8 sequence, and here the second byte does not follow.
    fill(badName).Set("Name", "\xc3");
    fill(tooMany).Set("ConditionCount", 1001);
    // Added before the reload, so that the commit leaves no pending changes and HasChanges reports
    // just what the refused calls do.
    const uint32_t existing = AddMyFolderFilter(&good, folder);
    Reload();
    const struct {
        const char* name;
        std::function<void()> action;
        const char* thrown;
    } cases[] = {
        {"add into the Trash", [&] { AddMyFolderFilter(&intoTrash, trash); }, "server 14606"},
        {"modify into the Trash", [&] { ModifyMyFolderFilter(existing, &intoTrash, trash); }, "server 14606"},
        {"name not UTF-8", [&] { AddMyFolderFilter(&badName, folder); }, "server 10204"},
        {"too many conditions", [&] { ModifyMyFolderFilter(existing, &tooMany, folder); }, "server 14608"},
        {"unknown folder", [&] { AddMyFolderFilter(&good, 987654); }, "server 501"},
        {"unknown filter", [&] { ModifyMyFolderFilter(987654, &good, folder); }, "server 501"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThrownText(c.action), c.thrown) << c.name;
        EXPECT_FALSE(HasChanges()) << c.name;
    }
    EXPECT_EQ(GetMyFolderFilterList()->GetCount(), 1);
    EXPECT_STREQ(Filter(existing)->GetProperty("Type0")->GetText(), "Subject");
}

// Folder ID 0 asks for a new folder, which takes the filter's name, here "Travel". The filter can
// later be pointed at another folder, and once it is deleted the same subject goes to the Inbox
// again.
TEST_F(Filters, AFilterWithoutFolderMakesOneAndCanMoveToAnother)
{
    FakeRequest form;
    form.Set("Name", "Travel").Set("ConditionCount", 1).Set("Type0", "Subject").Set("Text0", "trip").Set("Expr0", "CO");
    const uint32_t id = AddMyFolderFilter(&form, 0);
    HFolder* made = FindFilterFolder(NewMessage(1, "trip plan", "a"));
    EXPECT_STREQ(made->GetProperty("Name")->GetText(), "Travel");
    const uint32_t otherFolder = AddMyFolder("Other", "", 0);
    // The result is the ID of the folder the filter now leads to.
    EXPECT_EQ(SetMyFolderFilterFields(Filter(id), &form, otherFolder), otherFolder);
    EXPECT_EQ(FindFilterFolder(NewMessage(2, "trip plan", "a"))->GetID(), otherFolder);
    EXPECT_EQ(DeleteMyFolderFilter(id), 1);
    EXPECT_EQ(FindFilterFolder(NewMessage(3, "trip plan", "a")), GetMyFolderInbox());
}

// While the Trash is on, the filter does place the element there; once it is off, the same filter
// is passed over and the element lands in the Inbox.
TEST_F(Filters, AFilterIntoTheTrashIsSkippedWhileTheTrashIsOff)
{
    // Stored before the Trash refusal existed: the filter is linked by hand.
    HTarget* filter = InterfaceOf<HTarget>(CreateObjectByClassName("Object", GetMyFolderFilterList()));
    GetMyFolderFilterList()->AddTail(filter);
    filter->SetProperty("Message", 1);
    filter->SetProperty("ConditionCount", 1);
    filter->SetProperty("Type0", "Subject");
    filter->SetProperty("Text0", "spam");
    filter->SetProperty("Expr0", "CO");
    HFolder* trash = GetMyFolderTrash();
    GetRelationObject(trash, "Filters", RELATION_LIST, "Folder", "Relation");
    ASSERT_EQ(filter->AddRelation("Folder", trash, "Filters", RELATION_LIST_LINK), 1);

    HTarget* first = NewMessage(1, "spam offer", "x");
    PlaceElementByFilters(first);
    EXPECT_TRUE(IsMyFolderElementInTrash(first));
    // The element never was in the Inbox, yet FID names it as the folder of origin.
    EXPECT_EQ(first->GetProperty("FID")->GetDWord(), GetMyFolderInbox()->GetID());
    SetMyFolderTrash(0, nullptr);
    HTarget* second = NewMessage(2, "spam offer", "x");
    PlaceElementByFilters(second);
    EXPECT_EQ(GetElementFolder(second), GetMyFolderInbox());
}

// Checks which folders can be subscribed and how a change spreads to subfolders.
TEST_F(Filters, SubscriptionsFollowFolderKeys)
{
    const uint32_t top = AddMyFolder("Top", "", 0);
    const uint32_t sub = AddMyFolder("Sub", "", top);
    // With true as last argument the setting reaches the subfolder as well, so both Top and Sub
    // change together.
    SetMyFolderSubscribe(GetMyFolder(top), false, true);
    EXPECT_EQ(IsMyFolderSubscribed(top), 0);
    EXPECT_EQ(IsMyFolderSubscribed(sub), 0);
    SetMyFolderSubscribe(GetMyFolder(top), true, true);
    EXPECT_EQ(IsMyFolderSubscribed(top), 1);
    EXPECT_EQ(IsMyFolderSubscribed(sub), 1);
    SetMyFolderSubscribe(GetMyFolderInbox(), false, false);
    EXPECT_EQ(IsMyFolderSubscribed(GetMyFolderInbox()->GetID()), 0);
    EXPECT_EQ(IsMyFolderSubscribed(GetMyFolderUnsent()->GetID()), 0);
    const int32_t before = GetSubscribeSet()->GetCount();
    // The Trash and the root cannot be subscribed: both calls pass without error but leave the set
    // at its former size.
    SetMyFolderSubscribe(GetMyFolderTrash(), true, true);
    SetMyFolderSubscribe(GetMyFolderRoot(), true, true);
    EXPECT_EQ(GetSubscribeSet()->GetCount(), before);
    EXPECT_EQ(IsMyFolderSubscribed(GetMyFolderTrash()->GetID()), 0);

    // Of the four entries, two are stored: "unsent" and the folder ID. "Inbox" in this spelling
    // and "trash" are dropped, and names come before IDs in the set.
    SetMyFolderSubscribeSet({"unsent", "Inbox", "trash"}, {sub});
    HValues* set = GetSubscribeSet();
    ASSERT_EQ(set->GetCount(), 2);
    EXPECT_STREQ(set->GetAt(0)->GetText(), "unsent");
    EXPECT_EQ(set->GetAt(1)->GetInt(), static_cast<int32_t>(sub));
}

// The second argument of the query decides its reach: true looks at the one element, false also
// accepts another element of the same message that is still subscribed.
TEST_F(Filters, AnUnsubscribedElementStillCountsThroughASubscribedCopy)
{
    const uint32_t otherFolder = AddMyFolder("Other", "", 0);
    HTarget* inInbox = AddMessage(GetMyFolderInbox(), 5, other, 100);
    HTarget* copy = AddMessage(GetMyFolder(otherFolder), 5, other, 100);
    const uint32_t id = inInbox->GetID();
    MarkMyFolderElementUnsubscribed(id);
    EXPECT_EQ(IsMyFolderElementSubscribed(id, true), 0);
    EXPECT_EQ(IsMyFolderElementSubscribed(id, false), 1);
    MarkMyFolderElementUnsubscribed(copy->GetID());
    EXPECT_EQ(IsMyFolderElementSubscribed(id, false), 0);
    // This call takes the mark away again: afterwards the element counts as subscribed on its own.
    UnsubscribeMyFolderElement(id);
    EXPECT_EQ(IsMyFolderElementSubscribed(id, true), 1);
    EXPECT_EQ(IsMyFolderElementSubscribed(987654, false), 0);

    // IsOutReceiver now answers true for message 5, and marking is refused with 14818. The reload
    // beforehand clears pending changes, so HasChanges covers the refused call alone.
    services.leftMessages.insert(5);
    Reload();
    EXPECT_EQ(ThrownText([&] { MarkMyFolderElementUnsubscribed(id); }), "server 14818");
    EXPECT_FALSE(HasChanges());
}

// A folder can be named by key or by ID. Without an entry to report, the result is 0 and the list
// stays as it was.
TEST_F(Filters, TheLatestWhatsNewEntryOfAFolder)
{
    HItems<HSmartLastElement> list;
    const uint32_t empty = AddMyFolder("Empty", "", 0);
    EXPECT_EQ(GetFolderWhatsNewHead(list, nullptr, empty), 0);
    EXPECT_EQ(GetFolderWhatsNewHead(list, nullptr, 987654), 0);
    EXPECT_EQ(GetFolderWhatsNewHead(list, "Inbox", 0), 0) << "no Inbox yet";
    AddMessage(GetMyFolderInbox(), 1, other, 100);
    // The newest stamp, 300, is on the message added second of three, so picking the last one
    // added would give the wrong entry.
    HTarget* latest = AddMessage(GetMyFolderInbox(), 2, other, 300);
    latest->SetProperty("DeleteTime", HValue().SetTimeStamp(400));
    AddMessage(GetMyFolderInbox(), 3, other, 200);
    HTarget* memo = CreateMyFolderElement(GetMyFolderElementMap(), "Memo", 50, 50);
    PutElementIntoFolder(memo, GetMyFolder(empty), false);
    // An unreadable MTime does not hide the entry; it is reported with an mtime of 0.
    memo->SetProperty("MTime", "not a stamp");

    EXPECT_EQ(GetFolderWhatsNewHead(list, "Inbox", 0), 1);
    EXPECT_EQ(GetFolderWhatsNewHead(list, nullptr, empty), 1);
    // The three calls that returned 0 added nothing, so the list holds the two later results in
    // call order.
    ASSERT_EQ(list.GetCount(), 2);
    auto position = list.GetHeadPosition();
    HSmartLastElement* inbox = list.GetNextItem(position);
    EXPECT_EQ(inbox->folderName, "Inbox");
    EXPECT_EQ(inbox->entry, latest);
    EXPECT_EQ(inbox->mtime, 300);
    EXPECT_EQ(inbox->deleteTime.GetTimeStamp(), 400);
    EXPECT_TRUE(inbox->outTime.IsEmpty());
    HSmartLastElement* folder = list.GetNextItem(position);
    EXPECT_EQ(folder->folderID, empty);
    EXPECT_EQ(folder->mtime, 0);
    list.DeleteAll();
}

}  // namespace

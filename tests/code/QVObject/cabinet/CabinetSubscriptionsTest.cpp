// Subscriptions and the changed-file lists: a user's own subscriptions (also
// down a subtree), the administrator's forced ones (users, groups, everybody),
// who gets a changed file at the front of "NotifyFiles" (not the changer,
// not one who may not read), the trimming of old, future and vanished
// entries, "IsFileUpdated", and the user's view settings and read times.
#include <cstdint>
#include <vector>

#include "CabinetTestSupport.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HUniqueDWordArray.h"
#include "objects/model/HValues.h"

namespace {

class CabinetSubscriptionsTest : public CabinetTest {
protected:
    std::vector<uint32_t> Notified(HObject* user)
    {
        std::vector<uint32_t> ids;
        auto* list = dynamic_cast<HValues*>(HCabinetLogic::GetUserEntry(user->GetID())->GetObject("NotifyFiles"));
        for (HVectorIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
            ids.push_back(it->GetNext()->GetDWord());
        return ids;
    }
    HTarget* ChangedFile(HSharedFolder* folder, HTarget* by, int32_t secondsAgo)
    {
        HTarget* file = NewFile(folder, "f");
        file->SetProperty("CTime", HValue().SetTimeStamp(system.requestTime - secondsAgo));
        file->SetProperty("UID", by->GetID());
        return file;
    }
    std::vector<uint32_t> Collected(HSharedFolder* folder)
    {
        HUniqueDWordArray ids;
        HCabinetLogic::CollectSubscribers(folder, ids);
        std::vector<uint32_t> out;
        for (HVectorIterator* it = ids.GetIterator(); it->HasNext();)
            out.push_back(it->GetNext()->GetDWord());
        return out;
    }
};

TEST_F(CabinetSubscriptionsTest, SubscribingGoesDownTheSubtreeAndUnsubscribingForgetsTheFiles)
{
    HSharedFolder* a = NewFolder("A");
    HSharedFolder* b = NewFolder("B", a);
    As(second);
    HCabinetLogic::SubscribeFolder(a->GetID(), true, true);
    HCabinetLogic::SubscribeFolder(a->GetID(), true, true);
    EXPECT_TRUE(HCabinetLogic::IsSubscribedFolder(a, second->GetID()));
    EXPECT_TRUE(HCabinetLogic::IsSubscribedFolder(b, second->GetID()));
    EXPECT_EQ(dynamic_cast<HValues*>(a->GetObject("Subscribes"))->GetCount(), 1);
    As(owner);
    HTarget* file = ChangedFile(b, owner, 10);
    HCabinetLogic::NotifyFileChanged(file, false);
    EXPECT_EQ(Notified(second), std::vector<uint32_t>{file->GetID()});
    As(second);
    HCabinetLogic::SubscribeFolder(a->GetID(), false, false);
    EXPECT_FALSE(HCabinetLogic::IsSubscribedFolder(a, second->GetID()));
    EXPECT_TRUE(HCabinetLogic::IsSubscribedFolder(b, second->GetID()));
    HCabinetLogic::SubscribeFolder(b->GetID(), false, false);
    EXPECT_TRUE(Notified(second).empty());
}

TEST_F(CabinetSubscriptionsTest, AChangeReachesTheOtherSubscribersWhoMayReadAtTheFront)
{
    HSharedFolder* team = NewFolder("Team");
    Grant(team, {{owner, HAccess::kFull}, {second, HAccess::kRead}});
    HSharedFolder* folder = NewFolder("Docs", team);
    for (HTarget* user : {owner, second, member}) {
        As(user);
        HCabinetLogic::GetUserEntry(user->GetID());
    }
    // The member subscribes while he may not read: the listing is still his,
    // but no notice reaches him.
    auto* subscribes = dynamic_cast<HValues*>(GetChildObject(folder, "Subscribes", IFACE_VECTOR, "Items"));
    for (HTarget* user : {owner, second, member})
        subscribes->Add(HValue().SetInt(static_cast<int32_t>(user->GetID())));
    As(owner);
    HTarget* first = ChangedFile(folder, owner, 100);
    HTarget* later = ChangedFile(folder, owner, 50);
    HCabinetLogic::NotifyFileChanged(first, false);
    HCabinetLogic::NotifyFileChanged(later, false);
    EXPECT_EQ(Notified(second), (std::vector<uint32_t>{later->GetID(), first->GetID()}));
    EXPECT_TRUE(Notified(owner).empty());
    EXPECT_TRUE(Notified(member).empty());
    // Changed again: moves to the front; removed: gone from every list.
    HCabinetLogic::NotifyFileChanged(first, false);
    EXPECT_EQ(Notified(second), (std::vector<uint32_t>{first->GetID(), later->GetID()}));
    HCabinetLogic::NotifyFileChanged(first, true);
    EXPECT_EQ(Notified(second), std::vector<uint32_t>{later->GetID()});
    HCabinetLogic::ForgetNotifiedFile(later);
    EXPECT_TRUE(Notified(second).empty());
}

TEST_F(CabinetSubscriptionsTest, OldFutureTimelessAndVanishedEntriesAreTrimmedFromTheOldEnd)
{
    HSharedFolder* folder = NewFolder("Docs");
    const int32_t month = 2678400;
    HTarget* kept = ChangedFile(folder, owner, 10);
    HTarget* future = ChangedFile(folder, owner, -100);
    HTarget* old = ChangedFile(folder, owner, month + 1);
    HTarget* timeless = NewFile(folder, "t");
    HTarget* edge = ChangedFile(folder, owner, month);
    HTarget* vanished = ChangedFile(folder, owner, 5);
    auto* list = dynamic_cast<HValues*>(GetChildObject(HCabinetLogic::GetUserEntry(second->GetID()), "NotifyFiles",
                                                       IFACE_VECTOR, "Items"));
    // Newest first: the trim starts at the end and stops at the first that stays.
    for (HTarget* file : {kept, edge, future, old, timeless, vanished})
        list->Add(HValue().SetInt(static_cast<int32_t>(file->GetID())));
    ASSERT_EQ(HCabinetLogic::GetFiles()->RemoveByID(vanished->GetID()), 1);
    HTarget* changed = ChangedFile(folder, owner, 1);
    HCabinetLogic::UpdateNotifyFiles(changed, second->GetID(), false);
    EXPECT_EQ(Notified(second), (std::vector<uint32_t>{changed->GetID(), kept->GetID(), edge->GetID()}));
}

TEST_F(CabinetSubscriptionsTest, ForcedSubscriptionsComeFromTheTopLevelFolder)
{
    HSharedFolder* top = NewFolder("Top");
    HSharedFolder* below = NewFolder("Below", top);
    HCabinetLogic::SetAdminSubscribes(top, {sales->GetID(), second->GetID()});
    EXPECT_TRUE(HCabinetLogic::IsForceSubscribed(below, member->GetID()));
    EXPECT_TRUE(HCabinetLogic::IsForceSubscribed(below, second->GetID()));
    EXPECT_FALSE(HCabinetLogic::IsForceSubscribed(below, owner->GetID()));
    EXPECT_EQ(Collected(below), (std::vector<uint32_t>{member->GetID(), second->GetID()}));
    // 0 goes to the front and means everybody.
    HCabinetLogic::SetAdminSubscribes(top, {second->GetID(), 0});
    auto* forced = dynamic_cast<HValues*>(top->GetObject("AdminSubscribes"));
    EXPECT_EQ(forced->GetAt(0)->GetInt(), 0);
    EXPECT_TRUE(HCabinetLogic::IsForceSubscribed(below, owner->GetID()));
    EXPECT_EQ(Collected(below), (std::vector<uint32_t>{owner->GetID(), second->GetID(), member->GetID(),
                                                      admin->GetID()}));
    // Forced rules do not reach the root folder's own files.
    EXPECT_FALSE(HCabinetLogic::IsForceSubscribed(HCabinetLogic::GetRootFolder(), owner->GetID()));
}

TEST_F(CabinetSubscriptionsTest, AdminSubscribeFolderTakesEveryUidOfTheRequest)
{
    HSharedFolder* group = HCabinetLogic::GetGroupFolder(sales->GetID());
    const std::string ownerID = std::to_string(owner->GetID());
    const std::string secondID = std::to_string(second->GetID());
    AsAdmin();
    EXPECT_EQ(HCabinetLogic::AdminSubscribeFolder(sales->GetID(), 0,
                                                  CabinetArgs{{"UID", ownerID.c_str()}, {"uid", secondID.c_str()}}),
              1);
    EXPECT_EQ(Collected(group), (std::vector<uint32_t>{owner->GetID(), second->GetID()}));
}

TEST_F(CabinetSubscriptionsTest, IsFileUpdatedOnlyForOthersChangesWithinAMonth)
{
    HSharedFolder* folder = NewFolder("Docs");
    As(second);
    HCabinetLogic::SubscribeFolder(folder->GetID(), true, false);
    const struct {
        HTarget* by;
        int32_t secondsAgo;
        bool modified;
        bool updated;
    } cases[] = {
        {owner, 10, false, true},       {second, 10, false, false},       {owner, -10, false, false},
        {owner, 2678400, false, true},  {owner, 2678401, false, false},   {owner, 10, true, true},
        {second, 10, true, false},
    };
    for (const auto& each : cases) {
        HTarget* file = NewFile(folder, "f");
        if (each.modified) {
            file->SetProperty("CTime", HValue().SetTimeStamp(system.requestTime - 9999999));
            file->SetProperty("UID", owner->GetID());
            file->SetProperty("MTime", HValue().SetTimeStamp(system.requestTime - each.secondsAgo));
            file->SetProperty("MID", each.by->GetID());
        } else {
            file->SetProperty("CTime", HValue().SetTimeStamp(system.requestTime - each.secondsAgo));
            file->SetProperty("UID", each.by->GetID());
        }
        EXPECT_EQ(HCabinetLogic::IsFileUpdated(file->GetID()), each.updated) << each.secondsAgo;
    }
    HTarget* unsubscribed = ChangedFile(NewFolder("Other"), owner, 10);
    EXPECT_FALSE(HCabinetLogic::IsFileUpdated(unsubscribed->GetID()));
    EXPECT_FALSE(HCabinetLogic::IsFileUpdated(0));
    EXPECT_EQ(Code([] { HCabinetLogic::IsFileUpdated(99999); }), 501);
}

TEST_F(CabinetSubscriptionsTest, ViewOptionsAndReadTimesAreTheUsersOwn)
{
    HCabinetLogic::SetViewOption(5, "list", "");
    HCabinetLogic::SetViewOption(5, "", "large");
    HTarget* config = HCabinetLogic::GetPersonalConfig();
    HObject* entry = InterfaceOf<HMap>(config->GetObject("Folders"))->Lookup(HValue().SetInt(5));
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->GetProperty("View")->GetString(), "list");
    EXPECT_STREQ(entry->GetProperty("IconSize")->GetString(), "large");

    // Read marks: the oldest that is out of the last month goes, a recent one stops the trim.
    auto* read = InterfaceOf<HRecord>(GetChildObject(config, "Read", IFACE_RECORD, "Record"));
    read->SetValue(1, HValue().SetTimeStamp(system.requestTime - 2678401));
    read->SetValue(2, HValue().SetTimeStamp(system.requestTime - 10));
    read->SetValue(3, HValue().SetTimeStamp(system.requestTime - 2678401));
    HCabinetLogic::UpdateAccessTime(7);
    EXPECT_FALSE(read->HasValue(1));
    EXPECT_TRUE(read->HasValue(3));
    // Reading 2 again takes it out first, so the old 3 is the oldest now.
    HCabinetLogic::UpdateAccessTime(2);
    EXPECT_FALSE(read->HasValue(3));
    std::vector<uint32_t> order;
    for (auto position = read->GetValueList().GetHeadPosition(); position; position = position->pNext)
        order.push_back(HRecord::ValueList::ItemAt(position)->GetNumber());
    EXPECT_EQ(order, (std::vector<uint32_t>{7, 2}));
    EXPECT_EQ(read->GetValue(2)->GetTimeStamp(), system.requestTime);
    As(nullptr);
    EXPECT_EQ(Code([] { HCabinetLogic::SetViewOption(5, "x", ""); }), 10102);
    EXPECT_EQ(Code([] { HCabinetLogic::UpdateAccessTime(5); }), 10102);
    EXPECT_EQ(HCabinetLogic::CompareDWord(1, 2), -1);
    EXPECT_EQ(HCabinetLogic::CompareDWord(0xFFFFFFFFu, 2), 1);
    EXPECT_EQ(HCabinetLogic::CompareDWord(2, 2), 0);
}

}  // namespace

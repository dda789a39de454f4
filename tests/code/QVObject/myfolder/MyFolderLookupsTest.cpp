// Tests of the personal-folder data model and lookups.
#include <gtest/gtest.h>

#include "MyFolderFixture.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "ValueMakers.h"
#include "objects/model/HContainerList.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HValues.h"

namespace {

using Lookups = MyFolderTest;

// The count of 1 before and after the reload, with the same id, shows that the second call finds
// the stored trash folder and does not make another.
TEST_F(Lookups, TheTrashOfANewUserIsMadeOnceListedAndLinked)
{
    const uint32_t trash = GetMyFolderTrash()->GetID();
    EXPECT_EQ(GetMyFolderList()->GetCount(), 1);
    EXPECT_TRUE(GetMyFolderList()->ContainsID(trash));
    // Only the id is carried over this line, because the reload voids each folder pointer.
    Reload();
    HFolder* again = GetMyFolderTrash();
    EXPECT_EQ(again->GetID(), trash);
    EXPECT_STREQ(again->ClassName(), "MyFolder");
    EXPECT_EQ(GetMyFolderList()->GetCount(), 1);
    EXPECT_TRUE(IsSpecialMyFolder(again));
    EXPECT_TRUE(IsMyFolderTrash(trash));
    EXPECT_FALSE(IsMyFolderTrash(0));
}

TEST_F(Lookups, ResolveMyFolderNamesIdsAndRefusals)
{
    // A null value, the number 0 and an empty text all stand for the inbox, and names match in
    // either case.
    const uint32_t inbox = GetMyFolderInbox()->GetID();
    EXPECT_EQ(ResolveMyFolder(TextValue("trash"), true), GetMyFolderTrash()->GetID());
    EXPECT_EQ(ResolveMyFolder(TextValue("ROOT"), true), GetMyFolderRoot()->GetID());
    EXPECT_EQ(ResolveMyFolder(IntegerValue(0), true), inbox);
    EXPECT_EQ(ResolveMyFolder(HValue(), true), inbox);
    EXPECT_EQ(ResolveMyFolder(TextValue(""), true), inbox);
    // A nonzero number is handed back as it is, without a check that such a folder exists: 42
    // gives 42 although no folder was made with that id.
    EXPECT_EQ(ResolveMyFolder(IntegerValue(42), true), 42u);
    // The second argument decides what an unknown name does: false gives 0, true throws.
    EXPECT_EQ(ResolveMyFolder(TextValue("Foo"), false), 0u);
    EXPECT_EQ(ThrownText([] { ResolveMyFolder(TextValue("Foo"), true); }), "server 501");
}

TEST_F(Lookups, ElementTypesIgnoreAsciiCase)
{
    HTarget* element = CreateMyFolderElement(GetMyFolderElementMap(), "message", 10, 10);
    EXPECT_TRUE(IsMessageElement(element));
    EXPECT_FALSE(IsMemoElement(element));
    element->SetProperty("ElementType", "MEMO");
    EXPECT_TRUE(IsMemoElement(element));
    // The whole word must match, so a longer text that merely begins with "Memo" is not a memo.
    element->SetProperty("ElementType", "Memos");
    EXPECT_FALSE(IsMemoElement(element));
}

TEST_F(Lookups, SizeInKilobytesRoundsUp)
{
    // Partial kilobytes count as whole ones, so 1025 gives 2, and the result never drops below 1
    // here, even for a size of 0 or -5.
    const struct {
        int32_t size;
        int32_t kilobytes;
    } cases[] = {{1, 1}, {1024, 1}, {1025, 2}, {2048, 2}, {0, 1}, {-5, 1}};
    HTarget* element = CreateMyFolderElement(GetMyFolderElementMap(), "Memo", 10, 10);
    // Without a "Size" the derived property is empty, not 0 or 1.
    EXPECT_TRUE(element->GetProperty("SizeKB")->IsEmpty());
    for (const auto& c : cases) {
        element->SetProperty("Size", c.size);
        EXPECT_EQ(element->GetProperty("SizeKB")->GetInt(), c.kilobytes) << c.size;
    }
}

TEST_F(Lookups, UnknownIdsAreNotFound)
{
    HFolder* inbox = GetMyFolderInbox();
    EXPECT_EQ(FindMyFolder(inbox->GetID() + 1000), nullptr);
    EXPECT_EQ(ThrownText([&] { GetMyFolder(inbox->GetID() + 1000); }), "server 501");
    EXPECT_EQ(FindMyFolderElement(99999), nullptr);
    // A folder is no element, although it loads from the same store.
    EXPECT_EQ(ThrownText([&] { GetMyFolderElement(inbox->GetID()); }), "server 501");
}

TEST_F(Lookups, AGuestIsRefusedAndNothingIsMade)
{
    system.userID = 0;
    // The reload commits what the setup made, so the check for changes at the end sees only what
    // the refused calls did.
    Reload();
    EXPECT_EQ(ThrownText([] { GetMyFolderObject(); }), "server 10102");
    EXPECT_EQ(ThrownText([] { GetMyFolderInbox(); }), "server 10102");
    EXPECT_EQ(ThrownText([] { GetSenderObject(3); }), "server 10102");
    EXPECT_FALSE(HasChanges());
}

TEST_F(Lookups, TheSubscribeSetStartsWithInboxAndSent)
{
    // The first access fills the set. The second count, after the reload, shows that the two
    // defaults are not added again to a stored set.
    HValues* set = GetSubscribeSet();
    ASSERT_EQ(set->GetCount(), 2);
    EXPECT_STREQ(set->GetAt(0)->GetText(), "inbox");
    EXPECT_STREQ(set->GetAt(1)->GetText(), "sent");
    Reload();
    EXPECT_EQ(GetSubscribeSet()->GetCount(), 2);
}

TEST_F(Lookups, ElementsKeepTheirTimesAndStoreKind)
{
    HTarget* element = CreateMyFolderElement(GetMyFolderElementMap(), "Message", 100, 200);
    const uint32_t id = element->GetID();
    // The store kind is kept as text and read back as a number; "Distributed" gives 1.
    element->SetProperty("DatabaseType", "Distributed");
    Reload();
    HTarget* loaded = GetMyFolderElement(id);
    EXPECT_EQ(GetElementCTime(loaded), 100);
    EXPECT_EQ(GetElementMTime(loaded), 200);
    EXPECT_EQ(GetElementDatabaseType(id), 1);
    // Without an "MTime" the creation time stands in for it, so the result falls from 200 to 100.
    loaded->RemoveProperty("MTime");
    EXPECT_EQ(GetElementMTime(loaded), 100);
}

TEST_F(Lookups, SenderObjectsAreMadeOncePerUser)
{
    HTarget* sender = GetSenderObject(7);
    const uint32_t id = sender->GetID();
    Reload();
    EXPECT_EQ(GetSenderObject(7)->GetID(), id);
    EXPECT_NE(GetSenderObject(8)->GetID(), id);
}

}  // namespace

// Tests of personal folders (create, move, empty, delete) and memos.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MyFolderFixture.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderFilters.h"
#include "QVObject/myfolder/FolderTree.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolders.h"
#include "TXTools/values/Clock.h"
#include "objects/model/HContainerList.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

namespace {

using Folders = MyFolderTest;

// Gives null when the folder has no parent folder. The pointer may be compared with other loaded
// folders, but only until the next reload.
HFolder* ParentOf(uint32_t id)
{
    return dynamic_cast<HFolder*>(GetMyFolder(id)->GetRelation("Parent", RELATION_LIST_LINK, nullptr));
}

TEST_F(Folders, ANewFolderHangsBelowRootAndIsSubscribed)
{
    // A parent id of 0 places the folder below the root.
    const uint32_t id = AddMyFolder("Projects", "notes", 0);
    Reload();
    HFolder* folder = GetMyFolder(id);
    EXPECT_STREQ(folder->GetProperty("Name")->GetText(), "Projects");
    EXPECT_STREQ(folder->GetProperty("Memo")->GetText(), "notes");
    EXPECT_EQ(ParentOf(id), GetMyFolderRoot());
    EXPECT_EQ(folder->GetProperty("Version")->GetTimeStamp(), system.now);
    EXPECT_EQ(IsMyFolderSubscribed(id), 1);
    EXPECT_FALSE(IsSpecialMyFolder(folder));
}

TEST_F(Folders, ARefusedFolderMakesNothing)
{
    // The root is made and committed beforehand; otherwise making it on demand could count as a
    // change and hide whether the refused calls left something behind.
    GetMyFolderRoot();
    Reload();
    const int32_t before = GetMyFolderList()->GetCount();
    // The byte 0xFF never occurs in valid UTF-8. The next call has a good name but a parent id
    // that no folder has, and so fails with another error.
    EXPECT_EQ(ThrownText([] { AddMyFolder("bad \xff name", "", 0); }), "server 10204");
    EXPECT_EQ(ThrownText([] { AddMyFolder("ok", "", 424242); }), "server 501");
    EXPECT_EQ(GetMyFolderList()->GetCount(), before);
    EXPECT_FALSE(HasChanges());
}

TEST_F(Folders, MovingAFolderIntoItsOwnSubtreeIsRefusedAndChangesNothing)
{
    const uint32_t top = AddMyFolder("Top", "", 0);
    const uint32_t middle = AddMyFolder("Middle", "", top);
    const uint32_t leaf = AddMyFolder("Leaf", "", middle);
    const uint32_t elsewhere = AddMyFolder("Elsewhere", "", 0);
    Reload();
    // The folder itself, its child and its grandchild are each refused as the new parent, since
    // any of them would close a ring cut off from the root. The refusal is a result of 0, not an
    // exception.
    for (uint32_t target : {top, middle, leaf}) {
        EXPECT_EQ(MoveMyFolder(GetMyFolder(top), target), 0) << target;
        EXPECT_EQ(ParentOf(top), GetMyFolderRoot());
    }
    // Changing a folder with a new parent goes through the same refusal, so this path cannot build
    // a ring either.
    EXPECT_EQ(ModifyMyFolder(top, "Top", "", leaf), 0);
    EXPECT_EQ(ParentOf(top), GetMyFolderRoot());

    EXPECT_EQ(ModifyMyFolder(middle, "Middle", "", elsewhere), 1);
    Reload();
    // Only the parent of "Middle" was changed; "Leaf" comes along because it still hangs below
    // "Middle". The subtree checks then find it under "Elsewhere" and no longer under "Top".
    EXPECT_EQ(ParentOf(middle), GetMyFolder(elsewhere));
    EXPECT_EQ(ParentOf(leaf), GetMyFolder(middle));
    EXPECT_TRUE(IsFolderInSubtree(GetMyFolder(elsewhere), leaf));
    EXPECT_FALSE(IsFolderInSubtree(GetMyFolder(top), leaf));
}

TEST_F(Folders, SpecialFoldersCannotBeDeletedAndOnlyTakeAMemo)
{
    for (const char* name : {"Inbox", "Sent", "Unsent", "Trash", "Root"}) {
        const uint32_t id = GetSpecialMyFolder(name)->GetID();
        EXPECT_EQ(DeleteMyFolder(id, false, nullptr), 0) << name;
        // The call reports 1 because the memo is taken, yet the folder is still a special one
        // afterwards.
        EXPECT_EQ(ModifyMyFolder(id, "Renamed", "memo", 0), 1);
        EXPECT_TRUE(IsSpecialMyFolder(GetMyFolder(id))) << name;
        EXPECT_STREQ(GetMyFolder(id)->GetProperty("Memo")->GetText(), "memo");
    }
    EXPECT_EQ(DeleteMyFolder(0, false, nullptr), 0);
    // The five special folders were made by the loop and none was deleted. The root is itself a
    // member of the list.
    EXPECT_EQ(GetMyFolderList()->GetCount(), 5);
}

TEST_F(Folders, DeletingAFolderDeletesItsSubFoldersAndTrashesTheirElements)
{
    const uint32_t top = AddMyFolder("Top", "", 0);
    const uint32_t sub = AddMyFolder("Sub", "", top);
    // One element lies in the folder and one in its sub-folder, so the test also sees whether the
    // deletion reaches the lower level. The ids are kept because the reload voids the elements.
    const uint32_t a = AddMessage(GetMyFolder(top), 1, other, 100)->GetID();
    const uint32_t b = AddMessage(GetMyFolder(sub), 2, other, 101)->GetID();
    Reload();
    bool timedOut = false;
    EXPECT_EQ(DeleteMyFolder(top, false, &timedOut), 1);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(FindMyFolder(top), nullptr);
    EXPECT_EQ(FindMyFolder(sub), nullptr);
    EXPECT_EQ(IsMyFolderSubscribed(top), 0);
    EXPECT_FALSE(GetSubscribeSet()->Contains(HValue().SetInt(static_cast<int32_t>(sub))));
    for (uint32_t id : {a, b})
        EXPECT_TRUE(IsMyFolderElementInTrash(GetMyFolderElement(id)));
    // Both messages were added unread, and their unread counts must move to the trash with them.
    EXPECT_EQ(Unread(GetMyFolderTrash()), 2);
    Reload();
    EXPECT_EQ(GetMyFolderRoot()->GetRelation("Folders", RELATION_LIST, nullptr) != nullptr, true);
}

TEST_F(Folders, EmptyingALargeFolderStopsAtTheDeadlineAndARepeatFinishes)
{
    // The deadline is measured on the clock, so the clock is fixed before the deletion starts.
    const int32_t start = 1800000000;
    SetNow(start);
    const uint32_t folder = AddMyFolder("Big", "", 0);
    for (int32_t i = 0; i < 300; ++i)
        AddMessage(GetMyFolder(folder), 100 + static_cast<uint32_t>(i), other, 1000 + i);
    Reload();
    // Each commit of a portion now reloads the store as well, so a folder or element pointer held
    // across a commit would be void.
    ExpireAtSecondCommit(start);
    bool timedOut = false;
    // The result is 1 although the work is unfinished; only the flag tells the caller that the
    // request must be repeated.
    EXPECT_EQ(DeleteMyFolder(folder, false, &timedOut), 1);
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(services.commits, 2);
    ASSERT_NE(FindMyFolder(folder), nullptr) << "kept for the next request";
    // The two committed portions moved 202 elements in all, so 98 of the 300 remain. Both folders
    // are counted to show that none was lost or listed in both at the stop.
    EXPECT_EQ(CountElements(GetMyFolder(folder)), 300 - 202);
    EXPECT_EQ(CountElements(GetMyFolderTrash()), 202);
    EXPECT_EQ(Unread(GetMyFolder(folder)) + Unread(GetMyFolderTrash()), 300);

    // The deadline lives outside the call and has already passed. It is reset so that the repeat
    // starts with fresh time, as a new request would.
    GetFolderEmptyingDeadline().Reset();
    timedOut = false;
    EXPECT_EQ(DeleteMyFolder(folder, false, &timedOut), 1);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(FindMyFolder(folder), nullptr);
    EXPECT_EQ(CountElements(GetMyFolderTrash()), 300);
    // The trash, its index of deletions, the map of all elements and the unread count must agree
    // on 300. An element handled twice or skipped at the interruption would make one of them
    // differ.
    EXPECT_EQ(GetTrashDeletesRelation()->GetEntryCount(), 300);
    EXPECT_EQ(GetMyFolderElementMap()->GetEntryCount(), 300);
    EXPECT_EQ(Unread(GetMyFolderTrash()), 300);
}

TEST_F(Folders, EmptyingTheTrashRemovesForGood)
{
    const uint32_t id = AddMessage(GetMyFolderInbox(), 1, other, 100)->GetID();
    // Only the first message goes to the trash. The second stays in the inbox and must be the one
    // entry left in the element map.
    MoveElementToTrash(id);
    AddMessage(GetMyFolderInbox(), 2, other, 101);
    EXPECT_EQ(DeleteAllElements(GetMyFolderTrash()->GetID(), false, false, false, nullptr), 1);
    EXPECT_EQ(FindMyFolderElement(id), nullptr);
    EXPECT_EQ(GetMyFolderElementMap()->GetEntryCount(), 1);
    // With the removal stores closed, the call throws before it touches the folder, so the inbox
    // still holds its message.
    services.storesOpen = false;
    EXPECT_EQ(ThrownText([&] { DeleteAllElements(GetMyFolderInbox()->GetID(), false, false, false, nullptr); }),
              "server 101");
    EXPECT_EQ(CountElements(GetMyFolderInbox()), 1);
}

TEST_F(Folders, MemosAreCheckedPlacedAndRekeyedWhenChanged)
{
    const uint32_t inbox = GetMyFolderInbox()->GetID();
    EXPECT_EQ(ThrownText([&] { AddMemo("", "text", inbox, ""); }), "server 10204");
    // The root folder takes no memos, while an empty subject is refused with a different error.
    // The count below shows that neither attempt left an element behind.
    EXPECT_EQ(ThrownText([&] { AddMemo("s", "text", GetMyFolderRoot()->GetID(), ""); }), "server 101");
    EXPECT_EQ(GetMyFolderElementMap()->GetEntryCount(), 0);

    const uint32_t memo = AddMemo("Shopping", "milk", inbox, "<p>milk</p>");
    // A new memo does not count as unread, unlike a message added by the fixture.
    EXPECT_EQ(Unread(GetMyFolderInbox()), 0);
    EXPECT_TRUE(GetMemoRelation()->ContainsID(memo));
    Reload();
    // The clock moves on so that the new modification time differs from the old one and the change
    // of key can be seen.
    system.now += 50;
    EXPECT_EQ(ModifyMemo(memo, "Shopping", "milk, eggs", ""), 1);
    HTarget* element = GetMyFolderElement(memo);
    EXPECT_EQ(GetElementMTime(element), system.now);
    HTimeStampMap* whatsNew = GetFolderWhatsNewRelation(GetMyFolderInbox());
    EXPECT_TRUE(whatsNew->Exists(HValue().SetTimeStamp(system.now), memo));
    // The entry is keyed by the modification time. One entry under the new time means that the old
    // key was taken out; otherwise the memo would be listed twice.
    EXPECT_EQ(whatsNew->GetEntryCount(), 1);
    EXPECT_EQ(ThrownText([&] { ModifyMemo(memo, "", "x", ""); }), "server 10204");
    // A message lies in the same map as the memos, but its id is refused here as if no such memo
    // existed.
    const uint32_t message = AddMessage(GetMyFolderInbox(), 1, other, 100)->GetID();
    EXPECT_EQ(ThrownText([&] { ModifyMemo(message, "s", "x", ""); }), "server 501");
}

TEST_F(Folders, MemoLimitComparesTheTotalWithTheLimitInMebibytes)
{
    const uint32_t memo = AddMemo("Files", "", GetMyFolderInbox()->GetID(), "");
    HValues* files =
        dynamic_cast<HValues*>(GetChildObject(GetMyFolderElement(memo), "FileIDs", IFACE_VECTOR, "Items"));
    // The file id is written straight into the memo, so the total is exactly the size that the
    // fake service reports for file 501.
    files->Add(HValue().SetInt(501));
    // A limit of 0 means no limit, so 5 MiB pass. A limit of 1 is 1048576 bytes: exactly that much
    // is still allowed and one byte more exceeds it.
    const struct {
        int32_t limit;
        int64_t bytes;
        int exceeded;
    } cases[] = {{0, 5 << 20, 0}, {1, 1048576, 0}, {1, 1048577, 1}, {2, 1048577, 0}};
    for (const auto& c : cases) {
        services.fileSizes[501] = c.bytes;
        GetMyFolderConfig()->SetProperty("UserLimit", c.limit);
        // The file cabinet reports its change through FTime.
        system.now += 10;
        GetMyFolderObject()->SetProperty("FTime", HValue().SetTimeStamp(system.now));
        // The clock steps on both before and after the change is noted, so each sum is taken later
        // than the change and the next change is later than that sum. Without these steps a cached
        // total could be reused.
        system.now += 10;
        EXPECT_EQ(IsMemoLimitExceeded(0), c.exceeded) << c.limit << " MiB, " << c.bytes << " bytes";
        EXPECT_EQ(GetMemoTotalSize(), c.bytes);
    }
}

TEST_F(Folders, MemoSizesAreSummedOnlyAfterTheCabinetChanged)
{
    const uint32_t memo = AddMemo("Files", "", GetMyFolderInbox()->GetID(), "");
    dynamic_cast<HValues*>(GetChildObject(GetMyFolderElement(memo), "FileIDs", IFACE_VECTOR, "Items"))
        ->Add(HValue().SetInt(7));
    services.fileSizes[7] = 100;
    EXPECT_EQ(GetElementTotalSize(memo), 100);
    // The size changes but the cabinet reports nothing, so the earlier sum of 100 is given again.
    // Only a newer "FTime" makes the next call add up the sizes and find 200.
    services.fileSizes[7] = 200;
    EXPECT_EQ(GetElementTotalSize(memo), 100) << "cached";
    system.now += 5;
    GetMyFolderObject()->SetProperty("FTime", HValue().SetTimeStamp(system.now));
    system.now += 5;
    EXPECT_EQ(GetElementTotalSize(memo), 200);
}

using MemoFiles = MyFolderTest;

TEST_F(MemoFiles, DraftsAreCopiedIntoTheMemo)
{
    const uint32_t draft = AddDraft("a.txt", 10);
    const uint32_t memo = AddMemo("Files", "", GetMyFolderInbox()->GetID(), "");
    // The second id is no draft of the user. It is passed over without an error, and the good
    // draft is still attached.
    AttachFilesToMemo(GetMyFolderElement(memo), {draft, 987654}, "g");
    auto* files = dynamic_cast<HValues*>(GetMyFolderElement(memo)->GetObject("FileIDs"));
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->GetCount(), 1) << "an id that is not one of the user's drafts is ignored";
    // The source of the copy is the draft's file on disk, found below the file directory by the
    // user's id and then the draft's id.
    EXPECT_EQ(services.calls.back(), "copy " + system.files + "/Personal/" + std::to_string(owner) + "/" +
                                         std::to_string(draft));
    HObject* draftObject =
        InterfaceOf<HCollection>(store.GetObject("Personal")->GetObject("Draft")->GetObject("Files"))->GetByID(draft);
    // Once attached, the draft loses its file name, though its object can still be reached in the
    // draft list.
    EXPECT_TRUE(draftObject->GetProperty("FileName")->IsEmpty());
}

TEST_F(MemoFiles, TheQuotaCountsTheUploadItself)
{
    GetMyFolderConfig()->SetProperty("UserLimit", 1);
    const uint32_t memo = AddMemo("Files", "", GetMyFolderInbox()->GetID(), "");
    dynamic_cast<HValues*>(GetChildObject(GetMyFolderElement(memo), "FileIDs", IFACE_VECTOR, "Items"))
        ->Add(HValue().SetInt(7));
    // 1048000 bytes are in use and the limit is 1048576, which leaves 576. A draft of 1000 bytes
    // is refused; one of 576 fills the limit exactly and passes.
    services.fileSizes[7] = 1048000;
    const uint32_t draft = AddDraft("big.bin", 1000);
    EXPECT_EQ(ThrownText([&] { AttachFilesToMemo(GetMyFolderElement(memo), {draft}, ""); }), "server 14601");
    // The refused draft added nothing: only the file that was there before is listed.
    EXPECT_EQ(dynamic_cast<HValues*>(GetMyFolderElement(memo)->GetObject("FileIDs"))->GetCount(), 1);
    const uint32_t small = AddDraft("small.bin", 576);
    system.now += 1;
    EXPECT_EQ(ThrownText([&] { AttachFilesToMemo(GetMyFolderElement(memo), {small}, ""); }), "none");
}

TEST_F(MemoFiles, TheSizesCountTheFilesJustAttached)
{
    // The limit check counts the sizes before the copy; within the same
    // second the new file must count too, or the next check would let a
    // user past his limit file by file.
    GetMyFolderConfig()->SetProperty("UserLimit", 1);
    const uint32_t memo = AddMemo("Files", "", GetMyFolderInbox()->GetID(), "");
    const uint32_t first = AddDraft("a.bin", 700000);
    AttachFilesToMemo(GetMyFolderElement(memo), {first}, "");
    // The copy just made received the last id handed out, one below the next. Its size is set here
    // because the totals ask the service by file id.
    services.fileSizes[services.nextFileID - 1] = 700000;
    EXPECT_EQ(GetElementTotalSize(memo), 700000);
    EXPECT_EQ(GetMemoTotalSize(), 700000);
    const uint32_t second = AddDraft("b.bin", 700000);
    // The clock has not moved since the first upload. A total cached before it would let this
    // draft pass, but 700000 and 700000 make 1400000, above 1048576.
    EXPECT_EQ(ThrownText([&] { AttachFilesToMemo(GetMyFolderElement(memo), {second}, ""); }), "server 14601");
}

TEST_F(MemoFiles, ADraftOverTheFolderLimitIsRefused)
{
    services.fileLimit = 5;
    const uint32_t draft = AddDraft("six.bin", 6);
    const uint32_t memo = AddMemo("Files", "", GetMyFolderInbox()->GetID(), "");
    EXPECT_EQ(ThrownText([&] { AttachFilesToMemo(GetMyFolderElement(memo), {draft}, ""); }), "server 14906");
    // The size of 6 against a limit of 5 is refused before the list of files is made, so the memo
    // still has none.
    EXPECT_EQ(GetMyFolderElement(memo)->GetObject("FileIDs"), nullptr);
}

TEST_F(MemoFiles, AFileRemovedFromTheCabinetLeavesTheMemoAtItsNextChange)
{
    const uint32_t memo = AddMemo("Files", "", GetMyFolderInbox()->GetID(), "");
    HValues* files =
        dynamic_cast<HValues*>(GetChildObject(GetMyFolderElement(memo), "FileIDs", IFACE_VECTOR, "Items"));
    files->Add(HValue().SetInt(7));
    files->Add(HValue().SetInt(8));
    // File 7 is marked as removed but stays in the memo's list until the memo is next changed. The
    // request below names only the subject, and that is enough to drop it.
    services.removedFiles.insert(7);
    FakeRequest request;
    request.Set("Subject", "Files");
    EXPECT_TRUE(ModifyMyFolderMemo(memo, &request, {}, ""));
    // The list is fetched anew, since the change may have replaced the object.
    files = dynamic_cast<HValues*>(GetMyFolderElement(memo)->GetObject("FileIDs"));
    ASSERT_EQ(files->GetCount(), 1);
    EXPECT_EQ(files->GetAt(0)->GetInt(), 8);
}

TEST_F(Folders, LimitsOfOtherUsersAreForTheAdministratorOnly)
{
    const uint32_t third = AddUser("third");
    GetMyFolderConfig()->SetProperty("UserLimit", 3);
    // The personal object is made and committed in advance, so a later change can only come from
    // one of the refused actions.
    GetMyFolderObject();
    Reload();
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"set default", [] { SetMemoLimit(9); }},
        {"set user", [&] { SetMemoUserLimit(third, 9); }},
        {"set own", [&] { SetMemoUserLimit(system.userID, 9); }},
        {"remove user", [&] { SetMemoUserLimit(third, -1); }},
        {"read another", [&] { GetUserMemoLimit(third); }},
        {"import", [&] { ImportMemoLimitRow({std::to_string(third), "x", "9"}); }},
    };
    // User 0 is a guest and gets the error for a missing login. The two others are logged in but
    // not administrators, and even a change of one's own limit is refused.
    for (uint32_t actor : {0u, other, owner}) {
        system.userID = actor;
        for (const auto& [name, action] : refused) {
            EXPECT_EQ(ThrownText(action), actor ? "server 10104" : "server 10102") << name << " as " << actor;
            EXPECT_FALSE(HasChanges()) << name;
        }
    }
    system.userID = owner;
    // No limit of the owner's own is set, so the default of 3 applies.
    EXPECT_EQ(GetUserMemoLimit(owner), 3) << "one's own limit is readable";

    services.administrator = true;
    // Another site's request (no form key) changes no limit, not even the
    // administrator's.
    system.formPost = false;
    for (const auto& [name, action] : refused) {
        // Reading is left out because it changes nothing and so is not bound to the form key.
        if (std::string(name) != "read another") {
            EXPECT_EQ(ThrownText(action), "server 14011") << name;
            EXPECT_FALSE(HasChanges()) << name;
        }
    }
    system.formPost = true;
    SetMemoLimit(4);
    // A user's own limit goes before the default, so this user has 9 while the owner gets the
    // default of 4. Setting -1 removes the own limit and the default applies again.
    SetMemoUserLimit(other, 9);
    EXPECT_EQ(GetUserMemoLimit(other), 9);
    EXPECT_EQ(GetUserMemoLimit(owner), 4);
    SetMemoUserLimit(other, -1);
    EXPECT_EQ(GetUserMemoLimit(other), 4);
    SetMemoUserLimit(99999, 5);  // unknown user: nothing happens
}

TEST_F(Folders, ImportedLimitRows)
{
    services.administrator = true;
    GetMyFolderConfig()->SetProperty("UserLimit", 1);
    // The rows build on each other and must keep their order. The first sets 12, and "abc" and the
    // short row leave it alone; -1 removes it, which gives the default of 1. The number too large
    // for 32 bits is cut to 2147483647, and the row with the malformed user id does not change
    // that.
    const struct {
        std::vector<std::string> row;
        int32_t limit;
    } cases[] = {
        {{std::to_string(other), "name", "12"}, 12},
        {{std::to_string(other), "name", "abc"}, 12},
        {{std::to_string(other), "name"}, 12},
        {{std::to_string(other), "", "-1"}, 1},
        {{std::to_string(other), "", "99999999999999999999"}, 2147483647},
        {{"x" + std::to_string(other), "", "5"}, 2147483647},
    };
    for (const auto& c : cases) {
        ImportMemoLimitRow(c.row);
        EXPECT_EQ(GetUserMemoLimit(other), c.limit) << c.row[0] << "," << (c.row.size() > 2 ? c.row[2] : "");
    }
}

}  // namespace

namespace {

TEST_F(Folders, EmptyingKeepsTheSubFoldersAndEmptiesThemToo)
{
    const uint32_t top = AddMyFolder("Top", "", 0);
    const uint32_t sub = AddMyFolder("Sub", "", top);
    AddMessage(GetMyFolder(top), 1, other, 100);
    AddMessage(GetMyFolder(sub), 2, other, 101);
    Reload();
    // Unlike a deletion, this keeps both folders and their places in the tree; only the elements
    // of the two levels go to the trash, one from each.
    EXPECT_EQ(DeleteAllElements(top, false, true, true, nullptr), 1);
    ASSERT_NE(FindMyFolder(sub), nullptr);
    EXPECT_EQ(ParentOf(sub), GetMyFolder(top));
    EXPECT_EQ(CountElements(GetMyFolder(top)), 0);
    EXPECT_EQ(CountElements(GetMyFolder(sub)), 0);
    EXPECT_EQ(CountElements(GetMyFolderTrash()), 2);
}

TEST_F(Folders, ADeletedFolderLeavesNoFilterPointingAtIt)
{
    const uint32_t folder = AddMyFolder("Gone", "", 0);
    FakeRequest form;
    // The count of 1 announces a single condition, whose fields carry the number 0 at the end of
    // their names.
    form.Set("Name", "f").Set("ConditionCount", 1).Set("Type0", "Subject").Set("Text0", "a").Set("Expr0", "CO");
    const uint32_t filter = AddMyFolderFilter(&form, folder);
    EXPECT_EQ(DeleteMyFolder(folder, false, nullptr), 1);
    Reload();
    HTarget* stored = InterfaceOf<HTarget>(GetMyFolderFilterList()->GetByID(filter));
    ASSERT_NE(stored, nullptr);
    // The filter itself survives the folder's deletion and only loses its link to it.
    EXPECT_EQ(stored->GetRelation("Folder"), nullptr);
    HTarget* element = CreateMyFolderElement(GetMyFolderElementMap(), "Message", 100, 100);
    // The subject is the text the filter looks for, so the filter concerns this element. With its
    // target gone, the element must land in the inbox and not in a folder that no longer exists.
    element->SetProperty("Subject", "a");
    PlaceElementByFilters(element);
    EXPECT_EQ(GetElementFolder(element), GetMyFolderInbox());
}

}  // namespace

// The trash and the size totals: a removed shared file waits in the trash
// for its days and goes back only where it came from; a hidden one goes at
// once; destroying queues the removal of its bytes and of every kept older
// version; every total follows every move and never drops below zero.
#include <algorithm>
#include <string>
#include <vector>

#include "CabinetTestSupport.h"
#include "objects/model/HRelationList.h"

namespace {

// Exercises removing, restoring, purging and destroying cabinet files, and checks after each move
// that the folder and trash totals and the queued disk removals agree. The helpers build files
// whose bytes are already counted, write version entries and backdate a removal. Each test then
// drives HCabinetLogic and reads back the relations, the log and the queue. Time comes from
// system.requestTime, so a test ages the trash by moving that clock or the removal entry's stamp.
// A purge or a destroy frees the objects, so ids are saved beforehand and later lookups go through
// them.
class CabinetTrashTest : public CabinetTest {
protected:
    // The text must match the queued action exactly. The id is a file's own or that of a log
    // entry, since a kept older version is removed under its entry's id.
    std::string Removal(uint32_t id) const { return "remove /nonexistent/Cabinet/" + std::to_string(id); }
    // Returned by reference, so a test can clear the queue before the step it measures or sort it
    // in place.
    std::vector<std::string>& Queued() { return system.actions.actions; }
    static HObject* Files(HSharedFolder* folder) { return folder->GetRelation("Files", RELATION_LIST, nullptr); }
    // Null as long as nothing has been put in the trash, which the hidden file test relies on. The
    // relation name is spelled as the store has it.
    static HObject* Trash() { return HCabinetLogic::GetRoot()->GetRelation("Trush", RELATION_LIST, nullptr); }
    // A file counted in its folder, as the adding operations leave it.
    HTarget* CountedFile(HSharedFolder* folder, const char* subject, int32_t size)
    {
        // NewFile alone leaves the folder total as it was, so the size is added here. The size
        // must not be negative, because the cast would turn it into a huge unsigned number.
        HTarget* file = NewFile(folder, subject, "a.txt", size);
        HCabinetLogic::AddFolderSize(folder, static_cast<uint64_t>(size), false);
        return file;
    }
    // A version entry of the file's log.
    HTarget* Version(HTarget* file, const char* command, int32_t size, bool back)
    {
        // The size is set on the file before the entry is logged, because the entry gets its size
        // from the file at that moment. It also means that the last call decides the file's
        // current size.
        file->SetProperty("Size", size);
        HTarget* entry = HCabinetLogic::AddFileLog(file, command, "", "");
        if (back)
            entry->SetProperty("Back", 1);
        return entry;
    }
    // The removal entry's time, days and hours before the request.
    void RemovedAgo(HTarget* file, int32_t hours)
    {
        // The relation exists only while the file is in the trash. A failed assertion leaves just
        // this helper, not the calling test, which would then go on with the old time stamp.
        HObject* log = file->GetRelation("Log", RELATION_PEER, nullptr);
        ASSERT_NE(log, nullptr);
        log->SetProperty("TimeStamp", HValue().SetTimeStamp(system.requestTime - hours * 3600));
    }
};

TEST_F(CabinetTrashTest, ARemovedFileWaitsInTheTrashAndGoesBackWhereItCameFrom)
{
    HSharedFolder* folder = NewFolder("A");
    HTarget* file = CountedFile(folder, "Plan", 300);
    CountedFile(folder, "Other", 20);
    auto* subscribes = dynamic_cast<HValues*>(GetChildObject(folder, "Subscribes", IFACE_VECTOR, "Items"));
    subscribes->Add(HValue().SetInt(static_cast<int32_t>(second->GetID())));
    // The subscription and this call prepare the check further down that the user's NotifyFiles
    // list is empty once the file is removed.
    HCabinetLogic::UpdateNotifyFiles(file, second->GetID(), false);
    const uint32_t id = file->GetID();

    EXPECT_EQ(HCabinetLogic::RemoveFile(id, "old", false, false), 1);
    EXPECT_TRUE(HCabinetLogic::IsFileRemoved(id));
    // Only the removed file's bytes move: 320 - 300 leaves 20 in the folder, and the trash gains
    // the same 300.
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(folder), 20u);
    EXPECT_EQ(HCabinetLogic::GetTrashSize(), 300u);
    EXPECT_EQ(Ids(Trash()), std::vector<uint32_t>{id});
    EXPECT_EQ(Ids(Files(folder)).size(), 1u);
    // The file has left the folder's list but still knows its folder. That link is what lets a
    // restore tell the right target from a wrong one.
    EXPECT_EQ(HCabinetLogic::GetFileFolder(file), folder);
    auto* logs = InterfaceOf<HCollection>(folder->GetObject("Logs"));
    // New log entries go to the tail, so this is the entry just written. The pointer is kept
    // because the restore later stamps this same entry.
    HObject* removal = logs->GetTail();
    EXPECT_EQ(Text(removal, "Command"), "FileRemove");
    EXPECT_EQ(Text(removal, "Data"), "old");
    EXPECT_EQ(Text(removal, "Subject"), "Plan");
    EXPECT_EQ(InterfaceOf<HTarget>(removal)->GetRelation("File", RELATION_PEER, nullptr), file);
    auto* notified = dynamic_cast<HValues*>(HCabinetLogic::GetUserEntry(second->GetID())->GetObject("NotifyFiles"));
    EXPECT_EQ(notified->GetCount(), 0);
    EXPECT_TRUE(Queued().empty()) << "nothing leaves the disk while the file may come back";
    EXPECT_TRUE(HCabinetLogic::CanRestore(removal));

    // Back only into the folder it came from.
    HSharedFolder* elsewhere = NewFolder("B");
    EXPECT_EQ(Code([&] { HCabinetLogic::RestoreFile(elsewhere->GetID(), id, ""); }), 501);
    // Not while its name is taken there.
    HTarget* taken = NewFile(folder, "Plan", "x.txt", 0);
    EXPECT_EQ(Code([&] { HCabinetLogic::RestoreFile(folder->GetID(), id, ""); }), 14901);
    // The blocking file has size 0 and is taken straight out of the collection, so it leaves no
    // trash entry and does not disturb the totals checked next.
    HCabinetLogic::GetFiles()->RemoveByID(taken->GetID());

    // The clock moves on so that the two cross references can be told apart: the removal entry
    // gets the restore's time as RTime, and the restore entry gets the removal's time, 60 seconds
    // earlier, as BTime.
    system.requestTime += 60;
    EXPECT_EQ(HCabinetLogic::RestoreFile(folder->GetID(), id, "back"), 1);
    EXPECT_FALSE(HCabinetLogic::IsFileRemoved(id));
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(folder), 320u);
    EXPECT_EQ(HCabinetLogic::GetTrashSize(), 0u);
    EXPECT_TRUE(Ids(Trash()).empty());
    EXPECT_EQ(Ids(Files(folder)).size(), 2u);
    // With the link to the removal entry gone, the file no longer counts as removed, and the
    // second restore at the end is refused with 501.
    EXPECT_EQ(file->GetRelation("Log", RELATION_PEER, nullptr), nullptr);
    EXPECT_EQ(removal->GetProperty("RTime")->GetTimeStamp(), system.requestTime);
    HObject* restore = logs->GetTail();
    EXPECT_EQ(Text(restore, "Command"), "FileRestore");
    EXPECT_EQ(restore->GetProperty("BTime")->GetTimeStamp(), system.requestTime - 60);
    // Restored once: the removal entry no longer names it.
    EXPECT_EQ(Code([&] { HCabinetLogic::RestoreFile(folder->GetID(), id, ""); }), 501);
}

TEST_F(CabinetTrashTest, TheTrashKeepsAFileForItsDaysOnly)
{
    // Each limit is tried an hour or so to either side. Seven days are 168 hours, so 169 purges
    // and 167 keeps. A setting of 0 keeps a file for 23 hours but not for 25, so it acts as one
    // day, and -3 also purges at 25.
    const struct {
        int dusts;
        int32_t hoursAgo;
        bool purged;
    } cases[] = {
        {0, 25, true}, {0, 23, false}, {1, 25, true}, {-3, 25, true},
        {7, 7 * 24 + 1, true}, {7, 7 * 24 - 1, false}, {2, 47, false},
    };
    HSharedFolder* folder = NewFolder("A");
    for (const auto& each : cases) {
        HCabinetLogic::GetRoot()->SetProperty("Dusts", each.dusts);
        HTarget* old = CountedFile(folder, "Old", 100);
        // Saved now because the purge may free the file, after which the pointer must not be used.
        const uint32_t oldID = old->GetID();
        HCabinetLogic::RemoveFile(oldID, "", false, false);
        RemovedAgo(old, each.hoursAgo);
        const uint64_t trashBefore = HCabinetLogic::GetTrashSize();
        Queued().clear();
        // The next removal purges what is due.
        HTarget* next = CountedFile(folder, "Next", 7);
        // RemoveFile purges by itself, so no call to PurgeTrash is needed here. The file it has
        // just removed is new in the trash and stays.
        HCabinetLogic::RemoveFile(next->GetID(), "", false, false);
        EXPECT_EQ(HCabinetLogic::FindFile(oldID) == nullptr, each.purged) << each.dusts << "/" << each.hoursAgo;
        EXPECT_EQ(Queued(), each.purged ? std::vector<std::string>{Removal(oldID)} : std::vector<std::string>{});
        // The trash starts each case empty and holds 100 before this removal. It ends at 107 when
        // the old file is kept and at 7 when it is purged.
        EXPECT_EQ(HCabinetLogic::GetTrashSize(), trashBefore + 7 - (each.purged ? 100 : 0));
        // Empty the trash for the next case.
        HCabinetLogic::GetRoot()->SetProperty("Dusts", 1);
        // The clock jumps 21 days, far past the one day set above, so whatever this case left is
        // due. Later cases are not affected, since RemovedAgo counts back from the current clock.
        system.requestTime += 3 * 86400 * 7;
        HCabinetLogic::PurgeTrash();
        EXPECT_EQ(HCabinetLogic::GetTrashSize(), 0u);
    }
}

TEST_F(CabinetTrashTest, AnEntryWithoutItsRemovalLogIsPurgedAtOnce)
{
    HSharedFolder* folder = NewFolder("A");
    HTarget* kept = CountedFile(folder, "Kept", 5);
    HTarget* orphan = CountedFile(folder, "Orphan", 9);
    const uint32_t orphanID = orphan->GetID();
    HCabinetLogic::RemoveFile(orphanID, "", false, false);
    // Without this link there is no removal time to measure the age from. No time passes in this
    // test, so only the missing entry can explain the purge.
    orphan->RemoveRelation("Log");
    Queued().clear();
    HCabinetLogic::RemoveFile(kept->GetID(), "", false, false);
    EXPECT_EQ(HCabinetLogic::FindFile(orphanID), nullptr);
    EXPECT_EQ(Queued(), std::vector<std::string>{Removal(orphanID)});
    // The total goes from 9 to 14 with the second removal and drops to 5 when the orphan's bytes
    // are taken off.
    EXPECT_EQ(HCabinetLogic::GetTrashSize(), 5u);
}

TEST_F(CabinetTrashTest, DestroyingTakesEveryKeptVersionWithIt)
{
    HSharedFolder* folder = NewFolder("A");
    HTarget* file = NewFile(folder, "Plan", "a.txt", 0);
    HTarget* first = Version(file, "Create", 1000, true);
    HTarget* rolledBack = Version(file, "Update", 50, false);
    // This entry has an RID but no Back mark. Its 50 bytes are not in the total and its id is not
    // among the expected removals.
    rolledBack->SetProperty("RID", 12345u);
    HTarget* second = Version(file, "Update", 200, true);
    // Made while back copies were off: no copy of its own, but older copies stay.
    Version(file, "Update", 60, false);
    HTarget* third = Version(file, "Rollback", 30, true);
    Version(file, "Text", 7, false);
    Version(file, "Update", 4, false);
    // The current version's bytes plus the three copies the log marks.
    const uint64_t total = HCabinetLogic::GetFileTotalSize(file);
    // The file's current 4 bytes and the marked copies add up as 4 + 1000 + 200 + 30. The unmarked
    // entries of 50, 60 and 7 bytes do not count.
    ASSERT_EQ(total, 1234u);
    // The file was made with size 0 and grew only through its log, so the folder total is set by
    // hand to what the removal will subtract.
    HCabinetLogic::SetFolderOwnSize(folder, total);
    const uint32_t id = file->GetID();
    HCabinetLogic::RemoveFile(id, "", false, false);
    EXPECT_EQ(HCabinetLogic::GetTrashSize(), total);
    RemovedAgo(file, 48);
    Queued().clear();
    // The purge frees the log entries: their copies are named before it.
    std::vector<std::string> expected = {Removal(first->GetID()), Removal(second->GetID()), Removal(third->GetID()),
                                         Removal(id)};
    HCabinetLogic::PurgeTrash();
    EXPECT_EQ(HCabinetLogic::FindFile(id), nullptr);
    EXPECT_EQ(HCabinetLogic::GetTrashSize(), 0u);
    std::sort(expected.begin(), expected.end());
    // The order in which the removals are queued is not part of the rule, so both lists are sorted
    // before they are compared.
    std::sort(Queued().begin(), Queued().end());
    EXPECT_EQ(Queued(), expected);
}

TEST_F(CabinetTrashTest, AHiddenFileIsDestroyedAtOnce)
{
    HSharedFolder* hidden = HCabinetLogic::GetOrCreateHiddenFolder("Message", 0);
    HCabinetLogic::SetHiddenFolderAccess(hidden, CabinetArgs{{"All", "100"}});
    HTarget* file = CountedFile(hidden, "Attached", 70);
    const uint32_t id = file->GetID();
    // A starting total other than 0 exposes a wrong move either way: adding the file would give
    // 75, and subtracting it would stop at 0.
    HCabinetLogic::SetTrashSize(5);
    EXPECT_EQ(HCabinetLogic::RemoveFile(id, "", false, false), 1);
    EXPECT_EQ(HCabinetLogic::FindFile(id), nullptr);
    EXPECT_EQ(HCabinetLogic::GetTrashSize(), 5u);
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(hidden), 0u);
    EXPECT_EQ(Queued(), std::vector<std::string>{Removal(id)});
    // The file never passes through the trash, so not even the list has been created.
    EXPECT_EQ(Trash(), nullptr);
}

TEST_F(CabinetTrashTest, NoTotalDropsBelowZero)
{
    HSharedFolder* folder = NewFolder("A");
    // Totals that drifted below what the file holds.
    HTarget* file = NewFile(folder, "Plan", "a.txt", 500);
    // The file holds 500 bytes and the folder claims 100. The totals are unsigned, so a plain
    // subtraction would wrap to an enormous size instead of stopping at 0.
    HCabinetLogic::SetFolderOwnSize(folder, 100);
    HCabinetLogic::RemoveFile(file->GetID(), "", false, false);
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(folder), 0u);
    EXPECT_EQ(folder->GetProperty("TotalSize")->GetInt(), 0);
    // The same mismatch for the trash: purging the 500 bytes takes more than the 40 recorded.
    HCabinetLogic::SetTrashSize(40);
    RemovedAgo(file, 48);
    HCabinetLogic::PurgeTrash();
    EXPECT_EQ(HCabinetLogic::GetTrashSize(), 0u);
    HCabinetLogic::AddTrashSize(1, true);
    EXPECT_EQ(HCabinetLogic::GetTrashSize(), 0u);
}

// A store written before the trash kept its total: what the trash holds is
// counted, so a restore or a purge subtracts from the real bytes, not from 0.
TEST_F(CabinetTrashTest, AMissingTrashTotalIsCountedFromTheTrash)
{
    HSharedFolder* folder = NewFolder("A");
    HTarget* kept = NewFile(folder, "Kept", "k.txt", 700);
    HTarget* restored = NewFile(folder, "Back", "b.txt", 300);
    HCabinetLogic::RemoveFile(kept->GetID(), "", false, false);
    HCabinetLogic::RemoveFile(restored->GetID(), "", false, false);
    HObject* root = HCabinetLogic::GetRootFolder();
    // Both halves of the 64-bit total go, so the store looks as if it had never had one. The count
    // then gives 700 + 300.
    root->RemoveProperty("_TrushFileSizeLowPart");
    root->RemoveProperty("_TrushFileSizeHighPart");
    EXPECT_EQ(HCabinetLogic::GetTrashSize(), 1000u);
    HCabinetLogic::RestoreFile(folder->GetID(), restored->GetID(), "");
    EXPECT_EQ(HCabinetLogic::GetTrashSize(), 700u);
    // The total is stored again by now, so later moves have a real number to work from.
    EXPECT_EQ(root->GetProperty("_TrushFileSizeLowPart")->GetDWord(), 700u);
}

TEST_F(CabinetTrashTest, RemovalAndRestoreMeetTheRights)
{
    HSharedFolder* team = NewFolder("Team");
    // Only the owner may remove and restore. The read right given to sales is not enough, and a
    // request with no user has its own code, 10102.
    Grant(team, {{owner, HAccess::kFull}, {sales, HAccess::kRead}});
    HTarget* file = NewFile(team, "Plan");
    const uint32_t id = file->GetID();
    const struct {
        HTarget* user;
        int code;
    } refused[] = {{nullptr, 10102}, {second, 10103}, {member, 10103}};
    for (const auto& each : refused) {
        As(each.user);
        EXPECT_EQ(Code([&] { HCabinetLogic::RemoveFile(id, "", false, false); }), each.code);
    }
    As(owner);
    // Full rights do not help when the request is not a form post. The flag is set back at once,
    // so the next refusal can come only from the lock.
    system.formPost = false;
    EXPECT_EQ(Code([&] { HCabinetLogic::RemoveFile(id, "", false, false); }), 14011);
    system.formPost = true;
    HCabinetLogic::GetRoot()->SetProperty("UseLock", 1);
    // The owner is the editor here and is still refused, so a file being edited is locked even
    // against the person editing it. The check needs UseLock to be on.
    file->SetProperty("Editor", owner->GetID());
    EXPECT_EQ(Code([&] { HCabinetLogic::RemoveFile(id, "", false, false); }), 14902);
    file->RemoveProperty("Editor");
    EXPECT_EQ(HCabinetLogic::RemoveFile(id, "", false, false), 1);
    for (const auto& each : refused) {
        As(each.user);
        EXPECT_EQ(Code([&] { HCabinetLogic::RestoreFile(team->GetID(), id, ""); }), each.code);
    }
    // The system's own clean-up needs neither a user nor rights.
    As(nullptr);
    HTarget* left = NewFile(team, "Left");
    // Called with no user set, yet the file goes to the trash as in a normal removal and is not
    // destroyed.
    HCabinetLogic::RemoveFolderFiles(team->GetID());
    EXPECT_TRUE(HCabinetLogic::IsFileRemoved(left->GetID()));
}

TEST_F(CabinetTrashTest, DeleteAllEmptiesAFolderAndItsNamedSubFolders)
{
    HSharedFolder* top = NewFolder("Top");
    HSharedFolder* sub = NewFolder("Sub", top);
    HSharedFolder* deeper = NewFolder("Deeper", sub);
    const uint32_t topID = top->GetID();
    const uint32_t subID = sub->GetID();
    const uint32_t deeperID = deeper->GetID();
    std::vector<uint32_t> fileIDs;
    for (HSharedFolder* folder : {top, sub, deeper})
        fileIDs.push_back(CountedFile(folder, "F", 10)->GetID());
    HTarget* rootFile = CountedFile(HCabinetLogic::GetRootFolder(), "Root", 3);
    const uint32_t rootFileID = rootFile->GetID();

    // A recursive run from the root is refused, as are an unknown id and a hidden folder, the last
    // even without recursion. Missing sign-in and missing administrator status have codes of their
    // own.
    const struct {
        HTarget* user;
        bool isAdmin;
        uint32_t folder;
        bool recursive;
        int code;
    } refused[] = {
        {nullptr, false, topID, true, 10102},
        {owner, false, topID, true, 10104},
        {admin, true, 0, true, 14922},
        {admin, true, 99999, true, 14922},
        // The root folder named by its own id is still the whole tree.
        {admin, true, HCabinetLogic::GetRootFolder()->GetID(), true, 14922},
        {admin, true, HCabinetLogic::GetOrCreateHiddenFolder("Message", 0)->GetID(), false, 14922},
    };
    ASSERT_TRUE(cabinet.Commit(0));
    for (const auto& each : refused) {
        As(each.user, each.isAdmin);
        EXPECT_EQ(Code([&] { HCabinetLogic::DeleteAllFiles(each.folder, each.recursive, true); }), each.code)
            << each.folder;
    }
    AsAdmin();
    EXPECT_EQ(HCabinetLogic::DeleteAllFiles(topID, true, true), 0);
    for (uint32_t id : fileIDs)
        EXPECT_EQ(HCabinetLogic::FindFile(id), nullptr);
    EXPECT_FALSE(HCabinetLogic::GetFoldersSet()->ContainsID(subID));
    EXPECT_FALSE(HCabinetLogic::GetFoldersSet()->ContainsID(deeperID));
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(HCabinetLogic::GetFolder(topID)), 0u);
    EXPECT_EQ(HCabinetLogic::GetTrashSize(), 0u);
    // One removal for each of the three files in the tree. The queue is not cleared earlier, so
    // this also shows that the refused calls queued nothing.
    EXPECT_EQ(Queued().size(), 3u);
    // The root folder only without recursion, and only its own files.
    HSharedFolder* kept = NewFolder("Kept");
    const uint32_t keptFileID = CountedFile(kept, "K", 4)->GetID();
    // Folder 0 means the root. The same id was refused above with recursion, and without it the
    // file in the folder below survives with its 4 bytes still counted.
    EXPECT_EQ(HCabinetLogic::DeleteAllFiles(0, false, true), 0);
    EXPECT_EQ(HCabinetLogic::FindFile(rootFileID), nullptr);
    EXPECT_NE(HCabinetLogic::FindFile(keptFileID), nullptr);
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(kept), 4u);
}

// A folder without a name (as earlier builds let one be made) is kept, and
// so is the named folder that holds it: deleted, it would leave the kept
// one outside the tree.
TEST_F(CabinetTrashTest, DeleteAllKeepsTheParentOfAFolderItKeeps)
{
    HSharedFolder* top = NewFolder("Top");
    Grant(top, {{owner, HAccess::kFull}});
    HSharedFolder* sub = NewFolder("Sub", top);
    HSharedFolder* unnamed = NewFolder("", sub);
    HSharedFolder* plain = NewFolder("Plain", top);
    const uint32_t subID = sub->GetID();
    const uint32_t unnamedID = unnamed->GetID();
    const uint32_t plainID = plain->GetID();
    const uint32_t fileID = CountedFile(unnamed, "F", 10)->GetID();
    AsAdmin();
    EXPECT_EQ(HCabinetLogic::DeleteAllFiles(top->GetID(), true, true), 0);
    // Keeping the unnamed folder does not keep its files: the file inside it is destroyed like the
    // others.
    EXPECT_EQ(HCabinetLogic::FindFile(fileID), nullptr);
    EXPECT_FALSE(HCabinetLogic::GetFoldersSet()->ContainsID(plainID));
    // Asserted rather than expected, because the lines below fetch these folders and use them.
    ASSERT_TRUE(HCabinetLogic::GetFoldersSet()->ContainsID(subID));
    ASSERT_TRUE(HCabinetLogic::GetFoldersSet()->ContainsID(unnamedID));
    HSharedFolder* kept = HCabinetLogic::GetFolder(unnamedID);
    EXPECT_EQ(kept->GetRelation("Parent", RELATION_LIST_LINK, nullptr), HCabinetLogic::GetFolder(subID));
    // Still below the top folder, so still closed as it is.
    As(second);
    // The only grant is on the top folder and names the owner. The kept folder stays closed to
    // this user only as long as its chain of parents still leads there.
    EXPECT_FALSE(HCabinetLogic::IsFolderReadable(kept));
}

TEST_F(CabinetTrashTest, DeleteAllCommitsEveryThousandFiles)
{
    HSharedFolder* folder = NewFolder("Many");
    const uint32_t folderID = folder->GetID();
    // One file more than a full slice: the first 1000 are committed during the run and the last
    // one is left pending.
    for (int i = 0; i < 1001; ++i)
        CountedFile(folder, ("F" + std::to_string(i)).c_str(), 1);
    // The files must be in the store before the digest is taken. Otherwise a later difference
    // could come from adding them and not from deleting them.
    ASSERT_TRUE(cabinet.Commit(0));
    const std::string before = StoreSnapshot::Digest(cabinet);
    AsAdmin();
    EXPECT_EQ(HCabinetLogic::DeleteAllFiles(folderID, false, false), 0);
    // What the slice committed is in the file already; the last file waits.
    EXPECT_NE(StoreSnapshot::Digest(cabinet), before);
    EXPECT_TRUE(cabinet.HasChanges());
    // Reloading checks what was really stored. The folder is looked up again by its id, as the old
    // pointer belongs to the state before the reload.
    ASSERT_TRUE(cabinet.CommitAndReload(0));
    EXPECT_EQ(HCabinetLogic::GetFiles()->GetCount(), 0);
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(HCabinetLogic::GetFolder(folderID)), 0u);
    EXPECT_EQ(Queued().size(), 1001u);
}

TEST_F(CabinetTrashTest, SizesAreShownInMegabytesOrGigabytes)
{
    // Megabytes are rounded up, so 1 byte shows as 1MB and 1048577 bytes as 2MB. Just under a
    // gigabyte gives 1024MB, and from 1073741824 bytes on the text has gigabytes with two
    // decimals.
    const struct {
        uint64_t size;
        const char* text;
    } cases[] = {
        {0, "0MB"},         {1, "1MB"},           {1048576, "1MB"},       {1048577, "2MB"},
        {1073741823, "1024MB"}, {1073741824, "1.00GB"}, {5368709120ull, "5.00GB"},
    };
    for (const auto& each : cases)
        EXPECT_STREQ(HCabinetLogic::FormatSize(each.size).GetText(), each.text) << each.size;
}

TEST_F(CabinetTrashTest, LargeFoldersKeepTheirSizeBeyondTwoGigabytes)
{
    HSharedFolder* folder = NewFolder("Big");
    // The suffix makes the product 64 bits wide. The result, 3221225477, is too large for a signed
    // 32-bit property, so "TotalSize" stops at 2147483647 while the exact size is kept beside it.
    const uint64_t big = 3ull * 1073741824 + 5;
    HCabinetLogic::SetFolderOwnSize(folder, big);
    EXPECT_EQ(folder->GetProperty("TotalSize")->GetInt(), 2147483647);
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(folder), big);
    EXPECT_STREQ(HCabinetLogic::GetFormattedFolderSize(folder->GetID(), false).GetText(), "3.00GB");
    // Not yet split: the capped "TotalSize" is all there is.
    HSharedFolder* old = NewFolder("Old");
    old->SetProperty("TotalSize", 1234);
    EXPECT_FALSE(HCabinetLogic::IsTotalSizeNormalized(old));
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(old), 1234u);
    // The first change splits the old value and adds to it in one step: 1234 + 6 gives 1240.
    // Starting from an empty split total would give 6.
    HCabinetLogic::AddFolderSize(old, 6, false);
    EXPECT_TRUE(HCabinetLogic::IsTotalSizeNormalized(old));
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(old), 1240u);
}

// How the root folder's own size was stored before the first change.
enum class StoredRoot { kNothing, kExactTotalSize, kCappedTotalSize };

// Keeps its own running sum of what the root should hold and compares the stored totals with it
// after each step.
class CabinetRootTotalTest : public CabinetTrashTest {
protected:
    // One file fits in a signed 32-bit number. Two files, 3221225472 bytes, no longer do, and
    // three, 4831838208 bytes, go past the unsigned range as well.
    static constexpr uint32_t kLarge = 1610612736;  // 1.5 GiB
    HSharedFolder* Root() { return HCabinetLogic::GetRootFolder(); }
    // A file of the given size put into the folder as an upload leaves it.
    uint32_t Upload(HSharedFolder* folder, const char* subject, uint32_t size)
    {
        // Unlike StoreRootFiles, this leaves the expected sum alone, so the calling test must add
        // the size itself.
        HTarget* file = NewFile(folder, subject);
        file->SetProperty("Size", size);
        HCabinetLogic::AddFolderSize(folder, size, false);
        return file->GetID();
    }
    // Files that an older store counted only in "TotalSize".
    std::vector<uint32_t> StoreRootFiles(const std::vector<uint32_t>& sizes, uint32_t totalSize)
    {
        std::vector<uint32_t> ids;
        for (uint32_t size : sizes) {
            HTarget* file = NewFile(Root(), ("Old" + std::to_string(ids.size())).c_str());
            file->SetProperty("Size", size);
            ids.push_back(file->GetID());
            expected += size;
        }
        // Written directly and without AddFolderSize, so the root has no split total yet. The
        // value may be less than the real sum, which is how a capped store looks.
        Root()->SetProperty("TotalSize", totalSize);
        return ids;
    }
    void ExpectRootSize(const char* when)
    {
        EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(Root()), expected) << when;
        // The root's total also includes the trash, which its own size does not. The check holds
        // only while no other folder has files.
        EXPECT_EQ(HCabinetLogic::GetFolderTotalSize(Root()), expected + HCabinetLogic::GetTrashSize()) << when;
        // "TotalSize" follows the exact size up to the signed 32-bit limit and then stays there.
        EXPECT_EQ(Root()->GetProperty("TotalSize")->GetDWord(), std::min<uint64_t>(expected, 2147483647)) << when;
    }
    uint64_t expected = 0;
};

// Runs the same steps once for each way the root's size may have been stored.
class CabinetStoredRootTest : public CabinetRootTotalTest, public ::testing::WithParamInterface<StoredRoot> {};

TEST_P(CabinetStoredRootTest, TheRootsOwnSizeGoesPastTwoAndFourGigabytesExactly)
{
    switch (GetParam()) {
    case StoredRoot::kNothing:
        break;
    case StoredRoot::kExactTotalSize:
        StoreRootFiles({1000}, 1000);
        break;
    case StoredRoot::kCappedTotalSize:
        // The two files hold 3221225472 bytes but the stored number says 2147483647. The right
        // total can therefore come only from counting the files.
        StoreRootFiles({kLarge, kLarge}, 2147483647);
        break;
    }
    // No read before the first change: the change alone must get it right.
    ASSERT_FALSE(HCabinetLogic::IsTotalSizeNormalized(Root()));
    const uint32_t first = Upload(Root(), "First", kLarge);
    Upload(Root(), "Second", kLarge);
    expected += 2ull * kLarge;
    ExpectRootSize("past 2 GiB");
    Upload(Root(), "Third", kLarge);
    expected += kLarge;
    ASSERT_GT(expected, 4294967296u);
    ExpectRootSize("past 4 GiB");
    EXPECT_TRUE(HCabinetLogic::IsTotalSizeNormalized(Root()));

    EXPECT_EQ(HCabinetLogic::RemoveFile(first, "", true, true), 1);
    expected -= kLarge;
    ExpectRootSize("after a removal");
    // The bytes have moved from the root's own size to the trash, so the root's full total is the
    // same as before the removal.
    EXPECT_EQ(HCabinetLogic::GetTrashSize(), kLarge);
    ASSERT_TRUE(cabinet.CommitAndReload(0));
    ExpectRootSize("read back");
    AsAdmin();
    // Folder 0 names the root here too. The id is still good after the reload, where a pointer to
    // the file would not be.
    EXPECT_EQ(HCabinetLogic::RestoreFile(0, first, ""), 1);
    expected += kLarge;
    ExpectRootSize("after the restore");
    EXPECT_EQ(HCabinetLogic::GetTrashSize(), 0u);
}

TEST_F(CabinetRootTotalTest, ACappedRootLosesAFileBeforeItsSizeIsEverRead)
{
    // Subtracting one file from the capped number would leave 536870911. The two remaining files
    // hold 3221225472 bytes, so the size has to be counted before it is changed.
    const std::vector<uint32_t> ids = StoreRootFiles({kLarge, kLarge, kLarge}, 2147483647);
    EXPECT_EQ(HCabinetLogic::RemoveFile(ids[0], "", true, true), 1);
    expected -= kLarge;
    ExpectRootSize("after the removal");
    EXPECT_TRUE(HCabinetLogic::IsTotalSizeNormalized(Root()));
    AsAdmin();
    EXPECT_EQ(HCabinetLogic::DeleteAllFiles(0, false, false), 0);
    expected = 0;
    ExpectRootSize("emptied");
}

// A new StoredRoot value must be listed here and given a case in the test's switch, or it will not
// be tried.
INSTANTIATE_TEST_SUITE_P(Stored, CabinetStoredRootTest,
                         ::testing::Values(StoredRoot::kNothing, StoredRoot::kExactTotalSize,
                                           StoredRoot::kCappedTotalSize));

TEST_F(CabinetTrashTest, TheRootTotalHoldsTheTreeTheGroupsAndTheTrash)
{
    HSharedFolder* a = NewFolder("A");
    HSharedFolder* b = NewFolder("B", a);
    HSharedFolder* group = HCabinetLogic::GetGroupFolder(sales->GetID());
    HSharedFolder* inGroup = NewFolder("G", group);
    // Each folder has its own decimal digit, so a sum shows at a glance which folders it includes.
    // The removed file adds the sixth digit, giving 111111 for the root, while 110 for the first
    // folder shows that the trash is left out there.
    const struct {
        HSharedFolder* folder;
        int32_t size;
    } files[] = {{HCabinetLogic::GetRootFolder(), 1}, {a, 10}, {b, 100}, {group, 1000}, {inGroup, 10000}};
    for (const auto& each : files)
        CountedFile(each.folder, "F", each.size);
    HTarget* gone = CountedFile(b, "Gone", 100000);
    HCabinetLogic::RemoveFile(gone->GetID(), "", false, false);
    EXPECT_EQ(HCabinetLogic::GetFolderTotalSize(HCabinetLogic::GetRootFolder()), 111111u);
    EXPECT_EQ(HCabinetLogic::GetFolderTotalSize(a), 110u);
    EXPECT_EQ(HCabinetLogic::GetFolderTotalSize(group), 11000u);
    EXPECT_STREQ(HCabinetLogic::GetFormattedTrashSize().GetText(), "1MB");

    // Totals that drifted are recounted from the files and written at once.
    HCabinetLogic::SetFolderOwnSize(a, 77777);
    HCabinetLogic::SetFolderOwnSize(inGroup, 0);
    HCabinetLogic::SetTrashSize(3);
    const uint32_t aID = a->GetID();
    const uint32_t inGroupID = inGroup->GetID();
    HCabinetLogic::NormalizeTotalSizeAll();
    // The recount has committed its own result, so nothing is pending. The reload then proves that
    // the corrected totals are in the store.
    EXPECT_FALSE(cabinet.HasChanges());
    ASSERT_TRUE(cabinet.CommitAndReload(0));
    // Own size only: the 100 bytes in the subfolder are not included.
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(HCabinetLogic::GetFolder(aID)), 10u);
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(HCabinetLogic::GetFolder(inGroupID)), 10000u);
    EXPECT_EQ(HCabinetLogic::GetTrashSize(), 100000u);
    EXPECT_TRUE(HCabinetLogic::IsTotalSizeNormalized(HCabinetLogic::GetRootFolder()));
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(HCabinetLogic::GetRootFolder()), 1u);
}

}  // namespace

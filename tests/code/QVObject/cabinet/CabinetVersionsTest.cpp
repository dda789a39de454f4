// Adding cabinet files and their versions: a new file is checked before
// anything is made, counted in its folder and saved after the commit; a new
// version keeps as many older ones as "Backs" says and drops the rest with
// their sizes; a rollback swaps the bytes and leaves the folder's size; a
// move carries the size; plain text is read within its size limit.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CabinetTestSupport.h"
#include "CabinetUploads.h"
#include "QVObject/cabinet/CabinetHooks.h"
#include "objects/shell/HServerServices.h"

namespace {

// A JPEG whose Exif data says orientation 6.
const char kRotatedJpegBytes[] =
    "\xFF\xD8\xFF\xE1\x00\x22"
    "Exif\0\0"
    "MM\x00\x2A\x00\x00\x00\x08"
    "\x00\x01"
    "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
    "\x00\x00\x00\x00"
    "\xFF\xD9";
// The length is passed because the data holds zero bytes, at which a plain C string would end. The
// minus one drops the terminator the literal adds, which leaves 40 bytes.
const std::string kRotatedJpeg(kRotatedJpegBytes, sizeof kRotatedJpegBytes - 1);

// Used as the MIME type hook. It knows two extensions and returns false for others without
// touching the outputs. The extension must not be null, since a std::string is built from it.
bool TextTypes(const char* extension, HBasicString<>& mainType, HBasicString<>& subType)
{
    const std::string name = extension;
    if (name != "txt" && name != "csv")
        return false;
    mainType = "text";
    // "txt" gives text/plain and "csv" gives text/csv, so a .csv file is text but not plain text.
    // PlainTextIsReadWithinItsLimit needs that difference.
    subType = name == "txt" ? "plain" : "csv";
    return true;
}

// Fixture for the tests below: it installs the server and the MIME hook and makes the folder
// "Team". The user "second" gets no right on that folder, which the cases expecting 10103 build
// on.
class CabinetVersionsTest : public CabinetTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the users and helpers used below are not declared
        // here but come from it.
        CabinetTest::SetUp();
        SetServer(&server);
        GetCabinetHooks().getMimeType = TextTypes;
        team = NewFolder("Team");
        Grant(team, {{owner, HAccess::kFull}, {member, HAccess::kFull}, {sales, HAccess::kRead}});
    }
    void TearDown() override
    {
        // The hook and the server are set outside this object, while the server itself is a member
        // of it. Clearing both keeps the next test from meeting a pointer to a destroyed fixture.
        GetCabinetHooks().getMimeType = nullptr;
        SetServer(nullptr);
    }

    // The content is "size" times the letter x, so GetSize gives exactly the number asked for. The
    // size must not be negative: the cast would turn it into a huge length.
    CabinetUpload Upload(const std::string& name, int32_t size)
    {
        return CabinetUpload(scratch, name, std::string(static_cast<size_t>(size), 'x'));
    }
    // Adds a file as the user acting at the moment and returns its id. The upload lives only until
    // this returns. With an empty subject the file goes by its file name, and with "backs" left at
    // 0 it asks for no older versions.
    uint32_t Add(HSharedFolder* folder, const char* subject, const std::string& name, int32_t size, int32_t backs = 0)
    {
        CabinetUpload upload = Upload(name, size);
        return HCabinetLogic::AddFileFromUpload(subject, "about", "Sales", backs, "first", &upload, folder->GetID());
    }
    // For uploads that must succeed. Tests that expect a refusal call UploadNewVersion directly,
    // inside Code.
    void NewVersion(uint32_t id, const std::string& name, int32_t size)
    {
        CabinetUpload upload = Upload(name, size);
        EXPECT_EQ(HCabinetLogic::UploadNewVersion(id, "", "", &upload), 1);
    }
    // Where the queued actions place stored bytes while the file directory is left as the fixture
    // has it. The current version lies under the file's id, a kept older one under the id of its
    // version entry. Tests that set their own directory build the path themselves.
    std::string Store(uint32_t id) const { return "/nonexistent/Cabinet/" + std::to_string(id); }
    // Returned by reference, so that a test can clear the list and then compare just the actions
    // of its next step, in their order.
    std::vector<std::string>& Queued() { return system.actions.actions; }
    // The file's version entries, oldest first, with "Back" and "RID".
    std::vector<HTarget*> Versions(uint32_t id)
    {
        std::vector<HTarget*> versions;
        auto* logs = InterfaceOf<HCollection>(HCabinetLogic::GetFile(id)->GetObject("Logs"));
        for (HIterator* it = logs->GetIterator(); it->HasNext();) {
            auto* entry = InterfaceOf<HTarget>(it->GetNext());
            // The log also takes entries for edits, such as "Rename" and "Text", so IsVersionLog
            // decides what counts here. A rollback's entry does count, as
            // ARollbackSwapsTheBytesAndKeepsTheFolderSize expects.
            if (HCabinetLogic::IsVersionLog(entry))
                versions.push_back(entry);
        }
        return versions;
    }
    // The "Back" value of each version entry, oldest first. 1 means that the older version's bytes
    // are still kept under the entry's id. 0 stands both for a version whose bytes are gone and
    // for the current one, whose bytes lie under the file's id. So {0, 1, 1, 0} is one dropped,
    // two kept and the current version.
    std::vector<int> Backs(uint32_t id)
    {
        std::vector<int> backs;
        for (HTarget* entry : Versions(id))
            backs.push_back(entry->GetProperty("Back")->GetInt());
        return backs;
    }
    // The switch sits on the cabinet root and applies besides each file's own "Backs" number:
    // while it is off, an upload removes the bytes it replaces, whatever that number says.
    void BacksOn() { HCabinetLogic::GetRoot()->SetProperty("UseBack", 1); }

    // A member, so each test starts with the default file count limit even after another test has
    // lowered it.
    CabinetServer server;
    HSharedFolder* team = nullptr;
};

TEST_F(CabinetVersionsTest, ANewFileIsStampedLoggedCountedAndSavedLater)
{
    owner->SetProperty("Mail", "owner@example.com");
    // Told to subscribers who may read the folder.
    auto* subscribes = dynamic_cast<HValues*>(GetChildObject(team, "Subscribes", IFACE_VECTOR, "Items"));
    // Subscribers are listed by user id. The member has full rights on the folder, so the new
    // file's id must turn up in that user's "NotifyFiles" below.
    subscribes->Add(HValue().SetInt(static_cast<int32_t>(member->GetID())));
    CabinetUpload photo(scratch, "photo.jpg", kRotatedJpeg);
    const uint32_t id = HCabinetLogic::AddFileFromUpload("Photo", "about", "Sales", 3, "first", &photo, team->GetID());
    HTarget* file = HCabinetLogic::GetFile(id);
    EXPECT_EQ(Text(file, "Subject"), "Photo");
    EXPECT_EQ(Text(file, "Data"), "about");
    EXPECT_EQ(Text(file, "FileName"), "photo.jpg");
    // The length of kRotatedJpeg: its literal's lines add up as 6 + 6 + 8 + 2 + 12 + 4 + 2 = 40.
    // The folder's size below must show the same number.
    EXPECT_EQ(file->GetProperty("Size")->GetInt(), 40);
    EXPECT_EQ(file->GetProperty("Backs")->GetInt(), 3);
    EXPECT_EQ(file->GetProperty("ExifOrientation")->GetInt(), 6);
    EXPECT_EQ(Text(file, "Creator"), "Owner");
    EXPECT_EQ(Text(file, "Group"), "Sales");
    EXPECT_EQ(Text(file, "Mail"), "owner@example.com");
    EXPECT_EQ(HCabinetLogic::GetFileFolder(file), team);
    // A new file already has one version entry, for its current bytes, and no older version to
    // keep.
    EXPECT_EQ(Backs(id), std::vector<int>{0});
    EXPECT_EQ(Text(Versions(id)[0], "Data"), "first");
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(team), 40u);
    EXPECT_EQ(Queued(), std::vector<std::string>{"save photo.jpg -> " + Store(id)});
    auto* sent = InterfaceOf<HCollection>(
        HCabinetLogic::GetUserEntry(owner->GetID())->GetRelation("Sent", RELATION_LIST, nullptr));
    // An ASSERT, since the next line would go through a null pointer if the relation were missing.
    ASSERT_NE(sent, nullptr);
    EXPECT_TRUE(sent->ContainsID(id));
    auto* notified = dynamic_cast<HValues*>(HCabinetLogic::GetUserEntry(member->GetID())->GetObject("NotifyFiles"));
    ASSERT_NE(notified, nullptr);
    EXPECT_EQ(notified->GetAt(0)->GetDWord(), id);
}

TEST_F(CabinetVersionsTest, ANewFileIsRefusedBeforeAnythingIsMade)
{
    // This file supplies the taken name for the "duplicate" case and is the first of the two files
    // that the last case counts.
    Add(team, "Plan", "plan.txt", 10);
    HCabinetLogic::SetFolderOwnSize(team, 10);
    auto* limits = dynamic_cast<HTarget*>(GetChildObject(config, "Cabinet", IFACE_TARGET, "Object"));
    // The limit counts units of 1024 bytes: with 2 here, 2048 bytes pass and 2049 are refused. The
    // limit of 1 for attached files refuses 1025 bytes in the hidden folder further down.
    limits->SetProperty("StandardFileLimit", 2);
    limits->SetProperty("AttachedFileLimit", 1);
    const struct {
        const char* name;
        HTarget* user;
        const char* subject;
        int32_t size;
        int32_t fileCount;
        int code;
    } cases[] = {
        {"guest", nullptr, "New", 10, 100, 10102},
        {"no rights", second, "New", 10, 100, 10103},
        {"duplicate", owner, "Plan", 10, 100, 14901},
        {"no name", owner, "", 10, 100, 10302},
        {"over the limit", owner, "New", 2049, 100, 14905},
        {"at the limit", owner, "New", 2048, 100, -1},
        {"too many files", owner, "Newer", 10, 2, 14926},
    };
    // The order of the cases matters. "at the limit" is the one that succeeds, so "Plan" and "New"
    // both exist when the last case sets a limit of 2 files. That case uses "Newer", because "New"
    // would by then be a duplicate.
    for (const auto& each : cases) {
        As(each.user);
        server.fileCount = each.fileCount;
        Queued().clear();
        // The case without a subject gets no file name either, since a file name would otherwise
        // serve as the file's name and the upload would not be refused for lacking one.
        CabinetUpload upload = Upload(*each.subject ? "new.txt" : "", each.size);
        // Code gives the error code of the call, or -1 when the call goes through.
        EXPECT_EQ(Code([&] { HCabinetLogic::AddFileFromUpload(each.subject, "", "", 0, "", &upload, team->GetID()); }),
                  each.code)
            << each.name;
        // The case that succeeds has queued its save, so only the refused ones must leave the list
        // empty.
        if (each.code != -1) {
            EXPECT_TRUE(Queued().empty()) << each.name;
        }
    }
    // Names repeat freely in the hidden area, under its own limit.
    As(owner);
    // The last case left the limit at 2, which would get in the way of the files added next.
    server.fileCount = HGeneralServer::kDefaultFileCount;
    HSharedFolder* hidden = HCabinetLogic::GetOrCreateHiddenFolder("Message", 0);
    Add(hidden, "Same", "a.txt", 10);
    Add(hidden, "Same", "a.txt", 10);
    EXPECT_EQ(Code([&] { Add(hidden, "Big", "b.txt", 1025); }), 14906);
}

TEST_F(CabinetVersionsTest, BacksKeepsThatManyOlderVersions)
{
    BacksOn();
    const uint32_t id = Add(team, "Plan", "v1.txt", 1, 2);
    // Collects the entry ids in upload order, so entries[0] belongs to the version of 1 byte and
    // entries[2] to the one of 100 bytes.
    std::vector<uint32_t> entries{Versions(id)[0]->GetID()};
    // Each size is a different power of ten, so a sum shows which versions it includes: 1110 is 10
    // + 100 + 1000, without the first version's 1.
    for (int32_t size : {10, 100, 1000}) {
        // Cleared in each round, so that after the loop the list holds only the actions of the
        // last upload.
        Queued().clear();
        NewVersion(id, "v.txt", size);
        entries.push_back(Versions(id).back()->GetID());
    }
    // The current version (1000) and the two before it; the first went.
    EXPECT_EQ(Backs(id), (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(HCabinetLogic::GetFileTotalSize(HCabinetLogic::GetFile(id)), 1110u);
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(team), 1110u);
    // The replaced bytes must leave the file's path before the new ones are saved there, or they
    // would be overwritten. They are the 100-byte version and go to entries[2]. The 1-byte version
    // would now be a third older one, so it is removed.
    EXPECT_EQ(Queued(), (std::vector<std::string>{"move " + Store(id) + " -> " + Store(entries[2]),
                                                  "remove " + Store(entries[0]), "save v.txt -> " + Store(id)}));

    // Fewer copies from the next upload on.
    HCabinetLogic::GetFile(id)->SetProperty("Backs", 1);
    NewVersion(id, "v.txt", 5);
    // The versions are now 1, 10, 100, 1000 and 5 bytes. With one older copy allowed only the 1000
    // stays beside the current 5, which makes 1005.
    EXPECT_EQ(Backs(id), (std::vector<int>{0, 0, 0, 1, 0}));
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(team), 1005u);

    // Without back copies the replaced bytes go and the kept one stays.
    HCabinetLogic::GetRoot()->SetProperty("UseBack", 0);
    Queued().clear();
    NewVersion(id, "v.txt", 7);
    // The 5-byte version is replaced and not kept, while the 1000-byte one keeps its mark from
    // before: 1000 + 7 = 1007.
    EXPECT_EQ(Backs(id), (std::vector<int>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(team), 1007u);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"remove " + Store(id), "save v.txt -> " + Store(id)}));
    // The two agree because this is the only file in the folder.
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(team), HCabinetLogic::GetFileTotalSize(HCabinetLogic::GetFile(id)));
}

// A file in the trash keeps its bytes and its size where they were counted:
// nothing changes, moves, versions or locks it until it is restored.
TEST_F(CabinetVersionsTest, AFileInTheTrashIsNotChangedMovedVersionedOrLocked)
{
    const uint32_t id = Add(team, "Plan", "v1.txt", 5);
    NewVersion(id, "v2.txt", 6);
    const uint32_t firstEntry = Versions(id).front()->GetID();
    HSharedFolder* other = NewFolder("Other");
    // Gives the owner full rights on the target, so a refused move cannot be put down to a missing
    // right there. The member has no such grant and must still get 501.
    Grant(other, {{owner, HAccess::kFull}});
    // Locked while locking was off, so the removal let it go.
    HCabinetLogic::GetFile(id)->SetProperty("Editor", member->GetID());
    ASSERT_EQ(HCabinetLogic::RemoveFile(id, "", false, false), 1);
    HCabinetLogic::GetRoot()->SetProperty("UseLock", 1);
    // One upload serves both rounds of the loop, because the refused calls do not use it up.
    CabinetUpload upload = Upload("v3.txt", 7);
    const struct {
        const char* name;
        std::function<void()> call;
    } calls[] = {
        {"remove again", [&] { HCabinetLogic::RemoveFile(id, "", false, false); }},
        {"new version", [&] { HCabinetLogic::UploadNewVersion(id, "", "", &upload); }},
        {"rollback", [&] { HCabinetLogic::RollbackFile(id, firstEntry, ""); }},
        {"modify", [&] { HCabinetLogic::ModifyFile(id, "Plan B", "", "", 0, "", other->GetID()); }},
        {"move", [&] { HCabinetLogic::MoveFile(id, other->GetID(), false); }},
        {"rename", [&] { HCabinetLogic::ModifyFileSubject(id, "Plan C", ""); }},
        {"lock", [&] { HCabinetLogic::LockFile(id); }},
        {"unlock", [&] { HCabinetLogic::UnlockFile(id); }},
        {"rights", [&] { HCabinetLogic::SetFileAccess(id, HProperties()); }},
    };
    const uint64_t trashTotal = HCabinetLogic::GetTrashSize();
    // The member is also the user named in "Editor", so the second round shows that even the
    // holder of the lock is refused.
    for (HTarget* actor : {owner, member})
        for (const auto& each : calls) {
            As(actor);
            EXPECT_EQ(Code(each.call), 501) << each.name << " as " << Text(actor, "Name");
        }
    // After all the refused calls the editor, the trash total and the folder's size must stand as
    // they were before the loop.
    EXPECT_EQ(HCabinetLogic::GetFile(id)->GetProperty("Editor")->GetDWord(), member->GetID());
    EXPECT_EQ(HCabinetLogic::GetTrashSize(), trashTotal);
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(team), 0u);
}

TEST_F(CabinetVersionsTest, ANewVersionWantsTheLockWhileLockingIsOn)
{
    const uint32_t id = Add(team, "Plan", "v1.txt", 1);
    HCabinetLogic::GetRoot()->SetProperty("UseLock", 1);
    CabinetUpload upload = Upload("v2.txt", 2);
    // Nobody holds the lock yet, and that alone refuses even a user with full rights. Once the
    // member holds it, the owner gets a different code, 14902.
    EXPECT_EQ(Code([&] { HCabinetLogic::UploadNewVersion(id, "", "", &upload); }), 14903);
    As(member);
    HCabinetLogic::LockFile(id);
    As(owner);
    EXPECT_EQ(Code([&] { HCabinetLogic::UploadNewVersion(id, "", "", &upload); }), 14902);
    As(second);
    // The member still holds the lock here, yet the answer is the one for missing rights: rights
    // are checked ahead of the lock.
    EXPECT_EQ(Code([&] { HCabinetLogic::UploadNewVersion(id, "", "", &upload); }), 10103);
    As(member);
    EXPECT_EQ(HCabinetLogic::UploadNewVersion(id, "", "", &upload), 1);
    // The upload also gives the lock back, so the next version needs a new LockFile.
    EXPECT_TRUE(HCabinetLogic::GetFile(id)->GetProperty("Editor")->IsEmpty());
    EXPECT_EQ(Text(HCabinetLogic::GetFile(id), "Modifier"), "Member");
}

TEST_F(CabinetVersionsTest, AnUntitledFileIsCheckedByItsNewFileName)
{
    const uint32_t id = Add(team, "", "one.txt", 1);
    Add(team, "", "two.txt", 1);
    CabinetUpload clash = Upload("two.txt", 3);
    // Without a subject the file name is the file's name, so a new version called "two.txt" would
    // collide with the other file in the folder.
    EXPECT_EQ(Code([&] { HCabinetLogic::UploadNewVersion(id, "", "", &clash); }), 14901);
    NewVersion(id, "three.txt", 3);
    EXPECT_EQ(Text(HCabinetLogic::GetFile(id), "FileName"), "three.txt");
    // The name moved along with the new version: "three.txt" is now taken, although no file was
    // added under it.
    EXPECT_EQ(Code([&] { Add(team, "", "three.txt", 1); }), 14901);
}

TEST_F(CabinetVersionsTest, ARollbackSwapsTheBytesAndKeepsTheFolderSize)
{
    BacksOn();
    const uint32_t id = Add(team, "Plan", "v1.txt", 1, 3);
    NewVersion(id, "v2.txt", 20);
    NewVersion(id, "v3.txt", 300);
    // Sizes 1 and 20 are kept and 300 is current, so the folder holds 321 bytes. The rollback must
    // leave that sum alone.
    ASSERT_EQ(Backs(id), (std::vector<int>{1, 1, 0}));
    const uint64_t before = HCabinetLogic::GetFolderOwnSize(team);
    // Entry 1 is v2, the version to return to, and entry 2 is v3, the current one. Both are
    // fetched before the rollback appends an entry of its own.
    HTarget* chosen = Versions(id)[1];
    HTarget* current = Versions(id)[2];
    const uint32_t chosenID = chosen->GetID();
    Queued().clear();
    EXPECT_EQ(HCabinetLogic::RollbackFile(id, chosenID, "G"), 1);
    HTarget* file = HCabinetLogic::GetFile(id);
    EXPECT_EQ(Text(file, "FileName"), "v2.txt");
    EXPECT_EQ(file->GetProperty("Size")->GetInt(), 20);
    // The chosen entry drops to 0, as its bytes are the file's again. The former current version
    // becomes a kept one, and the rollback's own entry comes last as the current version.
    EXPECT_EQ(Backs(id), (std::vector<int>{1, 0, 1, 0}));
    HTarget* rollback = Versions(id).back();
    EXPECT_EQ(Text(rollback, "Command"), "Rollback");
    // The two entries point at each other: "BID" names the version that was restored, "RID" on
    // that version names the rollback that used it.
    EXPECT_EQ(rollback->GetProperty("BID")->GetDWord(), chosenID);
    EXPECT_EQ(chosen->GetProperty("RID")->GetDWord(), rollback->GetID());
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(team), before);
    EXPECT_EQ(HCabinetLogic::GetFileTotalSize(file), before);
    // The current bytes move aside first. In the opposite order the restored ones would land on
    // top of them and v3 would be lost.
    EXPECT_EQ(Queued(), (std::vector<std::string>{"move " + Store(id) + " -> " + Store(current->GetID()),
                                                  "move " + Store(chosenID) + " -> " + Store(id)}));
    // The chosen entry no longer has bytes of its own, so a second rollback to it is refused. An
    // entry id that does not exist gives 501 instead.
    EXPECT_EQ(Code([&] { HCabinetLogic::RollbackFile(id, chosenID, ""); }), 14904);
    EXPECT_EQ(Code([&] { HCabinetLogic::RollbackFile(id, 99999, ""); }), 501);
    // A later upload passes over the rolled-back entry and keeps the rest.
    NewVersion(id, "v4.txt", 4000);
    // Three older versions are allowed, and the three kept are v1, v3 and the bytes the rollback
    // had restored. The entry at 0 takes none of those places.
    EXPECT_EQ(Backs(id), (std::vector<int>{1, 0, 1, 1, 0}));
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(team), HCabinetLogic::GetFileTotalSize(HCabinetLogic::GetFile(id)));
    As(second);
    EXPECT_EQ(Code([&] { HCabinetLogic::RollbackFile(id, Versions(id)[0]->GetID(), ""); }), 10103);
}

TEST_F(CabinetVersionsTest, AMovedFileTakesItsSizeAndLeavesItsRights)
{
    BacksOn();
    const uint32_t id = Add(team, "Plan", "v1.txt", 5, 1);
    NewVersion(id, "v2.txt", 50);
    HSharedFolder* other = NewFolder("Other");
    HTarget* file = HCabinetLogic::GetFile(id);
    // Rights set on the file itself, to show below that a move to another folder drops them.
    HCabinetLogic::SetFileAccess(id, CabinetArgs{{"All", "100"}});
    ASSERT_NE(file->GetObject("Access"), nullptr);
    EXPECT_EQ(HCabinetLogic::ModifyFile(id, "Plan B", "new", "", 2, "why", other->GetID()), 1);
    EXPECT_EQ(HCabinetLogic::GetFileFolder(file), other);
    EXPECT_EQ(file->GetObject("Access"), nullptr);
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(team), 0u);
    // Both versions travel with the file, the kept 5 bytes and the current 50.
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(other), 55u);
    EXPECT_EQ(file->GetProperty("Backs")->GetInt(), 2);
    auto* logs = InterfaceOf<HCollection>(file->GetObject("Logs"));
    EXPECT_EQ(Text(logs->GetTail(), "Command"), "Rename");
    EXPECT_TRUE(Ids(team->GetRelation("Files", RELATION_LIST, nullptr)).empty());
    EXPECT_EQ(HCabinetLogic::ModifyFile(id, "Plan B", "", "", 2, "a note", other->GetID()), 1);
    // Neither the subject nor the folder changed this time, so the log entry is "Text" and not
    // "Rename".
    EXPECT_EQ(Text(logs->GetTail(), "Command"), "Text");

    // Into a hidden folder ModifyFile still checks the name, MoveFile not.
    HSharedFolder* hidden = HCabinetLogic::GetOrCreateHiddenFolder("Message", 0);
    HCabinetLogic::SetHiddenFolderAccess(hidden, CabinetArgs{{"All", "100"}});
    Add(hidden, "Plan B", "x.txt", 1);
    EXPECT_EQ(Code([&] { HCabinetLogic::ModifyFile(id, "Plan B", "", "", 2, "", hidden->GetID()); }), 14901);
    EXPECT_EQ(HCabinetLogic::MoveFile(id, hidden->GetID(), false), 1);
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(other), 0u);
    // The 55 bytes of the moved file and the 1 byte of "x.txt", which was there before.
    EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(hidden), 56u);
    // Moves need full control of the file and of the target.
    Grant(other, {{owner, HAccess::kFull}});
    As(second);
    EXPECT_EQ(Code([&] { HCabinetLogic::MoveFile(id, other->GetID(), false); }), 10103);
    As(nullptr);
    EXPECT_EQ(Code([&] { HCabinetLogic::ModifyFile(id, "x", "", "", 0, "", other->GetID()); }), 10102);
}

// The edit form names the root folder by id 0: the file stays where it is
// with its own rights, unless it lies elsewhere, when 0 moves it there.
TEST_F(CabinetVersionsTest, AnEditNamingTheRootFolderByZeroMovesOnlyAFileFromElsewhere)
{
    HSharedFolder* root = HCabinetLogic::GetRootFolder();
    const uint32_t inRoot = Add(root, "Plan", "v1.txt", 5);
    const uint32_t inTeam = Add(team, "Memo", "m.txt", 7);
    // The temporary string behind c_str() lives until the end of the whole statement, so the
    // pointer stays valid throughout the call.
    HCabinetLogic::SetFileAccess(inRoot, CabinetArgs{{std::to_string(owner->GetID()).c_str(), "100"}});
    const struct {
        const char* name;
        uint32_t id;
        HSharedFolder* folderAfter;
        bool keepsRights;
        uint64_t rootSize;
        uint64_t teamSize;
    } cases[] = {
        {"a file of the root folder", inRoot, root, true, 5, 7},
        {"a file of another folder", inTeam, root, false, 12, 0},
    };
    // The cases build on each other: the root folder holds 5 bytes after the first, and the second
    // brings 7 more to make 12.
    for (const auto& c : cases) {
        HTarget* file = HCabinetLogic::GetFile(c.id);
        // The root folder's file has its own rights already, and setting others here would replace
        // the ones the case is about.
        if (c.id == inTeam)
            HCabinetLogic::SetFileAccess(c.id, CabinetArgs{{"All", "100"}});
        // The subject is passed back unchanged, so a folder id of 0 is the only thing that could
        // move the file.
        EXPECT_EQ(HCabinetLogic::ModifyFile(c.id, Text(file, "Subject").c_str(), "edited", "", 0, "", 0), 1) << c.name;
        EXPECT_EQ(HCabinetLogic::GetFileFolder(file), c.folderAfter) << c.name;
        EXPECT_EQ(file->GetObject("Access") != nullptr, c.keepsRights) << c.name;
        EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(root), c.rootSize) << c.name;
        EXPECT_EQ(HCabinetLogic::GetFolderOwnSize(team), c.teamSize) << c.name;
    }
    // Named by its own id the root folder is no move either.
    EXPECT_EQ(HCabinetLogic::ModifyFile(inRoot, "Plan", "", "", 0, "", root->GetID()), 1);
    EXPECT_NE(HCabinetLogic::GetFile(inRoot)->GetObject("Access"), nullptr);
}

TEST_F(CabinetVersionsTest, StoredFilesAndDraftsAreTakenOverNotCopied)
{
    // Set to a real directory, because the size of a stored file is taken from what lies on disk.
    system.fileDirectory = scratch / "files";
    const std::string userID = std::to_string(owner->GetID());
    std::filesystem::create_directories(system.fileDirectory + "/Mail/7");
    std::filesystem::create_directories(system.fileDirectory + "/Personal/" + userID);
    scratch.Write("files/Mail/7/8", "attachment");
    // Three requests that return 0 and do not throw: a file that does not exist, an empty folder
    // name, and a folder name that climbs out with "..". They also queue nothing, as the single
    // action compared below shows.
    EXPECT_EQ(HCabinetLogic::AddFileFromStoredFile("", "", "", 0, "", "Mail", 7, 9, "a.txt", team->GetID()), 0u);
    EXPECT_EQ(HCabinetLogic::AddFileFromStoredFile("", "", "", 0, "", "", 7, 8, "a.txt", team->GetID()), 0u);
    EXPECT_EQ(HCabinetLogic::AddFileFromStoredFile("", "", "", 0, "", "../Mail", 7, 8, "a.txt", team->GetID()), 0u);
    const uint32_t id = HCabinetLogic::AddFileFromStoredFile("", "", "", 0, "", "Mail", 7, 8, "a.txt", team->GetID());
    ASSERT_NE(id, 0u);
    // The length of "attachment", the content written above.
    EXPECT_EQ(HCabinetLogic::GetFile(id)->GetProperty("Size")->GetInt(), 10);
    EXPECT_EQ(Queued(), std::vector<std::string>{"move " + system.fileDirectory + "/Mail/7/8 -> " +
                                                 system.fileDirectory + "/Cabinet/" + std::to_string(id)});

    // Drafts of the acting user.
    HObject* draft = GetChildObject(system.GetObject("Personal"), "Draft", IFACE_TARGET, "Object");
    auto* drafts = InterfaceOf<HCollection>(GetChildObject(draft, "Files", IFACE_COLLECTION, "List"));
    std::vector<std::string> ids;
    for (const char* name : {"d1.txt", "d2.txt"}) {
        auto* entry = dynamic_cast<HTarget*>(main.CreateObject("Object"));
        ASSERT_EQ(drafts->AddTail(entry), 1);
        entry->SetProperty("FileName", name);
        // A draft's bytes lie under the user's id and then the entry's id, so the id must be known
        // before the file is written.
        ids.push_back(std::to_string(entry->GetID()));
        scratch.Write("files/Personal/" + userID + "/" + ids.back(), name);
    }
    // The parameters are a list of pairs because "File" repeats, once for each draft. "FILE_ID"
    // plus the draft's id names a prefix, and the draft's own values carry it: prefix "a" makes
    // "aSubject" and "aBacks".
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> parameters;
        int code;
    } cases[] = {
        {"no file", {{"Group", "G"}}, 10204},
        {"unknown draft", {{"File", "99999"}, {"FILE_ID99999", "a"}}, 501},
        {"no prefix", {{"File", ids[0]}}, 101},
        {"same name twice",
         {{"File", ids[0]}, {"FILE_ID" + ids[0], "a"}, {"aSubject", "X"}, {"File", ids[1]}, {"FILE_ID" + ids[1], "b"},
          {"bSubject", "X"}},
         14901},
    };
    for (const auto& each : cases) {
        Queued().clear();
        EXPECT_EQ(Code([&] { HCabinetLogic::AddFilesFromDrafts(CabinetArgs(each.parameters), team->GetID()); }),
                  each.code)
            << each.name;
        // In "same name twice" the first draft would be fine alone, but nothing may be queued for
        // it either: one clash refuses the whole request.
        EXPECT_TRUE(Queued().empty()) << each.name;
    }
    // Counted after the refused calls, so the difference of 2 comes from the next call alone.
    const int32_t before = HCabinetLogic::GetFiles()->GetCount();
    HCabinetLogic::AddFilesFromDrafts(CabinetArgs({{"File", ids[0]},
                                                   {"FILE_ID" + ids[0], "a"},
                                                   {"aSubject", "First"},
                                                   {"aBacks", "4"},
                                                   {"File", ids[1]},
                                                   {"FILE_ID" + ids[1], "b"},
                                                   {"Group", "G"}}),
                                      team->GetID());
    EXPECT_EQ(HCabinetLogic::GetFiles()->GetCount(), before + 2);
    HObject* files = team->GetRelation("Files", RELATION_LIST, nullptr);
    HTarget* first = HCabinetLogic::FindFileByName(files, "First", 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetProperty("Backs")->GetInt(), 4);
    EXPECT_EQ(Text(first, "Group"), "G");
    // No "bSubject" was given, so the second draft goes by its file name.
    EXPECT_NE(HCabinetLogic::FindFileByName(files, "d2.txt", 0), nullptr);
    EXPECT_EQ(Queued().size(), 2u);
}

TEST_F(CabinetVersionsTest, PlainTextIsReadWithinItsLimit)
{
    system.fileDirectory = scratch / "files";
    std::filesystem::create_directories(system.fileDirectory + "/Cabinet");
    const uint32_t id = Add(team, "Notes", "notes.txt", 1);
    // A null text means that the result must equal the bytes, which saves repeating the long
    // string. An empty text means that nothing may be read.
    const struct {
        const char* name;
        std::string bytes;
        const char* fileName;
        const char* text;
    } cases[] = {
        {"UTF-8", "日本語のメモ", "notes.txt", "日本語のメモ"},
        // The bytes Python's shift_jis codec makes of the text.
        {"Shift_JIS", "\x89\xef\x8b\x63\x82\xcc\x8b\x63\x8e\x96\x98\x5e\x82\xc5\x82\xb7\x81\x42\x96\xbe\x93\xfa\x82\xcc\x8c\xdf\x8c\xe3\x8e\x4f\x8e\x9e\x82\xa9\x82\xe7\x91\xe6\x93\xf1\x89\xef\x8b\x63\x8e\xba\x82\xc5\x8e\x6e\x82\xdc\x82\xe8\x82\xdc\x82\xb7\x81\x42\x8e\x91\x97\xbf\x82\xf0\x8e\x9d\x8e\x51\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42", "notes.txt", "会議の議事録です。明日の午後三時から第二会議室で始まります。資料を持参してください。"},
        {"exactly the limit", std::string(10485760, 'a'), "notes.txt", nullptr},
        {"one byte over", std::string(10485761, 'a'), "notes.txt", ""},
        {"not plain text", "a,b", "notes.csv", ""},
        {"no name", "a", "", ""},
    };
    for (const auto& each : cases) {
        // Overwrites the stored bytes directly. The file's recorded size stays at 1, and the size
        // that counts is the one passed to GetTextContent: 10485760, or 10 * 1024 * 1024, is still
        // read, and one byte more is not.
        scratch.Write("files/Cabinet/" + std::to_string(id), each.bytes);
        HBasicString<> text;
        const bool read =
            HCabinetLogic::GetTextContent("Cabinet", id, each.fileName, static_cast<int64_t>(each.bytes.size()), text);
        const std::string expected = each.text ? each.text : each.bytes;
        EXPECT_EQ(read, !expected.empty()) << each.name;
        // Compared inside EXPECT_TRUE, so a failure does not print ten megabytes of text. GetText
        // may give null, from which no std::string may be built.
        EXPECT_TRUE((text.GetText() ? std::string(text.GetText()) : "") == expected) << each.name;
    }
    const struct {
        HTarget* user;
        bool isAdmin;
        const char* folder;
        int code;
    } refused[] = {{nullptr, false, "Cabinet", 10102},
                   {second, false, "Cabinet", 10103},
                   {owner, false, "Personal", 10104},
                   {owner, false, "../Cabinet", 10104}};
    // Name and size are acceptable in each case, so a refusal can only come from the user or the
    // folder. The owner may read the file, which leaves the folder name as the reason for 10104.
    for (const auto& each : refused) {
        As(each.user, each.isAdmin);
        HBasicString<> text;
        EXPECT_EQ(Code([&] { HCabinetLogic::GetTextContent(each.folder, id, "notes.txt", 1, text); }), each.code);
    }
    As(member);
    HBasicString<> text;
    // The same arguments that were refused above now succeed for a user with rights. The stored
    // file holds the single "a" of the last text case, which fits the size of 1.
    EXPECT_TRUE(HCabinetLogic::GetTextContent("Cabinet", id, "notes.txt", 1, text));
}

}  // namespace

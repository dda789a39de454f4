// Names, locks and titles of cabinet files: a file's name is its title or its
// file name, unique in a shared folder but not in the hidden area; a lock is
// taken once, by a user with full control, and taken away only by its holder
// or such a user; a new title is checked, stamped, logged and told to the
// folder's subscribers.
#include <string>
#include <vector>

#include "CabinetTestSupport.h"

namespace {

// Calls HCabinetLogic directly on files made by the fixture's helpers and reads the outcome back
// from the stored properties, logs and lists. A test acts as owner until As() switches the user,
// so an expected code belongs to the user set last. Refusals arrive as thrown codes, and -1 stands
// for a call that threw nothing. Locking is off until LockingOn() sets it on the cabinet's root,
// so the lock tests depend on that call.
class CabinetFilesTest : public CabinetTest {
protected:
    static HObject* Files(HSharedFolder* folder) { return folder->GetRelation("Files", RELATION_LIST, nullptr); }
    void LockingOn() { HCabinetLogic::GetRoot()->SetProperty("UseLock", 1); }
};

TEST_F(CabinetFilesTest, NamesAreTitlesOrFileNamesComparedByteForByte)
{
    HSharedFolder* folder = NewFolder("A");
    HTarget* titled = NewFile(folder, "Plan", "plan.pdf");
    HTarget* untitled = NewFile(folder, "", "notes.txt");
    // A file goes by one name only: "" with "notes.txt" meets the untitled file and gives 14901,
    // while "" with "plan.pdf" passes because that file counts as "Plan". The subject column wins
    // over the file name, so "notes.txt" as a title clashes too. An ignored ID lets a file keep
    // its own name. With neither name given, empty or null, the code is 10302.
    const struct {
        const char* subject;
        const char* fileName;
        uint32_t ignored;
        int code;
    } cases[] = {
        {"Plan", "x", 0, 14901},           {"plan", "x", 0, -1},
        {"", "notes.txt", 0, 14901},       {"", "plan.pdf", 0, -1},
        {"notes.txt", "y", 0, 14901},      {"Plan", "x", titled->GetID(), -1},
        {"", "", 0, 10302},                {nullptr, nullptr, 0, 10302},
    };
    for (const auto& each : cases)
        EXPECT_EQ(ThrownCode<HToolsException>([&] {
                      HCabinetLogic::CheckDuplicateName(Files(folder), each.subject, each.fileName, each.ignored);
                  }),
                  each.code)
            << (each.subject ? each.subject : "(null)") << "/" << (each.fileName ? each.fileName : "(null)");
    EXPECT_EQ(HCabinetLogic::FindFileByName(Files(folder), "notes.txt", 0), untitled);
    // The only match is the ignored file itself, so nothing is found; a null list likewise finds
    // nothing instead of failing.
    EXPECT_EQ(HCabinetLogic::FindFileByName(Files(folder), "notes.txt", untitled->GetID()), nullptr);
    EXPECT_EQ(HCabinetLogic::FindFileByName(nullptr, "Plan", 0), nullptr);
}

TEST_F(CabinetFilesTest, VersionEntriesAreCreateUpdateAndRollback)
{
    HSharedFolder* folder = NewFolder("A");
    HTarget* file = NewFile(folder, "Plan");
    // The mixed case is deliberate: "update" and "ROLLBACK" must count as versions just as
    // "Create" does.
    for (const auto& [command, version] : std::vector<std::pair<const char*, bool>>{
             {"Create", true}, {"update", true}, {"ROLLBACK", true}, {"Rename", false}, {"Text", false}}) {
        EXPECT_EQ(HCabinetLogic::IsVersionLog(HCabinetLogic::AddFileLog(file, command, "", "")), version) << command;
    }
    EXPECT_FALSE(HCabinetLogic::IsVersionLog(nullptr));
}

TEST_F(CabinetFilesTest, ALockIsTakenOnceAndOnlyWhereLockingIsOn)
{
    HSharedFolder* team = NewFolder("Team");
    Grant(team, {{owner, HAccess::kFull}, {member, HAccess::kFull}, {sales, HAccess::kRead}});
    HTarget* file = NewFile(team, "Plan");
    // With locking off the call is no error: it returns 0 and leaves "Editor" empty, even for a
    // user with full control.
    EXPECT_EQ(HCabinetLogic::LockFile(file->GetID()), 0);
    EXPECT_TRUE(file->GetProperty("Editor")->IsEmpty());
    LockingOn();
    EXPECT_EQ(HCabinetLogic::IsLockEnabled(), 1);
    EXPECT_EQ(HCabinetLogic::LockFile(file->GetID()), 1);
    EXPECT_EQ(HCabinetLogic::GetLockingEditor(file), owner->GetID());
    // The holder gets the same 14902 as another user with full control: locking again is neither
    // ignored nor a renewal.
    EXPECT_EQ(Code([&] { HCabinetLogic::LockFile(file->GetID()); }), 14902);
    As(member);
    EXPECT_EQ(Code([&] { HCabinetLogic::LockFile(file->GetID()); }), 14902);
    As(second);
    // The file is still locked by owner here, yet the code is 10103 and not 14902: rights are
    // checked before the lock.
    EXPECT_EQ(Code([&] { HCabinetLogic::LockFile(file->GetID()); }), 10103);
    As(nullptr);
    EXPECT_EQ(Code([&] { HCabinetLogic::LockFile(file->GetID()); }), 10102);
    // A lock whose holder is no user any more counts as none.
    As(owner);
    file->SetProperty("Editor", 99999u);
    // An ID that belongs to no user reads as 0, and LockFile then takes the file over without an
    // UnlockFile first.
    EXPECT_EQ(HCabinetLogic::GetLockingEditor(file), 0u);
    EXPECT_EQ(HCabinetLogic::LockFile(file->GetID()), 1);
}

TEST_F(CabinetFilesTest, OnlyTheHolderOrAManagerTakesALockAway)
{
    HSharedFolder* team = NewFolder("Team");
    // Second can only read, so his unlock below can succeed only because he holds the lock.
    Grant(team, {{owner, HAccess::kFull}, {second, HAccess::kRead}});
    HTarget* file = NewFile(team, "Plan");
    LockingOn();
    // The second user holds the lock (given while he still had full control).
    file->SetProperty("Editor", second->GetID());
    As(member);
    // Member is neither the holder nor granted full control, which leaves no ground for unlocking.
    EXPECT_EQ(Code([&] { HCabinetLogic::UnlockFile(file->GetID()); }), 10103);
    As(nullptr);
    EXPECT_EQ(Code([&] { HCabinetLogic::UnlockFile(file->GetID()); }), 10102);
    As(second);
    EXPECT_EQ(HCabinetLogic::UnlockFile(file->GetID()), 1);
    EXPECT_TRUE(file->GetProperty("Editor")->IsEmpty());
    // The lock goes back to second so that owner, who does not hold it, has to succeed by full
    // control alone.
    file->SetProperty("Editor", second->GetID());
    As(owner);
    EXPECT_EQ(HCabinetLogic::UnlockFile(file->GetID()), 1);
    EXPECT_TRUE(file->GetProperty("Editor")->IsEmpty());
}

TEST_F(CabinetFilesTest, ANewTitleIsCheckedStampedLoggedAndTold)
{
    HSharedFolder* folder = NewFolder("A");
    HTarget* plan = NewFile(folder, "Plan", "plan.pdf");
    NewFile(folder, "Budget", "budget.xls");
    owner->SetProperty("Mail", "owner@example.com");
    auto* subscribes = dynamic_cast<HValues*>(GetChildObject(folder, "Subscribes", IFACE_VECTOR, "Items"));
    // The list holds user IDs as signed 32-bit values, not user objects.
    subscribes->Add(HValue().SetInt(static_cast<int32_t>(second->GetID())));
    // "Budget" is the title of the other file in the same folder, so it is refused as a duplicate.
    EXPECT_EQ(Code([&] { HCabinetLogic::ModifyFileSubject(plan->GetID(), "Budget", "g"); }), 14901);
    EXPECT_EQ(HCabinetLogic::ModifyFileSubject(plan->GetID(), "Plan 2", "Sales"), plan->GetID());
    EXPECT_STREQ(plan->GetProperty("Subject")->GetString(), "Plan 2");
    // The mail and the name come from the acting user, which is why owner was given a mail above;
    // the group is the caller's third argument. The time is that of the request, not of the clock.
    EXPECT_STREQ(plan->GetProperty("ModifierMail")->GetString(), "owner@example.com");
    EXPECT_STREQ(plan->GetProperty("Modifier")->GetString(), "Owner");
    EXPECT_STREQ(plan->GetProperty("ModifierGroup")->GetString(), "Sales");
    EXPECT_EQ(plan->GetProperty("MTime")->GetTimeStamp(), system.requestTime);
    auto* logs = InterfaceOf<HCollection>(plan->GetObject("Logs"));
    ASSERT_NE(logs, nullptr);
    // New entries go to the end of the log, so the tail is the one this change wrote.
    EXPECT_STREQ(logs->GetTail()->GetProperty("Command")->GetString(), "Rename");
    auto* notified = dynamic_cast<HValues*>(HCabinetLogic::GetUserEntry(second->GetID())->GetObject("NotifyFiles"));
    ASSERT_NE(notified, nullptr);
    EXPECT_EQ(notified->GetAt(0)->GetDWord(), plan->GetID());
    // Names repeat freely in the hidden area.
    HSharedFolder* hidden = HCabinetLogic::GetOrCreateHiddenFolder("Message", 0);
    HCabinetLogic::SetHiddenFolderAccess(hidden, CabinetArgs{{"All", "100"}});
    NewFile(hidden, "Same");
    HTarget* other = NewFile(hidden, "Other");
    EXPECT_EQ(HCabinetLogic::ModifyFileSubject(other->GetID(), "Same", ""), other->GetID());
    As(second);
    // Nobody has been granted rights on the folder yet, and second may rename in it. Once the list
    // names owner alone, the same call gives 10103.
    EXPECT_EQ(Code([&] { HCabinetLogic::ModifyFileSubject(plan->GetID(), "Mine", ""); }), -1);
    Grant(folder, {{owner, HAccess::kFull}});
    EXPECT_EQ(Code([&] { HCabinetLogic::ModifyFileSubject(plan->GetID(), "Mine", ""); }), 10103);
}

// A file in the trash is out of its folder: a new title would be checked
// against names it no longer stands among, and told to the folder's
// subscribers as a change of a file they no longer have.
TEST_F(CabinetFilesTest, AFileInTheTrashKeepsItsTitle)
{
    HSharedFolder* folder = NewFolder("A");
    HTarget* plan = NewFile(folder, "Plan", "plan.pdf");
    auto* subscribes = dynamic_cast<HValues*>(GetChildObject(folder, "Subscribes", IFACE_VECTOR, "Items"));
    subscribes->Add(HValue().SetInt(static_cast<int32_t>(second->GetID())));
    HCabinetLogic::RemoveFile(plan->GetID(), "", false, false);
    // The code is the one an unknown ID gives, although the file still exists and its title can be
    // read.
    EXPECT_EQ(Code([&] { HCabinetLogic::ModifyFileSubject(plan->GetID(), "Plan 2", ""); }), 501);
    EXPECT_STREQ(plan->GetProperty("Subject")->GetString(), "Plan");
    auto* notified = dynamic_cast<HValues*>(HCabinetLogic::GetUserEntry(second->GetID())->GetObject("NotifyFiles"));
    // A missing list passes as well, since second may never have been told of anything.
    for (int32_t i = 0; notified && i < notified->GetCount(); ++i)
        EXPECT_NE(notified->GetAt(i)->GetDWord(), plan->GetID());
    HCabinetLogic::RestoreFile(folder->GetID(), plan->GetID(), "");
    // The very same call works after the restore, so the refusal came from the trash and not from
    // the title.
    EXPECT_EQ(HCabinetLogic::ModifyFileSubject(plan->GetID(), "Plan 2", ""), plan->GetID());
}

}  // namespace

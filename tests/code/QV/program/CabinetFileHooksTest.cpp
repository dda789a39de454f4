// The attached files of messages, follows, bulletin threads and mail drafts
// through the program's cabinet bindings, on the real Message, Forum,
// Cabinet and main stores: each file lands in its application's hidden
// folder, readable by exactly the users its owner names, refused over the
// attachment limit, and gone with its owner (its bytes only once the request
// commits, so queued as a file action).
#include "QV/program/CabinetFileHooks.h"
#include "QV/program/CabinetHooks.h"
#include "QV/system/settings/AdministrationHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "message/BulletinFixture.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/CabinetHooks.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/mail/HMailCabinetHooks.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/BulletinThreads.h"
#include "QVObject/message/MessageAttachments.h"
#include "QVObject/message/MessageDeletion.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageFollows.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Drives the cabinet bindings as three users and checks where a file lands, who may use it and
// which disk action is queued. The fixture saves the hook tables, makes an empty cabinet store,
// installs the bindings and logs Alice in; its destructor puts the tables back. A test writes a
// draft or an upload, hands it to the message code or a hook, and gets a cabinet file id. Readers,
// FullUsers and FolderOf then question the cabinet about that id, and Queued searches the recorded
// actions. Drafts and rights depend on the login user, so the order of logins matters.
constexpr int kAttachmentTooLarge = 14906;
// UsersWho asks in this order and returns names in it, so expected lists must be written as Alice,
// Bob, Carol.
const std::vector<std::string> kUsers = {"Alice", "Bob", "Carol"};

class CabinetFileHooksTest : public BulletinTest {
protected:
    // The initializer list copies the five hook tables before the body installs the cabinet
    // bindings over them. Copies taken after the installation would restore the bindings instead
    // of the former state.
    CabinetFileHooksTest()
        : m_message(GetMessageHooks()), m_follow(GetMessageFollowHooks()), m_box(GetBulletinHooks()),
          m_thread(GetBulletinThreadHooks()), m_mail(GetMailCabinetHooks())
    {
        RegisterCabinetClasses();
        MakeCabinetStore();
        system->fileDirectory = scratch / "files";
        InstallCabinetFileHooks();
        LogIn("Alice");
    }
    // The getters return references to tables that outlive the fixture, so without these
    // assignments later tests in the process would run the cabinet bindings without a cabinet
    // store.
    ~CabinetFileHooksTest() override
    {
        GetMessageHooks() = m_message;
        GetMessageFollowHooks() = m_follow;
        GetBulletinHooks() = m_box;
        GetBulletinThreadHooks() = m_thread;
        GetMailCabinetHooks() = m_mail;
    }

    // A void function of its own because gtest's ASSERT macros return from the function they stand
    // in, which a constructor does not allow.
    void MakeCabinetStore()
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "data/cabinet.odbx").c_str(), 3, nullptr));
        // The store gets its "Cabinet" root object and is committed and closed here, so the tests
        // start from a store without files or folders.
        ASSERT_EQ(store.SetObject("Cabinet", store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    // A draft entry of the login user with its stored bytes.
    uint32_t DraftFile(const char* fileName, size_t bytes)
    {
        // "Personal" is the login user's, and DraftPath uses the same user's id. A test that wants
        // Bob's draft must log Bob in before calling this.
        HObject* draft = GetChildObject(system->GetObject("Personal"), "Draft", IFACE_TARGET, "Object");
        HObject* files = GetChildObject(draft, "Files", IFACE_COLLECTION, "List");
        HPersist* entry = CreateObjectByClassName("Object", files);
        EXPECT_EQ(InterfaceOf<HCollection>(files)->AddTail(entry), 1);
        entry->SetProperty("FileName", fileName);
        // The entry's id names the file on disk, so the bytes can be written only after the entry
        // has been created.
        Write(DraftPath(entry->GetID()), bytes);
        return entry->GetID();
    }
    // The path follows whoever is logged in at the time of the call. After a change of user the
    // same draft id gives another path.
    std::string DraftPath(uint32_t draftID)
    {
        return system->fileDirectory + "/Personal/" + std::to_string(system->user->GetID()) + "/" +
               std::to_string(draftID);
    }
    // An upload the request saved.
    std::string SavedUpload(const char* name, size_t bytes)
    {
        const std::string path = scratch / ("uploads/" + std::string(name));
        Write(path, bytes);
        return path;
    }
    static void Write(const std::string& path, size_t bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Opening for output empties an existing file, so a name used twice holds just the last
        // size: "big" written with 1025 and then 1024 bytes ends at 1024. The limit test relies on
        // this.
        std::ofstream(path) << std::string(bytes, 'x');
    }
    std::string StoredPath(uint32_t fileID) { return system->fileDirectory + "/Cabinet/" + std::to_string(fileID); }
    // Compares the whole text of an action, such as "copy A -> B", so both the kind of action and
    // its two paths have to be right.
    bool Queued(const std::string& action)
    {
        const auto& actions = system->fileActions.actions;
        return std::find(actions.begin(), actions.end(), action) != actions.end();
    }

    // The users who may read the file, and those with full control, each
    // asked as that user acting.
    std::vector<std::string> UsersWho(uint32_t fileID, const std::function<bool(HTarget*)>& may)
    {
        // The rights are those of the acting user, so each name has to be logged in for its
        // question. The former user is kept here and put back at the end, as the tests go on
        // acting as that user.
        HObject* acting = system->user;
        std::vector<std::string> names;
        for (const std::string& name : kUsers) {
            LogIn(name.c_str());
            // Access once resolved for a folder is remembered. Without forgetting it, Bob could
            // get the answer worked out for Alice; it is forgotten once more after the loop for
            // the same reason.
            HSharedFolder::ForgetResolvedAccess();
            HTarget* file = HCabinetLogic::FindFile(fileID);
            // A file that cannot be found adds no name, so an empty result can mean a missing file
            // as well as one that nobody may use.
            if (file && may(file))
                names.push_back(name);
        }
        system->user = acting;
        HSharedFolder::ForgetResolvedAccess();
        return names;
    }
    std::vector<std::string> Readers(uint32_t fileID)
    {
        return UsersWho(fileID, [](HTarget* file) { return HCabinetLogic::IsFileReadable(file); });
    }
    std::vector<std::string> FullUsers(uint32_t fileID)
    {
        return UsersWho(fileID, [](HTarget* file) {
            // The check reports a refusal by throwing. ThrownCode gives -1 when nothing was
            // thrown, so -1 stands for full access here.
            return ThrownCode<HToolsException>([&] { HCabinetLogic::CheckFileFullAccess(file); }) == -1;
        });
    }
    static uint32_t FolderOf(uint32_t fileID)
    {
        HTarget* file = HCabinetLogic::FindFile(fileID);
        HSharedFolder* folder = file ? HCabinetLogic::GetFileFolder(file) : nullptr;
        // Gives 0 for a missing file or folder, as HiddenFolderID does. Two missing things would
        // compare equal, so tests check that a folder id is not 0 before comparing with it.
        return folder ? folder->GetID() : 0;
    }
    static uint32_t HiddenFolderID(const char* application, uint32_t key)
    {
        HSharedFolder* folder = HCabinetLogic::FindHiddenFolder(application, key);
        return folder ? folder->GetID() : 0;
    }
    void SetAttachmentLimitKiB(int32_t kib)
    {
        GetChildObject(system->GetObject("Config"), "Cabinet", IFACE_TARGET, "Object")
            ->SetProperty("AttachedFileLimit", kib);
    }
    // A follow of the ordinary private store from the login user.
    uint32_t Follow(uint32_t messageID, const TestArgs& args)
    {
        // The request points at this local copy and not at the caller's const list. It has to live
        // until AddMessageFollow has returned.
        TestArgs copy;
        for (auto position = args.GetHeadPosition(); position; position = position->pNext) {
            const HProperty* item = HProperties::ItemAt(position);
            copy.AddNew()->SetName(item->GetName().GetText());
            // AddNew appends, so the tail is the item named on the line before, and the value
            // lands beside its own name.
            HProperties::ItemAt(copy.GetTailPosition())->GetValue() = item->GetValue();
        }
        FollowRequest request;
        request.args = &copy;
        return AddMessageFollow(messageID, request, true);
    }
    static HObject* FindFollow(HObject* message, uint32_t followID)
    {
        return InterfaceOf<HCollection>(message->GetObject("Follows"))->GetByID(followID);
    }

private:
    MessageHooks m_message;
    MessageFollowHooks m_follow;
    BulletinHooks m_box;
    BulletinThreadHooks m_thread;
    HMailCabinetHooks m_mail;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(CabinetFileHooksTest, AMessagesUploadAndDraftLandInTheMessageFolderForItsParticipantsOnly)
{
    HObject* message = NewStoreMessage({UserID("Bob")});
    const std::string upload = SavedUpload("u.txt", 12);
    // Attached in two calls, the upload first, so files[0] is the upload and files[1] the draft in
    // the checks below.
    AddMessageAttachments(message, {}, {{upload, "u.txt"}}, "Sales", nullptr);
    const uint32_t draft = DraftFile("plan.txt", 30);
    AddMessageAttachments(message, {draft}, {}, "Sales", nullptr);

    const std::vector<uint32_t> files = Ids(message->GetObject("FileIDs"));
    ASSERT_EQ(files.size(), 2u);
    const uint32_t folder = HiddenFolderID("Message", 0);
    ASSERT_NE(folder, 0u);
    for (uint32_t file : files) {
        EXPECT_EQ(FolderOf(file), folder);
        EXPECT_EQ(Readers(file), (Names{"Alice", "Bob"}));
        // Taking part in the message gives Bob reading; full control stays with Alice, who
        // attached the files.
        EXPECT_EQ(FullUsers(file), (Names{"Alice"}));
    }
    EXPECT_TRUE(Queued("copy " + upload + " -> " + StoredPath(files[0])));
    // A message's draft is copied and its source stays, whereas a follow's draft is moved, as the
    // next test shows.
    EXPECT_TRUE(Queued("copy " + DraftPath(draft) + " -> " + StoredPath(files[1])));
    EXPECT_EQ(HCabinetLogic::GetFile(files[0])->GetProperty("Size")->GetInt(), 12);
    EXPECT_EQ(HCabinetLogic::GetFile(files[1])->GetProperty("FileName")->GetText(), std::string("plan.txt"));
    // A source that is gone keeps nothing rather than an empty file.
    EXPECT_EQ(GetMessageFollowHooks().addCabinetFile({nullptr, upload + ".gone", "x", "", {}, {}}), 0u);
}

TEST_F(CabinetFileHooksTest, AFollowsDraftIsMovedIntoTheMessageFolderForTheMessagesPeople)
{
    HObject* message = NewStoreMessage({UserID("Bob")});
    const uint32_t messageID = message->GetID();
    // The message is committed before Bob logs in and is then fetched again by its id, not used
    // through the pointer Alice's part of the test held.
    system->Commit();
    LogIn("Bob");
    const uint32_t draft = DraftFile("answer.txt", 5);
    const uint32_t followID = Follow(messageID, TestArgs{{"Data", TextValue("see file")}, {"File", IntValue(draft)}});
    HObject* follow = FindFollow(GetStoreMessage(messageID, true), followID);
    const std::vector<uint32_t> files = Ids(follow->GetObject("FileIDs"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(FolderOf(files[0]), HiddenFolderID("Message", 0));
    EXPECT_EQ(Readers(files[0]), (Names{"Alice", "Bob"}));
    // The file belongs to the follow's writer: Alice wrote the message but may only read what Bob
    // attached to his answer.
    EXPECT_EQ(FullUsers(files[0]), (Names{"Bob"}));
    EXPECT_TRUE(Queued("move " + DraftPath(draft) + " -> " + StoredPath(files[0])));
    EXPECT_EQ(GetMessageHooks().getCabinetFileName(files[0]), "answer.txt");
}

TEST_F(CabinetFileHooksTest, AReceiverTakenAwayLosesTheReadRightAndTheSnapshotNamesWhatTheySaw)
{
    HObject* message = NewStoreMessage({UserID("Bob"), UserID("Carol")});
    AddMessageAttachments(message, {}, {{SavedUpload("m.txt", 3), "m.txt"}}, "", nullptr);
    const uint32_t messageFile = Ids(message->GetObject("FileIDs")).front();
    const uint32_t messageID = message->GetID();
    system->Commit();
    LogIn("Bob");
    const uint32_t draft = DraftFile("f.txt", 4);
    const uint32_t followID = Follow(messageID, TestArgs{{"File", IntValue(draft)}});
    message = GetStoreMessage(messageID, true);
    const uint32_t followFile = Ids(FindFollow(message, followID)->GetObject("FileIDs")).front();
    // A follow of an older form holds its one upload as "FileID".
    HObject* follow = FindFollow(message, followID);
    // The two lists run side by side: Alice 10, Bob 100, Carol 10. The check below shows that 10
    // is enough for reading.
    const uint32_t uploadFile = GetMessageFollowHooks().addCabinetFile(
        {nullptr, SavedUpload("up.txt", 2), "up.txt", "", {UserID("Alice"), UserID("Bob"), UserID("Carol")}, {10, 100, 10}});
    ASSERT_NE(uploadFile, 0u);
    follow->SetProperty("FileID", IntValue(static_cast<int32_t>(uploadFile)));
    ASSERT_EQ(Readers(messageFile), (Names{"Alice", "Bob", "Carol"}));
    ASSERT_EQ(Readers(followFile), (Names{"Alice", "Bob", "Carol"}));
    ASSERT_EQ(Readers(uploadFile), (Names{"Alice", "Bob", "Carol"}));

    // One older attachment was numbered already.
    HObject* snapshot = GetChildObject(message, "Snapshot", IFACE_TARGET, "Object");
    // With one number already in the list, the message's file must become number 2 and its name
    // must be stored under 2. Starting again at 1 would overwrite the older attachment's name.
    InterfaceOf<HVector>(GetIdList(snapshot, "FileIDs"))->Add(IntValue(1));
    const uint32_t carol = UserID("Carol");
    GetMessageHooks().revokeFileAccess(message, snapshot, &carol, 1);
    // The revocation has to reach all three places a file can hang on: the message, a follow's
    // list and a follow's single "FileID". Bob's full control of his own file must survive it.
    EXPECT_EQ(Readers(messageFile), (Names{"Alice", "Bob"}));
    EXPECT_EQ(Readers(followFile), (Names{"Alice", "Bob"}));
    EXPECT_EQ(FullUsers(followFile), (Names{"Bob"}));
    EXPECT_EQ(Readers(uploadFile), (Names{"Alice", "Bob"}));
    EXPECT_EQ(Ids(snapshot->GetObject("FileIDs")), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(InterfaceOf<HRecord>(snapshot->GetObject("FileNames"))->GetValue(2)->GetText(), std::string("m.txt"));
    // Names of follow files are stored under the follow's id, not under the running number used
    // for the message's own files.
    EXPECT_EQ(InterfaceOf<HRecord>(snapshot->GetObject("FollowFileNames"))->GetValue(followID)->GetText(),
              std::string("f.txt"));

    // Taken back in, Carol reads again; the owner named among the readers
    // keeps full control.
    const uint32_t back[] = {carol, UserID("Bob")};
    // Bob is passed as a reader although he owns the follow's file. Granting must not lower him to
    // reading, nor raise him on the message's file, where Alice alone has full control.
    GetMessageHooks().grantFileAccess(message, back, 2);
    EXPECT_EQ(Readers(followFile), (Names{"Alice", "Bob", "Carol"}));
    EXPECT_EQ(FullUsers(followFile), (Names{"Bob"}));
    EXPECT_EQ(FullUsers(messageFile), (Names{"Alice"}));
}

TEST_F(CabinetFileHooksTest, ABulletinThreadsFilesGoToItsBoxFolderAndMoveWithTheThread)
{
    const uint32_t draft = DraftFile("notice.pdf", 20);
    const uint32_t threadID = CreateBulletinThread(
        TestArgs{{"Subject", TextValue("Notice")}, {"Data", TextValue("text")}, {"File", IntValue(draft)}}, 0, 0);
    HObject* thread = GetStoreMessage(threadID, false);
    const std::vector<uint32_t> files = Ids(thread->GetObject("FileIDs"));
    ASSERT_EQ(files.size(), 1u);
    HObject* box = GetBulletinBox(0, 0);
    // The key is the box's id, so each box has a folder of its own, while messages share the one
    // with key 0.
    const uint32_t boxFolder = HiddenFolderID("Forum", box->GetID());
    ASSERT_NE(boxFolder, 0u);
    EXPECT_EQ(FolderOf(files[0]), boxFolder);
    EXPECT_EQ(GetBulletinHooks().findBoxFileFolder(box)->GetID(), boxFolder);
    // The box is open to everybody, so its folder lets everybody read.
    EXPECT_EQ(Levels(HCabinetLogic::GetFolder(boxFolder)), (std::map<std::string, int32_t>{{"All", 10}}));
    EXPECT_EQ(Readers(files[0]), (Names{"Alice", "Bob", "Carol"}));
    // Everybody reads through the folder, but full control comes from the file itself and stays
    // with the thread's writer.
    EXPECT_EQ(FullUsers(files[0]), (Names{"Alice"}));
    EXPECT_TRUE(Queued("copy " + DraftPath(draft) + " -> " + StoredPath(files[0])));

    // The box folders give reading only, so a checked move is refused.
    EXPECT_EQ(ThrownCode<HToolsException>(
                  [&] { GetBulletinThreadHooks().moveFileToBox(files[0], GetBulletinBox(GroupID(), 0), false); }),
              10103);
    EXPECT_EQ(FolderOf(files[0]), boxFolder);

    AsAdministrator();
    const uint32_t threads[] = {threadID};
    // Moving the thread takes its file along: the folder is compared before and after, and the two
    // folder ids must differ or the comparison would prove nothing.
    ASSERT_EQ(MoveBulletinThreads(GroupID(), 0, threads, 1), 1);
    const uint32_t groupFolder = HiddenFolderID("Forum", FindBulletinBox(GroupID(), 0)->GetID());
    ASSERT_NE(groupFolder, 0u);
    EXPECT_NE(groupFolder, boxFolder);
    EXPECT_EQ(FolderOf(files[0]), groupFolder);
}

TEST_F(CabinetFileHooksTest, AThreadEditRemovesTheNamedFileOnlyAfterTheCommit)
{
    const uint32_t draft = DraftFile("old.txt", 8);
    const uint32_t threadID = CreateBulletinThread(TestArgs{{"Subject", TextValue("T")}, {"File", IntValue(draft)}}, 0, 0);
    const uint32_t file = Ids(GetStoreMessage(threadID, false)->GetObject("FileIDs")).front();
    // Creating the thread queued actions too. Emptying the list leaves just what the edit queues.
    system->fileActions.actions.clear();
    ModifyBulletinThread(TestArgs{{"Subject", TextValue("T2")}, {"DeleteFileIDs", IntValue(static_cast<int32_t>(file))}},
                         threadID);
    // The cabinet entry is gone at once, while the bytes on disk are merely queued for removal.
    EXPECT_EQ(HCabinetLogic::FindFile(file), nullptr);
    EXPECT_TRUE(Ids(GetStoreMessage(threadID, false)->GetObject("FileIDs")).empty());
    EXPECT_TRUE(Queued("remove " + StoredPath(file)));
}

TEST_F(CabinetFileHooksTest, AMailDraftsAttachmentLivesInTheUsersPersonalFolderAndNobodyElseReadsIt)
{
    HMailCabinetHooks& mail = GetMailCabinetHooks();
    // With false the hook looks without creating, so it gives 0 until the call with true has made
    // the folder, and the same id afterwards.
    EXPECT_EQ(mail.getHiddenFolder(UserID("Alice"), false), 0u);
    const uint32_t folder = mail.getHiddenFolder(UserID("Alice"), true);
    ASSERT_NE(folder, 0u);
    EXPECT_EQ(mail.getHiddenFolder(UserID("Alice"), false), folder);
    EXPECT_EQ(folder, HiddenFolderID("Personal", UserID("Alice")));
    const std::string source = SavedUpload("mail.txt", 7);
    const uint32_t file = mail.addFile(folder, "", source.c_str(), "mail.txt");
    ASSERT_NE(file, 0u);
    EXPECT_TRUE(mail.isFileInFolder(file, folder));
    EXPECT_FALSE(mail.isFileInFolder(file, HiddenFolderID("Personal", 0)));
    EXPECT_EQ(mail.getFileSize(file), 7);
    EXPECT_EQ(mail.getFileName(file), "mail.txt");
    EXPECT_FALSE(mail.isFileReadDenied(file));
    EXPECT_EQ(Readers(file), (Names{"Alice"}));
    LogIn("Bob");
    // The hook answers for the login user: the same file that was open to Alice a few lines above
    // is denied to Bob.
    EXPECT_TRUE(mail.isFileReadDenied(file));
    EXPECT_EQ(mail.getHiddenFolder(UserID("Bob"), true) == folder, false);
    LogIn("Alice");
    EXPECT_FALSE(mail.isFileRemoved(file));
    mail.removeFile(file);
    EXPECT_TRUE(mail.isFileRemoved(file));
    EXPECT_TRUE(Queued("remove " + StoredPath(file)));
}

TEST_F(CabinetFileHooksTest, TheAttachmentLimitRefusesAnOversizedFileWithTheCallersCode)
{
    // A limit of 1 means 1024 bytes, and the hooks give it in bytes. A file of 1024 bytes must
    // pass and one of 1025 must be refused.
    SetAttachmentLimitKiB(1);
    EXPECT_EQ(GetMessageFollowHooks().hiddenFileSizeLimit(), 1024);
    EXPECT_EQ(GetMailCabinetHooks().getFileSizeLimit(GetMailCabinetHooks().getHiddenFolder(UserID("Alice"), true)),
              1024);
    HObject* message = NewStoreMessage({UserID("Bob")});
    const uint32_t messageID = message->GetID();
    struct Case {
        const char* name;
        std::function<void(size_t bytes)> attach;
    };
    const std::vector<Case> cases = {
        {"message upload",
         [&](size_t bytes) {
             // The message is fetched by its id inside each call, so no pointer is kept from one
             // attempt to the next, the refused one included.
             AddMessageAttachments(GetStoreMessage(messageID, true), {}, {{SavedUpload("big", bytes), "big"}}, "",
                                   nullptr);
         }},
        {"message draft",
         [&](size_t bytes) { AddMessageAttachments(GetStoreMessage(messageID, true), {DraftFile("d", bytes)}, {}, "", nullptr); }},
        {"follow draft",
         [&](size_t bytes) { Follow(messageID, TestArgs{{"File", IntValue(static_cast<int32_t>(DraftFile("f", bytes)))}}); }},
        {"thread draft",
         [&](size_t bytes) {
             CreateBulletinThread(
                 TestArgs{{"Subject", TextValue("T")}, {"File", IntValue(static_cast<int32_t>(DraftFile("t", bytes)))}},
                 0, 0);
         }},
    };
    for (const Case& c : cases) {
        const size_t before = static_cast<size_t>(HCabinetLogic::GetFiles()->GetCount());
        // The refused size comes first and must leave the file count as it was. That lets the same
        // count serve for the accepted size, which must add exactly one entry.
        EXPECT_EQ(ThrownCode<HToolsException>([&] { c.attach(1025); }), kAttachmentTooLarge) << c.name;
        EXPECT_EQ(static_cast<size_t>(HCabinetLogic::GetFiles()->GetCount()), before) << c.name;
        EXPECT_EQ(ThrownCode<HToolsException>([&] { c.attach(1024); }), -1) << c.name;
        EXPECT_EQ(static_cast<size_t>(HCabinetLogic::GetFiles()->GetCount()), before + 1) << c.name;
    }
}

TEST_F(CabinetFileHooksTest, DeletingAMessageTakesItsAndItsFollowsFilesOnceCommitted)
{
    HObject* message = NewStoreMessage({UserID("Bob")});
    AddMessageAttachments(message, {}, {{SavedUpload("a.txt", 3), "a.txt"}}, "", nullptr);
    const uint32_t messageFile = Ids(message->GetObject("FileIDs")).front();
    const uint32_t messageID = message->GetID();
    system->Commit();
    LogIn("Bob");
    const uint32_t followID = Follow(messageID, TestArgs{{"File", IntValue(static_cast<int32_t>(DraftFile("b", 2)))}});
    const uint32_t followFile = Ids(FindFollow(GetStoreMessage(messageID, true), followID)->GetObject("FileIDs")).front();
    system->Commit();
    // A file of a shared folder the message names is not the message's to
    // take.
    HSharedFolder* shared = HCabinetLogic::GetRootFolder();
    HTarget* sharedFile = HCabinetLogic::CreateFile("S", "", "", 0, "", "s.txt", 1, shared->GetID(), 0);
    // The hook answers false for a file outside the hidden folders and leaves it alone; the last
    // check of this test finds it still there after the message is deleted.
    EXPECT_FALSE(GetMessageFollowHooks().removeHiddenCabinetFile(sharedFile->GetID(), false));

    LogIn("Alice");
    // Clears the copies and moves queued while attaching, so that the removals found below come
    // from the deletion.
    system->fileActions.actions.clear();
    ASSERT_NE(DeleteStoreMessage(messageID, true, false), 0);
    for (uint32_t file : {messageFile, followFile}) {
        EXPECT_EQ(HCabinetLogic::FindFile(file), nullptr) << file;
        EXPECT_TRUE(Queued("remove " + StoredPath(file))) << file;
        // The removal is queued for the file below the cabinet's folder; the upload it was copied
        // from stays on disk.
        EXPECT_TRUE(std::filesystem::exists(scratch / "uploads/a.txt"));
    }
    EXPECT_NE(HCabinetLogic::FindFile(sharedFile->GetID()), nullptr);
}

TEST_F(CabinetFileHooksTest, ADeletedUsersOwnFolderGoesWithItsFilesAndNobodyElsesDoes)
{
    HMailCabinetHooks& mail = GetMailCabinetHooks();
    const uint32_t alices = mail.getHiddenFolder(UserID("Alice"), true);
    // The temporary path string lives until the end of this statement, so its c_str() is valid for
    // the whole call.
    const uint32_t file = mail.addFile(alices, "", SavedUpload("a.txt", 5).c_str(), "a.txt");
    LogIn("Bob");
    const uint32_t bobs = mail.getHiddenFolder(UserID("Bob"), true);
    const uint32_t kept = mail.addFile(bobs, "", SavedUpload("b.txt", 5).c_str(), "b.txt");
    ASSERT_NE(file, 0u);
    ASSERT_NE(kept, 0u);

    // The program's bindings for this test only.
    struct Restore {
        HUserDataHooks userData = GetUserDataHooks();
        HCabinetHooks cabinet = GetCabinetHooks();
        ~Restore()
        {
            GetUserDataHooks() = userData;
            GetCabinetHooks() = cabinet;
        }
    } restore;
    InstallCabinetHooks();
    ASSERT_NE(GetUserDataHooks().removeCabinetFolder, nullptr);
    // Bob is still logged in while Alice's id is passed, so the folder must be found by the id.
    // Taking the login user's would delete Bob's file, which the checks below rule out.
    GetUserDataHooks().removeCabinetFolder(UserID("Alice"));
    EXPECT_EQ(HiddenFolderID("Personal", UserID("Alice")), 0u);
    EXPECT_TRUE(mail.isFileRemoved(file));
    EXPECT_TRUE(Queued("remove " + StoredPath(file)));
    EXPECT_EQ(HiddenFolderID("Personal", UserID("Bob")), bobs);
    EXPECT_FALSE(mail.isFileRemoved(kept));
    GetUserDataHooks().removeCabinetFolder(UserID("Carol"));  // none to remove
}

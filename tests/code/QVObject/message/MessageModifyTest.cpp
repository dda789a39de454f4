// Editing a sent private message: who may edit it (and that a refused edit
// changes nothing), what the edit writes, the files it drops, removes and
// attaches (readable by the stored participants only), and the same edit on a
// message of the distributed store with its change notice.
#include "QVObject/message/MessageModify.h"

#include <gtest/gtest.h>

#include <set>

#include "BulletinFixture.h"
#include "FollowFixture.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/myfolder/MyFolderServices.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The cabinet as far as an edit asks it: which files are gone.
class GoneFiles : public HMyFolderServices {
public:
    // Tests decide the answer by filling the set; while it is empty, no file counts as removed.
    bool IsFileRemoved(uint32_t fileID) override { return gone.count(fileID) != 0; }
    std::set<uint32_t> gone;
};

// The cabinet double is registered through a global setter, so each test must leave that setting
// empty for the next one.
class MessageModifyTest : public FollowTest {
protected:
    MessageModifyTest()
    {
        system->fileDirectory = scratch / "files";
        SetMyFolderServices(&cabinet);
        RecordKeptFiles();
    }
    // The destructor's body runs before the member cabinet is destroyed, so the registered pointer
    // is taken back while its object still exists.
    ~MessageModifyTest() override { SetMyFolderServices(nullptr); }

    // A message from Alice to Bob with a file and a questionnaire option.
    HObject* Message(bool editableByReceivers)
    {
        HObject* message = StoreMessage(true, "Alice", {"Bob"});
        message->SetProperty("Subject", "old subject");
        message->SetProperty("Data", "old text");
        message->SetProperty("EditableByReceivers", editableByReceivers ? 1 : 0);
        // The version starts 1000 below the request time, so an edit that brings it up to date can
        // be told from one that leaves it alone.
        message->SetProperty("Version", HValue().SetTimeStamp(system->requestTime - 1000));
        // File 150 is the one the tests ask to remove with "DeleteFileIDs".
        AddFileIDs(message, {150});
        return message;
    }

    // What a refused edit must leave as it was.
    std::string Contents(HObject* message)
    {
        // Everything is joined into one string so that a single comparison before and after a
        // refusal covers texts, flag, file list and questionnaire. The questionnaire counts only
        // as present or absent; a change inside it wouldn't show.
        std::string text = Snapshot(message);
        for (const char* name : {"Subject", "Data", "HtmlData", "EditableByReceivers", "ContentsMTime"})
            text += std::string(";") + name + "=" + PropertyText(message, name);
        for (uint32_t id : FileIDs(message))
            text += ";file " + std::to_string(id);
        return text + (message->GetObject("Enquete") ? ";enquete" : "");
    }

    // The edit time equals the request time unless a test changes it, so a test that must tell the
    // two times apart has to set its own.
    MessageEdit Edit(const char* subject = "new subject")
    {
        MessageEdit edit;
        edit.time = system->requestTime;
        edit.subject = subject;
        edit.data = "new text";
        edit.htmlData = "<p>new text</p>";
        edit.group = "Sales";
        return edit;
    }

    GoneFiles cabinet;
};

} // namespace

TEST_F(MessageModifyTest, OnlyTheCreatorAndReceiversAllowedToEditMayEdit)
{
    // A code of -1 means that nothing was thrown and the edit went through. A null user logs in a
    // guest, and a null list leaves the message's lists as they were made.
    struct Case {
        const char* name;
        const char* user;
        bool admin;
        bool editableByReceivers;
        const char* list;  // the user's entry in "DeleteUIDs" or "OutUIDs"
        int code;
    };
    const Case cases[] = {
        {"guest", nullptr, false, true, nullptr, 10102},
        {"second user without part in it", "Carol", false, true, nullptr, 14817},
        {"administrator without part in it", "Carol", true, true, nullptr, 14817},
        {"receiver of a message closed to receivers", "Bob", false, false, nullptr, 14817},
        {"receiver who deleted it", "Bob", false, true, "DeleteUIDs", 14817},
        {"creator", "Alice", false, false, nullptr, -1},
        {"receiver of a message open to receivers", "Bob", false, true, nullptr, -1},
    };
    for (const Case& c : cases) {
        // Each case gets a new message, because a successful edit or an entry in "DeleteUIDs"
        // would otherwise carry over into the next one.
        HObject* message = Message(c.editableByReceivers);
        if (c.list)
            InterfaceOf<HVector>(GetIdList(message, c.list))->Add(HValue().SetInt(static_cast<int32_t>(UserID(c.user))));
        // The state is taken after the user's list entry was added; taken earlier, that entry
        // would look like a change made by the refused edit.
        const std::string before = Contents(message);
        LogIn(c.user);
        // The flag is written for every case, so the administrator of one case is an ordinary user
        // in the next. The administrator's case expects 14817 all the same: the role gives no
        // right to edit somebody's message.
        system->admin = c.admin;
        // The request removes a file and adds an option besides changing the texts, so an edit
        // that checked rights too late would leave a trace in the compared contents.
        TestArgs args({{"DeleteFileIDs", IntValue(150)}, {"OptionText-0", TextValue("yes")}});
        EXPECT_EQ(ThrownCode<HServerException>([&] { ModifyMessage(args, message->GetID(), Edit()); }), c.code)
            << c.name;
        if (c.code != -1) {
            EXPECT_EQ(Contents(message), before) << c.name;
            continue;
        }
        EXPECT_EQ(PropertyText(message, "Subject"), "new subject") << c.name;
        EXPECT_EQ(FileIDs(message), std::vector<uint32_t>{}) << c.name;
        EXPECT_NE(message->GetObject("Enquete"), nullptr) << c.name;
    }
}

TEST_F(MessageModifyTest, OnlyTheCreatorSetsWhetherReceiversMayEdit)
{
    HObject* message = Message(true);
    LogIn("Bob");
    // The edit itself succeeds, since Bob is a receiver of an open message; only his value for the
    // flag is ignored.
    ModifyMessage(TestArgs({{"EditableByReceivers", IntValue(0)}}), message->GetID(), Edit());
    EXPECT_EQ(message->GetProperty("EditableByReceivers")->GetInt(), 1) << "a receiver cannot close it";
    LogIn("Alice");
    ModifyMessage(TestArgs({{"EditableByReceivers", IntValue(0)}}), message->GetID(), Edit());
    EXPECT_EQ(message->GetProperty("EditableByReceivers")->GetInt(), 0);
    LogIn("Bob");
    // The flag Alice has just cleared takes effect at once: Bob could edit before and is now
    // refused.
    EXPECT_EQ(ThrownCode<HServerException>([&] { ModifyMessage(TestArgs(), message->GetID(), Edit()); }), 14817);
    LogIn("Alice");
    ModifyMessage(TestArgs(), message->GetID(), Edit());
    EXPECT_EQ(message->GetProperty("EditableByReceivers")->GetInt(), 0) << "absent counts as off";
}

TEST_F(MessageModifyTest, AReceiverMayEditWhenTheCreatorsAccountIsGone)
{
    HObject* message = Message(false);
    // The creator's id is replaced by one that belongs to no account. The message is closed to
    // receivers, so Bob's right to edit comes from the missing creator alone.
    message->SetProperty("UID", HValue().SetInt(987654));
    LogIn("Bob");
    ModifyMessage(TestArgs({{"DeleteFileIDs", IntValue(150)}}), message->GetID(), Edit());
    EXPECT_EQ(PropertyText(message, "Subject"), "new subject");
    EXPECT_EQ(FileIDs(message), std::vector<uint32_t>{}) << "who may edit may remove the files too";
}

TEST_F(MessageModifyTest, WithoutAReceiverListOnlyTheCreatorMayEdit)
{
    HObject* message = Message(true);
    // The flag still says that receivers may edit, but with no list Bob can't be found in it. The
    // list must stay absent after his refusal and appears only with the edit of the creator, who
    // doesn't need it for her right.
    message->RemoveObject("UIDs");
    LogIn("Bob");
    EXPECT_EQ(ThrownCode<HServerException>([&] { ModifyMessage(TestArgs(), message->GetID(), Edit()); }), 14817);
    EXPECT_EQ(message->GetObject("UIDs"), nullptr) << "a refusal makes nothing";
    LogIn("Alice");
    ModifyMessage(TestArgs(), message->GetID(), Edit());
    EXPECT_NE(message->GetObject("UIDs"), nullptr);
}

TEST_F(MessageModifyTest, TheEditWritesTextsModifierAndContentsModifier)
{
    HObject* message = Message(true);
    // The clock moves so that the old and new times differ, and the edit gets a time of its own.
    // With T as the first request time, "MTime" and "Version" must become T+50 and "ContentsMTime"
    // T+45.
    system->requestTime += 50;
    LogIn("Bob");
    MessageEdit edit = Edit();
    edit.time = system->requestTime - 5;
    EXPECT_EQ(ModifyMessage(TestArgs(), message->GetID(), edit), message->GetID());
    EXPECT_EQ(PropertyText(message, "Data"), "new text");
    EXPECT_EQ(PropertyText(message, "HtmlData"), "<p>new text</p>");
    EXPECT_EQ(message->GetProperty("MTime")->GetTimeStamp(), system->requestTime);
    EXPECT_EQ(PropertyText(message, "Modifier"), "Bob");
    EXPECT_EQ(message->GetProperty("MID")->GetDWord(), UserID("Bob"));
    EXPECT_EQ(PropertyText(message, "ModifierGroup"), "Sales");
    EXPECT_EQ(message->GetProperty("ContentsMTime")->GetTimeStamp(), edit.time);
    EXPECT_EQ(PropertyText(message, "ContentsModifier"), "Bob");
    EXPECT_EQ(message->GetProperty("ContentsMID")->GetDWord(), UserID("Bob"));
    EXPECT_EQ(PropertyText(message, "ContentsModifierGroup"), "Sales");
    // The users' lists take it to their front, at the request time.
    EXPECT_EQ(message->GetProperty("Version")->GetTimeStamp(), system->requestTime);
    // The same message is filed under different lists by role: "SIDs" for Alice, who created it,
    // and "WIDs" for Bob, who received it.
    EXPECT_EQ(FrontOfUserList("Alice", "SIDs"), message->GetID());
    EXPECT_EQ(FrontOfUserList("Bob", "WIDs"), message->GetID());
    EXPECT_EQ(ThrownCode<HServerException>([&] { ModifyMessage(TestArgs(), 999999, Edit()); }), 501);
}

TEST_F(MessageModifyTest, TheQuestionnaireIsDroppedOrExtended)
{
    HObject* message = Message(false);
    LogIn("Alice");
    ModifyMessage(TestArgs({{"OptionText-0", TextValue("yes")}}), message->GetID(), Edit());
    HObject* first = message->GetObject("Enquete");
    ASSERT_NE(first, nullptr);
    // The second edit brings no option text, so nothing takes the place of the questionnaire it
    // deletes.
    ModifyMessage(TestArgs({{"DeleteQuestions", IntValue(1)}}), message->GetID(), Edit());
    EXPECT_EQ(message->GetObject("Enquete"), nullptr);
}

TEST_F(MessageModifyTest, FilesOfRemovedCabinetFilesLeaveTheListAtTheNextEdit)
{
    HObject* message = Message(false);
    AddFileIDs(message, {151, 152});
    cabinet.gone = {151};
    LogIn("Alice");
    // The request names no file at all. The edit itself asks the cabinet about the listed files,
    // drops 151 and keeps the order of the others, 150 before 152.
    ModifyMessage(TestArgs(), message->GetID(), Edit());
    EXPECT_EQ(FileIDs(message), (std::vector<uint32_t>{150, 152}));
}

TEST_F(MessageModifyTest, DraftFilesAreReadableByTheStoredParticipantsOnly)
{
    HObject* message = Message(true);
    LogIn("Bob");
    // The draft is made after Bob's login, so it is his own; a draft that isn't the user's is
    // refused, as a later test shows.
    const uint32_t draft = DraftFile("plan.txt", 10);
    // Carol is named in the request but takes no part in the message.
    const std::string carol = std::to_string(UserID("Carol"));
    TestArgs args({{"File", IntValue(static_cast<int32_t>(draft))},
                   {carol.c_str(), IntValue(100)},
                   {"UID", IntValue(static_cast<int32_t>(UserID("Carol")))}});
    ModifyMessage(args, message->GetID(), Edit());
    // The expected access comes from the stored message alone: 10 for Alice, its creator, and 100
    // for Bob, its receiver. Carol must not appear, although the request names her both by a key
    // of her id and as "UID".
    const std::string access = " " + std::to_string(UserID("Alice")) + ":10 " + std::to_string(UserID("Bob")) + ":100";
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "keep plan.txt" + access);
    ASSERT_EQ(FileIDs(message).size(), 2u);
    // The kept file goes behind the existing 150 under the id the cabinet gave it.
    EXPECT_EQ(FileIDs(message)[1], 701u);
    EXPECT_TRUE(DraftEntry(draft)->GetProperty("FileName")->IsEmpty()) << "the draft is used up";
}

TEST_F(MessageModifyTest, ABadDraftFileRefusesTheWholeEdit)
{
    HObject* message = Message(false);
    LogIn("Alice");
    // The limit is inclusive: the draft of 100 passes and the one of 101 is refused with 14906.
    GetMessageFollowHooks().hiddenFileSizeLimit = [] { return static_cast<int64_t>(100); };
    const uint32_t small = DraftFile("small.txt", 100);
    const uint32_t large = DraftFile("large.txt", 101);
    // One state serves both cases, because a refusal must leave the message exactly as it was for
    // the next.
    const std::string before = Contents(message);
    struct Case {
        const char* name;
        uint32_t draft;
        int code;
    };
    const Case cases[] = {
        {"over the size limit", large, 14906},
        {"no draft of the user", 999999, 501},
    };
    for (const Case& c : cases) {
        // The good draft comes first and a removal is asked for as well. The edit therefore has to
        // check every draft before it attaches or removes anything, or the refusal would leave
        // half of the work done.
        TestArgs args({{"File", IntValue(static_cast<int32_t>(small))},
                       {"File", IntValue(static_cast<int32_t>(c.draft))},
                       {"DeleteFileIDs", IntValue(150)}});
        EXPECT_EQ(ThrownCode<HServerException>([&] { ModifyMessage(args, message->GetID(), Edit()); }), c.code)
            << c.name;
        EXPECT_EQ(Contents(message), before) << c.name;
    }
}

TEST_F(MessageModifyTest, TheDistributedStoreRunsTheSameEditAndNotifiesTheReceivers)
{
    LogIn("Alice");
    int32_t dbid = 0;
    const uint32_t id = Send({"Bob"}, dbid);
    HObject* message = GetDistributedMessage(dbid, id);
    // Records made by sending are cleared, so that what follows counts only the effects of the
    // edits.
    calls.clear();
    LogIn("Carol");
    // Carol is neither creator nor receiver. Her refusal must also be silent: no notice is
    // recorded and the subject stays.
    EXPECT_EQ(ThrownCode<HServerException>([&] { ModifyDistributedMessage(TestArgs(), dbid, id, Edit()); }), 14817);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(PropertyText(message, "Subject"), "subject");
    LogIn("Alice");
    // Besides changing the texts this opens the message to receivers, which Bob's edit further
    // down needs.
    EXPECT_EQ(ModifyDistributedMessage(TestArgs({{"EditableByReceivers", IntValue(1)}}), dbid, id, Edit()), id);
    EXPECT_EQ(PropertyText(message, "Subject"), "new subject");
    EXPECT_EQ(PropertyText(message, "ContentsModifier"), "Alice");
    EXPECT_EQ(message->GetProperty("EditableByReceivers")->GetInt(), 1);
    // The whole record is compared, so the edit must have caused exactly one notice and kept no
    // file.
    EXPECT_EQ(calls, (std::vector<std::string>{"notice 1.0 of " + std::to_string(id)}));
    NextRequest();
    LogIn("Bob");
    EXPECT_EQ(ModifyDistributedMessage(TestArgs(), dbid, id, Edit("by Bob")), id);
    // After NextRequest the message is looked up again by file number and id; the pointer from
    // before is no longer used.
    EXPECT_EQ(PropertyText(GetDistributedMessage(dbid, id), "Subject"), "by Bob");
    EXPECT_EQ(ThrownCode<HServerException>([&] { ModifyDistributedMessage(TestArgs(), dbid, id + 1000, Edit()); }),
              501);
}

TEST_F(MessageModifyTest, ADraftTheCabinetDidNotKeepStaysADraft)
{
    HObject* message = Message(false);
    LogIn("Alice");
    // An answer of 0 means that the cabinet kept no file. The edit still goes through, no 0 enters
    // the file list, and the draft keeps its file name, which is emptied only when a file was
    // really kept.
    GetMessageFollowHooks().addCabinetFile = [](const CabinetFileSource&) { return 0u; };
    const uint32_t draft = DraftFile("plan.txt", 10);
    ModifyMessage(TestArgs({{"File", IntValue(static_cast<int32_t>(draft))}}), message->GetID(), Edit());
    EXPECT_EQ(FileIDs(message), (std::vector<uint32_t>{150}));
    EXPECT_EQ(PropertyText(DraftEntry(draft), "FileName"), "plan.txt");
}

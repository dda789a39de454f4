// Attachments of new messages (files kept for the stored participants,
// drafts used up, the size limit), removal of the files an edit names
// (only the message's own, only by who may change it), the notification
// link of a message element and the element brought up to date by a
// notice.
#include "QVObject/message/MessageAttachments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FollowFixture.h"
#include "QVObject/message/MessageAlertLinks.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Fixture on top of FollowTest that turns hook calls into lines of text in `calls`, so a test can
// compare names, rights and order in one vector. The removal hook's answer tells the code under
// test whether the file really went: true for ids from 100 on, false below.
class MessageAttachmentsTest : public FollowTest {
protected:
    MessageAttachmentsTest()
    {
        system->fileDirectory = scratch / "files";
        RecordKeptFiles();
        // Files below 100 lie in visible folders and stay.
        GetMessageFollowHooks().removeHiddenCabinetFile = [](uint32_t file, bool administrator) {
            calls.push_back("remove file " + std::to_string(file) + (administrator ? " as administrator" : ""));
            return file >= 100;
        };
    }
};

} // namespace

// The draft id is passed twice. The first call also has uploads and keeps those alone, which
// leaves the draft available for the second call.
TEST_F(MessageAttachmentsTest, UploadsWinOverDraftsAndDraftsAreUsedUp)
{
    LogIn("Alice");
    HObject* message = StoreMessage(true, "Alice", {"Bob"});
    const uint32_t draft = DraftFile("plan.txt", 10);
    AddMessageAttachments(message, {draft}, {{"/tmp/u1", "u1.txt"}, {"/tmp/u2", "u2.txt"}}, "", nullptr);
    // The access text names the creator with 100 and the receiver with 10, so a kept file must
    // carry an entry for both stored participants.
    const std::string access = " " + std::to_string(UserID("Alice")) + ":100 " + std::to_string(UserID("Bob")) + ":10";
    EXPECT_EQ(calls, (std::vector<std::string>{"keep u1.txt" + access, "keep u2.txt" + access}));
    EXPECT_EQ(FileIDs(message).size(), 2u);
    // Without this the two "keep" lines of the first message would still be in the log when the
    // second message is compared.
    calls.clear();
    HObject* second = StoreMessage(true, "Alice", {"Bob"});
    AddMessageAttachments(second, {draft}, {}, "", nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"keep plan.txt" + access}));
    // A used draft entry stays in the collection and just loses its FileName, so the lookup must
    // still find an object before its property is tested.
    HObject* entry =
        InterfaceOf<HCollection>(system->GetObject("Personal")->GetObject("Draft")->GetObject("Files"))->GetByID(draft);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->GetProperty("FileName")->IsEmpty());
}

// The limit itself is still allowed: with a limit of 100, the draft of 100 passes and the one of
// 101 is refused with 14906. The fitting draft stands first in the list, so an empty log proves
// that all drafts are checked before the first one is kept.
TEST_F(MessageAttachmentsTest, ADraftOverTheLimitTakesNoFileAtAll)
{
    LogIn("Alice");
    GetMessageFollowHooks().hiddenFileSizeLimit = [] { return static_cast<int64_t>(100); };
    HObject* message = StoreMessage(true, "Alice", {"Bob"});
    const uint32_t small = DraftFile("small.txt", 100);
    const uint32_t large = DraftFile("large.txt", 101);
    EXPECT_EQ(ThrownCode<HServerException>([&] { AddMessageAttachments(message, {small, large}, {}, "", nullptr); }),
              14906);
    EXPECT_TRUE(calls.empty());
    // An id that names no draft is refused with 501, again before the valid draft ahead of it is
    // kept.
    EXPECT_EQ(ThrownCode<HServerException>([&] { AddMessageAttachments(message, {small, 999999}, {}, "", nullptr); }),
              501);
    EXPECT_TRUE(calls.empty());
    // The two refused calls must not have used up the small draft, otherwise nothing would be left
    // to keep here. The last argument now names an object instead of null, and that puts the box
    // folder into the logged text.
    AddMessageAttachments(message, {small}, {}, "", message);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find(" in the box folder"), std::string::npos);
}

// Who may remove files of a message, and which files go.
TEST_F(MessageAttachmentsTest, NamedFilesGoOnlyFromTheirOwnMessageByWhoMayChangeIt)
{
    struct Case {
        const char* name;
        bool isPrivate;
        const char* user;
        bool admin;
        bool editableByReceivers;
        // The code of the expected HServerException, or -1 where the removal must go through
        // without one.
        int code;
    };
    // Being administrator is not enough for a private message, yet it is for a bulletin. A
    // receiver gets through only when the message carries EditableByReceivers.
    const Case cases[] = {
        {"guest", true, nullptr, false, false, 10102},
        {"receiver", true, "Bob", false, false, 10103},
        {"administrator, private", true, "Carol", true, false, 10103},
        {"outsider, bulletin", false, "Carol", false, false, 10103},
        {"creator", true, "Alice", false, false, -1},
        {"receiver of an editable message", true, "Bob", false, true, -1},
        {"administrator, bulletin", false, "Carol", true, false, -1},
    };
    for (const Case& c : cases) {
        calls.clear();
        system->fileActions.actions.clear();
        HObject* message = StoreMessage(c.isPrivate, "Alice", {"Bob"});
        message->SetProperty("EditableByReceivers", c.editableByReceivers ? 1 : 0);
        // 150 and 50 lie on both sides of the hook's threshold: the hook reports 150 as removed
        // and 50 as kept.
        AddFileIDs(message, {150, 50});
        // The "Files" collection is the second place where a message holds files. Its entries are
        // objects with a folder on disk, while FileIDs holds plain numbers.
        HObject* files = GetChildObject(message, "Files", IFACE_COLLECTION, "List");
        HPersist* old = CreateObjectByClassName("Object", files);
        InterfaceOf<HCollection>(files)->AddTail(old);
        const uint32_t oldID = old->GetID();  // a removal frees it
        LogIn(c.user);
        system->admin = c.admin;
        // Both lists mix own and foreign ids: 424242 is no entry of "Files" and 160 is not in
        // FileIDs. Foreign ids are passed over without an exception, so the remaining ones are
        // still handled.
        EXPECT_EQ(ThrownCode<HServerException>(
                      [&] { RemoveNamedFiles(message, c.isPrivate, {oldID, 424242}, {150, 50, 160}); }),
                  c.code)
            << c.name;
        // A refusal has to come before any change, so the hook log is empty and both numbers are
        // still in the list.
        if (c.code != -1) {
            EXPECT_TRUE(calls.empty()) << c.name;
            EXPECT_EQ(FileIDs(message), (std::vector<uint32_t>{150, 50})) << c.name;
            continue;
        }
        // The administrator's rights are handed on to the removal hook for bulletins alone. The
        // creator's removal from a private message carries no such mark.
        const std::string administrator = !c.isPrivate && c.admin ? " as administrator" : "";
        EXPECT_EQ(calls,
                  (std::vector<std::string>{"remove file 150" + administrator, "remove file 50" + administrator}))
            << c.name << ": 160 is no file of this message";
        // The number leaves FileIDs only if the hook returned true. 50 was offered to the hook as
        // well, but got false and therefore stays listed.
        EXPECT_EQ(FileIDs(message), (std::vector<uint32_t>{50})) << c.name << ": a visible folder's file stays";
        // The folder of an old entry is named by the entry's id, below Message/ for private
        // messages and Forum/ for bulletins. A single action also shows that 424242 led to no
        // removal on disk.
        EXPECT_EQ(system->fileActions.actions,
                  (std::vector<std::string>{"remove " + system->fileDirectory + "/" +
                                            (c.isPrivate ? "Message/" : "Forum/") + std::to_string(oldID)}))
            << c.name;
        EXPECT_EQ(InterfaceOf<HCollection>(files)->GetCount(), 0) << c.name;
    }
}

// An empty database id leaves the mDBID part out of the link. The suffix that jumps to the follows
// appears for a read or a sent element, unless the contents flag is set. A zero message or element
// id gives false and leaves both strings empty.
TEST_F(MessageAttachmentsTest, AlertLinks)
{
    struct Case {
        const char* dbid;
        uint32_t message;
        uint32_t element;
        bool read, sent, contents;
        bool built;
        const char* url;
        const char* suffix;
    };
    const Case cases[] = {
        {"", 5, 7, false, false, false, true, "&mDID=5&mEID=7", ""},
        {"3", 5, 7, true, false, false, true, "&mDBID=3&mDID=5&mEID=7", "&dummy=1#Follow"},
        {"3", 5, 7, false, true, false, true, "&mDBID=3&mDID=5&mEID=7", "&dummy=1#Follow"},
        {"3", 5, 7, true, false, true, true, "&mDBID=3&mDID=5&mEID=7", ""},
        {"", 0, 7, true, false, false, false, "", ""},
        {"", 5, 0, true, false, false, false, "", ""},
    };
    for (const Case& c : cases) {
        std::string url;
        std::string suffix;
        EXPECT_EQ(BuildMessageAlertLink(url, suffix, c.dbid, c.message, c.element, c.read, c.sent, c.contents),
                  c.built);
        EXPECT_EQ(url, c.url);
        EXPECT_EQ(suffix, c.suffix);
    }
}

TEST_F(MessageAttachmentsTest, AlertDataOfOrdinaryAndDistributedElements)
{
    LogIn("Bob");
    HObject* message = StoreMessage(true, "Alice", {"Bob"});
    message->SetProperty("Data", "the message");
    RawFollow(message, "Carol", 1600000000)->SetProperty("Data", "the follow");
    HObject* personal = system->GetObject("Personal");
    // Makes an element for the message in the login user's folder. The property name contains the
    // size of `calls`, and the push right after it makes that size grow, so two elements of the
    // same type don't replace each other.
    auto element = [&](const char* type, bool read) {
        HObject* made = CreateObjectByClassName("Object", personal);
        personal->SetObject(("e" + std::to_string(calls.size()) + type).c_str(), made);
        calls.push_back(type);
        made->SetProperty("ElementType", "Message");
        made->SetProperty("DatabaseType", type);
        made->SetProperty("EID", HValue().SetInt(static_cast<int32_t>(message->GetID())));
        made->SetProperty("Creator", "Alice");
        made->SetProperty("Modifier", "Carol");
        made->SetProperty("AlertData", "from the notice");
        made->SetProperty("FileCount", 2);
        made->SetProperty("Read", read ? 1 : 0);
        return made;
    };
    MessageAlertData data;
    // An unread element announces the message itself, with its creator and text. Once it is read,
    // the same message is announced by its follow, with Carol as modifier and the jump to the
    // follows.
    ASSERT_TRUE(BuildMessageAlertData(data, element("", false)));
    EXPECT_EQ(data.Modifier, "Alice");
    EXPECT_EQ(data.Data, "the message");
    EXPECT_EQ(data.suffix, "");
    ASSERT_TRUE(BuildMessageAlertData(data, element("", true)));
    EXPECT_EQ(data.Modifier, "Carol");
    EXPECT_EQ(data.Data, "the follow");
    EXPECT_EQ(data.suffix, "&dummy=1#Follow");
    HObject* distributed = element("Distributed", true);
    // For a distributed element the text and the file count come from what the notice stored in
    // the element, so the expected text is not that of the message.
    distributed->SetProperty("DBID", 4);
    ASSERT_TRUE(BuildMessageAlertData(data, distributed));
    EXPECT_EQ(data.Data, "from the notice");
    EXPECT_EQ(data.FileCount, 2);
    EXPECT_EQ(data.URL, "&mDBID=4&mDID=" + std::to_string(message->GetID()) + "&mEID=" +
                            std::to_string(distributed->GetID()));
    HObject* gone = element("", false);
    gone->SetProperty("EID", 999999);
    EXPECT_FALSE(BuildMessageAlertData(data, gone)) << "the message is gone";
    gone->SetProperty("ElementType", "Memo");
    EXPECT_FALSE(BuildMessageAlertData(data, gone));
}

// The result is 1 when the element took over the notice and 0 when it did not, as for a null
// element. The times decide: the element stands at 1000, so a notice of 1000 changes the receivers
// and their count alone, while one of 2000 also brings text, modifier, time and file count.
TEST_F(MessageAttachmentsTest, ANoticeAtTheSameTimeOnlyUpdatesTheReceivers)
{
    EXPECT_EQ(UpdateElementFromNotice(nullptr, "x", 5, "", 0, "", false, 0, 0), 0);
    LogIn("Alice");
    HObject* personal = system->GetObject("Personal");
    HObject* element = CreateObjectByClassName("Object", personal);
    personal->SetObject("element", element);
    element->SetProperty("MTime", HValue().SetTimeStamp(1000));
    EXPECT_EQ(UpdateElementFromNotice(element, "new text", 1000, "Bob", 7, "Bob, Carol", false, 2, 3), 0);
    EXPECT_EQ(PropertyText(element, "Receivers"), "Bob, Carol");
    EXPECT_EQ(element->GetProperty("ReceiversCount")->GetInt(), 2);
    EXPECT_TRUE(element->GetProperty("AlertData")->IsEmpty());
    // The receivers are empty here, which means no news about them: the list stored by the
    // previous notice must survive, as the last check shows.
    EXPECT_EQ(UpdateElementFromNotice(element, "new text", 2000, "Bob", 7, "", false, 0, 3), 1);
    EXPECT_EQ(PropertyText(element, "AlertData"), "new text");
    EXPECT_EQ(element->GetProperty("MTime")->GetTimeStamp(), 2000);
    EXPECT_EQ(PropertyText(element, "Modifier"), "Bob");
    EXPECT_EQ(element->GetProperty("FileCount")->GetInt(), 3);
    EXPECT_EQ(PropertyText(element, "Receivers"), "Bob, Carol");
}

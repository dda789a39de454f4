// Writing and deleting record comments on a real database store: the
// record's comment numbering and latest-comment index, the checks before a
// comment is written (each refusal leaving the stores unchanged), mentions
// of users who may or may not read, attached draft files moved or copied,
// the attachment size limit, and the comment's task activity.
#include <gtest/gtest.h>

#include "../../support/ArgumentsHost.h"
#include "db/DesignRightTestSupport.h"
#include "db/OperationLogLines.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/common/PersonalRoot.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/common/RequestNotes.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/comments/HDBRecordCommentEditor.h"
#include "QVObject/db/comments/HDBRecordComments.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/editors/DBValueEditor.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/logs/HDBLibraryLogConf.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HVector.h"

namespace {

// Collects the ids that the note writer installed in SetUp receives under the name "ErrorUID",
// joined with commas, for example "12,15". It stands outside the fixture because that writer is a
// lambda without captures. A test that compares it has to clear it before each call it checks.
std::string s_errorUIDs;

// Each test starts with one new record, comments switched on for the database, and no collected
// error ids. The record is kept as its number, not as a pointer, because CommitAll reloads the
// stores and the objects have to be looked up again.
class HDBRecordCommentEditorTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since inner, did, system and scratch, which the next lines
        // use, are set up by it.
        DBDesignRightTest::SetUp();
        // DraftPath builds its expected paths from the same scratch directory, so the two have to
        // agree.
        system.fileDirectory = scratch.Path();
        number = NewRecordInDatabase(inner, 0)->GetProperty("RNumber")->GetInt();
        // This is a toggle, not a setter. A second call turns the comments off again, which the
        // refusal test uses to reach the code for a database without comments.
        ToggleRecordComments(did);
        s_errorUIDs.clear();
        // Notes with another name, or written without append, are ignored, so the string holds the
        // refused users and nothing else.
        SetRequestNoteWriter([](const char* name, uint32_t id, bool append) {
            if (std::string(name) == "ErrorUID" && append)
                s_errorUIDs += (s_errorUIDs.empty() ? "" : ",") + std::to_string(id);
        });
    }
    void TearDown() override
    {
        // The writer is global, so it is taken away before the base fixture is torn down and does
        // not reach into the next test.
        SetRequestNoteWriter(nullptr);
        DBDesignRightTest::TearDown();
    }
    HObject* Record() { return FindRecordByNumber(inner, number); }
    // Writes through the editor directly and moves the request time on by one second first. Two
    // comments in a row therefore never share a time, and the numbering test can name the earlier
    // one's time as the later one's minus 1.
    uint32_t Add(const char* text)
    {
        ++system.requestTime;
        return HDBRecordCommentEditor(did, number).AddComment(text, host.parameters, false, 0, {});
    }
    HMap* TimeIndex() { return InterfaceOf<HMap>(GetCommentTimeIndex(inner)); }
    // A draft file of the logged-in user, as an upload leaves it.
    uint32_t Draft(const char* name, int32_t size)
    {
        // Only the slot's name and size are filled in; no file is written to disk. That is enough
        // because the tests compare the recorded move and copy actions and not the files
        // themselves.
        HObject* slot = HPersonalLogic::GetDraftFileSlot();
        slot->SetProperty("FileName", name);
        slot->SetProperty("Size", size);
        return slot->GetID();
    }
    void Attach(uint32_t draftID)
    {
        // Each call adds another "File" parameter, so several drafts can go with one comment. They
        // stay in the host until DeleteAll, and a test that posts again has to clear them first.
        host.parameters.Add("File")->GetValue().SetInt(static_cast<int32_t>(draftID));
    }
    std::string DraftPath(uint32_t draftID)
    {
        return scratch.Path() + "/Personal/" + std::to_string(owner->GetID()) + "/" + std::to_string(draftID);
    }

    ArgumentsHost host;
    int32_t number = 0;
};

// Walks one record through add, delete, add, delete all and add again. The number of the next
// comment, the map of numbers and the time index each have to follow every step.
TEST_F(HDBRecordCommentEditorTest, NumberingAndTheLatestCommentIndexFollowAddsAndDeletes)
{
    const uint32_t first = Add("one");
    HObject* record = Record();
    EXPECT_EQ(FindRecordComment(inner, number, first)->GetProperty("Number")->GetInt(), 1);
    EXPECT_EQ(record->GetProperty("NextCommentNumber")->GetInt(), 2);
    // The index is keyed by the time of the record's newest comment and holds the record, not the
    // comment.
    EXPECT_TRUE(TimeIndex()->Exists(HValue().SetTimeStamp(system.requestTime), record->GetID()));
    const uint32_t second = Add("two");
    const int32_t secondTime = system.requestTime;
    EXPECT_EQ(FindRecordComment(inner, number, second)->GetProperty("Number")->GetInt(), 2);
    // Still one entry after two comments: the entry moves to the newer time, and a second one is
    // not added.
    EXPECT_EQ(dynamic_cast<HDBIndexMap*>(GetCommentTimeIndex(inner))->GetEntryCount(), 1);

    CommitAll();
    // The newest comment is deleted, the case in which the record's latest time has to fall back
    // to an older comment.
    DeleteRecordComment(did, number, second);
    record = Record();
    EXPECT_EQ(record->GetProperty("LatestCommentTime")->GetTimeStamp(), secondTime - 1)
        << "the remaining comment's time";
    EXPECT_EQ(FindRecordComment(inner, number, first)->GetProperty("Number")->GetInt(), 1) << "no renumbering";
    // Number 2 was freed by the deletion but is not given out again; while a comment is left the
    // count goes on, here from 1 straight to 3.
    EXPECT_EQ(FindRecordComment(inner, number, Add("three"))->GetProperty("Number")->GetInt(), 3);
    HMap* numbers = FindCommentNumbers(Record());
    ASSERT_NE(numbers, nullptr);
    EXPECT_FALSE(numbers->Contains(HValue().SetInt(2)));
    EXPECT_TRUE(numbers->Contains(HValue().SetInt(3)));

    auto* comments = FindRecordComments(Record());
    // Always deletes the newest comment that is left, until GetLatestComment answers null. Each
    // round thus moves the latest time back, and the last round has to empty it.
    while (HObject* latest = comments->GetLatestComment())
        DeleteRecordComment(did, number, latest->GetID());
    record = Record();
    // Once the last comment is gone the numbering starts afresh, so the next comment gets number 1
    // again although 1 to 3 were used before.
    EXPECT_EQ(record->GetProperty("NextCommentNumber")->GetInt(), 1);
    EXPECT_TRUE(record->GetProperty("LatestCommentTime")->IsEmpty());
    EXPECT_EQ(dynamic_cast<HDBIndexMap*>(GetCommentTimeIndex(inner))->GetEntryCount(), 0);
    EXPECT_EQ(FindRecordComment(inner, number, Add("again"))->GetProperty("Number")->GetInt(), 1);
    // An unknown comment id and, below, an unknown record number are both answered with 501.
    EXPECT_EQ(ThrownCode([&] { HDBRecordCommentEditor(did, number).DeleteComment(999999); }), 501);
    EXPECT_EQ(ThrownCode([&] { HDBRecordCommentEditor(did, 999).AddComment("x", host.parameters, false, 0, {}); }),
              501);
}

// Each case is refused at a different check, and the change counts taken before and after show
// that no store was touched. The end of the test turns comments off and on, then writes a comment
// that passes every check.
TEST_F(HDBRecordCommentEditorTest, RefusedCommentsWriteNothing)
{
    // The second user may not read the records; the member may, but not the
    // comments.
    HDBAccess* records = Grant(inner, HDBBaseAccess::kAll);
    // The general levels are set to 0 so that the two entries added next, for the owner and the
    // member, alone decide who reads. The second user has no entry and so cannot read the record.
    records->SetProperty("User", 0);
    records->SetProperty("All", 0);
    Entry(records, owner, HDBBaseAccess::kAll);
    Entry(records, member, HDBBaseAccess::kAll);
    // The comment rights are separate from the record rights. Everybody is denied, then the owner
    // and the second user are allowed, which leaves the member able to read records but not to
    // write comments.
    SetCommentAccessLevel(did, "All", false, false);
    SetCommentAccessLevel(did, std::to_string(owner->GetID()).c_str(), true, true);
    SetCommentAccessLevel(did, std::to_string(second->GetID()).c_str(), true, true);
    // The actors are named by their place, since each reload finds their
    // objects again: 0 a guest, 1 the owner, 2 the member, 3 the second user.
    struct Case {
        const char* what;
        int actor;
        const char* text;
        std::vector<uint32_t> mentioned;
        int code;
        std::string errorUIDs;
    } cases[] = {
        {"empty", 1, "", {}, 10204, ""},
        {"a guest may not write", 0, "hi", {}, 13736, ""},
        {"may not write comments", 2, "hi", {}, 13736, ""},
        {"writes comments, may not read the record", 3, "hi", {}, 13722, ""},
        {"a mentioned id that is no user", 1, "hi", {member->GetID(), 999999}, 13984, ""},
        {"mentioned users who may not read",
         1,
         "hi",
         {second->GetID(), owner->GetID(), member->GetID()},
         13983,
         std::to_string(second->GetID()) + "," + std::to_string(member->GetID())},
    };
    for (const Case& c : cases) {
        // Settles whatever the previous case left pending before the counts are taken, so a
        // difference can come only from the call under test.
        CommitAll();
        // Built inside the loop because CommitAll has just renewed owner, member and second; an
        // array made once before the loop would hold the old pointers.
        HObject* const actors[] = {nullptr, owner, member, second};
        As(actors[c.actor]);
        s_errorUIDs.clear();
        const std::vector<uint64_t> before = ChangeCounts();
        EXPECT_EQ(ThrownCode([&] { AddRecordComment(did, number, c.text, host.parameters, c.mentioned, false, 0); }),
                  c.code)
            << c.what;
        // The refused users are reported in the order they were mentioned. With second, owner and
        // member mentioned, the owner may read and is left out, so the text is second's id, a
        // comma and member's id.
        EXPECT_EQ(s_errorUIDs, c.errorUIDs) << c.what;
        EXPECT_FALSE(AnyStoreChanged(before)) << c.what;
    }
    As(owner);
    // Comments are now off for the database, which has its own code, 13739, apart from the missing
    // rights.
    ToggleRecordComments(did);
    EXPECT_EQ(ThrownCode([&] { AddRecordComment(did, number, "hi", host.parameters, {}, false, 0); }), 13739);
    ToggleRecordComments(did);
    // Mentioning oneself is allowed, and the one user is stored under the comment's "Mention".
    const uint32_t id = AddRecordComment(did, number, "hi", host.parameters, {owner->GetID()}, false, 0);
    EXPECT_EQ(InterfaceOf<HVector>(FindRecordComment(inner, number, id)->GetObject("Mention")->GetObject("Users"))
                  ->GetCount(),
              1);
}

// Posts twice: a plain comment, whose drafts are moved, and then one with "BatchEntry" set, whose
// draft is copied and stays with the user.
TEST_F(HDBRecordCommentEditorTest, DraftFilesBecomeAttachmentsMovedOrCopied)
{
    const uint32_t a = Draft("a.txt", 10);
    const uint32_t b = Draft("b.jpg", 20);
    Attach(a);
    Attach(b);
    const uint32_t id = AddRecordComment(did, number, "", host.parameters, {}, false, 0);
    auto* files = InterfaceOf<HCollection>(FindRecordComment(inner, number, id)->GetObject("AttachFiles"));
    ASSERT_EQ(files->GetCount(), 2) << "a comment with files alone is accepted";
    std::vector<std::string> expected;
    // The expected actions are built in the order of the stored attachments, with the draft found
    // by file name, because the target path contains the id of the new attachment and is unknown
    // before the comment exists.
    for (HIterator* walk = files->GetIterator(); walk->HasNext();) {
        HObject* item = walk->GetNext();
        const uint32_t draft = PropertyText(item, "FileName") == "a.txt" ? a : b;
        expected.push_back("move " + DraftPath(draft) + " -> " + GetCommentFilePath(did, item->GetID()));
    }
    EXPECT_EQ(system.actions.actions, expected);
    // The slot itself is still there under its id; only its name is emptied.
    EXPECT_TRUE(InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles())->GetByID(a)->GetProperty("FileName")->IsEmpty())
        << "a moved draft is freed";

    system.actions.actions.clear();
    // Without this the drafts a and b would still be named by the "File" parameters of the next
    // comment.
    host.parameters.DeleteAll();
    const uint32_t c = Draft("c.txt", 5);
    Attach(c);
    host.parameters.Add("BatchEntry")->GetValue().SetInt(1);
    const uint32_t batch = AddRecordComment(did, number, "", host.parameters, {}, false, 0);
    auto* copied = InterfaceOf<HCollection>(FindRecordComment(inner, number, batch)->GetObject("AttachFiles"));
    ASSERT_EQ(copied->GetCount(), 1);
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"copy " + DraftPath(c) + " -> " +
                                                               GetCommentFilePath(did, copied->GetHead()->GetID())});
    EXPECT_EQ(PropertyText(InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles())->GetByID(c), "FileName"),
              "c.txt")
        << "a batch entry keeps its drafts";
}

TEST_F(HDBRecordCommentEditorTest, AttachmentsOverTheLimitOrNotOwnedAreRefused)
{
    HObject* cabinet = GetChildObject(GetChildObject(main.GetRoot(), "Config", IFACE_TARGET, "Object"), "Cabinet",
                                      IFACE_TARGET, "Object");
    // The limit is 1 and the drafts are 1024 and 1025 bytes, one on each side of a kilobyte. The
    // request carrying both is refused as a whole, small.txt included.
    cabinet->SetProperty("AttachedFileLimit", 1);
    Attach(Draft("small.txt", 1024));
    Attach(Draft("large.txt", 1025));
    CommitAll();
    const std::vector<uint64_t> before = ChangeCounts();
    EXPECT_EQ(ThrownCode([&] { AddRecordComment(did, number, "x", host.parameters, {}, false, 0); }), 14906);
    EXPECT_FALSE(AnyStoreChanged(before));
    host.parameters.DeleteAll();
    Attach(999999);
    EXPECT_EQ(ThrownCode([&] { AddRecordComment(did, number, "x", host.parameters, {}, false, 0); }), 501)
        << "a draft id the user does not have";
    // Covers both refusals: no move or copy was asked for, not even for the draft within the
    // limit.
    EXPECT_TRUE(system.actions.actions.empty());
}

// Three comments are written: one before the database has a "TaskRoot", one after, and one after
// that asks for no activity. Only the second gets an activity, and deleting that comment takes the
// activity away.
TEST_F(HDBRecordCommentEditorTest, ACommentOfATaskDatabaseLogsAnActivityThatLeavesWithIt)
{
    const uint32_t plain = Add("no tasks");
    EXPECT_EQ(InterfaceOf<HTarget>(FindRecordComment(inner, number, plain))->GetRelation("Activity"), nullptr);
    // The presence of this child is what makes the database one with tasks; nothing else changes
    // between the first and the second comment.
    ASSERT_EQ(static_cast<HTarget*>(inner)->SetObject("TaskRoot", store->CreateObject("Object")), 1);
    const uint32_t id = Add("with tasks");
    // The third argument, true here, suppresses the activity while the comment itself is still
    // written.
    const uint32_t quiet =
        HDBRecordCommentEditor(did, number).AddComment("skipped", host.parameters, true, 0, {});
    CommitAll();
    HObject* activity = InterfaceOf<HTarget>(FindRecordComment(inner, number, id))->GetRelation("Activity");
    ASSERT_NE(activity, nullptr);
    EXPECT_EQ(PropertyText(activity, "Type"), "Comment");
    EXPECT_EQ(activity->GetProperty("UID")->GetDWord(), owner->GetID());
    EXPECT_TRUE(activity->GetProperty("CurrUser")->IsEmpty());
    EXPECT_EQ(InterfaceOf<HTarget>(FindRecordComment(inner, number, quiet))->GetRelation("Activity"), nullptr);
    auto* activities = InterfaceOf<HCollection>(inner->GetObject("TaskRoot")->GetObject("Activities"));
    EXPECT_EQ(activities->GetCount(), 1);
    DeleteRecordComment(did, number, id);
    EXPECT_EQ(activities->GetCount(), 0);
}

// A database that takes entries from users who may not read them: the
// record form's comment comes with the new record all the same.
TEST_F(HDBRecordCommentEditorTest, TheFormsCommentComesWithARecordItsWriterMayNotRead)
{
    // Connects the record editor with the comments, so that AddRecord can write the text it is
    // given as the new record's first comment. The hooks are global, hence the reset at the end.
    BindRecordCommentHooks();
    // Create and write without read: the user may add the record but not look at it afterwards.
    Grant(inner, HDBBaseAccess::kCreate | HDBBaseAccess::kWrite);
    As(second);
    const int32_t added = HDBVantoRecordEditor(did, host.parameters).AddRecord("for the record");
    HDBRecordComments* comments = FindRecordComments(FindRecordByNumber(inner, added));
    ASSERT_NE(comments, nullptr);
    EXPECT_EQ(PropertyText(comments->GetLatestComment(), "Comment"), "for the record");
    EXPECT_EQ(comments->GetLatestComment()->GetProperty("UID")->GetDWord(), second->GetID());
    EXPECT_EQ(ThrownCode([&] { AddRecordComment(did, added, "later", host.parameters, {}, false, 0); }), 13722)
        << "a later comment needs the read right";
    GetDBRecordEditorHooks() = HDBRecordEditorHooks();
}

TEST_F(HDBRecordCommentEditorTest, SimpleReplySettingsNeedTheDesignRight)
{
    host.parameters.Add("SimpleReplyConfig")->GetValue().SetInt(1);
    // The call is handed over as a function, so the table helper decides when it runs.
    ExpectDesignRightTable({{"SetCommentSimpleReply", [&] { SetCommentSimpleReply(did, host.parameters); }}});
}

// What the notification queue and the comment mails are handed.
struct CommentReports {
    // Static, because the hooks below are lambdas without captures and can reach only static data.
    // The constructor empties it for each test.
    static inline std::vector<std::string> calls;
    CommentReports()
    {
        calls.clear();
        HAlertQueueHooks& queue = GetAlertQueueHooks();
        queue.queueMentionAdd = [](const HInternalAlertData& alert, const std::vector<uint32_t>& users) {
            // The entry's first part is the alert's item id, "c-", database id, record number and
            // comment number joined by dashes; the comment's object id and its text follow.
            calls.push_back("mention " + alert.itemId + " " + alert.OID + " " + alert.Data + " " + Ids(users));
        };
        queue.queueMentionDelete = [](const char* key, uint32_t objectId, const std::vector<uint32_t>& users) {
            calls.push_back(std::string("withdraw ") + key + " " + std::to_string(objectId) + " " + Ids(users));
        };
        GetDBRecordCommentHooks().notifyCommentAdded = [](uint32_t, int32_t number, uint32_t commentID, bool deleted,
                                                          const std::vector<uint32_t>& mentioned) {
            calls.push_back("notify " + std::to_string(number) + " " + std::to_string(commentID) + " " +
                            (deleted ? "deleted " : "added ") + Ids(mentioned));
        };
    }
    // Puts empty hooks back in a destructor, so they are removed also when an assertion ends the
    // test early.
    ~CommentReports()
    {
        GetAlertQueueHooks() = HAlertQueueHooks();
        GetDBRecordCommentHooks() = HDBRecordCommentHooks();
    }
    static std::string Ids(const std::vector<uint32_t>& ids)
    {
        std::string text = "[";
        // The text starts with the bracket, so a size above 1 means an id was already written and
        // a comma is due. The ids 5 and 7 give "[5,7]", an empty list "[]".
        for (uint32_t id : ids)
            text += (text.size() > 1 ? "," : "") + std::to_string(id);
        return text + "]";
    }
};

// The expected calls also fix the order: a mention is queued or withdrawn before the notification
// goes out, and a comment without mentions queues and withdraws nothing.
TEST_F(HDBRecordCommentEditorTest, CommentsAreLoggedNotifiedAndTheirMentionsQueuedAndWithdrawn)
{
    CommentReports reports;
    HDBLibraryLogConf* settings = GetOrCreateLibraryLogConf(inner);
    settings->SetProperty("AddRecordComment", 1);
    settings->SetProperty("DeleteRecordComment", 1);
    const std::string d = std::to_string(did), n = std::to_string(number);
    const std::string s = std::to_string(second->GetID()), m = std::to_string(member->GetID());
    HDBRecordCommentEditor editor(did, number);
    const uint32_t one = editor.AddComment("hello", host.parameters, false, 0, {second->GetID(), member->GetID()},
                                           nullptr, true);
    // This comment suppresses its activity and passes false as the last argument. It shows up in
    // no reported call, yet it takes number 2 and has its line in the operation log.
    const uint32_t two = editor.AddComment("quiet", host.parameters, true, 0, {}, nullptr, false);
    const uint32_t three = editor.AddComment("more", host.parameters, false, 0, {member->GetID()}, nullptr, true);
    EXPECT_EQ(reports.calls, (std::vector<std::string>{
                                 "mention c-" + d + "-" + n + "-1 " + std::to_string(one) + " hello [" + s + "," + m + "]",
                                 "notify " + n + " " + std::to_string(one) + " added [" + s + "," + m + "]",
                                 "mention c-" + d + "-" + n + "-3 " + std::to_string(three) + " more [" + m + "]",
                                 "notify " + n + " " + std::to_string(three) + " added [" + m + "]",
                             }));
    reports.calls.clear();
    // Deleted in the order three, one, two so that "two" is the newest one left after each of the
    // first two deletions. The last deletion leaves none and reports comment id 0.
    editor.DeleteComment(three);
    editor.DeleteComment(one);
    editor.DeleteComment(two);
    EXPECT_EQ(reports.calls, (std::vector<std::string>{
                                 "withdraw c-" + d + "-" + n + "-3 " + std::to_string(three) + " [" + m + "]",
                                 "notify " + n + " " + std::to_string(two) + " deleted [" + m + "]",
                                 "withdraw c-" + d + "-" + n + "-1 " + std::to_string(one) + " [" + s + "," + m + "]",
                                 "notify " + n + " " + std::to_string(two) + " deleted [" + s + "," + m + "]",
                                 "notify " + n + " 0 deleted []",
                             }))
        << "each deletion tells of the newest comment left, the last one of none";
    const std::string r = "レコードID=" + n;
    EXPECT_EQ(OperationLogLines(did), (std::vector<std::string>{
                                          "レコードコメント書き込み|" + r + ",コメント番号=1|",
                                          "レコードコメント書き込み|" + r + ",コメント番号=2|",
                                          "レコードコメント書き込み|" + r + ",コメント番号=3|",
                                          "レコードコメント削除|" + r + ",コメント番号=3|",
                                          "レコードコメント削除|" + r + ",コメント番号=1|",
                                          "レコードコメント削除|" + r + ",コメント番号=2|",
                                      }))
        << "a comment without its activity is logged too";
}

} // namespace

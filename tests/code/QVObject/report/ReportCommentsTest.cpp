// Comments on reports: their numbers, the writer's draft files they take,
// mentions and simple replies as the notification queue receives them,
// deleting with the roll-back of the report's last activity, and the
// conversion of comments that still name their one file themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../common/AlertQueueRecorder.h"
#include "QVObject/report/ReportComments.h"
#include "QVObject/report/ReportWriting.h"
#include "ReportTestSupport.h"
#include "TXTools/logs/LogChannels.h"
#include "objects/model/HMap.h"

namespace {

// The base of the times in these tests. Comments and edits are placed at offsets from it, such as
// kCreated + 50, so that which activity came last follows from the numbers and not from the clock.
constexpr int32_t kCreated = 1600000000;

// Some helpers go through AddComment, others write the store's own properties and lists directly.
// The second kind builds states that a test needs without the notifications, numbers and queue
// entries that AddComment would bring with it.
class ReportCommentsTest : public ReportTest {
protected:
    // The recorded file actions hold full paths, and the tests build the expected ones from this
    // same directory. The conversion test also puts a real file below it.
    void SetUp() override
    {
        ReportTest::SetUp();
        system.fileDirectory = scratch / "files";
    }

    // A report of the writer made at kCreated, its writer subscribed.
    HReport* Written(bool isPrivate = false)
    {
        // The creation time and the creator's name are set by hand because they are what the last
        // activity falls back to once the last comment of an unedited report is deleted.
        HReport* made = NewReport(writer, isPrivate);
        made->SetProperty("CTime", HValue().SetTimeStamp(kCreated));
        made->SetProperty("Creator", "Writer");
        Follow(made, writer);
        return made;
    }
    // Appends the bare user id without looking for it first. The entry does not go away by itself
    // when the user is removed, which the tests with a removed subscriber use.
    void Follow(HReport* to, HObject* user)
    {
        Items(to, "Subscribes")->Add(IdValue(user->GetID()));
    }
    static HVector* Items(HObject* owner, const char* name)
    {
        return InterfaceOf<HVector>(GetChildObject(owner, name, IFACE_VECTOR, "Items"));
    }
    // A draft file of the acting user ("Personal"/"Draft"/"Files").
    uint32_t DraftFile(const char* name, int size)
    {
        // The draft belongs to whoever is logged in at the moment of the call, so As must come
        // before DraftFile and name the user who will comment. The expected path of the move
        // contains that user's id.
        HObject* personal = LoginUserPersonal(main, system.loginUser);
        HObject* draft = GetChildObject(personal, "Draft", IFACE_TARGET, "Object");
        auto* files = InterfaceOf<HCollection>(GetChildObject(draft, "Files", IFACE_COLLECTION, "List"));
        HPersist* file = CreateObjectByClassName("Object", draft);
        // EXPECT and not ASSERT, here and in OldComment: the fatal gtest macros return without a
        // value and so compile only in functions that return void.
        EXPECT_EQ(files->AddTail(file), 1);
        file->SetProperty("FileName", name);
        file->SetProperty("Size", size);
        // This id is what AddComment takes in its list of files. Only the object is made here,
        // with the size given as a number, and no content is written to disk.
        return file->GetID();
    }
    // A comment as AddComment makes it, at that time.
    uint32_t Comment(HReport* on, const char* text, int32_t time, std::vector<uint32_t> mentioned = {},
                     std::vector<uint32_t> files = {})
    {
        // The time stays set after the call, so whatever a test does next still runs at the time
        // of the last comment. AddComment takes the comment's stamp from here.
        system.requestTime = time;
        return AddComment(on->GetID(), text, "", 0, mentioned, files);
    }
    // Null stands both for a report that has no comment list and for an id that is not in the
    // list, so a test can use it to see that a comment is gone.
    static HObject* CommentOf(HReport* on, uint32_t id)
    {
        auto* comments = InterfaceOf<HCollection>(on->GetObject("Comments"));
        return comments ? comments->GetByID(id) : nullptr;
    }
    // The numbers of the comments in list order (newest first).
    static std::vector<int32_t> Numbers(HReport* on)
    {
        std::vector<int32_t> numbers;
        auto* comments = InterfaceOf<HCollection>(on->GetObject("Comments"));
        // A report without comments may have no list at all. The iterator is then null and the
        // result is an empty vector.
        for (HIterator* it = comments ? comments->GetIterator() : nullptr; it && it->HasNext();)
            numbers.push_back(it->GetNext()->GetProperty("Number")->GetInt());
        return numbers;
    }
    // The comment "CommentNumbers" maps the number to; 0 for none.
    static uint32_t Mapped(HReport* on, int32_t number)
    {
        // The map is read through GetRelation, not through GetObject as the comment list is. The
        // tests compare it with the list's own "Number" values, since both must tell the same.
        auto* map = InterfaceOf<HMap>(on->GetRelation("CommentNumbers"));
        HObject* comment = map ? map->Lookup(HValue().SetInt(number)) : nullptr;
        return comment ? comment->GetID() : 0;
    }
    // An old comment: no number, as older versions stored it.
    HObject* OldComment(HReport* on, const char* text)
    {
        // Adding at the tail makes each further call an older comment, because the list runs from
        // newest to oldest. A test that wants "one" to be the oldest therefore adds it last.
        auto* comments = InterfaceOf<HCollection>(GetChildObject(on, "Comments", IFACE_COLLECTION, "List"));
        HPersist* comment = CreateObjectByClassName("Object", on);
        EXPECT_EQ(comments->AddTail(comment), 1);
        comment->SetProperty("Contents", text);
        comment->SetProperty("UID", writer->GetID());
        return comment;
    }
    // Joins the id, name and time of the last change into one text such as "12 Second 1600000010",
    // so that a single comparison covers all three and a failure prints them together.
    std::string Activity(HReport* of)
    {
        return std::to_string(of->GetProperty("MID")->GetDWord()) + " " +
               of->GetProperty("Modifier")->GetString() + " " +
               std::to_string(of->GetProperty("MTime")->GetTimeStamp());
    }
    std::string Id(HObject* user) { return std::to_string(user->GetID()); }

    AlertQueueRecorder recorder;
};

// The first new comment makes the older ones get their numbers before it takes its own: three old
// comments become 1 to 3, counted from the tail of the list, and the new one becomes 4.
TEST_F(ReportCommentsTest, OldCommentsAreNumberedFirstAndNumbersAreNeverGivenTwice)
{
    HReport* on = Written();
    // The list holds the newest first.
    HObject* newest = OldComment(on, "three");
    OldComment(on, "two");
    HObject* oldest = OldComment(on, "one");
    const uint32_t fourth = Comment(on, "four", kCreated + 10);
    EXPECT_EQ(Numbers(on), (std::vector<int32_t>{4, 3, 2, 1}));
    // The list and the map are filled separately, so the ids are looked up at both ends of the
    // renumbered range as well as for the new comment.
    EXPECT_EQ(Mapped(on, 4), fourth);
    EXPECT_EQ(Mapped(on, 3), newest->GetID());
    EXPECT_EQ(Mapped(on, 1), oldest->GetID());
    EXPECT_EQ(on->GetProperty("MaxCommentNum")->GetInt(), 4);

    // The comment with the highest number is the telling one to delete. Counting the list or
    // taking its largest number would give 4 a second time, while "MaxCommentNum" still holds 4
    // and leads to 5.
    DeleteComment(on->GetID(), fourth);
    const uint32_t fifth = Comment(on, "five", kCreated + 20);
    EXPECT_EQ(Numbers(on), (std::vector<int32_t>{5, 3, 2, 1}));
    EXPECT_EQ(Mapped(on, 5), fifth);
    EXPECT_EQ(on->GetProperty("MaxCommentNum")->GetInt(), 5);
}

// Three kinds of subscriber meet here: the report's writer, who must be told, the comment's own
// writer, who must not, and a removed user whose id is still in the list.
TEST_F(ReportCommentsTest, ACommentTellsEverySubscriberButItsWriterAndIsTheReportsLastActivity)
{
    HTarget* gone = NewUser("Gone");
    // The id is read now because the object is freed by the removal below, and it is needed again
    // at the end.
    const uint32_t goneID = gone->GetID();
    HReport* on = Written();
    Follow(on, second);
    Follow(on, gone);
    // Removing the user frees his object.
    ASSERT_EQ(users->RemoveByID(goneID), 1);
    As(second);
    // AddComment is called directly because the group and the number replied to are to be checked
    // as well, and the helper Comment passes neither.
    const uint32_t id = AddComment(on->GetID(), "seen", "Sales", 7, {}, {});
    HObject* comment = CommentOf(on, id);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->GetProperty("UID")->GetDWord(), second->GetID());
    EXPECT_STREQ(comment->GetProperty("User")->GetString(), "Second");
    EXPECT_EQ(comment->GetProperty("TimeStamp")->GetTimeStamp(), system.requestTime);
    EXPECT_STREQ(comment->GetProperty("Contents")->GetString(), "seen");
    EXPECT_STREQ(comment->GetProperty("Group")->GetString(), "Sales");
    EXPECT_EQ(comment->GetProperty("Reply")->GetInt(), 7);
    EXPECT_EQ(comment->GetProperty("RID")->GetDWord(), on->GetID());
    EXPECT_EQ(Activity(on), Id(second) + " Second " + std::to_string(system.requestTime));
    // The writer gets both a notification, stamped with the request time, and the report in his
    // received list. The commenter gets the received entry without a notification.
    EXPECT_EQ(Notified(writer), std::vector<uint32_t>{on->GetID()});
    EXPECT_EQ(NTS(writer, on->GetID()), system.requestTime);
    EXPECT_EQ(Received(writer), std::vector<uint32_t>{on->GetID()});
    EXPECT_TRUE(Notified(second).empty());
    EXPECT_EQ(Received(second), std::vector<uint32_t>{on->GetID()});
    // Going through the subscribers must not make user data for an id that no longer has a user.
    EXPECT_EQ(FindUserData(goneID), nullptr);
    // Nobody was mentioned. Subscribers are told through their user data and not through this
    // queue.
    EXPECT_TRUE(g_queue.listEntries.empty());
}

TEST_F(ReportCommentsTest, TextOrFilesAreNeeded)
{
    HReport* on = Written();
    // The set-up itself changed the store. After this commit, HasChanges speaks for the refused
    // call alone.
    EXPECT_TRUE(report.Commit(0));
    // Stays -1 if nothing is thrown. An exception of another type than int is not caught below and
    // fails the test.
    int code = -1;
    try {
        AddComment(on->GetID(), "", "", 0, {}, {});
    } catch (int thrown) {
        code = thrown;
    }
    EXPECT_EQ(code, 14804);
    EXPECT_FALSE(report.HasChanges());
    const uint32_t file = DraftFile("plan.pdf", 300);
    // A file alone is enough for a comment. Its text is then stored as an empty string.
    const uint32_t id = AddComment(on->GetID(), "", "", 0, {}, {file});
    EXPECT_STREQ(CommentOf(on, id)->GetProperty("Contents")->GetString(), "");
}

TEST_F(ReportCommentsTest, DraftFilesMoveInWithTheirNamesSizesAndReport)
{
    HReport* on = Written();
    const uint32_t small = DraftFile("a.txt", 10);
    const uint32_t big = DraftFile("b.txt", 2048);
    // The ids are given in the opposite order of their creation, so the expected order can only
    // come from the argument.
    const uint32_t id = Comment(on, "files", kCreated + 5, {}, {big, small});
    auto* files = InterfaceOf<HCollection>(CommentOf(on, id)->GetObject("AttachFiles"));
    ASSERT_NE(files, nullptr);
    std::vector<std::string> expected;
    const std::string base = system.fileDirectory;
    const std::vector<std::pair<uint32_t, std::string>> order = {{big, "b.txt"}, {small, "a.txt"}};
    HIterator* it = files->GetIterator();
    // Walks the expected files beside the stored ones. A missing entry stops the test in the loop,
    // and a surplus one is caught by the HasNext check after it.
    for (const auto& [draftID, name] : order) {
        ASSERT_TRUE(it->HasNext());
        HObject* entry = it->GetNext();
        EXPECT_STREQ(entry->GetProperty("FileName")->GetString(), name.c_str());
        EXPECT_EQ(entry->GetProperty("RID")->GetDWord(), on->GetID());
        // The source is named by the commenter's id and the draft's id, the target by the id of
        // the entry in the comment. The entry's id is known only now, which is why the expected
        // text is built inside the loop.
        expected.push_back("move " + base + "/Personal/" + Id(writer) + "/" + std::to_string(draftID) + " -> " +
                           base + "/Report/" + std::to_string(entry->GetID()));
    }
    EXPECT_FALSE(it->HasNext());
    EXPECT_EQ(files->GetHead()->GetProperty("Size")->GetInt(), 2048);
    EXPECT_EQ(system.actions.actions, expected);
}

// Each case breaks one condition and names the code it must give. The files of the last two cases
// start with a good one, so a move queued before all files were checked would be seen.
TEST_F(ReportCommentsTest, RefusedCommentsChangeNothing)
{
    HTarget* outsider = NewUser("Outsider");
    HTarget* member = NewUser("Member");
    HReport* open = Written();
    HReport* closed = Written(true);
    AddMember(closed, member);
    const uint32_t small = DraftFile("small", 100);
    const uint32_t large = DraftFile("large", 4096);
    HObject* config = MainChild("Config");
    // The limit and "Size" count in different units: with a limit of 2 the file of size 100 is
    // accepted at the end of this test, while the one of 4096 is refused.
    GetChildObject(config, "Cabinet", IFACE_TARGET, "Object")->SetProperty("AttachedFileLimit", 2);
    struct Case {
        const char* what;
        HTarget* user;
        HReport* on;
        std::vector<uint32_t> mentioned;
        std::vector<uint32_t> files;
        int code;
        // The users the refusal is about. For the private report these are the two who may not
        // read it; the member is mentioned too but must not be listed.
        std::vector<uint32_t> errorIds;
    };
    const std::vector<Case> cases = {
        {"guest", nullptr, open, {}, {}, 10102, {}},
        {"private report, outsider", second, closed, {}, {}, 16702, {}},
        {"no such user mentioned", writer, open, {999999}, {}, 13984, {}},
        {"outsiders mentioned on a private report", writer, closed,
         {member->GetID(), second->GetID(), outsider->GetID()}, {}, 13983, {second->GetID(), outsider->GetID()}},
        {"file over the limit", writer, open, {}, {small, large}, 14906, {}},
        {"no such draft file", writer, open, {}, {small, 999999}, 501, {}},
    };
    for (const Case& c : cases) {
        As(c.user);
        // Both records collect over calls. Without clearing them, what an earlier case or the
        // set-up left would count against this one.
        g_queue.errorIds.clear();
        system.actions.actions.clear();
        // Code gives the thrown code, or -1 when nothing was thrown, as the accepted call at the
        // end expects.
        EXPECT_EQ(Code([&] { AddComment(c.on->GetID(), "text", "", 0, c.mentioned, c.files); }), c.code) << c.what;
        EXPECT_EQ(g_queue.errorIds, c.errorIds) << c.what;
        EXPECT_TRUE(system.actions.actions.empty()) << c.what;
    }
    As(writer);
    EXPECT_EQ(Code([&] { AddComment(999999, "text", "", 0, {}, {}); }), 501);
    EXPECT_TRUE(g_queue.listEntries.empty());
    EXPECT_TRUE(Numbers(open).empty());
    // A member may be mentioned on the private report.
    EXPECT_EQ(Code([&] { AddComment(closed->GetID(), "text", "", 0, {member->GetID()}, {small}); }), -1);
}

// Follows a mention from the stored comment to the queued alert and on to its withdrawal. The
// order of the ids given to AddComment is kept in the comment, in the queue entry and in the
// history.
TEST_F(ReportCommentsTest, MentionsAreRecordedAndQueuedUnderTheCommentsKey)
{
    HReport* on = Written();
    on->SetProperty("Subject", "Visit to Osaka");
    HTarget* third = NewUser("Third");
    As(second);
    // Holds both kinds of line break and is longer than an alert takes, so the shortened text
    // below covers both rules.
    const std::string text = "line one\r\nline two\n" + std::string(200, 'x');
    system.requestTime = kCreated + 60;
    const uint32_t id = AddComment(on->GetID(), text.c_str(), "", 0, {third->GetID(), writer->GetID()}, {});
    HObject* comment = CommentOf(on, id);
    HObject* mention = comment->GetObject("Mention");
    ASSERT_NE(mention, nullptr);
    EXPECT_EQ(GetVectorIds(mention->GetObject("Users")), (std::vector<uint32_t>{third->GetID(), writer->GetID()}));
    // The names are stored with the comment under the users' ids, beside the plain list of ids.
    auto* names = InterfaceOf<HRecord>(mention->GetObject("Names"));
    EXPECT_STREQ(names->GetValue(third->GetID())->GetString(), "Third");
    EXPECT_STREQ(names->GetValue(writer->GetID())->GetString(), "Writer");

    ASSERT_EQ(g_queue.listEntries.size(), 1u);
    // A reference into the vector that is read again after DeleteComment. It holds as long as
    // nothing is added to listEntries in between.
    const QueuedAlert& entry = g_queue.listEntries[0];
    EXPECT_EQ(entry.recipients, (std::vector<uint32_t>{third->GetID(), writer->GetID()}));
    // The key is built from the report's id and a 1 for its first comment, so on report 40 it
    // would read "r-40-1". It differs from the alert's OID, which is the comment's id as text.
    EXPECT_EQ(entry.alert.itemId, "r-" + std::to_string(on->GetID()) + "-1");
    // The comment, as the withdrawal below names it.
    EXPECT_EQ(entry.alert.OID, std::to_string(id));
    EXPECT_EQ(entry.alert.Subject, "Visit to Osaka");
    EXPECT_EQ(entry.alert.CreateorID, second->GetID());
    EXPECT_EQ(entry.alert.Creator, "Second");
    EXPECT_EQ(entry.alert.CTime, kCreated + 60);
    // Each line break becomes one blank, also the two characters of "\r\n". "line one line two "
    // takes 18 characters and 110 of the 200 x follow, so the text ends at 128.
    EXPECT_EQ(entry.alert.Data, "line one line two " + std::string(110, 'x'));
    EXPECT_EQ(g_queue.history, (std::vector<std::vector<uint32_t>>{{third->GetID(), writer->GetID()}}));

    // Deleting withdraws them under the same key.
    DeleteComment(on->GetID(), id);
    ASSERT_EQ(g_queue.withdrawn.size(), 1u);
    EXPECT_EQ(g_queue.withdrawn[0].first, entry.alert.itemId);
    // The withdrawal must reach the same users as the alert did, so they are compared with the
    // full list again.
    EXPECT_EQ(g_queue.withdrawn[0].second, (std::vector<uint32_t>{third->GetID(), writer->GetID()}));
}

// The new last activity is the later of the last edit and the newest comment left. With the same
// time the edit wins, and with neither of them the creation counts.
TEST_F(ReportCommentsTest, DeletingRollsTheLastActivityBack)
{
    // The administrator is the editor so that the three possible results, writer, editor and
    // second, are three different users.
    HTarget* editor = admin;
    const int32_t edited = kCreated + 100;
    struct Case {
        const char* what;
        bool wasEdited;
        std::vector<int32_t> comments;  // times, oldest first; the newest is deleted
        std::string expected;          // "who time" of the report afterwards
    };
    // With the edit at +100, a comment left at +120 gives second at +120, and one left at +50 or
    // exactly at +100 gives the editor at +100.
    const std::vector<Case> cases = {
        {"only comment, never edited", false, {kCreated + 50}, "writer " + std::to_string(kCreated)},
        {"only comment, edited", true, {kCreated + 150}, "editor " + std::to_string(edited)},
        {"comment left after the edit", true, {kCreated + 120, kCreated + 150}, "second " + std::to_string(kCreated + 120)},
        {"comment left before the edit", true, {kCreated + 50, kCreated + 150}, "editor " + std::to_string(edited)},
        {"comment left at the edit", true, {edited, kCreated + 150}, "editor " + std::to_string(edited)},
        {"comment left, never edited", false, {kCreated + 50, kCreated + 150}, "second " + std::to_string(kCreated + 50)},
    };
    for (const Case& c : cases) {
        As(writer);
        // Each case has its own report, so the notification times of the earlier ones do not mix
        // in.
        HReport* on = Written();
        if (c.wasEdited) {
            // The edit is written as bare properties before any comment is made. Its place among
            // the comments comes from its time alone, even where a comment is older.
            on->SetProperty("EID", editor->GetID());
            on->SetProperty("Editor", "Admin");
            on->SetProperty("ETime", HValue().SetTimeStamp(edited));
        }
        As(second);
        uint32_t last = 0;
        // The times run upwards, so the id kept from the last round is the newest comment, which
        // is the one to delete.
        for (int32_t time : c.comments)
            last = Comment(on, "c", time);
        As(writer);
        // The writer was told of the last comment; his notification goes
        // back with the activity.
        ASSERT_EQ(NTS(writer, on->GetID()), c.comments.back()) << c.what;
        As(second);
        DeleteComment(on->GetID(), last);
        // Splits a text such as "second 1600000120" at its blank. The word picks the id and name,
        // which the table could not spell out as text of its own.
        const std::string who = c.expected.substr(0, c.expected.find(' '));
        const std::string time = c.expected.substr(c.expected.find(' ') + 1);
        const std::string expected = who == "writer"   ? Id(writer) + " Writer " + time
                                     : who == "editor" ? Id(editor) + " Admin " + time
                                                       : Id(second) + " Second " + time;
        EXPECT_EQ(Activity(on), expected) << c.what;
        // The notification follows the comments and ignores the edit. With a comment left at +50
        // and an edit at +100 the activity goes to +100, but the writer's notification goes to
        // +50. With no comment left it goes to the creation time.
        const int32_t latest = c.comments.size() > 1 ? c.comments[c.comments.size() - 2] : kCreated;
        EXPECT_EQ(NTS(writer, on->GetID()), latest) << c.what;
    }
}

// Two comments by different users, the later one deleted: each subscriber still present must fall
// back to the earlier comment, and the data of the removed one must stay untouched.
TEST_F(ReportCommentsTest, AnEarlierNotificationStaysAndARemovedSubscriberIsSkipped)
{
    HTarget* gone = NewUser("Gone");
    HTarget* third = NewUser("Third");
    HReport* on = Written();
    Follow(on, third);
    Follow(on, gone);
    As(second);
    const uint32_t kept = Comment(on, "kept", kCreated + 10);
    As(third);
    const uint32_t later = Comment(on, "later", kCreated + 20);
    // Gone read his notification data before he was removed.
    const uint32_t goneID = gone->GetID();
    EXPECT_NE(FindUserData(goneID), nullptr);
    ASSERT_EQ(users->RemoveByID(goneID), 1);
    As(third);
    DeleteComment(on->GetID(), later);
    EXPECT_EQ(NTS(writer, on->GetID()), kCreated + 10);
    // Third's own comment never notified him: his time is second's comment.
    EXPECT_EQ(NTS(third, on->GetID()), kCreated + 10);
    // The removed user's data can still be found, and its time is still that of the deleted
    // comment, since the roll-back passes him by.
    EXPECT_EQ(Stamp(FindUserData(goneID), "NTS", on->GetID()), kCreated + 20);
    EXPECT_NE(CommentOf(on, kept), nullptr);
}

TEST_F(ReportCommentsTest, ADeletedCommentTakesItsFilesAndAMissingOneIsNotFound)
{
    HReport* on = Written();
    As(second);
    const uint32_t file = DraftFile("notes.txt", 5);
    const uint32_t id = Comment(on, "mine", kCreated + 10, {}, {file});
    // Read before the deletion, because the comment's files go with it and the id is needed for
    // the expected path.
    const uint32_t entry = InterfaceOf<HCollection>(CommentOf(on, id)->GetObject("AttachFiles"))->GetHead()->GetID();
    HReport* bare = Written();
    struct Case {
        const char* what;
        uint32_t reportID;
        uint32_t commentID;
    };
    // The third case names an object that exists but is not in the report's comment list. It must
    // be refused in the same way as an unknown id.
    const Case cases[] = {
        {"no such report", 999999, id},
        {"no such comment", on->GetID(), 999999},
        {"the report as its own comment", on->GetID(), on->GetID()},
        {"a report without comments", bare->GetID(), id},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Code([&] { DeleteComment(c.reportID, c.commentID); }), 501) << c.what;
    // Adding the comment queued a move. It is dropped here so that only the removal is compared.
    system.actions.actions.clear();
    EXPECT_EQ(Code([&] { DeleteComment(on->GetID(), id); }), -1);
    EXPECT_EQ(CommentOf(on, id), nullptr);
    EXPECT_EQ(system.actions.actions,
              std::vector<std::string>{"remove " + system.fileDirectory + "/Report/" + std::to_string(entry)});
}

// The files lie under two kinds of names: an attachment under its entry's id, the file of an old
// comment under the id of the comment itself. Both must be queued when the report goes.
TEST_F(ReportCommentsTest, DeletingAReportQueuesTheFilesOfItsComments)
{
    HReport* on = Written();
    const uint32_t file = DraftFile("a.txt", 5);
    const uint32_t id = Comment(on, "with file", kCreated + 10, {}, {file});
    const uint32_t entry = InterfaceOf<HCollection>(CommentOf(on, id)->GetObject("AttachFiles"))->GetHead()->GetID();
    HObject* old = OldComment(on, "old");
    old->SetProperty("FileName", "old.doc");
    const uint32_t oldID = old->GetID();
    system.actions.actions.clear();
    // Deleting the report frees its comments.
    Delete(on->GetID());
    const std::string folder = system.fileDirectory + "/Report/";
    // The order is that of the comment list: the comment with the attachment stands at the head,
    // the old one was added behind it.
    EXPECT_EQ(system.actions.actions, (std::vector<std::string>{"remove " + folder + std::to_string(entry),
                                                                "remove " + folder + std::to_string(oldID)}));
}

// Second replies twice, the administrator once, and then both cancel. An alert goes out when a
// user joins and one when the last user leaves; the steps between add none.
TEST_F(ReportCommentsTest, SimpleRepliesTellTheTargetsWriterOnceAndTheLastCancelWithdraws)
{
    HReport* on = Written();
    on->SetProperty("Subject", "Visit");
    on->SetProperty("SimpleReplyName", "Like");
    const std::string key = "r-" + std::to_string(on->GetID());
    As(second);
    EXPECT_EQ(SimpleReply(on->GetID(), 0, "good", false), 1);
    // A second mark of the same user replaces his first and queues nothing. The mark is accepted
    // in capitals and stored as it was written.
    EXPECT_EQ(SimpleReply(on->GetID(), 0, "SMILE", false), 1);
    ASSERT_EQ(g_queue.simpleReplies.size(), 1u);
    // A reference into the vector, so everything is read from it before the administrator's reply
    // below makes the vector grow.
    const QueuedSimpleReply& added = g_queue.simpleReplies[0];
    EXPECT_TRUE(added.added);
    EXPECT_EQ(added.key, key);
    // Comment id 0 means the report itself. The alert then carries the report's subject and no
    // text.
    EXPECT_EQ(added.commentId, 0u);
    EXPECT_EQ(added.users, std::vector<uint32_t>{second->GetID()});
    EXPECT_EQ(added.subject, "Visit");
    EXPECT_EQ(added.text, "");
    EXPECT_EQ(added.notifyUser, writer->GetID());
    EXPECT_EQ(added.label, "Like");
    auto* values = InterfaceOf<HRecord>(on->GetObject("SimpleReplyValues"));
    EXPECT_STREQ(values->GetValue(second->GetID())->GetString(), "SMILE");

    As(admin);
    EXPECT_EQ(SimpleReply(on->GetID(), 0, "ok", false), 1);
    // The entry names everybody who has replied so far, in the order of their replies, and not
    // just the newest.
    EXPECT_EQ(g_queue.simpleReplies.back().users, (std::vector<uint32_t>{second->GetID(), admin->GetID()}));
    // Second's reply is still there, so this cancel leaves the queue at two entries.
    EXPECT_EQ(SimpleReply(on->GetID(), 0, "", true), 1);
    As(second);
    EXPECT_EQ(g_queue.simpleReplies.size(), 2u);
    EXPECT_EQ(SimpleReply(on->GetID(), 0, "", true), 1);
    ASSERT_EQ(g_queue.simpleReplies.size(), 3u);
    // Now nobody is left, and the withdrawal goes out under the same key and to the same user as
    // the first alert.
    EXPECT_FALSE(g_queue.simpleReplies.back().added);
    EXPECT_EQ(g_queue.simpleReplies.back().key, key);
    EXPECT_EQ(g_queue.simpleReplies.back().notifyUser, writer->GetID());
    EXPECT_TRUE(GetVectorIds(on->GetObject("SimpleReplyUsers")).empty());
    EXPECT_FALSE(values->HasValue(second->GetID()));
}

// For a reply on a comment, the alert goes to the comment's writer and quotes the comment: its
// text if there is one, else the name of its first file.
TEST_F(ReportCommentsTest, ASimpleReplyOnACommentQuotesItsTextOrItsFirstFile)
{
    HReport* on = Written();
    As(second);
    const uint32_t file = DraftFile("photo.jpg", 5);
    const uint32_t withFile = Comment(on, "", kCreated + 10, {}, {file});
    const uint32_t withText = Comment(on, "well done", kCreated + 20);
    As(writer);
    EXPECT_EQ(SimpleReply(on->GetID(), withFile, "sad", false), 1);
    EXPECT_EQ(SimpleReply(on->GetID(), withText, "ok", false), 1);
    // An unknown comment is answered with 0 and without an exception, and it queues nothing.
    EXPECT_EQ(SimpleReply(on->GetID(), 999999, "ok", false), 0);
    ASSERT_EQ(g_queue.simpleReplies.size(), 2u);
    EXPECT_EQ(g_queue.simpleReplies[0].text, "photo.jpg");
    EXPECT_EQ(g_queue.simpleReplies[0].commentId, withFile);
    EXPECT_EQ(g_queue.simpleReplies[0].subject, "");
    EXPECT_EQ(g_queue.simpleReplies[0].notifyUser, second->GetID());
    EXPECT_EQ(g_queue.simpleReplies[1].text, "well done");
    // The key names the report alone, so the alerts for two comments share it and differ by
    // commentId.
    EXPECT_EQ(g_queue.simpleReplies[1].key, "r-" + std::to_string(on->GetID()));
}

// Here a missing report gives the same code as a private one the user may not read, so the answer
// does not tell which of the two it was.
TEST_F(ReportCommentsTest, RefusedSimpleRepliesChangeNothing)
{
    HReport* open = Written();
    HReport* closed = Written(true);
    HReport* disabled = Written();
    disabled->SetProperty("DisableSimpleReply", 1);
    HReport* noComments = Written();
    struct Case {
        const char* what;
        HTarget* user;
        uint32_t reportID;
        const char* mark;
        int code;
    };
    const std::vector<Case> cases = {
        {"guest", nullptr, open->GetID(), "good", 10102},
        {"missing report", second, 999999, "good", 16702},
        {"private report of others", second, closed->GetID(), "good", 16702},
        {"replies off", second, disabled->GetID(), "good", 10103},
        {"no such mark", second, open->GetID(), "great", 10201},
    };
    for (const Case& c : cases) {
        As(c.user);
        EXPECT_EQ(Code([&] { SimpleReply(c.reportID, 0, c.mark, false); }), c.code) << c.what;
    }
    As(second);
    // Starts at a value that SimpleReply does not give here, so the 0 below must have come from
    // the call. The -1 expected from Code means that nothing was thrown.
    int answer = -1;
    EXPECT_EQ(Code([&] { answer = SimpleReply(noComments->GetID(), 5, "good", false); }), -1);
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(g_queue.simpleReplies.empty());
}

// Three old comments: one whose file exists, one whose file is missing and one without a file. The
// first two must both end up with an attachment, and just the first with a move.
TEST_F(ReportCommentsTest, OldCommentFilesBecomeAttachmentsAndAMissingOneIsLogged)
{
    HReport* on = Written();
    HObject* present = OldComment(on, "has file");
    present->SetProperty("FileName", "present.txt");
    HObject* missing = OldComment(on, "lost file");
    missing->SetProperty("FileName", "missing.txt");
    missing->SetProperty("TimeStamp", HValue().SetTimeStamp(kCreated));
    HObject* plain = OldComment(on, "no file");
    const std::filesystem::path folder = std::filesystem::path(scratch / "files") / "Report";
    std::filesystem::create_directories(folder);
    // An old comment's file is named by the comment's id. The stream is a temporary and closes at
    // the end of the statement, so the 12 bytes are on disk before the conversion reads their
    // size.
    std::ofstream(folder / std::to_string(present->GetID())) << "twelve bytes";
    const std::filesystem::path log(scratch / "fail.log");
    ASSERT_TRUE(SetLogChannelPath(200, log.c_str()));
    // The channel's state is shared by the whole process. It is kept here and put back after the
    // conversion so that later tests find it as it was.
    const bool wasOn = SetLogChannelEnabled(200, true);
    system.actions.checkSources = true;

    ConvertFollowAttachFiles();

    SetLogChannelEnabled(200, wasOn);
    // Closing the files makes sure that the log line is on disk before it is read back.
    CloseAllLogFiles();
    for (HObject* comment : {present, missing}) {
        // The name leaves the comment even if the file is missing. The entry keeps it with size 0,
        // so the user can still see what was attached.
        EXPECT_TRUE(comment->GetProperty("FileName")->IsEmpty());
        auto* files = InterfaceOf<HCollection>(comment->GetObject("AttachFiles"));
        ASSERT_NE(files, nullptr);
        ASSERT_EQ(files->GetCount(), 1);
        EXPECT_EQ(files->GetHead()->GetProperty("RID")->GetDWord(), on->GetID());
    }
    HObject* moved = InterfaceOf<HCollection>(present->GetObject("AttachFiles"))->GetHead();
    EXPECT_STREQ(moved->GetProperty("FileName")->GetString(), "present.txt");
    EXPECT_EQ(moved->GetProperty("Size")->GetInt(), 12);
    HObject* lost = InterfaceOf<HCollection>(missing->GetObject("AttachFiles"))->GetHead();
    EXPECT_STREQ(lost->GetProperty("FileName")->GetString(), "missing.txt");
    EXPECT_EQ(lost->GetProperty("Size")->GetInt(), 0);
    // A comment without a file name must not get an empty list of attachments.
    EXPECT_EQ(plain->GetObject("AttachFiles"), nullptr);
    // Both paths lie in the same folder. The file changes its name from the comment's id to the
    // new entry's id.
    EXPECT_EQ(system.actions.actions,
              std::vector<std::string>{"move " + (folder / std::to_string(present->GetID())).string() + " -> " +
                                       (folder / std::to_string(moved->GetID())).string()});
    std::ifstream read(log);
    const std::string text((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
    // The blank after the id keeps a longer id that begins with the same digits from matching.
    const std::string line = "HReportLogic.ConvertFollowAttachFiles: File does not exist. ID=" +
                             std::to_string(missing->GetID()) + " ";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find("ID=" + std::to_string(present->GetID())), std::string::npos) << text;
}

}  // namespace

// Comments of project documents: their numbers, files and mentions, their
// deletion with the notified users' marks, the reactions to documents and
// comments, and who may do each.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../common/AlertQueueRecorder.h"
#include "ProjectDocumentTestSupport.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectComments.h"
#include "QVObject/project/ProjectDocuments.h"
#include "objects/model/HMap.h"

namespace {

using namespace HProjectLogic;

// Exercises comments and reactions on one document of plan, made anew for each test. Comments are
// added through a helper with fixed group and reply values, then looked up by id or by number.
// What would be sent to other users is read from g_queue instead of being processed, and file
// moves are read from the recorded actions. Most checks come in pairs: the code a call throws, and
// the proof that a refused call left no comment, move or queue entry.
class ProjectCommentsTest : public ProjectDocumentTest {
protected:
    void SetUp() override
    {
        ProjectDocumentTest::SetUp();
        doc = NewDocument(plan, plan, creator);
    }
    // Group and reply are fixed so that the first test can find them again in the stored comment.
    uint32_t Comment(const char* text, std::vector<uint32_t> mentions = {}, std::vector<uint32_t> files = {})
    {
        return AddComment(Pid(plan), Id(doc), text, "G", 7, mentions, files);
    }
    HObject* CommentOf(uint32_t id) { return FindChildMember(doc, "Comments", id); }
    // Looks the comment up through the document's number map and not through its list. A result of
    // 0 means that the document has no map or the number no comment.
    uint32_t Mapped(int32_t number)
    {
        auto* map = InterfaceOf<HMap>(InterfaceOf<HTarget>(doc)->GetRelation("CommentNumbers"));
        HObject* comment = map ? map->Lookup(HValue().SetInt(number)) : nullptr;
        return comment ? comment->GetID() : 0;
    }
    // The bare code a call throws, -1 for none.
    static int BareCode(const std::function<void()>& call)
    {
        // Catches a plain int only. An exception of another type passes through and fails the
        // test, so this also checks how the code was thrown.
        try {
            call();
        } catch (int code) {
            return code;
        }
        return -1;
    }

    HProjectDoc* doc = nullptr;
    AlertQueueRecorder recorder;
};

TEST_F(ProjectCommentsTest, ACommentIsWrittenAsTheActingUserWithTheNextNumber)
{
    As(member);
    const uint32_t first = Comment("hello");
    HObject* comment = CommentOf(first);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->GetProperty("Number")->GetInt(), 1);
    EXPECT_EQ(doc->GetProperty("MaxCommentNum")->GetInt(), 1);
    EXPECT_EQ(Mapped(1), first);
    EXPECT_EQ(comment->GetProperty("UID")->GetDWord(), Id(member));
    EXPECT_STREQ(comment->GetProperty("User")->GetString(), "Member");
    EXPECT_STREQ(comment->GetProperty("Contents")->GetString(), "hello");
    EXPECT_STREQ(comment->GetProperty("Group")->GetString(), "G");
    EXPECT_EQ(comment->GetProperty("Reply")->GetInt(), 7);
    EXPECT_EQ(comment->GetProperty("TimeStamp")->GetTimeStamp(), kNow);
    // A new comment counts as a change of the project and records its writer there.
    EXPECT_EQ(plan->GetProperty("LastMID")->GetDWord(), Id(member));

    // A number is never given twice.
    DeleteComment(Pid(plan), Id(doc), first);
    // The only comment is gone, yet the next one gets 2 and not 1: the document keeps its highest
    // number apart from the comments.
    const uint32_t second = Comment("again");
    EXPECT_EQ(Numbers(doc), std::vector<int32_t>{2});
    EXPECT_EQ(Mapped(2), second);
    EXPECT_EQ(doc->GetProperty("MaxCommentNum")->GetInt(), 2);
}

TEST_F(ProjectCommentsTest, CommentsFromBeforeNumberingAreNumberedFromTheOldestFirst)
{
    // The three old comments carry times but no numbers. Adding a fourth numbers them first, by
    // age: "one" gets 1, "two" 2 and "three" 3, so the new one gets 4. The list itself runs from
    // the newest to the oldest.
    HObject* newest = OldComment(doc, member, "three", kNow - 10);
    OldComment(doc, member, "two", kNow - 20);
    HObject* oldest = OldComment(doc, member, "one", kNow - 30);
    const uint32_t fourth = Comment("four");
    EXPECT_EQ(Numbers(doc), (std::vector<int32_t>{4, 3, 2, 1}));
    EXPECT_EQ(Mapped(4), fourth);
    EXPECT_EQ(Mapped(3), Id(newest));
    EXPECT_EQ(Mapped(1), Id(oldest));
    EXPECT_EQ(doc->GetProperty("MaxCommentNum")->GetInt(), 4);
}

TEST_F(ProjectCommentsTest, ACommentNeedsATextOrAFile)
{
    As(member);
    const uint32_t upload = UploadDraft(member, "only.txt", 5);
    // Neither text nor file: the call throws before the document even gets its comment list.
    EXPECT_EQ(BareCode([&] { Comment(""); }), 14804);
    EXPECT_EQ(doc->GetObject("Comments"), nullptr);
    const uint32_t id = Comment("", {}, {upload});
    auto* files = InterfaceOf<HCollection>(CommentOf(id)->GetObject("AttachFiles"));
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->GetCount(), 1);
    HObject* entry = files->GetHead();
    EXPECT_STREQ(entry->GetProperty("FileName")->GetString(), "only.txt");
    EXPECT_EQ(entry->GetProperty("Size")->GetInt(), 5);
    // The file leaves the writer's personal files and is stored under the id of the new attachment
    // entry, not that of the draft.
    EXPECT_EQ(Actions(), std::vector<std::string>{Move(FilePath("Personal", Id(member), upload),
                                                       FilePath("Project", Id(entry)))});
}

// The ids come from the request: only the acting user's own upload drafts
// are taken, and every one is checked before the comment is made.
TEST_F(ProjectCommentsTest, FilesComeOnlyFromTheUsersOwnDraftsWithinTheLimit)
{
    const uint32_t others = UploadDraft(creator, "creator.txt", 5);
    As(member);
    const uint32_t small = UploadDraft(member, "small.txt", 1000);
    const uint32_t large = UploadDraft(member, "large.txt", 1025);
    SetAttachmentLimit(1);
    // Two rows put a good draft before the bad one. The empty action list below shows that the
    // good one was not moved before the other was checked.
    const struct {
        const char* files;
        std::vector<uint32_t> ids;
        int code;
    } cases[] = {
        {"another user's draft", {small, others}, 501},
        {"no such draft", {999999}, 501},
        {"one above the limit", {small, large}, 14906},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Code([&] { Comment("with files", {}, c.ids); }), c.code) << c.files;
    EXPECT_TRUE(Actions().empty());
    // A limit of 0 means no limit, so the pair of 1000 and 1025 bytes refused at limit 1 is now
    // taken. That both files move also shows that the refused attempts left the drafts usable.
    SetAttachmentLimit(0);
    EXPECT_EQ(Code([&] { Comment("no limit", {}, {small, large}); }), -1);
    EXPECT_EQ(Actions().size(), 2U);
}

TEST_F(ProjectCommentsTest, MentionsAreCheckedAgainstTheUsersAndWhoMaySeeTheProject)
{
    store.GetRoot()->SetProperty("Access", "1");
    plan->SetProperty("Private", "1");
    // One unknown id refuses the whole comment, although member could be mentioned.
    EXPECT_EQ(Code([&] { Comment("hi", {Id(member), 999999}); }), 13984);
    // Outsider and leader both exist but may not read the private project; leading it is not
    // enough. Both are reported, in the order given, and not just the first.
    EXPECT_EQ(Code([&] { Comment("hi", {Id(member), Id(outsider), Id(leader)}); }), 13983);
    EXPECT_EQ(g_queue.errorIds, (std::vector<uint32_t>{Id(outsider), Id(leader)}));
    EXPECT_EQ(doc->GetObject("Comments"), nullptr);
    EXPECT_TRUE(g_queue.listEntries.empty());

    const uint32_t id = Comment("hi", {Id(member), Id(creator)});
    HObject* mention = CommentOf(id)->GetObject("Mention");
    ASSERT_NE(mention, nullptr);
    EXPECT_EQ(VectorIds(mention, "Users"), (std::vector<uint32_t>{Id(member), Id(creator)}));
    EXPECT_STREQ(Record(mention, "Names")->GetValue(Id(member))->GetString(), "Member");
    EXPECT_TRUE(IsMentioned(CommentOf(id), Id(member)));
    EXPECT_FALSE(IsMentioned(CommentOf(id), Id(leader)));
    // Two mentioned users make one event, not one each.
    ASSERT_EQ(g_queue.listEntries.size(), 1U);
    const HInternalAlertData& event = g_queue.listEntries[0].alert;
    // The item id ends in the comment's number, while OID holds its object id. The number is 1, so
    // the two refused attempts used none up.
    EXPECT_EQ(event.itemId, "p-" + std::to_string(Pid(plan)) + "-" + std::to_string(Id(doc)) + "-1");
    EXPECT_EQ(event.OID, std::to_string(id));
    EXPECT_EQ(event.Subject, "Plan");
    EXPECT_EQ(event.Data, "hi");
    EXPECT_EQ(event.ModifierID, Id(creator));
    EXPECT_EQ(event.Lines, (std::vector<std::string>{"ts." + std::to_string(kNow), "10", "Doc"}));
    // The history is updated in one call with both ids, the writer's own included.
    EXPECT_EQ(g_queue.history, (std::vector<std::vector<uint32_t>>{{Id(member), Id(creator)}}));
}

TEST_F(ProjectCommentsTest, DeletingTheNewestCommentMovesTheMarksBackToTheNextNewest)
{
    // The document's own list of users to notify, set up before the comments are written.
    auto* notify = InterfaceOf<HVector>(GetChildObject(doc, "Notify", IFACE_VECTOR, "Items"));
    notify->Add(IdValue(Id(member)));
    notify->Add(IdValue(Id(leader)));
    // Each comment takes the request time, so moving it on gives the two comments different times
    // to tell their marks by.
    system.requestTime = kNow + 100;
    const uint32_t older = Comment("older");
    system.requestTime = kNow + 200;
    const uint32_t newest = Comment("newest", {Id(member)});
    // The leader's mark is older than either comment: it stays.
    HTarget* leaderMember = GetProjectMember(plan, Id(leader));
    // Set after both comments, so that nothing they write can replace it.
    InterfaceOf<HRecord>(GetChildObject(leaderMember, "DNTS", IFACE_RECORD, "Record"))
        ->SetValue(Id(doc), HValue().SetTimeStamp(kNow + 50));
    EXPECT_EQ(Record(FindProjectMember(plan, Id(member)), "DNTS")->GetValue(Id(doc))->GetTimeStamp(), kNow + 200);

    // Member's mark stood at the deleted comment's time, kNow + 200, and goes back to that of the
    // remaining one, kNow + 100. The leader's, at kNow + 50, is already older and must not be
    // moved forward.
    DeleteComment(Pid(plan), Id(doc), newest);
    EXPECT_EQ(Record(FindProjectMember(plan, Id(member)), "DNTS")->GetValue(Id(doc))->GetTimeStamp(), kNow + 100);
    EXPECT_EQ(Record(leaderMember, "DNTS")->GetValue(Id(doc))->GetTimeStamp(), kNow + 50);
    ASSERT_EQ(g_queue.withdrawn.size(), 1U);
    // The withdrawal names the comment by its number, 2, under the same kind of key the mention
    // was queued with.
    EXPECT_EQ(g_queue.withdrawn[0].first, "p-" + std::to_string(Pid(plan)) + "-" + std::to_string(Id(doc)) + "-2");
    EXPECT_EQ(g_queue.withdrawn[0].second, std::vector<uint32_t>{Id(member)});

    // With no comment left to fall back on, the mark goes to kNow - 1000, a time before both
    // comments.
    DeleteComment(Pid(plan), Id(doc), older);
    EXPECT_EQ(Record(FindProjectMember(plan, Id(member)), "DNTS")->GetValue(Id(doc))->GetTimeStamp(), kNow - 1000);
    // The comment is already gone, so a second deletion gives 501, as does an unknown document.
    EXPECT_EQ(Code([&] { DeleteComment(Pid(plan), Id(doc), older); }), 501);
    EXPECT_EQ(Code([&] { DeleteComment(Pid(plan), 999999, older); }), 501);
}

TEST_F(ProjectCommentsTest, AMentionSinceATimeIsFoundAmongTheNewerComments)
{
    system.requestTime = kNow + 10;
    Comment("mentions", {Id(member)});
    system.requestTime = kNow + 20;
    Comment("plain");
    // The mention is at kNow + 10 and newer than kNow. The plain comment after it does not hide
    // it.
    EXPECT_TRUE(HasMentionSince(Pid(plan), Id(doc), Id(member), HValue().SetTimeStamp(kNow)));
    // The time itself is excluded: a mention at exactly kNow + 10 is not since kNow + 10.
    EXPECT_FALSE(HasMentionSince(Pid(plan), Id(doc), Id(member), HValue().SetTimeStamp(kNow + 10)));
    EXPECT_FALSE(HasMentionSince(Pid(plan), Id(doc), Id(leader), HValue().SetTimeStamp(kNow)));
    store.GetRoot()->SetProperty("Access", "1");
    plan->SetProperty("Private", "1");
    // The answer depends on who asks. Outsider may not read the project, so he gets no even though
    // member was mentioned.
    As(outsider);
    EXPECT_FALSE(HasMentionSince(Pid(plan), Id(doc), Id(member), HValue().SetTimeStamp(kNow)));
}

TEST_F(ProjectCommentsTest, AReactionIsQueuedOnceForTheAuthorAndWithdrawnWithTheLast)
{
    doc->SetProperty("SimpleReplyName", "Nice");
    As(member);
    const uint32_t upload = UploadDraft(member, "pic.png", 3);
    // A comment with only a file, so that the text of the reaction notice has to come from
    // somewhere else.
    const uint32_t id = Comment("", {}, {upload});
    const std::string key = "p-" + std::to_string(Pid(plan)) + "-" + std::to_string(Id(doc));

    As(creator);
    SimpleReply(Pid(plan), Id(doc), id, "good", false);
    // A second mark by the same user replaces the first in the stored values but queues nothing,
    // so the author hears of him once.
    SimpleReply(Pid(plan), Id(doc), id, "smile", false);
    ASSERT_EQ(g_queue.simpleReplies.size(), 1U);
    const QueuedSimpleReply& queued = g_queue.simpleReplies[0];
    EXPECT_TRUE(queued.added);
    EXPECT_EQ(queued.key, key);
    EXPECT_EQ(queued.commentId, id);
    EXPECT_EQ(queued.users, std::vector<uint32_t>{Id(creator)});
    // A comment's reaction carries no subject. Its text would be the comment's, but this one has
    // none, so the file name stands in.
    EXPECT_EQ(queued.subject, "");
    EXPECT_EQ(queued.text, "pic.png");
    EXPECT_EQ(queued.notifyUser, Id(member));
    EXPECT_EQ(queued.label, "Nice");
    EXPECT_STREQ(Record(CommentOf(id), "SimpleReplyValues")->GetValue(Id(creator))->GetString(), "smile");

    // The empty text is a mark too; the document's own reaction names it.
    SimpleReply(Pid(plan), Id(doc), 0, "", false);
    ASSERT_EQ(g_queue.simpleReplies.size(), 2U);
    EXPECT_EQ(g_queue.simpleReplies[1].subject, "Doc");
    // The creator reacts to his own document and is still queued as the user to notify.
    EXPECT_EQ(g_queue.simpleReplies[1].notifyUser, Id(creator));

    // It is the last argument that takes the reaction back, not the empty text. The comment has no
    // other reaction, so its list of users ends empty.
    SimpleReply(Pid(plan), Id(doc), id, "", true);
    ASSERT_EQ(g_queue.simpleReplies.size(), 3U);
    EXPECT_FALSE(g_queue.simpleReplies[2].added);
    EXPECT_EQ(g_queue.simpleReplies[2].commentId, id);
    EXPECT_TRUE(VectorIds(CommentOf(id), "SimpleReplyUsers").empty());

    // A missing document or comment does nothing.
    SimpleReply(Pid(plan), 999999, 0, "good", false);
    SimpleReply(Pid(plan), Id(doc), 999999, "good", false);
    EXPECT_EQ(g_queue.simpleReplies.size(), 3U);
}

TEST_F(ProjectCommentsTest, ReactionsAreRefusedWithoutAChange)
{
    // The project is not private, so outsider may read it. His 16206 is about taking part and not
    // about reading.
    store.GetRoot()->SetProperty("Access", "1");
    const uint32_t pid = Pid(plan);
    // The order of the rows matters, because what prepare sets stays set. In the last row
    // reactions are still off, yet the code is 16207: a finished project is noticed before the
    // switched-off reactions.
    const struct {
        const char* refusal;
        HObject* actor;
        std::function<void()> prepare;
        const char* mark;
        int code;
    } cases[] = {
        {"guest", nullptr, [] {}, "good", 10102},
        {"not taking part", outsider, [] {}, "good", 16206},
        {"the leader alone", leader, [] {}, "good", 16206},
        {"no such mark", member, [] {}, "thumbs", 10201},
        {"reactions off", member, [&] { doc->SetProperty("DisableSimpleReply", 1); }, "good", 10103},
        {"finished", member, [&] { plan->SetProperty("Finish", DateValue(2024, 6, 1)); }, "good", 16207},
    };
    for (const auto& c : cases) {
        As(c.actor);
        c.prepare();
        EXPECT_EQ(Code([&] { SimpleReply(pid, Id(doc), 0, c.mark, false); }), c.code) << c.refusal;
    }
    EXPECT_TRUE(g_queue.simpleReplies.empty());
}

// 10102 for a guest, 10103 for a user who neither wrote the comment while
// taking part nor manages the project; the administrator passes.
TEST_F(ProjectCommentsTest, ACommentIsDeletedByItsWriterTheManagersAndTheAdministrator)
{
    store.GetRoot()->SetProperty("Access", "1");
    plan->SetProperty("Private", "1");
    // A second member who did not write the comment, to tell the right of the writer from that of
    // any member.
    HTarget* second = NewUser("Second");
    Join(second, InterfaceOf<HCollection>(projects)->GetByID(Pid(plan)));
    const struct {
        HObject* actor;
        bool isAdmin;
        int code;
    } cases[] = {
        {nullptr, false, 10102}, {outsider, false, 10103}, {second, false, 10103},
        {member, false, -1},     {creator, false, -1},     {leader, false, -1},
        {admin, true, -1},
    };
    for (const auto& c : cases) {
        // Each round writes its own comment, since a permitted deletion uses it up, and must first
        // switch back to member from the actor of the round before.
        As(member);
        const uint32_t id = Comment("mine");
        As(c.actor, c.isAdmin);
        EXPECT_EQ(Code([&] { DeleteComment(Pid(plan), Id(doc), id); }), c.code)
            << (c.actor ? c.actor->GetProperty("Name")->GetString() : "guest");
    }
    // Writing follows other rules than deleting: the leader may delete a comment but not write
    // one, while the second member may write but not delete another's.
    const struct {
        HObject* actor;
        int code;
    } writers[] = {{nullptr, 10102}, {outsider, 10103}, {leader, 10103}, {second, -1}};
    for (const auto& c : writers) {
        As(c.actor);
        EXPECT_EQ(Code([&] { Comment("may I?"); }), c.code)
            << (c.actor ? c.actor->GetProperty("Name")->GetString() : "guest");
    }
}

} // namespace

// The notice-history entry of a project document or task over real main
// and project stores: a marked item never read, a later change by someone
// else, a mention in a comment since the reading, and what records nothing
// (the user's own change, an item read since, an unmarked item, a project
// the user may not read, an item kind that is neither).
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "../project/ProjectTestSupport.h"
#include "MentionTestSupport.h"
#include "QVObject/notify/HNoticeHistory.h"
#include "QVObject/notify/HistoryLogic.h"
#include "QVObject/notify/MentionCount.h"
#include "QVObject/notify/MentionEvents.h"
#include "QVObject/notify/MentionList.h"
#include "QVObject/project/HProjectDoc.h"
#include "QVObject/project/ProjectMarks.h"
#include "ThrownCode.h"
#include "objects/model/HVector.h"

namespace {

using namespace HProjectLogic;

// Records notice-history entries for project documents (kind 0) and tasks (kind 1) and checks
// which situations give an entry, then checks how listed mentions are counted. Tests build an
// item, set marks, readings and comments around one fixed clock, switch the acting user with As,
// and call Record, which returns null when nothing is recorded. The last two tests feed mention
// events through Mentioned and compare CountProjectMentions with the list it counts. The acting
// user and system.requestTime are shared state, so their order relative to the calls matters.
constexpr int32_t kNow = 1700000000;

class NoticeHistoryProjectTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        RegisterNoticeHistoryClasses();
        // Set after the base fixture so that this value stands. Tests state their times as offsets
        // from kNow and compare them for equality, which needs a clock that does not run.
        system.requestTime = kNow;
    }

    // Puts the member in the document's notify list but does not mark the document for him. Tests
    // that need the mark call NotifyDocument afterwards, and the one for an unmarked document
    // leaves that call out.
    HProjectDoc* NewDoc(const char* name)
    {
        auto* docs = InterfaceOf<HCollection>(GetChildObject(plan, "DocSet", IFACE_COLLECTION, "ProjectDocSet"));
        auto* doc = dynamic_cast<HProjectDoc*>(store.CreateObject(HProjectDoc::kClassName));
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
        // so cannot be used in a function that returns a pointer.
        EXPECT_EQ(docs->Add(doc), 1);
        doc->SetProperty("Name", name);
        doc->SetProperty("Creator", "Creator");
        doc->SetProperty("UID", creator->GetID());
        // One hour before the clock. A document never read reports this as its event time.
        doc->SetProperty("CTime", HValue().SetTimeStamp(kNow - 3600));
        InterfaceOf<HVector>(GetChildObject(doc, "Notify", IFACE_VECTOR, "Items"))->Add(IdValue(member->GetID()));
        return doc;
    }
    // A comment placed first (the newest), mentioning the users.
    HObject* Comment(HObject* doc, HObject* by, int32_t time, std::vector<HObject*> mentioned = {})
    {
        auto* comments = InterfaceOf<HCollection>(GetChildObject(doc, "Comments", IFACE_COLLECTION, "List"));
        HPersist* comment = store.CreateObject("Object");
        // Order comes from the insertion at the head, not from the time stamp, so several comments
        // on one document must be added from oldest to newest.
        EXPECT_EQ(comments->AddHead(comment), 1);
        comment->SetProperty("TimeStamp", HValue().SetTimeStamp(time));
        comment->SetProperty("UID", InterfaceOf<HPersist>(by)->GetID());
        comment->SetProperty("User", by->GetProperty("Name")->GetString());
        // A comment that mentions nobody gets no "Mention" child at all, rather than one with an
        // empty user list.
        if (!mentioned.empty()) {
            HObject* mention = GetChildObject(dynamic_cast<HObject*>(comment), "Mention", IFACE_TARGET, "Object");
            auto* users = InterfaceOf<HVector>(GetChildObject(mention, "Users", IFACE_VECTOR, "Items"));
            for (HObject* user : mentioned)
                users->Add(IdValue(InterfaceOf<HPersist>(user)->GetID()));
        }
        return dynamic_cast<HObject*>(comment);
    }
    // Leaves the given user acting when it returns. A test that goes on as someone else has to
    // call As again.
    void ReadAt(HObject* user, uint32_t itemID, int32_t time)
    {
        As(user);
        const int32_t now = system.requestTime;
        // SetRead takes no time argument, so the clock is moved to the wanted moment for the call
        // and put back afterwards. Without the restore, later calls would run in the past.
        system.requestTime = time;
        SetRead(Pid(plan), itemID);
        system.requestTime = now;
    }
    // Works for whoever is acting at the moment. The item id is looked up according to the kind,
    // so a task id with kind 0 finds nothing.
    HObject* Record(uint32_t itemID, uint32_t kind)
    {
        return HHistoryLogic::AddNoticeHistory("Project", Pid(plan), itemID, kind, HValue());
    }
    static std::string Text(HObject* entry, const char* name) { return entry->GetProperty(name)->GetString(); }
    // The acting user's notification of a mention in the comment, as his
    // queue hands it over: added, or withdrawn.
    void Mentioned(uint32_t docID, uint32_t commentID, bool added)
    {
        HInternalAlertData event;
        // The source text joins project and document ids: project 5 and document 12 give
        // "p-5-12-0". The comment id travels beside it as a separate argument.
        HAlertLogic::StampMentionData(event, "p-" + std::to_string(Pid(plan)) + "-" + std::to_string(docID) + "-0",
                                      commentID);
        event.Lines = {"ts.1", "10", "Spec"};
        const int kind = added ? HAlertLogic::kMentionAddKind : HAlertLogic::kMentionDeleteKind;
        // The handlers get the event as read back from a file, not the structure filled above, so
        // a field lost in writing or reading would show up here.
        const HInternalAlertData loaded = LoadThroughQueueFile(event, kind, scratch / "event.msg");
        // An addition must answer 1 even when the mention is listed already or its comment is
        // gone, as the random test repeats both. The removal is not checked for a result, since
        // that test also withdraws mentions that are not listed.
        if (added)
            EXPECT_EQ(HAlertLogic::OnMentionAdded(loaded), 1);
        else
            HAlertLogic::OnMentionRemoved(loaded);
    }
};

TEST_F(NoticeHistoryProjectTest, AMarkedDocumentNeverReadIsANewOne)
{
    HProjectDoc* doc = NewDoc("仕様書");
    As(creator);
    // Run as the creator, this sets the mark for the member whom NewDoc put in the notify list.
    // The outsider is not in that list, which is why he gets null below.
    NotifyDocument(plan, doc);
    As(member);
    HObject* entry = Record(doc->GetID(), 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetProperty("HistoryDataType")->GetInt(), NOTICE_PROJECT);
    EXPECT_EQ(entry->GetProperty("HistoryOID")->GetDWord(), Pid(plan));
    EXPECT_EQ(entry->GetProperty("HistoryAID1")->GetDWord(), doc->GetID());
    EXPECT_EQ(Text(entry, "HistorySubject"), "Plan") << "the project's name";
    EXPECT_EQ(Text(entry, "HistoryData"), "仕様書");
    EXPECT_EQ(Text(entry, "HistoryModifier"), "Creator");
    EXPECT_EQ(entry->GetProperty("HistoryMID")->GetDWord(), creator->GetID());
    // Nothing has changed the document since it was made, so the event is its creation and the
    // modifier is its creator.
    EXPECT_EQ(entry->GetProperty("HistoryEventTime")->GetTimeStamp(), kNow - 3600);
    // Operation 0 tells a new item. A change to an item read before gives 1, as the next test
    // shows.
    EXPECT_EQ(entry->GetProperty("HistoryOperation")->GetInt(), 0);
    EXPECT_TRUE(entry->GetProperty("Read")->IsEmpty());

    EXPECT_EQ(Record(doc->GetID(), 2), nullptr) << "an item kind that is neither";
    As(outsider);
    EXPECT_EQ(Record(doc->GetID(), 0), nullptr) << "not marked for him";
    // With no acting user the call throws instead of returning null, so callers can tell a missing
    // login from an item that is not worth recording.
    As(nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { Record(doc->GetID(), 0); }), 10102);
}

TEST_F(NoticeHistoryProjectTest, ADocumentReadBeforeTellsItsLatestChange)
{
    // Times are seconds before kNow: the comment lies at 10 and a change of the contents at 5. A
    // reading at 100 is older than both, so either is news. A reading at 5 is later than the
    // comment at 10, so nothing is left to tell.
    struct Case {
        const char* what;
        bool contents;        // the contents changed after the comment
        bool ownComment;
        int32_t read;         // seconds before now
        bool recorded;
    } cases[] = {
        {"a later comment", false, false, 100, true},
        {"a later change of the contents", true, false, 100, true},
        {"his own comment", false, true, 100, false},
        {"read after the comment", false, false, 5, false},
    };
    // A new document for each case keeps marks, readings and comments of one case out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HProjectDoc* doc = NewDoc("議事録");
        As(creator);
        NotifyDocument(plan, doc);
        ReadAt(member, doc->GetID(), kNow - c.read);
        Comment(doc, c.ownComment ? member : leader, kNow - 10);
        // The id and the name of the modifier are both set to the leader, who is not the reader. A
        // change by the reader himself would not count.
        if (c.contents) {
            doc->SetProperty("MTime", HValue().SetTimeStamp(kNow - 5));
            doc->SetProperty("MID", leader->GetID());
            doc->SetProperty("Modifier", "Leader");
        }
        As(member);
        HObject* entry = Record(doc->GetID(), 0);
        ASSERT_EQ(entry != nullptr, c.recorded);
        if (!entry)
            continue;
        EXPECT_EQ(entry->GetProperty("HistoryOperation")->GetInt(), 1);
        EXPECT_EQ(Text(entry, "HistoryModifier"), "Leader");
        // The later of the two events is told: with a change at 5 and a comment at 10 seconds
        // before now, the entry carries kNow - 5, and without the change kNow - 10.
        EXPECT_EQ(entry->GetProperty("HistoryEventTime")->GetTimeStamp(), kNow - (c.contents ? 5 : 10));
        EXPECT_FALSE(entry->GetProperty("Read")->IsEmpty());
        // "IsModify" separates the two kinds of change: present when the contents changed last,
        // empty when the news is a comment.
        EXPECT_EQ(entry->GetProperty("IsModify")->IsEmpty(), !c.contents);
    }
}

TEST_F(NoticeHistoryProjectTest, AMentionSinceTheReadingRecordsAnUnmarkedDocument)
{
    HProjectDoc* doc = NewDoc("設計");
    // No NotifyDocument call precedes this, so the mention has to carry the entry alone.
    ReadAt(member, doc->GetID(), kNow - 100);
    Comment(doc, leader, kNow - 200, {member});
    As(member);
    EXPECT_EQ(Record(doc->GetID(), 0), nullptr) << "the mention was read already";
    // This mention is 50 seconds old and the reading 100, so it is news. The one before was 200
    // seconds old and had been seen.
    Comment(doc, leader, kNow - 50, {member});
    HObject* entry = Record(doc->GetID(), 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Text(entry, "HistoryModifier"), "Leader");
}

TEST_F(NoticeHistoryProjectTest, AMarkedTaskChangedBySomeoneElse)
{
    HProjectTask* task = NewTask(plan, plan, "試作");
    task->SetProperty("Start", "da.2024.1.10");
    // Changed 30 seconds ago and read 60 seconds ago, so the change is later than the reading.
    task->SetProperty("MTime", HValue().SetTimeStamp(kNow - 30));
    task->SetProperty("MID", leader->GetID());
    task->SetProperty("Modifier", "Leader");
    Assign(plan, task, member);
    As(creator);
    // Tasks are marked user by user with this call, where documents are marked for their whole
    // notify list.
    MarkTaskNotified(plan, task, member->GetID());
    ReadAt(member, task->GetID(), kNow - 60);
    As(member);
    HObject* entry = Record(task->GetID(), 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetProperty("HistoryOperation")->GetInt(), 1);
    EXPECT_EQ(Text(entry, "HistoryModifier"), "Leader");
    // The start date reaches the entry as the same text that the task holds.
    EXPECT_EQ(Text(entry, "Start"), "da.2024.1.10");
    EXPECT_EQ(Record(task->GetID(), 0), nullptr) << "a task id is no document";

    // The name still says "Leader" here and just the id changes, so whose change it was is decided
    // by the id.
    task->SetProperty("MID", member->GetID());
    EXPECT_EQ(Record(task->GetID(), 1), nullptr) << "his own change";
}

TEST_F(NoticeHistoryProjectTest, AProjectTheUserMayNoLongerReadIsNotRecorded)
{
    HProjectDoc* doc = NewDoc("極秘");
    As(creator);
    NotifyDocument(plan, doc);
    plan->SetProperty("Private", "1");
    store.GetRoot()->SetProperty("Access", "1");
    // The member leaves the project's entry but keeps his old mark.
    HTarget* entryObject = FindProjectEntry(Pid(plan));
    // Removes the project from the member's own project list. His mark and his place in the
    // document's notify list stay, and the null below shows that neither gives him the right to
    // read.
    InterfaceOf<HCollection>(UserProjects(member))->Remove(entryObject);
    As(member);
    EXPECT_EQ(Record(doc->GetID(), 0), nullptr);
}

TEST_F(NoticeHistoryProjectTest, TheCountKeepsACommentsMentionOnlyWhileTheUserMaySeeIt)
{
    HProjectDoc* kept = NewDoc("仕様書");
    HProjectDoc* emptied = NewDoc("議事録");
    const uint32_t keptComment = Comment(kept, leader, kNow - 50, {member})->GetID();
    HObject* deleted = Comment(emptied, leader, kNow - 40, {member});
    As(member);
    auto listed = [&](uint32_t docID, uint32_t commentID) { Mentioned(docID, commentID, true); };
    listed(kept->GetID(), keptComment);
    listed(emptied->GetID(), deleted->GetID());
    // An id well past those made here, so the entry points at a document that cannot be found.
    listed(kept->GetID() + 100, 1);  // a document that never was
    HContainerList* notifications = HAlertLogic::GetNotifications();
    ASSERT_EQ(notifications->GetCount(), 3);
    // With the second argument false the entries are counted as they are, even the one whose
    // document does not exist, and the list is left alone.
    EXPECT_EQ(HAlertLogic::CountProjectMentions(notifications, false, false, 0), 3) << "unchecked, all count";

    ASSERT_EQ(InterfaceOf<HCollection>(emptied->GetObject("Comments"))->Remove(deleted), 1);
    // With the second argument true each entry's target is looked up first. The deleted comment
    // and the unknown document drop out, which leaves one of three. The call also shortens the
    // list, so it is more than a query.
    EXPECT_EQ(HAlertLogic::CountProjectMentions(notifications, true, false, 0), 1);
    EXPECT_EQ(notifications->GetCount(), 1) << "the gone comment's and document's entries are recycled";

    // The member leaves the project, which is private.
    plan->SetProperty("Private", "1");
    store.GetRoot()->SetProperty("Access", "1");
    InterfaceOf<HCollection>(UserProjects(member))->Remove(FindProjectEntry(Pid(plan)));
    // The document and its comment still exist, but the member may no longer see them. Losing the
    // right to read recycles an entry just as a deletion does.
    EXPECT_EQ(HAlertLogic::CountProjectMentions(notifications, true, false, 0), 0);
    EXPECT_EQ(notifications->GetCount(), 0);
}

TEST_F(NoticeHistoryProjectTest, TheCheckedCountFollowsRandomMentionsAndDeletedComments)
{
    // Four documents with three comments make twelve pairs. Over 300 steps pairs come up again and
    // again, so repeated additions, withdrawals of unlisted mentions and mentions of deleted
    // comments all get their turn.
    constexpr int kDocs = 4;
    constexpr int kComments = 3;
    std::vector<uint32_t> docs;
    std::vector<std::vector<uint32_t>> comments(kDocs);
    for (int d = 0; d < kDocs; ++d) {
        HProjectDoc* doc = NewDoc(("文書" + std::to_string(d)).c_str());
        docs.push_back(doc->GetID());
        for (int c = 0; c < kComments; ++c)
            comments[d].push_back(Comment(doc, leader, kNow - 100 + c, {member})->GetID());
    }
    As(member);
    // The model: the live entries and the deleted comments, by document and
    // comment index.
    std::set<std::pair<int, int>> live;
    std::set<std::pair<int, int>> deleted;
    // A fixed seed with a standard engine gives the same steps in each run, so the step number in
    // a failure message can be reproduced.
    std::mt19937 random(20261221);
    // The remainder of the raw output avoids the standard distributions, whose results differ
    // between library implementations. The argument must be above zero.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    HContainerList* notifications = HAlertLogic::GetNotifications();
    for (int step = 0; step < 300; ++step) {
        const int d = pick(kDocs);
        const int c = pick(kComments);
        // Of ten values, 0 to 5 add a mention, 6 and 7 withdraw one, and 8 and 9 delete a comment.
        const int action = pick(10);
        if (action < 6) {
            Mentioned(docs[d], comments[d][c], true);
            // A set, so adding the same pair twice leaves one entry, and the real list must do the
            // same. A pair whose comment is deleted goes in as well and is swept out below.
            live.insert({d, c});
        } else if (action < 8) {
            Mentioned(docs[d], comments[d][c], false);
            live.erase({d, c});
        } else if (deleted.insert({d, c}).second) {
            // Reached on the first deletion of a pair. A second attempt would look for a comment
            // that is no longer in the list.
            auto* list = InterfaceOf<HCollection>(FindChildMember(plan, "DocSet", docs[d])->GetObject("Comments"));
            ASSERT_EQ(list->Remove(list->GetByID(comments[d][c])), 1);
        }
        // Holds document indexes, because the count is by document: live entries (0,1), (0,2) and
        // (3,0) show documents 0 and 3, which counts 2 while the list holds 3 entries.
        std::set<int> shown;
        for (auto it = live.begin(); it != live.end();)
            if (deleted.count(*it)) {
                // Erasing invalidates the iterator, so the loop goes on from the one that erase
                // returns.
                it = live.erase(it);
            } else {
                shown.insert(it->first);
                ++it;
            }
        // The count has to come before the size check, since it is the checked count that recycles
        // the entries of deleted comments.
        ASSERT_EQ(HAlertLogic::CountProjectMentions(notifications, true, false, 0), static_cast<int>(shown.size()))
            << "step " << step;
        ASSERT_EQ(notifications->GetCount(), static_cast<int32_t>(live.size())) << "step " << step;
    }
}

} // namespace

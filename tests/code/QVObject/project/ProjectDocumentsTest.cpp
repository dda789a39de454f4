// Project documents: saving the draft as a new or changed document below
// its owner, edit locks, deletion with its marks and files, the rights of
// each role, and the sorting of items by their "SubID".
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../common/AlertQueueRecorder.h"
#include "ProjectDocumentTestSupport.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectComments.h"
#include "QVObject/project/ProjectDocuments.h"
#include "QVObject/project/ProjectMarks.h"
#include "QVObject/project/ProjectTree.h"

namespace {

using namespace HProjectLogic;

// Fixture for the document tests. Without an As call the acting user is the creator. A test writes
// a draft, runs a document call under Code, which yields -1 when nothing is thrown, and then reads
// the outcome from the stored objects and from the queued file actions.
class ProjectDocumentsTest : public ProjectDocumentTest {
protected:
    // The order is shared by three tables: people in ActAs, kRoleNames, and the six codes of a
    // rights case. A role added or moved here has to be added or moved in those as well.
    enum Role { kGuest, kOutsider, kMember, kCreator, kLeader, kAdmin };
    static constexpr const char* kRoleNames[] = {"guest", "outsider", "member", "creator", "leader", "admin"};

    // The guest is a null user. The administrator flag goes along with kAdmin alone, so the other
    // roles have to pass on their relation to the project.
    void ActAs(Role role)
    {
        HTarget* const people[] = {nullptr, outsider, member, creator, leader, admin};
        As(people[role], role == kAdmin);
    }
    // Searches the project's one document set, whatever the owner, so a document below a theme or
    // a task is found here too. A deleted id gives nullptr, which the deletion tests rely on.
    HObject* Doc(uint32_t id) { return FindChildMember(plan, "DocSet", id); }
    HObject* Parent(HObject* doc) { return InterfaceOf<HTarget>(doc)->GetRelation("Parent"); }

    AlertQueueRecorder recorder;
};

TEST_F(ProjectDocumentsTest, ANewDocumentTakesTheDraftAndMarksItsNotifyList)
{
    // Five entries for three users: the member appears twice and 999999 is no user. The saved list
    // keeps the order of first appearance, so member, outsider, creator.
    WriteDraft("Spec", {member->GetID(), outsider->GetID(), 999999, member->GetID(), creator->GetID()});
    HObject* draft = GetDraft();
    draft->SetProperty("DisableSimpleReply", 1);
    draft->SetProperty("SimpleReplyName", "OK!");

    uint32_t id = 0;
    // The id is assigned inside the lambda and stays 0 if the call throws, in which case the
    // ASSERT below stops the test before the null document is read.
    EXPECT_EQ(Code([&] { id = AddDocument(Pid(plan), Id(plan), "Sales"); }), -1);
    HObject* doc = Doc(id);
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->GetProperty("Name")->GetString(), "Spec");
    EXPECT_STREQ(doc->GetProperty("Contents")->GetString(), "Spec text");
    EXPECT_EQ(doc->GetProperty("DisableSimpleReply")->GetInt(), 1);
    EXPECT_STREQ(doc->GetProperty("SimpleReplyName")->GetString(), "OK!");
    EXPECT_EQ(doc->GetProperty("UID")->GetDWord(), Id(creator));
    EXPECT_EQ(doc->GetProperty("MID")->GetDWord(), Id(creator));
    EXPECT_STREQ(doc->GetProperty("Creator")->GetString(), "Creator");
    EXPECT_STREQ(doc->GetProperty("CGroup")->GetString(), "Sales");
    EXPECT_STREQ(doc->GetProperty("MGroup")->GetString(), "Sales");
    EXPECT_EQ(doc->GetProperty("CTime")->GetTimeStamp(), kNow);
    // The draft was written without a size and so has no file, and the document gets no file name
    // either.
    EXPECT_TRUE(doc->GetProperty("FileName")->IsEmpty());
    // Users of the system, each once; the unknown id is dropped.
    EXPECT_EQ(VectorIds(doc, "Notify"), (std::vector<uint32_t>{Id(member), Id(outsider), Id(creator)}));
    EXPECT_EQ(Parent(doc), plan);
    // Only a member other than the writer is marked.
    EXPECT_EQ(VectorIds(FindProjectMember(plan, Id(member)), "DocNotified"), std::vector<uint32_t>{id});
    // Being on the notify list does not bring a user into the project: saving makes no member
    // object for the outsider.
    EXPECT_EQ(FindProjectMember(plan, Id(outsider)), nullptr);
    EXPECT_EQ(plan->GetProperty("LastModified")->GetTimeStamp(), kNow);
    // The draft is gone.
    EXPECT_EQ(LoginUserPersonal(main, creator)->GetObject("Project")->GetObject("Draft"), nullptr);
}

TEST_F(ProjectDocumentsTest, TheOwnerIsTheProjectOrOneOfItsThemesOrTasks)
{
    HProjectTheme* theme = NewTheme(plan, plan, "Design");
    HProjectTask* task = NewTask(plan, theme, "Draw");
    // The owner is given by its id alone, whichever of the three kinds it is. The new document
    // goes to the end of the owner's "Documents", hence back().
    for (HObject* owner : std::vector<HObject*>{plan, theme, task}) {
        WriteDraft("Doc");
        const uint32_t id = AddDocument(Pid(plan), Id(owner), "");
        EXPECT_EQ(Parent(Doc(id)), owner);
        EXPECT_EQ(Ids(InterfaceOf<HTarget>(owner)->GetRelation("Documents")).back(), id);
    }
    // A draft has to be in place here, because a missing draft gives 501 as well and would hide
    // whether the unknown owner was noticed.
    WriteDraft("Doc");
    EXPECT_EQ(Code([&] { AddDocument(Pid(plan), 999999, ""); }), 501);
    EXPECT_EQ(Code([&] { AddDocument(Pid(plan) + 1000, Id(plan), ""); }), 501);
}

TEST_F(ProjectDocumentsTest, ADraftThatCannotBeSavedLeavesEverythingAsItWas)
{
    // The limit counts in KiB: 1 allows 1024 bytes, so the 1025 bytes of the last case are one too
    // many.
    SetAttachmentLimit(1);
    // The case with a file has to stay last. Clearing a draft that has a file queues the removal
    // of that file, and the check after the loop wants an empty queue.
    const struct {
        const char* fault;
        std::function<void()> prepare;
        int code;
    } cases[] = {
        {"no draft", [] {}, 501},
        {"empty name", [&] { WriteDraft(""); }, 10204},
        {"file above the limit", [&] { WriteDraft("Big", {}, 1025); }, 14906},
    };
    for (const auto& c : cases) {
        // Starts from no draft at all; otherwise the draft of the case before would still be there
        // to save.
        ClearDraft();
        c.prepare();
        EXPECT_EQ(Code([&] { AddDocument(Pid(plan), Id(plan), ""); }), c.code) << c.fault;
    }
    // The set is made with the first document. Its absence shows that the refusals came before
    // even the empty container was created.
    EXPECT_EQ(plan->GetObject("DocSet"), nullptr);
    EXPECT_TRUE(Actions().empty());
}

TEST_F(ProjectDocumentsTest, SavingKeepsOrMovesTheOwnerAndEndsTheEditLock)
{
    HProjectTheme* theme = NewTheme(plan, plan, "Design");
    HProjectDoc* doc = NewDocument(plan, theme, creator);
    As(member);
    // The lock is a pair of properties on the document: the user's id in "EID" and the request's
    // time in "ETime".
    LockDocument(Pid(plan), Id(doc));
    EXPECT_EQ(doc->GetProperty("EID")->GetDWord(), Id(member));
    EXPECT_EQ(doc->GetProperty("ETime")->GetTimeStamp(), kNow);

    As(creator);
    // The clock moves on a minute, so the times written by the save can be told from those of the
    // lock and of the document's making.
    system.requestTime = kNow + 60;
    WriteDraft("Same place");
    // The member still holds the lock when the creator saves. The save goes through all the same
    // and empties both lock properties.
    ModifyDocument(Pid(plan), Id(doc), Id(theme), "G");
    EXPECT_EQ(Parent(doc), theme);
    EXPECT_TRUE(doc->GetProperty("EID")->IsEmpty());
    EXPECT_TRUE(doc->GetProperty("ETime")->IsEmpty());
    EXPECT_EQ(doc->GetProperty("NMTime")->GetTimeStamp(), kNow + 60);
    EXPECT_EQ(doc->GetProperty("MTime")->GetTimeStamp(), kNow + 60);
    EXPECT_STREQ(doc->GetProperty("MGroup")->GetString(), "G");

    WriteDraft("To the project");
    // A different owner moves the document: it leaves the theme's relation and enters the
    // project's, and its id stays the same.
    ModifyDocument(Pid(plan), Id(doc), Id(plan), "");
    EXPECT_EQ(Parent(doc), plan);
    EXPECT_TRUE(Ids(theme->GetRelation("Documents")).empty());
    EXPECT_EQ(Ids(plan->GetRelation("Documents")), std::vector<uint32_t>{Id(doc)});
    EXPECT_STREQ(doc->GetProperty("Name")->GetString(), "To the project");

    WriteDraft("Nowhere");
    // Both calls have a draft to save, so 501 stands first for the unknown owner and then for the
    // unknown document.
    EXPECT_EQ(Code([&] { ModifyDocument(Pid(plan), Id(doc), 999999, ""); }), 501);
    EXPECT_EQ(Code([&] { ModifyDocument(Pid(plan), 999999, Id(plan), ""); }), 501);
    // The saves have already ended the lock. Releasing a document that is not locked passes
    // quietly; an exception here would fail the test.
    ReleaseDocument(Pid(plan), Id(doc));
    EXPECT_EQ(Code([&] { LockDocument(Pid(plan), 999999); }), 501);
}

TEST_F(ProjectDocumentsTest, DeletingADocumentTakesItsMarksAndFilesAlong)
{
    HProjectTheme* theme = NewTheme(plan, plan, "Design");
    // The size of 10 gives the draft a file, whose name "plan.pdf" the document takes over. The
    // member is on the notify list and so gets a mark to lose later.
    WriteDraft("Doomed", {Id(member)}, 10);
    const uint32_t id = AddDocument(Pid(plan), Id(theme), "");
    HObject* doc = Doc(id);
    EXPECT_STREQ(doc->GetProperty("FileName")->GetString(), "plan.pdf");
    As(member);
    const uint32_t upload = UploadDraft(member, "a.txt", 3);
    const uint32_t commentID = AddComment(Pid(plan), id, "see", "", 0, {}, {upload});
    // An attachment is an object with an id of its own, and its file lies under that id, not under
    // the comment's. The id is read now because the deletion frees the object.
    const uint32_t attachment =
        InterfaceOf<HCollection>(FindChildMember(doc, "Comments", commentID)->GetObject("AttachFiles"))
            ->GetHead()
            ->GetID();
    As(creator);
    // The comment marked the creator; the document marked the member.
    EXPECT_FALSE(VectorIds(FindProjectMember(plan, Id(member)), "DocNotified").empty());
    // Saving the document and the comment queued their own file moves. They are dropped so that
    // the deletion's actions stand alone.
    Actions().clear();

    EXPECT_EQ(Code([&] { DeleteDocument(Pid(plan), id); }), -1);
    EXPECT_EQ(Doc(id), nullptr);
    EXPECT_TRUE(Ids(theme->GetRelation("Documents")).empty());
    EXPECT_TRUE(VectorIds(FindProjectMember(plan, Id(member)), "DocNotified").empty());
    // A mark has two parts, the id in "DocNotified" and a value under the same id in "DNTS". Both
    // have to go, or a stale entry would stay behind.
    EXPECT_FALSE(Record(FindProjectMember(plan, Id(member)), "DNTS")->HasValue(id));
    // The document's own file is removed first, then the attachment of its comment.
    EXPECT_EQ(Actions(), (std::vector<std::string>{Remove(FilePath("Project", id)),
                                                   Remove(FilePath("Project", attachment))}));
    // The member held no other mark: the project left his list.
    EXPECT_FALSE(VectorHoldsId(FindUserProjectRecord(Id(member))->GetObject("Notify"), Pid(plan)));

    Actions().clear();
    // Deleting an id that is gone is no error, unlike changing or locking it, which gives 501. A
    // repeated request therefore does no harm and queues nothing.
    EXPECT_EQ(Code([&] { DeleteDocument(Pid(plan), id); }), -1);
    EXPECT_TRUE(Actions().empty());
}

TEST_F(ProjectDocumentsTest, DeletingAThemeTakesTheFilesOfItsDocuments)
{
    HProjectTheme* theme = NewTheme(plan, plan, "Design");
    HProjectTask* task = NewTask(plan, theme, "Draw");
    WriteDraft("Below the task", {}, 4);
    const uint32_t id = AddDocument(Pid(plan), Id(task), "");
    Actions().clear();
    // The deletion reaches down two levels, from the theme to the task and from the task to its
    // document, and takes the document's file along.
    DeleteTheme(Pid(plan), Id(theme));
    EXPECT_EQ(Doc(id), nullptr);
    EXPECT_EQ(Actions(), std::vector<std::string>{Remove(FilePath("Project", id))});
}

// Every change of a document is refused before anything is written: 10102
// for a guest, 10103 for a user without the right; the project's members
// and creator write, the writer, the leader and the creator delete, the
// administrator passes.
TEST_F(ProjectDocumentsTest, EachRoleMayDoWhatTheProjectsRightsAllow)
{
    store.GetRoot()->SetProperty("Access", "1");
    plan->SetProperty("Private", "1");
    const uint32_t pid = Pid(plan);
    // The calls below capture this by reference and read it when they run, so they act on the
    // document that prepare has just made.
    uint32_t docID = 0;
    // A document of the writer, and a draft of the acting user.
    auto prepare = [&](HObject* writer) {
        // A fresh document for each run, since an allowed deletion has used up the one before.
        docID = Id(NewDocument(plan, plan, writer));
        // A guest cannot have a draft: asking for one is itself refused with 10102, which would
        // end the test before the call under check.
        if (system.loginUser)
            WriteDraft("Draft");
    };
    const struct {
        const char* call;
        HObject* writer;
        std::function<void()> run;
        // Indexed by Role. For AddDocument the leader's entry, index 4, is 10103 while the
        // member's, index 2, is -1: leading a project does not by itself give the right to write
        // in it.
        int codes[6];
    } cases[] = {
        {"AddDocument", creator, [&] { AddDocument(pid, Id(plan), ""); }, {10102, 10103, -1, -1, 10103, -1}},
        {"ModifyDocument", creator, [&] { ModifyDocument(pid, docID, Id(plan), ""); },
         {10102, 10103, -1, -1, 10103, -1}},
        {"LockDocument", creator, [&] { LockDocument(pid, docID); }, {10102, 10103, -1, -1, 10103, -1}},
        {"ReleaseDocument", creator, [&] { ReleaseDocument(pid, docID); }, {10102, 10103, -1, -1, 10103, -1}},
        {"DeleteDocument, the creator's", creator, [&] { DeleteDocument(pid, docID); },
         {10102, 10103, 10103, -1, -1, -1}},
        {"DeleteDocument, the member's", member, [&] { DeleteDocument(pid, docID); },
         {10102, 10103, -1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        for (int role = kGuest; role <= kAdmin; ++role) {
            // The user has to be set before prepare, because the draft is written for whoever is
            // logged in at that moment.
            ActAs(static_cast<Role>(role));
            prepare(c.writer);
            EXPECT_EQ(Code(c.run), c.codes[role]) << c.call << " as " << kRoleNames[role];
        }
    }
}

// A page of another site cannot make the leader delete what a member wrote;
// the writer's own deletions need no form.
TEST_F(ProjectDocumentsTest, DeletingWhatAnotherWroteNeedsThePostedForm)
{
    const uint32_t pid = Pid(plan);
    // Ids only: the deletion at the end frees the document's object.
    const uint32_t docID = Id(NewDocument(plan, plan, member));
    As(member);
    const uint32_t commentID = AddComment(pid, docID, "mine", "", 0, {}, {});
    // Switched off after the comment was added and left off to the end, so the member's deletions
    // below also run without the form.
    system.formPost = false;
    As(leader);
    // The leader has the right to delete, as the role table shows, so 14011 comes from the missing
    // form alone.
    EXPECT_EQ(Code([&] { DeleteComment(pid, docID, commentID); }), 14011);
    EXPECT_NE(FindChildMember(Doc(docID), "Comments", commentID), nullptr);
    EXPECT_EQ(Code([&] { DeleteDocument(pid, docID); }), 14011);
    EXPECT_NE(Doc(docID), nullptr);
    EXPECT_TRUE(Actions().empty());

    As(member);
    // The comment goes first, because deleting the document would take it along and leave nothing
    // to test.
    EXPECT_EQ(Code([&] { DeleteComment(pid, docID, commentID); }), -1);
    EXPECT_EQ(Code([&] { DeleteDocument(pid, docID); }), -1);
    EXPECT_EQ(Doc(docID), nullptr);
}

TEST_F(ProjectDocumentsTest, SortItemsOrdersByTheLargestSubIdFirst)
{
    auto* items = InterfaceOf<HCollection>(GetChildObject(plan, "Items", IFACE_COLLECTION, "List"));
    std::vector<uint32_t> itemIds;
    // The items are made with the SubIDs 3, 0, 5, 3, so itemIds[2] holds the largest and
    // itemIds[1] the zero.
    for (int subID : {3, 0, 5, 3}) {
        HPersist* item = store.CreateObject("Object");
        EXPECT_EQ(items->AddTail(item), 1);
        item->SetProperty("SubID", subID);
        itemIds.push_back(item->GetID());
    }
    HObject* ids = GetChildObject(plan, "Ids", IFACE_VECTOR, "Items");
    HObject* subIds = GetChildObject(plan, "SubIds", IFACE_VECTOR, "Items");
    SortItems(ids, plan->GetObject("Items"), subIds);
    // The second vector receives the distinct SubIDs in falling order. The repeated 3 appears once
    // and the 0 is left out.
    EXPECT_EQ(GetVectorIds(subIds), (std::vector<uint32_t>{5, 3}));
    const std::vector<uint32_t> sorted = GetVectorIds(ids);
    ASSERT_EQ(sorted.size(), 4U);
    // The item with 5 comes first and the one with 0 last. The two items with 3 lie between them,
    // and their order to each other is left open.
    EXPECT_EQ(sorted.front(), itemIds[2]);
    EXPECT_EQ(sorted.back(), itemIds[1]);

    // A missing argument changes nothing.
    SortItems(ids, plan->GetObject("Items"), nullptr);
    EXPECT_EQ(GetVectorIds(ids).size(), 4U);
}

} // namespace

// The document draft: starting, loading and filling it, its file's moves
// between the user's folder and the document, the size limit, that each
// user reaches only his own draft, and the upgrade of older comment files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ProjectDocumentTestSupport.h"
#include "QVObject/project/ProjectDocuments.h"
#include "QVObject/project/ProjectDrafts.h"
#include "TXTools/logs/LogChannels.h"
#include "objects/shell/HUploadedFile.h"

namespace {

using namespace HProjectLogic;

// An upload that exists in name and size only. No bytes stand behind it, so a test can claim any
// size. The part name "File" is the word that shows up in the recorded "save File" action.
class TestUpload : public HUploadedFile {
public:
    TestUpload(const char* name, int32_t size) : m_name(name), m_size(size) {}
    const char* GetPartName() const override { return "File"; }
    const char* GetFileName() const override { return m_name.c_str(); }
    int32_t GetSize() const override { return m_size; }
    // Returns no bytes, and SetDraft still takes the upload: a document's file is accepted without
    // looking at its contents.
    std::string ReadFirstBytes(size_t) const override { return ""; }
    const char* GetTemporaryPath() const override { return "/tmp/upload"; }
    int MoveTo(const char*) override { return 0; }

private:
    std::string m_name;
    int32_t m_size;
};

// Fixture for the draft tests. Personal drafts live in the main store below each user, their files
// in the user's own folder under the file object's id. The tests compare these objects with the
// queued file actions, whose order matters.
class ProjectDraftsTest : public ProjectDocumentTest {
protected:
    std::string Save(const std::string& path) { return "save File -> " + path; }
    // Reads the stored draft directly. GetDraft would not do for this, since it makes an empty
    // draft for a user who has none, and a missing draft could no longer be seen.
    HObject* OwnDraft(HObject* user)
    {
        HObject* own = LoginUserPersonal(main, user)->GetObject("Project");
        return own ? own->GetObject("Draft") : nullptr;
    }
    // A missing draft and one without a name both give "", so a test that has to tell them apart
    // asks OwnDraft for nullptr.
    std::string Name(HObject* draft)
    {
        const char* name = draft ? draft->GetProperty("Name")->GetString() : nullptr;
        return name ? name : "";
    }
};

TEST_F(ProjectDraftsTest, TheFormFillsTheDraftAndAnUploadReplacesItsFile)
{
    WriteDraft("Old", {}, 3);
    // Kept as a number, because the upload replaces the file object and its id is still needed for
    // the expected removal.
    const uint32_t oldFile = Id(DraftFile());
    Request({{"Members", std::to_string(Id(member)).c_str()}, {"members", "999999"}});
    TestUpload upload("new.pdf", 42);
    // An upload replaces the file even though the flag before it is false; that flag takes the
    // file away when no upload comes, as in the second call below.
    SetDraft("New", "Body", false, &upload, host.parameters);

    HObject* draft = GetDraft();
    EXPECT_EQ(Name(draft), "New");
    EXPECT_STREQ(draft->GetProperty("Contents")->GetString(), "Body");
    // A new document without the reaction form: reactions off, the default
    // label.
    EXPECT_EQ(draft->GetProperty("DisableSimpleReply")->GetInt(), 1);
    EXPECT_STREQ(draft->GetProperty("SimpleReplyName")->GetString(), "いいね！");
    // Every "Members", in order, whatever its case; checked when saved.
    EXPECT_EQ(VectorIds(draft, "Notify"), (std::vector<uint32_t>{Id(member), 999999}));
    HObject* file = DraftFile();
    ASSERT_NE(file, nullptr);
    const uint32_t newFile = Id(file);
    // The new file is a new object with a new id, and so it gets a path of its own instead of
    // overwriting the old file.
    EXPECT_NE(newFile, oldFile);
    EXPECT_STREQ(file->GetProperty("FileName")->GetString(), "new.pdf");
    EXPECT_EQ(file->GetProperty("Size")->GetInt(), 42);
    // This mark tells an uploaded file from a copied one. When a changed document is saved, it
    // decides whether the size is checked.
    EXPECT_EQ(file->GetProperty("IsNew")->GetInt(), 1);
    // The old file's removal is queued before the new file's save.
    EXPECT_EQ(Actions(), (std::vector<std::string>{Remove(FilePath("Personal", Id(creator), oldFile)),
                                                   Save(FilePath("Personal", Id(creator), Id(file)))}));
    // The user's folder is made at once and not through the queue, so it is there when the queued
    // save is carried out.
    EXPECT_TRUE(std::filesystem::is_directory(FilePath("Personal", Id(creator))));

    Actions().clear();
    // The second form names no "Members". The notify list is then emptied and does not keep the
    // names from the first form.
    Request({{"pBID", "5"}});
    SetDraft("New", "", true, nullptr, host.parameters);
    EXPECT_EQ(DraftFile(), nullptr);
    EXPECT_EQ(Actions(), std::vector<std::string>{Remove(FilePath("Personal", Id(creator), newFile))});
    EXPECT_TRUE(VectorIds(GetDraft(), "Notify").empty());
}

TEST_F(ProjectDraftsTest, ANewDraftNamesTheMemberAloneAndKeepsTheReactionSettings)
{
    // The member is put on the list of a new draft. The leader does not belong to the project's
    // members and starts with an empty list.
    const struct {
        HObject* user;
        std::vector<uint32_t> notify;
    } cases[] = {{member, {Id(member)}}, {leader, {}}};
    for (const auto& c : cases) {
        As(c.user);
        // The pointer is still used after InitDraft: the call empties the existing draft object in
        // place, which is how the reaction setting survives.
        HObject* draft = WriteDraft("Earlier", {Id(creator)}, 2);
        draft->SetProperty("DisableSimpleReply", 1);
        const uint32_t fileID = Id(DraftFile());
        // Drops the removal that the case before has left in the queue.
        Actions().clear();
        InitDraft(Pid(plan));
        EXPECT_EQ(Name(draft), "");
        EXPECT_TRUE(draft->GetProperty("Contents")->IsEmpty());
        EXPECT_EQ(DraftFile(), nullptr);
        EXPECT_EQ(draft->GetProperty("DisableSimpleReply")->GetInt(), 1);
        EXPECT_EQ(VectorIds(draft, "Notify"), c.notify);
        EXPECT_EQ(Actions(), std::vector<std::string>{Remove(FilePath("Personal", Id(c.user), fileID))});
    }
}

// Changing a document without touching its file: the file goes to the
// draft as a copy and comes back when saved, and is not measured against a
// limit lowered meanwhile.
TEST_F(ProjectDraftsTest, AnUntouchedFileMakesTheRoundTripWithoutASizeCheck)
{
    // Saved before the limit is set, so the 2000 bytes pass. With the limit of 1 KiB set below,
    // the same file as a new upload would be refused.
    WriteDraft("Spec", {Id(member), Id(leader)}, 2000);
    const uint32_t id = AddDocument(Pid(plan), Id(plan), "");
    HObject* doc = FindChildMember(plan, "DocSet", id);
    // Puts the document's file on disk by hand, with as many bytes as the draft gave for its size,
    // so the copy has a source.
    WriteFile(FilePath("Project", id), std::string(2000, 'z'));
    doc->SetProperty("DisableSimpleReply", 1);
    SetAttachmentLimit(1);
    Actions().clear();

    // The member changes what the creator wrote, so the copy lands in the member's folder.
    As(member);
    CopyDraft(Pid(plan), id);
    HObject* draft = GetDraft();
    EXPECT_EQ(Name(draft), "Spec");
    EXPECT_EQ(draft->GetProperty("DisableSimpleReply")->GetInt(), 1);
    // The leader is not a member of the project.
    EXPECT_EQ(VectorIds(draft, "Notify"), std::vector<uint32_t>{Id(member)});
    HObject* file = DraftFile();
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->GetProperty("FileName")->GetString(), "plan.pdf");
    EXPECT_EQ(file->GetProperty("Size")->GetInt(), 2000);
    // Left empty for a copied file. Thanks to this the save below passes although 2000 is above
    // the 1024 bytes now allowed.
    EXPECT_TRUE(file->GetProperty("IsNew")->IsEmpty());
    const std::string copy = FilePath("Personal", Id(member), Id(file));
    EXPECT_EQ(Actions(), std::vector<std::string>{Copy(FilePath("Project", id), copy)});

    Actions().clear();
    ModifyDocument(Pid(plan), id, Id(plan), "");
    EXPECT_STREQ(doc->GetProperty("FileName")->GetString(), "plan.pdf");
    // The order is essential: both actions name the document's path, so with the move first the
    // removal would delete the file just put back.
    EXPECT_EQ(Actions(), (std::vector<std::string>{Remove(FilePath("Project", id)), Move(copy, FilePath("Project", id))}));
    EXPECT_EQ(OwnDraft(member), nullptr);
}

TEST_F(ProjectDraftsTest, TheLimitIsCheckedForANewFileAndZeroMeansNone)
{
    HProjectDoc* doc = NewDocument(plan, plan, creator);
    // A new document has its file measured whether or not the file is marked new; a changed
    // document has it measured only when the file is new. The bound itself is allowed: 2 KiB is
    // 2048 bytes and passes, while 1025 fails against 1 KiB. Zero and negative limits switch the
    // check off.
    const struct {
        const char* situation;
        int32_t limitKiB;
        int32_t size;
        bool newDocument;
        bool newFile;
        int code;
    } cases[] = {
        {"new document, file above", 1, 1025, true, false, 14906},
        {"changed document, new file above", 1, 1025, false, true, 14906},
        {"changed document, copied file above", 1, 1025, false, false, -1},
        {"new document, exactly the limit", 2, 2048, true, true, -1},
        {"no limit", 0, 1025, true, true, -1},
        {"a negative limit", -5, 1025, true, true, -1},
    };
    for (const auto& c : cases) {
        // Each case starts without a draft, whatever the save before has left behind.
        ClearDraft();
        WriteDraft("Sized", {}, c.size, c.newFile);
        // The limit may follow the draft, because it is the save that checks it and not the
        // filling of the draft.
        SetAttachmentLimit(c.limitKiB);
        const int code = Code([&] {
            if (c.newDocument)
                AddDocument(Pid(plan), Id(plan), "");
            else
                ModifyDocument(Pid(plan), Id(doc), Id(plan), "");
        });
        EXPECT_EQ(code, c.code) << c.situation;
    }
}

TEST_F(ProjectDraftsTest, EachUserReachesOnlyHisOwnDraft)
{
    WriteDraft("Creator's", {Id(member)}, 4);
    const uint32_t fileID = Id(DraftFile());
    ASSERT_TRUE(main.Commit(0));

    As(member);
    // The member has no draft, and this call makes him an empty one. That is why the next save
    // fails on the empty name with 10204, while after ClearDraft there is no draft and the same
    // save gives 501.
    EXPECT_EQ(Name(GetDraft()), "");
    EXPECT_EQ(DraftFile(), nullptr);
    EXPECT_EQ(Code([&] { AddDocument(Pid(plan), Id(plan), ""); }), 10204);
    ClearDraft();
    EXPECT_EQ(Code([&] { AddDocument(Pid(plan), Id(plan), ""); }), 501);
    Request({});
    // The member fills and clears a draft of his own while the creator's exists; the checks that
    // follow show the creator's name and file unchanged.
    SetDraft("Member's", "", true, nullptr, host.parameters);
    ClearDraft();
    EXPECT_EQ(Name(OwnDraft(creator)), "Creator's");
    EXPECT_EQ(Id(OwnDraft(creator)->GetObject("File")), fileID);
    EXPECT_TRUE(Actions().empty());

    As(nullptr);
    // The login is checked first: the project has no document 1, yet CopyDraft answers 10102 and
    // not the 501 of an unknown document.
    for (const auto& call : std::vector<std::function<void()>>{
             [] { GetDraft(); }, [&] { InitDraft(Pid(plan)); }, [&] { CopyDraft(Pid(plan), 1); },
             [&] { SetDraft("x", "", false, nullptr, host.parameters); }, [] { ClearDraft(); }})
        EXPECT_EQ(Code(call), 10102);
}

TEST_F(ProjectDraftsTest, ADocumentIsCopiedOnlyForAUserWhoMayReadTheProject)
{
    store.GetRoot()->SetProperty("Access", "1");
    plan->SetProperty("Private", "1");
    HProjectDoc* doc = NewDocument(plan, plan, creator);
    As(outsider);
    EXPECT_EQ(Code([&] { CopyDraft(Pid(plan), Id(doc)); }), 10103);
    // The refusal comes before a draft is made, so the outsider is not left with an empty one.
    EXPECT_EQ(OwnDraft(outsider), nullptr);
    As(member);
    EXPECT_EQ(Code([&] { CopyDraft(Pid(plan), 999999); }), 501);
    EXPECT_EQ(Code([&] { CopyDraft(Pid(plan), Id(doc)); }), -1);
    EXPECT_EQ(Name(OwnDraft(member)), "Doc");
    // The copied document has no file, so there is nothing to copy into the user's folder.
    EXPECT_TRUE(Actions().empty());
}

TEST_F(ProjectDraftsTest, ClearingTheDraftTakesItsFile)
{
    // Clearing when there is no draft is allowed and queues nothing.
    ClearDraft();
    EXPECT_TRUE(Actions().empty());
    WriteDraft("Gone", {}, 1);
    // Read before the clearing, which takes the file object away with the draft.
    const uint32_t fileID = Id(DraftFile());
    ClearDraft();
    EXPECT_EQ(OwnDraft(creator), nullptr);
    EXPECT_EQ(Actions(), std::vector<std::string>{Remove(FilePath("Personal", Id(creator), fileID))});
}

TEST_F(ProjectDraftsTest, OldCommentFilesBecomeAttachmentsAndAMissingOneIsLogged)
{
    HProjectDoc* doc = NewDocument(plan, plan, creator);
    // In the older form the file name sits on the comment itself and the file lies under the
    // comment's id. The three comments cover a file on disk, a name without its file, and no file
    // at all.
    HObject* present = OldComment(doc, member, "has file", kNow - 20);
    present->SetProperty("FileName", "present.txt");
    HObject* missing = OldComment(doc, member, "lost file", kNow - 10);
    missing->SetProperty("FileName", "missing.txt");
    HObject* plain = OldComment(doc, member, "no file", kNow);
    WriteFile(FilePath("Project", Id(present)), "twelve bytes");
    const std::filesystem::path log(scratch / "fail.log");
    ASSERT_TRUE(SetLogChannelPath(200, log.c_str()));
    // The channel's former state is kept and restored afterwards, since the setting would
    // otherwise reach into later tests.
    const bool wasOn = SetLogChannelEnabled(200, true);
    system.actions.checkSources = true;

    ConvertFollowAttachFiles();

    SetLogChannelEnabled(200, wasOn);
    // The log has to be closed before it is read, so that the line is surely in the file.
    CloseAllLogFiles();
    for (HObject* comment : {present, missing})
        EXPECT_TRUE(comment->GetProperty("FileName")->IsEmpty());
    HObject* moved = InterfaceOf<HCollection>(present->GetObject("AttachFiles"))->GetHead();
    EXPECT_STREQ(moved->GetProperty("FileName")->GetString(), "present.txt");
    // The size comes from the file on disk, where "twelve bytes" is 12 characters long.
    EXPECT_EQ(moved->GetProperty("Size")->GetInt(), 12);
    HObject* lost = InterfaceOf<HCollection>(missing->GetObject("AttachFiles"))->GetHead();
    EXPECT_STREQ(lost->GetProperty("FileName")->GetString(), "missing.txt");
    // The attachment is made even without its file, with size 0, so the name of the lost file
    // stays visible at the comment.
    EXPECT_EQ(lost->GetProperty("Size")->GetInt(), 0);
    EXPECT_EQ(plain->GetObject("AttachFiles"), nullptr);
    // One move, from the comment's id to the attachment's new id. The missing file queues none.
    EXPECT_EQ(Actions(), std::vector<std::string>{Move(FilePath("Project", Id(present)), FilePath("Project", Id(moved)))});
    std::ifstream read(log);
    const std::string text((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
    // The log line names the comment by id and by its own time, kNow - 10, so the loss can be
    // traced to one entry.
    EXPECT_NE(text.find("HProjectLogic.ConvertFollowAttachFiles: File does not exist. ID=" +
                        std::to_string(Id(missing)) + " ts." + std::to_string(kNow - 10)),
              std::string::npos)
        << text;
}

} // namespace

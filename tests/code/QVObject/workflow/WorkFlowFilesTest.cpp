// Attached files of requests and drafts: where each owner's stored files
// lie (a sent request's in WorkFlow, a draft's in the user's Personal
// folder), the four paths of a copy and a move between them as queued
// file actions, and the clearing commands of the editing draft.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QVObject/common/IdVectors.h"
#include "QVObject/mailclient/SystemMail.h"
#include "QVObject/workflow/WorkFlowFiles.h"
#include "ThrownCode.h"
#include "WorkFlowTestSupport.h"
#include "address/AddressFilesSupport.h"

namespace {

// Gives each test two sent requests and two drafts of the same user, so that every kind of owner
// can be source and target without a copy landing on its own source. PathOf works out the expected
// place of a stored file from the ids alone, and the tests compare it with the texts queued in
// system.actions.actions. The order in SetUp matters: the people must exist before Uid() can name
// the personal folder.
class WorkFlowFiles : public WorkFlowTest {
public:
    void SetUp() override
    {
        WorkFlowTest::SetUp();
        MakePeople(2);
        As(people[0]);
        system.fileDirectory = scratch / "files";
        // Both folders are made here because std::ofstream creates no directories: without them
        // StoredFile would write nothing and raise no error.
        std::filesystem::create_directories(system.fileDirectory + "/WorkFlow");
        std::filesystem::create_directories(system.fileDirectory + "/Personal/" + Uid());
        sent = NewWork(people[0], "S:2");
        otherSent = NewWork(people[0], "S:2");
        draft = GetEditingWork();
        savedDraft = dynamic_cast<HTarget*>(CreateObjectByClassName("Object", GetDraftWorks()));
        ASSERT_EQ(InterfaceOf<HCollection>(GetDraftWorks())->Add(savedDraft), 1);
    }
    std::string Uid() const { return std::to_string(people[0]->GetID()); }
    bool IsSent(HObject* owner) const { return owner == sent || owner == otherSent; }
    // The stored file of a file object of the owner.
    std::string PathOf(HObject* owner, uint32_t fileID) const
    {
        // Any owner that is not one of the two sent requests counts as a draft. With user 5 and
        // file 3 a draft gives /Personal/5/3 and a request /WorkFlow/3 below the file directory.
        // Uid() reads people[0], not the signed-in user, so the path can still be worked out after
        // As(nullptr).
        const std::string id = std::to_string(fileID);
        return system.fileDirectory + (IsSent(owner) ? "/WorkFlow/" + id : "/Personal/" + Uid() + "/" + id);
    }
    // A file object of the owner with its stored file of `bytes` bytes.
    uint32_t StoredFile(HObject* owner, int bytes)
    {
        const uint32_t id = NewFileEntry(owner, "報告書.pdf");
        HObject* file = Files(owner)->GetByID(id);
        file->SetProperty("Type", "application");
        file->SetProperty("SubType", "pdf");
        // The property says 42 while the file gets the number of bytes the test asks for, so a
        // test can tell whether a size came from the object or from the disk.
        file->SetProperty("Size", HValue().SetInt(42));
        std::ofstream(PathOf(owner, id)) << std::string(static_cast<size_t>(bytes), 'x');
        return id;
    }
    static HCollection* Files(HObject* owner) { return InterfaceOf<HCollection>(owner->GetObject("Files")); }
    // An owner without a Files list counts as having none; a draft has no such list until its
    // first file is added.
    static int32_t Count(HObject* owner) { return Files(owner) ? Files(owner)->GetCount() : 0; }

    HWorkFlowWork* sent = nullptr;
    HWorkFlowWork* otherSent = nullptr;
    HTarget* draft = nullptr;
    HTarget* savedDraft = nullptr;
};

struct PathCase {
    const char* name;
    bool fromSent;
    bool toSent;
};

const PathCase kPaths[] = {
    {"request to request", true, true},
    {"draft to request", false, true},
    {"request to draft", true, false},
    {"draft to draft", false, false},
};

TEST_F(WorkFlowFiles, CopiesTakeTheFourPathsWithTheStoredSize)
{
    for (const PathCase& c : kPaths) {
        // The queue is emptied for each path because the comparison below expects exactly one
        // action in it.
        system.actions.actions.clear();
        // Casting one branch to HObject* gives the conditional its common type; the draft then
        // converts by itself.
        HObject* source = c.fromSent ? static_cast<HObject*>(sent) : draft;
        HObject* target = c.toSent ? static_cast<HObject*>(otherSent) : savedDraft;
        const uint32_t fileID = StoredFile(source, 7);
        HObject* copy = CopyFileObject(target, source, fileID);
        // The target path ends in the copy's own id, not the source's: the stored file must follow
        // the new object's number.
        EXPECT_EQ(system.actions.actions,
                  std::vector<std::string>{"copy " + PathOf(source, fileID) + " -> " + PathOf(target, copy->GetID())})
            << c.name;
        EXPECT_TRUE(Files(source)->GetByID(fileID)) << c.name;
        EXPECT_EQ(Files(target)->GetByID(copy->GetID()), copy) << c.name;
        EXPECT_STREQ(copy->GetProperty("FileName")->GetString(), "報告書.pdf");
        EXPECT_STREQ(copy->GetProperty("SubType")->GetString(), "pdf");
        // 7 is the length of the stored file. A copy that merely took over the source's property
        // would show 42.
        EXPECT_EQ(copy->GetProperty("Size")->GetInt(), 7) << c.name;
        EXPECT_EQ(copy->GetProperty("TimeStamp")->GetTimeStamp(), system.requestTime);
        // The copy carries the id of the request it belongs to; on a draft the property reads as
        // 0.
        EXPECT_EQ(copy->GetProperty("WID")->GetDWord(), c.toSent ? otherSent->GetID() : 0u) << c.name;
    }
}

TEST_F(WorkFlowFiles, MovesTakeTheFourPathsAndLeaveNothingBehind)
{
    for (const PathCase& c : kPaths) {
        system.actions.actions.clear();
        HObject* source = c.fromSent ? static_cast<HObject*>(sent) : draft;
        HObject* target = c.toSent ? static_cast<HObject*>(otherSent) : savedDraft;
        const uint32_t fileID = StoredFile(source, 7);
        // Counted after StoredFile, which adds an object in each round, so that the move alone
        // accounts for the difference of one.
        const int32_t before = Count(source);
        HObject* moved = MoveFileObject(target, source, fileID);
        // PathOf needs only the id, so the old path can still be named although the source object
        // is gone by now.
        EXPECT_EQ(system.actions.actions,
                  std::vector<std::string>{"move " + PathOf(source, fileID) + " -> " + PathOf(target, moved->GetID())})
            << c.name;
        EXPECT_FALSE(Files(source)->GetByID(fileID)) << c.name;
        EXPECT_EQ(Count(source), before - 1);
        EXPECT_EQ(moved->GetProperty("Size")->GetInt(), 42) << "the object's size, not the file's: " << c.name;
        EXPECT_STREQ(moved->GetProperty("Type")->GetString(), "application");
    }
}

TEST_F(WorkFlowFiles, CopyFailures)
{
    const uint32_t fileID = StoredFile(sent, 3);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CopyFileObject(draft, sent, fileID + 100); }), 501);
    // The file exists, but in the other request: the id is looked up in the given source only, so
    // this fails like an unknown id.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { MoveFileObject(draft, otherSent, fileID); }), 501);
    EXPECT_EQ(Count(draft), 0);
    EXPECT_TRUE(system.actions.actions.empty());
    // A guest has no personal folder: nothing is made.
    As(nullptr);
    // The source is a request and readable without a user; it is the draft as target that needs
    // the personal folder. The count below shows that the failure comes before a file object is
    // added.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CopyFileObject(savedDraft, sent, fileID); }), 10102);
    EXPECT_EQ(Count(savedDraft), 0);
    EXPECT_TRUE(system.actions.actions.empty());
    As(people[0]);
    // A stored file that is missing or a folder has no size.
    std::filesystem::remove(PathOf(sent, fileID));
    // The copy still succeeds and records -1 as its size. The directory made next under the same
    // name must give the same result, as it exists but is no regular file.
    EXPECT_EQ(CopyFileObject(otherSent, sent, fileID)->GetProperty("Size")->GetInt(), -1);
    std::filesystem::create_directory(PathOf(sent, fileID));
    EXPECT_EQ(CopyFileObject(otherSent, sent, fileID)->GetProperty("Size")->GetInt(), -1);
}

bool PdfOnly(const char* extension, std::string& mainType, std::string& subType)
{
    // The comparison ignores case, which lets 見積.PDF below be recognised. For another extension
    // the function returns false and leaves both types alone, and the upload ends up as
    // octet-stream.
    if (StrICmp(extension, "pdf") != 0)
        return false;
    mainType = "application";
    subType = "pdf";
    return true;
}

TEST_F(WorkFlowFiles, UploadsAreSavedWhereTheirOwnerKeepsFiles)
{
    SetMailContentTypeLookup(PdfOnly);
    AddressUpload pdf("12", "見積.PDF", "12345");
    AddressUpload other("13", "memo.xyz", "ab");
    HObject* onRequest = AddAttachedFile(sent, pdf);
    HObject* onDraft = AddAttachedFile(draft, other);
    // Put back as soon as both uploads are done, because the lookup is set outside the fixture and
    // would otherwise still be in force for later tests.
    SetMailContentTypeLookup(nullptr);
    EXPECT_EQ(system.actions.actions,
              (std::vector<std::string>{"save 12 -> " + PathOf(sent, onRequest->GetID()),
                                        "save 13 -> " + PathOf(draft, onDraft->GetID())}));
    EXPECT_EQ(onRequest->GetProperty("WID")->GetDWord(), sent->GetID());
    EXPECT_TRUE(onDraft->GetProperty("WID")->IsEmpty());
    EXPECT_STREQ(onRequest->GetProperty("FileName")->GetString(), "見積.PDF");
    EXPECT_STREQ(onRequest->GetProperty("Type")->GetString(), "application");
    EXPECT_STREQ(onRequest->GetProperty("SubType")->GetString(), "pdf");
    EXPECT_STREQ(onDraft->GetProperty("SubType")->GetString(), "octet-stream");
    // The size is that of the uploaded content: "12345" has five bytes.
    EXPECT_EQ(onRequest->GetProperty("Size")->GetInt(), 5);
    EXPECT_EQ(onDraft->GetProperty("TimeStamp")->GetTimeStamp(), system.requestTime);

    system.actions.actions.clear();
    // An empty set of uploads must not even create the Files list.
    AddUploadedFiles(savedDraft, {});
    EXPECT_FALSE(savedDraft->GetObject("Files"));
    HUploadedFile* both[] = {&pdf, &other};
    AddUploadedFiles(savedDraft, both);
    ASSERT_EQ(Count(savedDraft), 2);
    EXPECT_STREQ(Files(savedDraft)->GetTail()->GetProperty("FileName")->GetString(), "memo.xyz");
    EXPECT_EQ(system.actions.actions.size(), 2u);

    As(nullptr);
    system.actions.actions.clear();
    // The two files from before remain and no third object appears, so the missing user is noticed
    // before the draft is changed.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { AddAttachedFile(savedDraft, pdf); }), 10102);
    EXPECT_EQ(Count(savedDraft), 2);
    EXPECT_TRUE(system.actions.actions.empty());
}

TEST_F(WorkFlowFiles, RemovingQueuesTheStoredFiles)
{
    const uint32_t first = StoredFile(draft, 1);
    const uint32_t second = StoredFile(draft, 1);
    // The sum is larger than either id, so it matches no file. Removing an unknown id does
    // nothing, whereas copying or moving one throws 501.
    RemoveFileObject(draft, first + second + 100);
    EXPECT_TRUE(system.actions.actions.empty());
    RemoveFileObject(draft, first);
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"remove " + PathOf(draft, first)});
    EXPECT_EQ(Count(draft), 1);

    system.actions.actions.clear();
    const uint32_t a = StoredFile(sent, 1);
    const uint32_t b = StoredFile(sent, 1);
    RemoveAllFiles(sent);
    EXPECT_EQ(system.actions.actions,
              (std::vector<std::string>{"remove " + PathOf(sent, a), "remove " + PathOf(sent, b)}));
    EXPECT_EQ(Count(sent), 2) << "the caller removes the objects";
    // Without a user the personal folder is unknown: nothing is queued.
    As(nullptr);
    system.actions.actions.clear();
    // The draft still has one file here. Unlike an upload, this call does not throw without a
    // user; it just queues nothing.
    RemoveAllFiles(draft);
    EXPECT_TRUE(system.actions.actions.empty());

    // A plain HObject is neither request nor draft, so both removals refuse it with 101.
    HObject loose;
    EXPECT_EQ(ThrownCode<HToolsException>([&] { RemoveFileObject(&loose, 1); }), 101);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { RemoveAllFiles(&loose); }), 101);
}

// Adds form items to the editing draft: a File item whose Value is the id of the file `kept`, a
// String item, and a second file `other` that no item refers to. The commands are called with
// host.parameters as their input, where an item's field is named by its id and its clear input by
// "FC" and that id.
class WorkFlowDraftFiles : public WorkFlowFiles {
public:
    void SetUp() override
    {
        WorkFlowFiles::SetUp();
        auto* items = InterfaceOf<HCollection>(GetChildObject(draft, "Items", IFACE_COLLECTION, "List"));
        auto item = [&](const char* type) {
            HPersist* made = CreateObjectByClassName("Object", draft);
            EXPECT_EQ(items->AddTail(made), 1);
            made->SetProperty("Type", type);
            return made;
        };
        fileItem = item("File");
        text = item("String");
        kept = StoredFile(draft, 1);
        other = StoredFile(draft, 1);
        fileItem->SetProperty("Value", IdValue(kept));
        draft->SetProperty("Subject", "古い件名");
    }
    HProperties& Params(std::initializer_list<std::pair<std::string, HValue>> values)
    {
        // Emptied first, so each call states the whole input. The returned reference is to the one
        // shared object, and a later call replaces what an earlier one put there.
        host.parameters.DeleteAll();
        for (const auto& [name, value] : values)
            host.parameters.Add(name.c_str())->GetValue() = value;
        return host.parameters;
    }
    static std::string Field(HObject* item) { return std::to_string(item->GetID()); }

    HObject* fileItem = nullptr;
    HObject* text = nullptr;
    uint32_t kept = 0;
    uint32_t other = 0;
};

TEST_F(WorkFlowDraftFiles, FileClearWithoutAClearInputOnlyTakesTheInput)
{
    // Moves the clock on after SetUp, so that the time stamp checked below can only have been
    // written by this command.
    system.requestTime += 60;
    FileClear(Params({{"Subject", HValue().SetString("件名")}, {Field(text), HValue().SetString("本文")}}), {});
    EXPECT_STREQ(draft->GetProperty("Subject")->GetString(), "件名");
    EXPECT_EQ(draft->GetProperty("TimeStamp")->GetTimeStamp(), system.requestTime);
    EXPECT_STREQ(text->GetProperty("Value")->GetString(), "本文");
    // The file item has no field in this input and still keeps its file, unlike a text field left
    // out.
    EXPECT_EQ(fileItem->GetProperty("Value")->GetDWord(), kept);
    EXPECT_EQ(Count(draft), 2);
    EXPECT_TRUE(system.actions.actions.empty());
}

TEST_F(WorkFlowDraftFiles, FileClearRemovesTheClearedItemsFileOnce)
{
    FileClear(Params({{"FC" + Field(fileItem), HValue().SetInt(1)}}), {});
    EXPECT_TRUE(fileItem->GetProperty("Value")->IsEmpty());
    EXPECT_FALSE(Files(draft)->GetByID(kept));
    EXPECT_TRUE(Files(draft)->GetByID(other));
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"remove " + PathOf(draft, kept)});
    // The input had no Subject, so the old one is emptied: the command takes over the input as a
    // whole, missing fields included.
    EXPECT_TRUE(draft->GetProperty("Subject")->IsEmpty());
}

TEST_F(WorkFlowDraftFiles, FilesClearEmptiesTheDraftsFilesUnlessItHasAFileItem)
{
    // The FileItem property decides, not the presence of a File item, which the draft has in both
    // halves of this test. With it set the command also leaves the input unread, so the old
    // subject stays.
    draft->SetProperty("FileItem", HValue().SetInt(1));
    FilesClear(Params({{"Subject", HValue().SetString("件名")}}), {});
    EXPECT_STREQ(draft->GetProperty("Subject")->GetString(), "古い件名");
    EXPECT_EQ(Count(draft), 2);
    EXPECT_TRUE(system.actions.actions.empty());

    draft->RemoveProperty("FileItem");
    FilesClear(Params({{Field(text), HValue().SetString("x")}}), {});
    // Here the file objects go as well, which RemoveAllFiles alone leaves to its caller.
    EXPECT_EQ(Count(draft), 0);
    EXPECT_EQ(system.actions.actions,
              (std::vector<std::string>{"remove " + PathOf(draft, kept), "remove " + PathOf(draft, other)}));
    EXPECT_TRUE(draft->GetProperty("Subject")->IsEmpty());
    EXPECT_STREQ(text->GetProperty("Value")->GetString(), "x");

    As(nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { FilesClear(Params({}), {}); }), 10102);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { FileClear(Params({}), {}); }), 10102);
}

} // namespace

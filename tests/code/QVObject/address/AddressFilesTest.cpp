// Card, draft and user list files as queued file actions: where each file
// lies, that a replaced or removed file takes its entry along, that copies
// and moves between a card and the user's draft make fresh entries, and
// that a picture is checked before anything changes.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AddressAccessFixture.h"
#include "AddressFilesSupport.h"
#include "QVObject/address/AddressFields.h"
#include "QVObject/address/AddressFiles.h"

namespace {

// Each test starts with the owner as manager, one "File" item for persons in planItem and an empty
// action list. Expected paths are built from entry ids: card files lie under "Address", draft
// files under "Personal" and the owner's id, so the draft tests have to act as the owner.
class AddressFilesTest : public AddressAccess {
protected:
    void SetUp() override
    {
        AddressAccess::SetUp();
        SetManagers(GetAddressRoot(), {owner});
        planItem = AddAddressItem(1, "Plan", "File", false, "");
        // Cleared last, so that a test can compare the whole list with just the actions it caused
        // itself.
        system.actions.actions.clear();
    }
    HObject* Definition(uint32_t id) { return InterfaceOf<HCollection>(GetAddressItemList(1))->GetByID(id); }
    static HCollection* Files(HObject* owner) { return InterfaceOf<HCollection>(owner->GetObject("Files")); }
    // Counts 0 both for an object that has no "Files" yet and for an empty list, so tests need not
    // tell the two apart.
    static int32_t FileCount(HObject* owner) { return Files(owner) ? Files(owner)->GetCount() : 0; }
    // A file entry named so in the owner's "Files"; its id.
    static void Refer(HRecord* card, uint32_t item, uint32_t file) { card->SetValue(item, HValue().SetInt(static_cast<int32_t>(file))); }
    std::string Card(uint32_t id) const { return system.fileDirectory + "/Address/" + std::to_string(id); }
    std::string Draft(uint32_t id) const
    {
        return system.fileDirectory + "/Personal/" + std::to_string(owner->GetID()) + "/" + std::to_string(id);
    }
    std::vector<std::string>& Actions() { return system.actions.actions; }

    uint32_t planItem = 0;
};

TEST_F(AddressFilesTest, NewPictureReplacesTheOldOne)
{
    HAddressPerson* person = NewPerson();
    const uint32_t old = NewFileEntry(person, "old.png");
    // The property holds the id of the file entry; name, size and time are kept on the entry.
    person->SetProperty("Image", old);
    AddressUpload upload("Image", "new.png", kPngBytes);

    SetAddressFileProperty(person, "Image", &upload);
    // The count stays at one because the old entry goes when the new one is made. It is asserted,
    // as the lines below look that entry up.
    ASSERT_EQ(FileCount(person), 1);
    const uint32_t id = person->GetProperty("Image")->GetDWord();
    HObject* entry = Files(person)->GetByID(id);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->GetProperty("FileName")->GetString(), "new.png");
    EXPECT_EQ(entry->GetProperty("TimeStamp")->GetTimeStamp(), system.requestTime);
    // The old file is queued for removal before the new one is saved, and the saved file is named
    // by the new entry's id.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"remove " + Card(old), "save Image -> " + Card(id)}));

    Actions().clear();
    // No upload means no change: nothing is queued, and the picture's entry stays.
    SetAddressFileItem(person, Definition(planItem), nullptr);
    EXPECT_TRUE(Actions().empty());
    EXPECT_EQ(FileCount(person), 1);
}

TEST_F(AddressFilesTest, RemoveArgumentsTakeOnlyFilesThatAreReferred)
{
    HAddressPerson* person = NewPerson();
    const uint32_t picture = NewFileEntry(person, "me.png");
    const uint32_t plan = NewFileEntry(person, "plan.pdf");
    person->SetProperty("Image", picture);
    Refer(person, planItem, plan);
    const uint32_t emptyItem = AddAddressItem(1, "Map", "File", false, "");
    Actions().clear();

    HProperties arguments;
    // Names an existing item for which this card has no file. Such an argument is passed over
    // without an error.
    arguments.Add("Remove")->GetValue() = HValue().SetString(std::to_string(emptyItem).c_str());
    RemoveCardFiles(person, arguments);
    EXPECT_EQ(FileCount(person), 2);
    EXPECT_TRUE(Actions().empty());

    // Add puts a further argument beside the first, which is still there in the second call.
    // Neither the argument's name nor "IMAGE" depends on upper or lower case, and an item id may
    // come as text or as a number.
    arguments.Add("remove")->GetValue() = HValue().SetString("IMAGE");
    arguments.Add("Remove")->GetValue() = HValue().SetInt(static_cast<int32_t>(planItem));
    RemoveCardFiles(person, arguments);
    EXPECT_EQ(FileCount(person), 0);
    EXPECT_TRUE(person->GetProperty("Image")->IsEmpty());
    EXPECT_FALSE(person->HasValue(planItem));
    // The actions follow the order of the arguments, the picture before the plan.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"remove " + Card(picture), "remove " + Card(plan)}));
}

TEST_F(AddressFilesTest, CopiedCardFilesGetNewEntries)
{
    HAddressPerson* source = NewPerson();
    const uint32_t picture = NewFileEntry(source, "me.png");
    const uint32_t plan = NewFileEntry(source, "plan.pdf");
    source->SetProperty("Image", picture);
    Refer(source, planItem, plan);
    HAddressPerson* copy = NewPerson();

    CopyCardFiles(copy, source, 1);
    ASSERT_EQ(FileCount(copy), 2);
    // The copy refers to entries of its own. Had it kept the source's ids, removing a file from
    // one card would take it from the other as well.
    const uint32_t newPicture = copy->GetProperty("Image")->GetDWord();
    const uint32_t newPlan = copy->GetValue(planItem)->GetDWord();
    EXPECT_STREQ(Files(copy)->GetByID(newPicture)->GetProperty("FileName")->GetString(), "me.png");
    EXPECT_STREQ(Files(copy)->GetByID(newPlan)->GetProperty("FileName")->GetString(), "plan.pdf");
    EXPECT_EQ(Actions(), (std::vector<std::string>{"copy " + Card(picture) + " -> " + Card(newPicture),
                                                    "copy " + Card(plan) + " -> " + Card(newPlan)}));
    // Copying leaves the source with both entries.
    EXPECT_EQ(FileCount(source), 2);

    // As a company the same card has no picture to copy.
    Actions().clear();
    HAddressCompany* company = NewCompany();
    // The plan stays behind too: planItem belongs to type 1, and the copy is asked for type 0.
    CopyCardFiles(company, source, 0);
    EXPECT_EQ(FileCount(company), 0);
    EXPECT_TRUE(Actions().empty());
}

TEST_F(AddressFilesTest, PictureSwitchedOffIsLeftAlone)
{
    // Switches the picture off for all persons through the field settings, not on a single card.
    GetChildObject(GetAddressPersonObject(), "Image", IFACE_TARGET, "Object")->SetProperty("Disable", 1);
    HAddressPerson* source = NewPerson();
    source->SetProperty("Image", NewFileEntry(source, "me.png"));
    HAddressPerson* copy = NewPerson();
    CopyCardFiles(copy, source, 1);
    EXPECT_TRUE(copy->GetProperty("Image")->IsEmpty());
    EXPECT_TRUE(Actions().empty());

    // Nor is an upload named "Image" checked or kept.
    auto* draft = dynamic_cast<HRecord*>(GetPersonDraft());
    // Neither the name nor the bytes would pass as a picture. With the field switched on, such an
    // upload is refused with 14002, so a call that does not throw shows that the check was
    // skipped.
    AddressUpload upload("Image", "x.txt", "not a picture");
    HUploadedFile* const uploads[] = {&upload};
    UpdatePersonDraftFiles(draft, HProperties(), uploads);
    EXPECT_TRUE(draft->GetProperty("Image")->IsEmpty());
    EXPECT_TRUE(Actions().empty());
}

TEST_F(AddressFilesTest, DraftCopiesRecordTheStoredSize)
{
    // A real directory is needed because the size is read from the stored file. It has to be set
    // before Card is called, which builds its path from it.
    system.fileDirectory = scratch / "files";
    HAddressPerson* person = NewPerson();
    const uint32_t picture = NewFileEntry(person, "me.png");
    person->SetProperty("Image", picture);
    std::filesystem::create_directories(system.fileDirectory + "/Address");
    // The unnamed stream is closed at the end of this statement, so all 1234 bytes are on disk
    // before the copy asks for the size.
    std::ofstream(Card(picture), std::ios::binary) << std::string(1234, 'x');
    auto* draft = dynamic_cast<HRecord*>(GetPersonDraft());

    CopyCardFilesToDraft(draft, person, 1);
    const uint32_t copied = draft->GetProperty("Image")->GetDWord();
    ASSERT_NE(Files(draft)->GetByID(copied), nullptr);
    // The card's entry was made without a "Size", so 1234 can only come from the file itself.
    EXPECT_EQ(Files(draft)->GetByID(copied)->GetProperty("Size")->GetInt(), 1234);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"copy " + Card(picture) + " -> " + Draft(copied)}));
}

TEST_F(AddressFilesTest, DraftMovesOntoTheCard)
{
    HAddressPerson* card = NewPerson();
    const uint32_t oldPicture = NewFileEntry(card, "old.png");
    const uint32_t oldPlan = NewFileEntry(card, "old.pdf");
    card->SetProperty("Image", oldPicture);
    Refer(card, planItem, oldPlan);
    auto* draft = dynamic_cast<HRecord*>(GetPersonDraft());
    // The draft gets a plan but no "Image", so one move covers both a replaced and a removed file.
    const uint32_t draftPlan = NewFileEntry(draft, "new.pdf");
    Refer(draft, planItem, draftPlan);

    // The draft's picture was removed: the card loses its own; the plan
    // moves and replaces the card's.
    MoveDraftFilesToCard(card, draft, 1);
    EXPECT_TRUE(card->GetProperty("Image")->IsEmpty());
    const uint32_t movedPlan = card->GetValue(planItem)->GetDWord();
    ASSERT_EQ(FileCount(card), 1);
    EXPECT_STREQ(Files(card)->GetByID(movedPlan)->GetProperty("FileName")->GetString(), "new.pdf");
    // The move empties the draft: its entry and its reference are both gone, and the file lives on
    // under the card's new entry.
    EXPECT_EQ(FileCount(draft), 0);
    EXPECT_FALSE(draft->HasValue(planItem));
    // The card's old plan is removed before the draft's file is moved in. The picture has a
    // removal only, as nothing takes its place.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"remove " + Card(oldPicture), "remove " + Card(oldPlan),
                                                    "move " + Draft(draftPlan) + " -> " + Card(movedPlan)}));

    // A draft without "Files" changes nothing.
    Actions().clear();
    // The company draft is used because the person draft was given its "Files" above.
    MoveDraftFilesToCard(NewPerson(), dynamic_cast<HRecord*>(GetCompanyDraft()), 1);
    EXPECT_TRUE(Actions().empty());
}

TEST_F(AddressFilesTest, PersonDraftUploadsAndRemovals)
{
    auto* draft = dynamic_cast<HRecord*>(GetPersonDraft());
    const uint32_t oldPlan = NewFileEntry(draft, "old.pdf");
    Refer(draft, planItem, oldPlan);
    // The ending in capitals must be accepted as well.
    AddressUpload picture("Image", "me.PNG", kPngBytes);
    // An upload for an item carries the item's id as its part name; the picture goes by "Image".
    AddressUpload plan(std::to_string(planItem), "plan.pdf", "%PDF-1.4");
    HUploadedFile* const uploads[] = {&picture, &plan};

    UpdatePersonDraftFiles(draft, HProperties(), uploads);
    const uint32_t newPicture = draft->GetProperty("Image")->GetDWord();
    const uint32_t newPlan = draft->GetValue(planItem)->GetDWord();
    ASSERT_EQ(FileCount(draft), 2);
    // The size is the length of the uploaded bytes: "%PDF-1.4" has 8.
    EXPECT_EQ(Files(draft)->GetByID(newPlan)->GetProperty("Size")->GetInt(), 8);
    // A draft's entry gets no "TimeStamp", unlike the entry an upload makes directly on a card.
    EXPECT_TRUE(Files(draft)->GetByID(newPlan)->GetProperty("TimeStamp")->IsEmpty());
    // The picture had no predecessor and is just saved. The plan had one, so its removal is queued
    // just before the new file is saved.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"save Image -> " + Draft(newPicture), "remove " + Draft(oldPlan),
                                                    "save " + std::to_string(planItem) + " -> " + Draft(newPlan)}));

    Actions().clear();
    HProperties arguments;
    arguments.Add("Remove")->GetValue() = HValue().SetInt(static_cast<int32_t>(planItem));
    // The removal works through the company function too, here on the same person draft and
    // without uploads. The picture's file gets no action.
    UpdateCompanyDraftFiles(draft, arguments, {});
    EXPECT_FALSE(draft->HasValue(planItem));
    EXPECT_EQ(Actions(), (std::vector<std::string>{"remove " + Draft(newPlan)}));
}

TEST_F(AddressFilesTest, PictureUploadMustBeAPicture)
{
    struct Case {
        const char* fileName;
        std::string bytes;
    };
    // Each case fails in one respect: PNG bytes under a text ending, a picture ending on plain
    // text, and the start of a GIF without any ending. Name and content must both fit.
    const Case cases[] = {{"me.txt", kPngBytes}, {"me.png", "plain text"}, {"me", "GIF89a"}};
    auto* draft = dynamic_cast<HRecord*>(GetPersonDraft());
    for (const Case& c : cases) {
        EXPECT_TRUE(address.Commit(0));
        AddressUpload upload("Image", c.fileName, c.bytes);
        HUploadedFile* const uploads[] = {&upload};
        EXPECT_EQ(ThrownCode<HToolsException>([&] { UpdatePersonDraftFiles(draft, HProperties(), uploads); }), 14002)
            << c.fileName;
        // The refusal has to come before an entry is made or an action queued; otherwise the draft
        // would refer to a file that was never saved.
        EXPECT_EQ(FileCount(draft), 0);
        EXPECT_TRUE(Actions().empty());
    }
}

TEST_F(AddressFilesTest, DraftFilesNeedALogin)
{
    // Draft files lie under the id of the user who is logged in, so a guest has no such area and
    // gets 10102.
    ActAs(AddressActor::kGuest);
    EXPECT_EQ(ThrownCode<HToolsException>([] { AddressDraftFileArea(); }), 10102);
}

}  // namespace

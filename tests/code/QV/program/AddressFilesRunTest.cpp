// Address card and draft files through the server's real file-action queue:
// the queue checks the sources when an action is queued and the files
// really appear, move and disappear once it runs.
#include <filesystem>
#include <string>

#include "../QVObject/address/AddressAccessFixture.h"
#include "../QVObject/address/AddressFilesSupport.h"
#include "QV/server/HFileItem.h"
#include "QV/server/HServerFileActions.h"
#include "QVObject/address/AddressDrafts.h"
#include "QVObject/address/AddressFields.h"
#include "QVObject/address/AddressFiles.h"

namespace {

// Sends address card and draft file operations through a queue that is really executed, over
// folders in a scratch directory. SetUp makes the folders and sets the queue as the system's
// runner, so the calls under test only queue actions, and their effect on disk shows after
// RunFileActions. Card and Draft turn a file entry's id into its path, a draft's path lying below
// the owner's user id. A source's bytes must be on disk before the call that queues its copy; the
// last test leaves them out to get the refusal.
class AddressFilesRunTest : public AddressAccess {
protected:
    void SetUp() override
    {
        AddressAccess::SetUp();
        system.fileDirectory = scratch / "files";
        std::filesystem::create_directories(system.fileDirectory + "/Address");
        std::filesystem::create_directories(system.fileDirectory + "/Personal/" + std::to_string(owner->GetID()));
        system.runner = &queue;
    }
    std::string Card(uint32_t id) const { return system.fileDirectory + "/Address/" + std::to_string(id); }
    std::string Draft(uint32_t id) const
    {
        return system.fileDirectory + "/Personal/" + std::to_string(owner->GetID()) + "/" + std::to_string(id);
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    // gtest builds a new fixture for each test, so actions left in this queue by one test cannot
    // run in the next.
    HServerFileActions queue;
};

TEST_F(AddressFilesRunTest, NewPictureIsSavedAndTheOldOneRemoved)
{
    HAddressPerson* person = NewPerson();
    const uint32_t old = NewFileEntry(person, "old.png");
    person->SetProperty("Image", old);
    scratch.Write("files/Address/" + std::to_string(old), "old picture");
    HFileItem upload;
    upload.SetName("Image");
    upload.GetValue().SetString("new.png");
    ASSERT_EQ(upload.SetFile("image/png", scratch.Write("upload", "\x89PNG\r\n\x1a\nnew").c_str()), 1);

    SetAddressFileProperty(person, "Image", &upload);
    // The property names the new entry before the queue has run, which is why the old id was kept
    // in a variable: the card no longer leads to it.
    const uint32_t id = person->GetProperty("Image")->GetDWord();
    EXPECT_TRUE(Exists(Card(old)));
    queue.RunFileActions();
    EXPECT_FALSE(Exists(Card(old)));
    EXPECT_EQ(ScratchDirectory::Read(Card(id)), "\x89PNG\r\n\x1a\nnew");
}

TEST_F(AddressFilesRunTest, DraftFilesCopyInAndMoveOut)
{
    HAddressCompany* company = NewCompany({{"Name", "Acme"}});
    const uint32_t plan = NewFileEntry(company, "plan.pdf");
    SetManagers(GetAddressRoot(), {owner});
    const uint32_t item = AddAddressItem(0, "Plan", "File", false, "");
    // The item's value is the id of the file entry, so a draft or a second card needs an entry of
    // its own to own its bytes.
    company->SetValue(item, HValue().SetInt(static_cast<int32_t>(plan)));
    scratch.Write("files/Address/" + std::to_string(plan), "the plan");

    auto* draft = dynamic_cast<HRecord*>(InitCompanyDraft(company->GetID()));
    queue.RunFileActions();
    const uint32_t drafted = draft->GetValue(item)->GetDWord();
    EXPECT_EQ(ScratchDirectory::Read(Draft(drafted)), "the plan");

    HAddressCompany* made = NewCompany();
    MoveDraftFilesToCard(made, draft, 0);
    queue.RunFileActions();
    const uint32_t moved = made->GetValue(item)->GetDWord();
    // These three checks tell a move from a copy: the draft's file is gone, the new card has the
    // bytes, and the first card's file was never touched.
    EXPECT_FALSE(Exists(Draft(drafted)));
    EXPECT_EQ(ScratchDirectory::Read(Card(moved)), "the plan");
    EXPECT_EQ(ScratchDirectory::Read(Card(plan)), "the plan");
}

TEST_F(AddressFilesRunTest, ClearedDraftLosesItsFilesOnly)
{
    HAddressPerson* person = NewPerson({{"LastName", "Sato"}});
    const uint32_t picture = NewFileEntry(person, "me.png");
    person->SetProperty("Image", picture);
    scratch.Write("files/Address/" + std::to_string(picture), "me");
    auto* draft = dynamic_cast<HRecord*>(InitPersonDraft(person->GetID()));
    queue.RunFileActions();
    const uint32_t copied = draft->GetProperty("Image")->GetDWord();
    ASSERT_TRUE(Exists(Draft(copied)));

    // Starting a draft from id 0 clears the one made above, so the copied id has to be read before
    // this call.
    InitPersonDraft(0);
    queue.RunFileActions();
    EXPECT_FALSE(Exists(Draft(copied)));
    EXPECT_TRUE(Exists(Card(picture)));
}

TEST_F(AddressFilesRunTest, CopyOfAMissingFileIsRefusedWhenQueued)
{
    HAddressPerson* source = NewPerson();
    source->SetProperty("Image", NewFileEntry(source, "gone.png"));
    HAddressPerson* copy = NewPerson();
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CopyCardFiles(copy, source, 1); }), 10302);
    // The refusal comes at queuing time and leaves no action behind for a later run.
    EXPECT_TRUE(queue.IsEmpty());
}

}  // namespace

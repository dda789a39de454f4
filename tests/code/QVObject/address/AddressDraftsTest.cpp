// The user's input drafts: filled from the request as entered, started from
// a card the user may read (with copies of its files), cleared with their
// files, and never shared between users.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AddressAccessFixture.h"
#include "AddressFilesSupport.h"
#include "QVObject/address/AddressDrafts.h"
#include "QVObject/address/AddressFields.h"
#include "objects/access/HAccess.h"

namespace {

class AddressDraftsTest : public AddressAccess {
protected:
    void SetUp() override
    {
        AddressAccess::SetUp();
        SetManagers(GetAddressRoot(), {owner});
        rankItem = AddAddressItem(0, "Rank", "Text", false, "");
        planItem = AddAddressItem(0, "Plan", "File", false, "");
        system.actions.actions.clear();
    }
    void Set(const char* name, const char* text) { arguments.Add(name)->GetValue().SetString(text); }
    static HCollection* Files(HObject* owner) { return InterfaceOf<HCollection>(owner->GetObject("Files")); }
    static std::string Text(HObject* object, const char* name)
    {
        const char* text = object->GetProperty(name)->GetString();
        return text ? text : "";
    }
    std::string DraftPath(HTarget* user, uint32_t id) const
    {
        return system.fileDirectory + "/Personal/" + std::to_string(user->GetID()) + "/" + std::to_string(id);
    }
    // A company with a name, a custom value and a plan file.
    HAddressCompany* CompanyWithPlan()
    {
        HAddressCompany* company = NewCompany({{"Name", "Acme"}, {"Yomi", "ｱｸﾒ"}, {"Sign", "00042"}});
        company->SetValue(rankItem, HValue().SetString("A"));
        company->SetValue(planItem, HValue().SetInt(static_cast<int32_t>(NewFileEntry(company, "plan.pdf"))));
        return company;
    }

    HProperties arguments;
    uint32_t rankItem = 0;
    uint32_t planItem = 0;
};

TEST_F(AddressDraftsTest, StartingFromACompanyCopiesItsFilesAndClearingRemovesThem)
{
    system.fileDirectory = scratch / "files";
    HAddressCompany* company = CompanyWithPlan();
    const uint32_t plan = company->GetValue(planItem)->GetDWord();
    std::filesystem::create_directories(system.fileDirectory + "/Address");
    std::ofstream(system.fileDirectory + "/Address/" + std::to_string(plan), std::ios::binary) << "12345";

    HObject* draft = InitCompanyDraft(company->GetID());
    auto* record = dynamic_cast<HRecord*>(draft);
    EXPECT_EQ(Text(draft, "Name"), "Acme");
    EXPECT_EQ(Text(draft, "Sign"), "00042");
    EXPECT_STREQ(record->GetValue(rankItem)->GetString(), "A");
    const uint32_t copied = record->GetValue(planItem)->GetDWord();
    ASSERT_NE(Files(draft)->GetByID(copied), nullptr);
    EXPECT_EQ(Files(draft)->GetByID(copied)->GetProperty("Size")->GetInt(), 5);
    EXPECT_EQ(system.actions.actions,
              (std::vector<std::string>{"copy " + system.fileDirectory + "/Address/" + std::to_string(plan) + " -> " +
                                        DraftPath(owner, copied)}));

    system.actions.actions.clear();
    EXPECT_EQ(InitCompanyDraft(0), draft);
    EXPECT_EQ(Text(draft, "Name"), "");
    EXPECT_EQ(record->GetValueCount(), 0);
    EXPECT_EQ(Files(draft)->GetCount(), 0);
    EXPECT_EQ(system.actions.actions, (std::vector<std::string>{"remove " + DraftPath(owner, copied)}));
}

TEST_F(AddressDraftsTest, CompanyDraftTakesTheRequestAsEntered)
{
    InitCompanyDraft(CompanyWithPlan()->GetID());
    Set("BID", "7");
    Set("CompanyName", "  New  ");
    Set("CompanyRouteFare", "120");
    Set(std::to_string(rankItem).c_str(), "B");
    HObject* draft = UpdateCompanyDraft(arguments, {});
    EXPECT_EQ(Text(draft, "BID"), "7");
    EXPECT_EQ(Text(draft, "Name"), "  New  ");
    EXPECT_EQ(Text(draft, "RouteFare"), "120");
    EXPECT_EQ(Text(draft, "Sign"), "");
    EXPECT_STREQ(dynamic_cast<HRecord*>(draft)->GetValue(rankItem)->GetString(), "B");
}

TEST_F(AddressDraftsTest, PersonDraftPrivateAndCompany)
{
    Set("LastName", "Sato");
    HObject* draft = UpdatePersonDraft(arguments, {}, 12, true);
    EXPECT_EQ(Text(draft, "LastName"), "Sato");
    EXPECT_FALSE(draft->GetProperty("Private")->IsEmpty());
    EXPECT_EQ(draft->GetProperty("CompanyID")->GetDWord(), 12u);

    UpdatePersonDraft(arguments, {}, 0, false);
    EXPECT_TRUE(draft->GetProperty("Private")->IsEmpty());
    EXPECT_TRUE(draft->GetProperty("CompanyID")->IsEmpty());
    EXPECT_EQ(draft->GetProperty("BID")->GetInt(), 0);
}

TEST_F(AddressDraftsTest, PrivatePersonForABookIsRefusedBeforeAnythingChanges)
{
    Set("LastName", "Before");
    UpdatePersonDraft(arguments, {}, 0, false);
    arguments.DeleteAll();
    Set("BID", "3");
    Set("LastName", "After");
    AddressUpload picture("Image", "me.png", kPngBytes);
    HUploadedFile* const uploads[] = {&picture};
    EXPECT_EQ(Code(AddressActor::kOwner, [&] { UpdatePersonDraft(arguments, uploads, 0, true); }), 15123);
    EXPECT_EQ(Text(GetPersonDraft(), "LastName"), "Before");
    EXPECT_TRUE(system.actions.actions.empty());

    AddressUpload text("Image", "me.png", "text");
    HUploadedFile* const bad[] = {&text};
    EXPECT_EQ(Code(AddressActor::kOwner, [&] { UpdatePersonDraft(arguments, bad, 0, false); }), 14002);
    EXPECT_EQ(Text(GetPersonDraft(), "LastName"), "Before");
}

TEST_F(AddressDraftsTest, PersonDraftFromAPersonOfACompany)
{
    HAddressCompany* company = NewCompany({{"Name", "Acme"}});
    HAddressPerson* person = NewPerson({{"LastName", "Sato"}, {"Key", "ｻﾄｳ"}, {"Mail", "sato@example.com"}});
    ASSERT_TRUE(LinkPersonToCompany(person, company));
    HObject* draft = InitPersonDraft(person->GetID());
    EXPECT_EQ(Text(draft, "LastName"), "Sato");
    EXPECT_EQ(Text(draft, "Mail"), "sato@example.com");
    EXPECT_EQ(draft->GetProperty("CompanyID")->GetDWord(), company->GetID());

    SetPersonDraftCompany(0);
    EXPECT_TRUE(draft->GetProperty("CompanyID")->IsEmpty());
}

TEST_F(AddressDraftsTest, SettingNoCompanyClearsTheCompanyDraft)
{
    InitCompanyDraft(CompanyWithPlan()->GetID());
    SetPersonDraftCompany(5);
    EXPECT_EQ(Text(GetCompanyDraft(), "Name"), "Acme");
    EXPECT_EQ(GetPersonDraft()->GetProperty("CompanyID")->GetDWord(), 5u);
    SetPersonDraftCompany(0);
    EXPECT_EQ(Text(GetCompanyDraft(), "Name"), "");
}

// A card the user may not read is not copied: another user's private
// person, a company of a book that denies the user reading.
TEST_F(AddressDraftsTest, CardsTheUserMayNotReadAreNotCopied)
{
    HAddressPerson* secret = MakePrivate(NewPerson({{"LastName", "Secret"}}), second);
    HTarget* book = NewBook("Closed");
    SetAccess(book, {{second, HAccess::kFull}});
    HAddressCompany* company = CompanyWithPlan();
    ASSERT_EQ(LinkCompanyToBook(book->GetID(), company), 1);

    EXPECT_EQ(Text(InitPersonDraft(secret->GetID()), "LastName"), "");
    HObject* draft = InitCompanyDraft(company->GetID());
    EXPECT_EQ(Text(draft, "Name"), "");
    EXPECT_EQ(Files(draft) ? Files(draft)->GetCount() : 0, 0);
    EXPECT_TRUE(system.actions.actions.empty());

    ActAs(AddressActor::kSecond);
    EXPECT_EQ(Text(InitPersonDraft(secret->GetID()), "LastName"), "Secret");
    EXPECT_EQ(Text(InitCompanyDraft(company->GetID()), "Name"), "Acme");
}

TEST_F(AddressDraftsTest, EachUserHasADraftOfItsOwn)
{
    Set("LastName", "Owner's");
    HObject* mine = UpdatePersonDraft(arguments, {}, 0, false);
    const uint32_t file = NewFileEntry(mine, "mine.pdf");

    ActAs(AddressActor::kSecond);
    HObject* theirs = InitPersonDraft(0);
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(Text(theirs, "LastName"), "");
    EXPECT_TRUE(system.actions.actions.empty());
    EXPECT_EQ(Text(mine, "LastName"), "Owner's");
    EXPECT_TRUE(Files(mine)->ContainsID(file));

    for (const auto& call : std::vector<std::function<void()>>{
             [] { InitPersonDraft(0); }, [] { InitCompanyDraft(0); }, [&] { UpdateCompanyDraft(arguments, {}); },
             [&] { UpdatePersonDraft(arguments, {}, 0, false); }, [] { SetPersonDraftCompany(0); }}) {
        EXPECT_EQ(Code(AddressActor::kGuest, call), 10102);
    }
}

}  // namespace

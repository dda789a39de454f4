// Cards made from the user's input drafts and from the request with custom
// values, removals and uploads: the values land on the card, every file
// travels by a queued action (moved from the draft, copied from another
// card, saved from an upload), the drafts are emptied afterwards, and a
// refusal leaves both stores and the file queue as they were.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AddressActorTable.h"
#include "AddressArgList.h"
#include "AddressFilesSupport.h"
#include "QVObject/address/AddressCompanies.h"
#include "QVObject/address/AddressDrafts.h"
#include "QVObject/address/AddressFields.h"
#include "QVObject/address/AddressPersons.h"
#include "QVObject/common/PropertyText.h"
#include "objects/access/HAccess.h"
#include "objects/model/HMap.h"

namespace {

// Works in the two books of the base fixture, with four custom fields added. A test fills a draft,
// commits, makes a card from it and then compares the card, the emptied draft and the queued file
// actions.
class AddressCardsFromDraftsTest : public AddressTwoBooks {
protected:
    void SetUp() override
    {
        AddressTwoBooks::SetUp();
        SetManagers(GetAddressRoot(), {owner});
        // The first argument chooses the kind of card: 0 adds a field to companies and 1 to
        // persons. Each kind gets a text field and a file field, because text values are copied
        // while files need an entry and a queued action.
        rankItem = AddAddressItem(0, "Rank", "Text", false, "");
        planItem = AddAddressItem(0, "Plan", "File", false, "");
        hobbyItem = AddAddressItem(1, "Hobby", "Text", false, "");
        cvItem = AddAddressItem(1, "CV", "File", false, "");
        ASSERT_TRUE(address.Commit(0));
        // Tests compare the whole action list, so it has to be empty when they start.
        Actions().clear();
    }

    std::vector<std::string>& Actions() { return system.actions.actions; }
    static HCollection* Files(HObject* owner) { return InterfaceOf<HCollection>(owner->GetObject("Files")); }
    // An object without a "Files" collection counts as having no files, so cards and drafts that
    // never held one can be checked in the same way.
    static int32_t FileCount(HObject* owner) { return Files(owner) ? Files(owner)->GetCount() : 0; }
    static std::string Id(uint32_t id) { return std::to_string(id); }
    // For a file field the stored value is the id of an entry in the card's "Files", not the file
    // itself.
    static uint32_t ValueID(HObject* card, uint32_t item) { return dynamic_cast<HRecord*>(card)->GetValue(item)->GetDWord(); }
    // A missing collection or entry gives "(none)", so a failed comparison prints something
    // readable instead of following a null pointer.
    static std::string FileName(HObject* card, uint32_t entry)
    {
        HObject* found = Files(card) ? Files(card)->GetByID(entry) : nullptr;
        return found ? PropertyText(found, "FileName") : "(none)";
    }
    // Card files lie in one directory and are named by their entry id. Draft files lie below a
    // directory per user, so the two paths in a queued action show where a file came from and
    // where it goes.
    std::string Card(uint32_t id) const { return system.fileDirectory + "/Address/" + Id(id); }
    std::string Draft(uint32_t id) const
    {
        // The owner's id is built in, so these paths fit only drafts filled while the owner is
        // acting.
        return system.fileDirectory + "/Personal/" + Id(owner->GetID()) + "/" + Id(id);
    }
    HObject* Under(HObject* index, const char* key) { return InterfaceOf<HMap>(index)->Lookup(HValue().SetString(key)); }

    // The owner's company draft: Acme with a rank and a plan upload.
    HObject* FillCompanyDraft(const char* name = "Acme Corp")
    {
        // Custom values travel under the item's id as the argument name, next to the built-in
        // names. The upload below uses the id of its file field in the same way.
        ArgList args({{"BID", "0"}, {"CompanyName", name}, {"CompanyYomi", "あくめ"}, {"CompanyTel", "03-1"},
                      {Id(rankItem).c_str(), "A"}});
        AddressUpload plan(Id(planItem), "plan.pdf", "PDF");
        // The array holds plain pointers to uploads on this stack frame, so they are valid only
        // until the draft call returns.
        HUploadedFile* const uploads[] = {&plan};
        return UpdateCompanyDraft(args, uploads);
    }
    // The owner's person draft: Taro with a hobby, a picture and a CV.
    HObject* FillPersonDraft(uint32_t bookID, uint32_t companyID, bool isPrivate, const char* yomi = "たろう")
    {
        ArgList args({{"BID", Id(bookID).c_str()}, {"LastName", "Yamada"}, {"FirstName", "Taro"},
                      {"LastYomi", "やまだ"}, {"FirstYomi", yomi}, {"Mail", "taro@example.jp"},
                      {Id(hobbyItem).c_str(), "Go"}});
        // The picture is matched by the fixed name "Image", the CV by its item id.
        AddressUpload picture("Image", "me.png", kPngBytes);
        AddressUpload cv(Id(cvItem), "cv.txt", "CV");
        HUploadedFile* const uploads[] = {&picture, &cv};
        return UpdatePersonDraft(args, uploads, companyID, isPrivate);
    }
    // The drafts' state is committed, so that a refusal can be seen to
    // leave the main store unchanged too.
    void CommitAll()
    {
        // Both stores are committed because drafts lie in the main store and cards in the address
        // store. Dropping the actions as well means that whatever turns up later was caused by the
        // call under test.
        ASSERT_TRUE(main.Commit(0));
        ASSERT_TRUE(address.Commit(0));
        Actions().clear();
    }
    // Code() of the access fixture, also asserting that the main store
    // (where the drafts lie) and the file queue are untouched on a refusal.
    int Refused(AddressActor actor, const std::function<void()>& call)
    {
        // The commit must come before Code(), which by itself commits the address store only.
        // Changes left over from filling a draft would otherwise look like changes made by the
        // refused call.
        CommitAll();
        const int code = Code(actor, call);
        // A call that passes (-1) may change the stores and queue files, so the checks apply to
        // refusals only.
        if (code != -1) {
            EXPECT_FALSE(main.HasChanges()) << ActorName(actor) << " refused with " << code;
            EXPECT_TRUE(Actions().empty()) << ActorName(actor) << " refused with " << code;
        }
        return code;
    }

    // The request that goes with most drafts. Its "PrefixSuffix" word is left out of a company's
    // name key, so "Acme Corp" gets the key "acme".
    ArgList words{{"PrefixSuffix", "corp"}};
    uint32_t rankItem = 0;
    uint32_t planItem = 0;
    uint32_t hobbyItem = 0;
    uint32_t cvItem = 0;
};

TEST_F(AddressCardsFromDraftsTest, CompanyDraftBecomesACardWithItsFilesMovedAndIsCleared)
{
    HObject* draft = FillCompanyDraft();
    // The entry id has to be read now, because making the card empties the draft and the expected
    // move still needs the old path.
    const uint32_t draftPlan = ValueID(draft, planItem);
    ASSERT_EQ(FileName(draft, draftPlan), "plan.pdf");
    draft->SetProperty("Sign", "S7");
    CommitAll();

    // A sign typed into the draft is used only when the request asks for
    // one; here it is handed out.
    HAddressCompany* company = AddAddressCompanyFromDraft(openBook, words);
    EXPECT_EQ(PropertyText(company, "Name"), "Acme Corp");
    // The key is the name in lower case without the word "corp" from the request.
    EXPECT_EQ(PropertyText(company, "NameKey"), "acme");
    // The reading あくめ is turned into half-width katakana for the key.
    EXPECT_EQ(PropertyText(company, "Key"), "ｱｸﾒ");
    EXPECT_EQ(PropertyText(company, "Tel"), "03-1");
    // The first number handed out in the fresh store, although the draft carries "S7".
    EXPECT_EQ(PropertyText(company, "Sign"), "00001");
    EXPECT_STREQ(company->GetValue(rankItem)->GetString(), "A");
    EXPECT_EQ(GetCardBookID(company), openBook);
    const uint32_t cardPlan = ValueID(company, planItem);
    EXPECT_EQ(FileName(company, cardPlan), "plan.pdf");
    // The sign index has to be filled along with the card, so the new number already leads to it.
    EXPECT_EQ(FindCompanyBySign("00001", false), company);
    // Comparing the whole list also shows that nothing else was queued, neither a copy nor a
    // removal.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"move " + Draft(draftPlan) + " -> " + Card(cardPlan)}));
    // The draft is empty, and clearing it queued no removal of the moved file.
    EXPECT_TRUE(draft->GetProperty("Name")->IsEmpty());
    EXPECT_TRUE(draft->GetProperty("Sign")->IsEmpty());
    EXPECT_EQ(FileCount(draft), 0);
    EXPECT_EQ(dynamic_cast<HRecord*>(draft)->GetValueCount(), 0);

    // With "CompanySign" in the request the draft's number is taken.
    HObject* again = FillCompanyDraft("Beta Corp");
    again->SetProperty("Sign", "S7");
    // Only the presence of "CompanySign" counts here: its value "x" is ignored and the draft's
    // "S7" is used.
    HAddressCompany* typed = AddAddressCompanyFromDraft(0, ArgList({{"CompanySign", "x"}}));
    EXPECT_EQ(PropertyText(typed, "Sign"), "S7");
    EXPECT_EQ(FindCompanyBySign("S7", false), typed);
    ASSERT_TRUE(address.Commit(0));
    ASSERT_TRUE(main.Commit(0));
}

TEST_F(AddressCardsFromDraftsTest, PersonDraftWithoutACompanyMakesOneFromTheCompanyDraft)
{
    FillCompanyDraft();
    // The company id 0 leaves the person draft without a company, which sends the call below to
    // the company draft.
    HObject* draft = FillPersonDraft(openBook, 0, false);
    const uint32_t draftPicture = draft->GetProperty("Image")->GetDWord();
    const uint32_t draftCV = ValueID(draft, cvItem);
    CommitAll();

    // The last argument is noCompany. With false a company is made as well, in the same book as
    // the person.
    const uint32_t id = AddAddressPersonFromDraft(openBook, words, false);
    HAddressPerson* person = GetAddressPersonCard(id);
    EXPECT_EQ(PropertyText(person, "LastName"), "Yamada");
    // The key joins the last and first readings with a space, both in half-width katakana.
    EXPECT_EQ(PropertyText(person, "Key"), "ﾔﾏﾀﾞ ﾀﾛｳ");
    EXPECT_STREQ(person->GetValue(hobbyItem)->GetString(), "Go");
    EXPECT_EQ(GetCardBookID(person), openBook);
    auto* company = dynamic_cast<HAddressCompany*>(person->GetRelation("Company"));
    ASSERT_NE(company, nullptr);
    EXPECT_EQ(PropertyText(company, "Name"), "Acme Corp");
    EXPECT_EQ(GetCardBookID(company), openBook);
    // The search texts are kept on both sides of the link: the person carries the company's text,
    // and the company's "SearchPerson" contains the person's name.
    EXPECT_EQ(PropertyText(person, "SearchCompany"), PropertyText(company, "SearchCompany"));
    EXPECT_NE(PropertyText(company, "SearchPerson").find("Yamada"), std::string::npos);
    EXPECT_EQ(FindAddressPersonByMail("taro@example.jp"), id);

    const uint32_t picture = person->GetProperty("Image")->GetDWord();
    const uint32_t cv = ValueID(person, cvItem);
    EXPECT_EQ(FileName(person, picture), "me.png");
    EXPECT_EQ(FileName(person, cv), "cv.txt");
    const uint32_t plan = ValueID(company, planItem);
    EXPECT_EQ(FileName(company, plan), "plan.pdf");
    const std::vector<std::string> moved = {"move " + Draft(draftPicture) + " -> " + Card(picture),
                                            "move " + Draft(draftCV) + " -> " + Card(cv)};
    // Three moves are expected: the person's picture, its CV and the company's plan. The order
    // between the two cards is left open, so the moves are searched for instead of compared by
    // position.
    EXPECT_EQ(Actions().size(), 3u);
    for (const std::string& move : moved)
        EXPECT_NE(std::find(Actions().begin(), Actions().end(), move), Actions().end()) << move;
    // Both drafts are empty.
    EXPECT_TRUE(GetPersonDraft()->GetProperty("LastName")->IsEmpty());
    EXPECT_EQ(FileCount(GetPersonDraft()), 0);
    EXPECT_TRUE(GetCompanyDraft()->GetProperty("Name")->IsEmpty());
    EXPECT_EQ(FileCount(GetCompanyDraft()), 0);
}

// The draft names a company of another book: the person gets a copy in its
// own book, with copies of the company's files; the source keeps them.
TEST_F(AddressCardsFromDraftsTest, CompanyOfAnotherBookIsCopiedWithItsFiles)
{
    // The owner may write the closed book, so the source can be made there and read from there
    // when the person goes to the shared book.
    const uint32_t sourceID = AddAddressCompany(closedBook, ArgList({{"CompanyName", "Acme Corp"},
                                                                     {"CompanyYomi", "あくめ"},
                                                                     {Id(rankItem).c_str(), "B"}}));
    HAddressCompany* source = GetAddressCompanyCard(sourceID);
    const uint32_t sourcePlan = NewFileEntry(source, "plan.pdf");
    // NewFileEntry only makes the entry. The custom field must store its id before the plan counts
    // as the field's value and is copied with it.
    source->SetValue(planItem, HValue().SetInt(static_cast<int32_t>(sourcePlan)));
    FillPersonDraft(0, sourceID, false);
    CommitAll();

    HAddressPerson* person = GetAddressPersonCard(AddAddressPersonFromDraft(0, words, false));
    auto* copy = dynamic_cast<HAddressCompany*>(person->GetRelation("Company"));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    // Book 0 is the person's own place here, so the copy must lie there and not in the closed
    // book.
    EXPECT_EQ(GetCardBookID(copy), 0u);
    EXPECT_STREQ(copy->GetValue(rankItem)->GetString(), "B");
    const uint32_t copiedPlan = ValueID(copy, planItem);
    EXPECT_NE(copiedPlan, sourcePlan);
    EXPECT_EQ(FileName(copy, copiedPlan), "plan.pdf");
    // The action is a copy, not a move, and the new entry has its own id, so both companies end up
    // with a file of their own.
    EXPECT_NE(std::find(Actions().begin(), Actions().end(), "copy " + Card(sourcePlan) + " -> " + Card(copiedPlan)),
              Actions().end());
    EXPECT_EQ(ValueID(source, planItem), sourcePlan);
    EXPECT_EQ(FileName(source, sourcePlan), "plan.pdf");

    // A company of the person's own book is linked as it is.
    FillPersonDraft(closedBook, sourceID, false);
    HAddressPerson* inBook = GetAddressPersonCard(AddAddressPersonFromDraft(closedBook, words, false));
    EXPECT_EQ(inBook->GetRelation("Company"), source);
    // noCompany leaves the person without one.
    FillPersonDraft(0, sourceID, false);
    HAddressPerson* alone = GetAddressPersonCard(AddAddressPersonFromDraft(0, words, true));
    EXPECT_EQ(alone->GetRelation("Company"), nullptr);
    // A person without a company still has a search text, which then consists of a single line
    // break.
    EXPECT_EQ(PropertyText(alone, "SearchCompany"), "\n");
}

TEST_F(AddressCardsFromDraftsTest, PrivateDraftBecomesTheOwnersPrivateCard)
{
    FillPersonDraft(0, 0, true);
    CommitAll();
    HAddressPerson* person = GetAddressPersonCard(AddAddressPersonFromDraft(0, words, true));
    // The private flag comes from the draft, as the call itself has no argument for it.
    EXPECT_FALSE(person->GetProperty("Private")->IsEmpty());
    EXPECT_EQ(person->GetProperty("UID")->GetDWord(), owner->GetID());
    // The card is also entered in the owner's own person index under the key made from its
    // reading.
    EXPECT_NE(Under(GetAddressUserPersonIndex(owner->GetID()), "ﾔﾏﾀﾞ ﾀﾛｳ"), nullptr);
}

// A refused draft leaves the address store, the drafts and the file queue
// as they were.
TEST_F(AddressCardsFromDraftsTest, RefusedDraftsChangeNothing)
{
    // Serves two rows of the table: its entry under "00001" makes that sign taken, and as a
    // private card of the second user it is a company the owner may not use.
    HAddressCompany* theirs = MakePrivate(NewCompany({{"Name", "T"}, {"Yomi", "て"}}), second);
    ASSERT_EQ(InterfaceOf<HMap>(GetAddressSignIndex())->Add(HValue().SetString("00001"), theirs), 1);
    const uint32_t theirsID = theirs->GetID();
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> call;
        AddressActor actor;
        int code;
    };
    // Each row fills valid drafts and then spoils one thing, so the expected code can come from
    // that fault alone. The preparation is kept apart from the call because Refused() commits its
    // changes before the call runs.
    const Case cases[] = {
        {"guest", [&] { FillCompanyDraft(); }, [&] { AddAddressCompanyFromDraft(0, words); }, AddressActor::kGuest,
         10102},
        {"company into a book only read", [&] { FillCompanyDraft(); },
         [&] { AddAddressCompanyFromDraft(closedBook, words); }, AddressActor::kSecond, 15122},
        {"person into a book only read", [&] { FillPersonDraft(closedBook, 0, false); },
         [&] { AddAddressPersonFromDraft(closedBook, words, true); }, AddressActor::kSecond, 15122},
        {"private draft for a book", [&] { FillPersonDraft(0, 0, true); },
         [&] { AddAddressPersonFromDraft(openBook, words, true); }, AddressActor::kOwner, 15123},
        {"blank person reading",
         [&] {
             // Both halves of the reading have to be blank for 10204: the first is empty and the
             // last is a single space. Text that is present but not kana gives 14003 instead.
             HObject* draft = FillPersonDraft(0, 0, false, "");
             draft->SetProperty("LastYomi", " ");
         },
         [&] { AddAddressPersonFromDraft(0, words, true); }, AddressActor::kOwner, 10204},
        {"person reading not kana", [&] { FillPersonDraft(0, 0, false)->SetProperty("LastYomi", "山田"); },
         [&] { AddAddressPersonFromDraft(0, words, true); }, AddressActor::kOwner, 14003},
        {"person name not UTF-8", [&] { FillPersonDraft(0, 0, false)->SetProperty("LastName", "\xff"); },
         [&] { AddAddressPersonFromDraft(0, words, true); }, AddressActor::kOwner, 10204},
        {"company reading not kana", [&] { FillCompanyDraft()->SetProperty("Yomi", "漢字"); },
         [&] { AddAddressCompanyFromDraft(0, words); }, AddressActor::kOwner, 14003},
        {"company link not allowed", [&] { FillCompanyDraft()->SetProperty("URL", "javascript:alert(1)"); },
         [&] { AddAddressCompanyFromDraft(0, words); }, AddressActor::kOwner, 14005},
        {"draft sign taken", [&] { FillCompanyDraft()->SetProperty("Sign", "00001"); },
         [&] { AddAddressCompanyFromDraft(0, ArgList({{"CompanySign", "x"}})); }, AddressActor::kOwner, 15102},
        {"blank company name in the company draft",
         [&] {
             // The person draft is valid here. The blank name in the company draft must refuse the
             // whole call, so that no person is left behind without its company.
             FillCompanyDraft(" ");
             FillPersonDraft(0, 0, false);
         },
         [&] { AddAddressPersonFromDraft(0, words, false); }, AddressActor::kOwner, 10204},
        {"another user's private company",
         [&] { FillPersonDraft(0, theirsID, false); }, [&] { AddAddressPersonFromDraft(0, words, false); },
         AddressActor::kOwner, 10103},
        {"company no longer there", [&] { FillPersonDraft(0, 9999, false); },
         [&] { AddAddressPersonFromDraft(0, words, false); }, AddressActor::kOwner, 501},
    };
    for (const Case& c : cases) {
        // The drafts are the acting user's own.
        ActAs(c.actor == AddressActor::kGuest ? AddressActor::kOwner : c.actor);
        c.prepare();
        // Refused() switches to the row's actor itself, so the guest's call runs as the guest
        // although the owner filled the draft.
        EXPECT_EQ(Refused(c.actor, c.call), c.code) << c.what;
    }
    // The owner's drafts are still there after its refusals.
    EXPECT_EQ(PropertyText(GetPersonDraft(), "LastName"), "Yamada");
    // The files must have survived too, not only the text values.
    EXPECT_GT(FileCount(GetPersonDraft()), 0);
}

// Required custom values and bad pictures are refused before the card or
// any file action exists, for adds and changes alike.
TEST_F(AddressCardsFromDraftsTest, RequiredValuesAndPicturesAreCheckedBeforeAnythingIsWritten)
{
    // Both cards are made before the required fields exist. They therefore lack the values, and
    // the later changes meet the requirement on existing cards.
    const uint32_t companyID = AddAddressCompany(0, ArgList({{"CompanyName", "A"}, {"CompanyYomi", "あ"}}));
    const uint32_t personID = AddAddressPerson(0, ArgList({{"LastYomi", "い"}}), 0, false);
    const uint32_t needed = AddAddressItem(0, "Needed", "Text", true, "");
    const uint32_t neededByPerson = AddAddressItem(1, "Needed", "Text", true, "");
    // Lacks the required value and also asks for a file removal, so a check that came too late
    // would show up as a queued action.
    const ArgList company({{"CompanyName", "B"}, {"CompanyYomi", "び"}, {"Remove", Id(planItem).c_str()}});
    // Holds the required value, so only the picture can be the reason for a refusal.
    const ArgList person({{"LastYomi", "う"}, {"Remove", "Image"}, {Id(neededByPerson).c_str(), "x"}});
    // One upload has a picture's name with the wrong bytes, the other real picture bytes with the
    // wrong extension. Both give 14002, so name and content are each checked.
    AddressUpload text("Image", "me.png", "not a picture");
    AddressUpload named("Image", "me.exe", kPngBytes);
    HUploadedFile* const notPicture[] = {&text};
    HUploadedFile* const badName[] = {&named};
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;
    };
    const Case cases[] = {
        {"company add", [&] { AddAddressCompany(0, company); }, 10204},
        {"company modify", [&] { ModifyAddressCompany(companyID, company); }, 10204},
        {"person add", [&] { AddAddressPerson(0, ArgList({{"LastYomi", "う"}}), 0, false); }, 10204},
        {"person modify", [&] { ModifyAddressPerson(personID, ArgList({{"LastYomi", "う"}})); }, 10204},
        {"picture that is no picture", [&] { AddAddressPerson(0, person, 0, false, notPicture); }, 14002},
        {"picture by a wrong name", [&] { ModifyAddressPerson(personID, person, badName); }, 14002},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Refused(AddressActor::kOwner, c.call), c.code) << c.what;
    // Given, the values are set.
    ArgList filled({{"CompanyName", "B"}, {"CompanyYomi", "び"}, {Id(needed).c_str(), "yes"}});
    ASSERT_EQ(ModifyAddressCompany(companyID, filled), 1);
    EXPECT_STREQ(GetAddressCompanyCard(companyID)->GetValue(needed)->GetString(), "yes");
}

TEST_F(AddressCardsFromDraftsTest, RequestValuesRemovalsAndUploadsReachTheCard)
{
    ArgList args({{"CompanyName", "A"}, {"CompanyYomi", "あ"}, {Id(rankItem).c_str(), "A"}});
    AddressUpload plan(Id(planItem), "plan.pdf", "PDF");
    HUploadedFile* const withPlan[] = {&plan};
    const uint32_t id = AddAddressCompany(0, args, withPlan);
    HAddressCompany* company = GetAddressCompanyCard(id);
    EXPECT_STREQ(company->GetValue(rankItem)->GetString(), "A");
    const uint32_t first = ValueID(company, planItem);
    EXPECT_EQ(FileName(company, first), "plan.pdf");
    // The file of an upload is saved straight from the request, so the action names the upload's
    // field instead of a draft path.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"save " + Id(planItem) + " -> " + Card(first)}));

    // A new upload replaces the plan; an empty value removes the rank.
    Actions().clear();
    AddressUpload newer(Id(planItem), "plan2.pdf", "PDF2");
    HUploadedFile* const withNewer[] = {&newer};
    // The rank is not named in this request at all, and a text value that is left out is removed
    // just like an empty one.
    ASSERT_EQ(ModifyAddressCompany(id, ArgList({{"CompanyName", "A"}, {"CompanyYomi", "あ"}}), withNewer), 1);
    const uint32_t second = ValueID(company, planItem);
    EXPECT_EQ(FileName(company, second), "plan2.pdf");
    // The count stays at 1 because the entry of the old plan goes when the new one comes in.
    EXPECT_EQ(FileCount(company), 1);
    EXPECT_FALSE(company->HasValue(rankItem));
    // The old file's removal is queued before the new file is saved, and each works on its own
    // entry id.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"remove " + Card(first), "save " + Id(planItem) + " -> " + Card(second)}));

    // "Remove" takes the plan away.
    Actions().clear();
    // The argument is spelled "remove" here and "Remove" elsewhere, and the value "image" below
    // also differs in case from "Image". Case does not matter for either.
    ASSERT_EQ(ModifyAddressCompany(id, ArgList({{"CompanyName", "A"}, {"CompanyYomi", "あ"}, {"remove", Id(planItem).c_str()}})), 1);
    EXPECT_FALSE(company->HasValue(planItem));
    EXPECT_EQ(FileCount(company), 0);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"remove " + Card(second)}));

    // A person's picture and file field; "Remove" "Image" drops the picture.
    Actions().clear();
    AddressUpload picture("Image", "me.png", kPngBytes);
    AddressUpload cv(Id(cvItem), "cv.txt", "CV");
    HUploadedFile* const both[] = {&picture, &cv};
    HAddressPerson* person = GetAddressPersonCard(
        AddAddressPerson(0, ArgList({{"LastYomi", "い"}, {Id(hobbyItem).c_str(), "Go"}}), 0, false, both));
    const uint32_t image = person->GetProperty("Image")->GetDWord();
    EXPECT_EQ(FileName(person, image), "me.png");
    EXPECT_EQ(FileName(person, ValueID(person, cvItem)), "cv.txt");
    EXPECT_STREQ(person->GetValue(hobbyItem)->GetString(), "Go");
    ASSERT_EQ(ModifyAddressPerson(person->GetID(), ArgList({{"LastYomi", "い"}, {"Remove", "image"}})), 1);
    EXPECT_TRUE(person->GetProperty("Image")->IsEmpty());
    // Only the CV is left. Unlike a text value, a file that the request does not mention stays on
    // the card.
    EXPECT_EQ(FileCount(person), 1);
    EXPECT_EQ(Actions().back(), "remove " + Card(image));

    // With the picture switched off an upload named "Image" is not taken.
    GetChildObject(GetAddressPersonObject(), "Image", IFACE_TARGET, "Object")->SetProperty("Disable", 1);
    // The same two uploads as before are passed, so the only difference is the switched-off
    // picture. The call still succeeds and leaves the picture out.
    ASSERT_EQ(ModifyAddressPerson(person->GetID(), ArgList({{"LastYomi", "い"}}), both), 1);
    EXPECT_TRUE(person->GetProperty("Image")->IsEmpty());
}

// New cards copied from another card get copies of its files; the other
// card must be one the user may read.
TEST_F(AddressCardsFromDraftsTest, CopyFromAnotherCardCopiesItsFiles)
{
    HAddressCompany* source = GetAddressCompanyCard(AddAddressCompany(0, ArgList({{"CompanyName", "S"}, {"CompanyYomi", "す"}})));
    const uint32_t plan = NewFileEntry(source, "plan.pdf");
    source->SetValue(planItem, HValue().SetInt(static_cast<int32_t>(plan)));
    HAddressPerson* model = NewPerson();
    const uint32_t image = NewFileEntry(model, "me.png");
    // The picture is held by the built-in "Image" property and not by a custom field, so this
    // covers the second way a card can refer to a file.
    model->SetProperty("Image", image);
    ASSERT_TRUE(address.Commit(0));
    Actions().clear();

    // The last argument is the id of the card to copy from. The request names no plan, so the
    // value and its file can only come from that card.
    HAddressCompany* company = GetAddressCompanyCard(
        AddAddressCompany(0, ArgList({{"CompanyName", "C"}, {"CompanyYomi", "く"}}), {}, source->GetID()));
    const uint32_t copied = ValueID(company, planItem);
    EXPECT_EQ(FileName(company, copied), "plan.pdf");
    EXPECT_EQ(Actions(), (std::vector<std::string>{"copy " + Card(plan) + " -> " + Card(copied)}));
    Actions().clear();
    HAddressPerson* person =
        GetAddressPersonCard(AddAddressPerson(0, ArgList({{"LastYomi", "い"}}), 0, false, {}, model->GetID()));
    const uint32_t picture = person->GetProperty("Image")->GetDWord();
    EXPECT_EQ(FileName(person, picture), "me.png");
    EXPECT_EQ(Actions(), (std::vector<std::string>{"copy " + Card(image) + " -> " + Card(picture)}));

    // From here on only the owner may read the two cards, so the second user gets 10103 for naming
    // either as the source.
    MakePrivate(source, owner);
    MakePrivate(model, owner);
    EXPECT_EQ(Refused(AddressActor::kSecond,
                      [&] { AddAddressCompany(0, ArgList({{"CompanyName", "D"}, {"CompanyYomi", "で"}}), {}, source->GetID()); }),
              10103);
    EXPECT_EQ(Refused(AddressActor::kSecond,
                      [&] { AddAddressPerson(0, ArgList({{"LastYomi", "え"}}), 0, false, {}, model->GetID()); }),
              10103);
}

// The copy into another book copies the files from where the company
// lies; the source must be readable there and the target writable.
TEST_F(AddressCardsFromDraftsTest, CopyToBookCopiesFilesAndChecksBothBooks)
{
    HTarget* hidden = NewBook("Hidden");
    // The second user is not listed and so gets no right at all. In the closed book the same user
    // can read but not write, and the two rows below need that difference.
    SetAccess(hidden, {{owner, HAccess::kFull}, {admin, HAccess::kFull}});
    HAddressCompany* source = GetAddressCompanyCard(
        AddAddressCompany(hidden->GetID(), ArgList({{"CompanyName", "S"}, {"CompanyYomi", "す"}})));
    const uint32_t plan = NewFileEntry(source, "plan.pdf");
    source->SetValue(planItem, HValue().SetInt(static_cast<int32_t>(plan)));
    // The rows look the card up by id on each call, so they do not depend on a pointer that was
    // taken before earlier rows ran.
    const uint32_t sourceID = source->GetID();
    ASSERT_TRUE(address.Commit(0));
    Actions().clear();

    HAddressCompany* copy = CopyAddressCompanyToBook(openBook, source, words);
    const uint32_t copied = ValueID(copy, planItem);
    EXPECT_NE(copied, plan);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"copy " + Card(plan) + " -> " + Card(copied)}));
    // The source still points to its own entry after the copy.
    EXPECT_EQ(ValueID(source, planItem), plan);

    const ActorCase cases[] = {
        {"from a book the user may not read",
         [&] { CopyAddressCompanyToBook(openBook, GetAddressCompanyCard(sourceID), words); }, 10102, 10103, -1},
        {"into a book the user only reads",
         [&] { CopyAddressCompanyToBook(closedBook, GetAddressCompanyCard(sourceID), words); }, 10102, 15122, -1},
    };
    // Refused() is passed instead of Code(), so a refusal must also leave the main store and the
    // file queue alone. With true the owner runs each row after the administrator, which works
    // because copying does not use up the source.
    ExpectActorCodes(cases, [&](AddressActor actor, const std::function<void()>& call) { return Refused(actor, call); },
                     true);
}

// The shared book's root can deny a user reading; such a user adds nothing
// to it.
TEST_F(AddressCardsFromDraftsTest, AddsToTheSharedBookNeedItsReadRight)
{
    // The second user is left out of the root's access and so may not read the shared book, which
    // gives 10103 before anything is added.
    SetAccess(GetAddressRoot(), {{owner, HAccess::kFull}, {admin, HAccess::kFull}});
    // Drafts belong to the acting user, so both users who reach the draft rows with a login need
    // their own. The guest is refused without one.
    for (AddressActor actor : {AddressActor::kSecond, AddressActor::kAdmin}) {
        ActAs(actor);
        FillCompanyDraft();
        FillPersonDraft(0, 0, false);
    }
    // The rows depend on their order for the administrator: making the company empties its company
    // draft. The person row therefore passes true for noCompany and needs only the person draft.
    const ActorCase cases[] = {
        {"company", [&] { AddAddressCompany(0, ArgList({{"CompanyName", "A"}, {"CompanyYomi", "あ"}})); }, 10102,
         10103, -1},
        {"person", [&] { AddAddressPerson(0, ArgList({{"LastYomi", "い"}}), 0, false); }, 10102, 10103, -1},
        {"company from the draft", [&] { AddAddressCompanyFromDraft(0, words); }, 10102, 10103, -1},
        {"person from the draft", [&] { AddAddressPersonFromDraft(0, words, true); }, 10102, 10103, -1},
    };
    // With false the owner does not run the rows; its own drafts were not filled in this test.
    ExpectActorCodes(cases, [&](AddressActor actor, const std::function<void()>& call) { return Refused(actor, call); },
                     false);
}

}  // namespace

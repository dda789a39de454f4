// Company cards: the signs handed out and found again, the order of the
// field errors with nothing written before them, the three indexes after
// adds, changes and deletions, the search texts given to and taken from
// persons, the report links, and who may change a company of which book.
#include <functional>
#include <string>
#include <vector>

#include "AddressAccessFixture.h"
#include "AddressActorTable.h"
#include "AddressArgList.h"
#include "QVObject/address/AddressCompanies.h"
#include "QVObject/address/AddressLists.h"
#include "TXTools/values/HDate.h"
#include "objects/access/HAccess.h"
#include "QVObject/common/PropertyText.h"
#include "objects/model/HMap.h"

namespace {

// Adds to the two-book fixture what company tests share: argument lists as the add and modify
// calls take them, the sign settings, lookups in the three indexes and persons linked to a
// company.
class AddressCompaniesTest : public AddressTwoBooks {
protected:
    static ArgList Args(std::initializer_list<std::pair<const char*, const char*>> values) { return ArgList(values); }
    // A complete valid form, of which each test alters the part it is about. "corp" in
    // PrefixSuffix is dropped from the name key, so "Acme Corp" is filed as "acme". A blank sign
    // asks for an assigned one unless signs are typed by hand.
    static ArgList Acme(const char* sign = "")
    {
        return ArgList({{"CompanyName", "Acme Corp"},
                     {"CompanyYomi", "あくめ"},
                     {"CompanyURL", "https://acme.example/"},
                     {"CompanyTel", "03-1234"},
                     {"CompanySign", sign},
                     {"PrefixSuffix", "corp"}});
    }
    HObject* SignSettings() { return GetChildObject(GetAddressCompanyObject(), "Sign", IFACE_TARGET, "Object"); }
    // What lies under a key differs by index: the sign index holds the company itself, the reading
    // and name indexes hold a collection to be read with Listed.
    HObject* Under(HObject* index, const char* key) { return InterfaceOf<HMap>(index)->Lookup(HValue().SetString(key)); }
    // The ids filed under the key of a reading or name index.
    static std::vector<uint32_t> Listed(HObject* found)
    {
        // Without a collection the list stays empty, so a key that is gone and a key with no cards
        // left compare the same.
        std::vector<uint32_t> ids;
        if (auto* rows = InterfaceOf<HCollection>(found)) {
            for (HIterator* it = rows->GetIterator(); it->HasNext();)
                ids.push_back(it->GetNext()->GetID());
        }
        return ids;
    }
    HAddressPerson* PersonOf(HAddressCompany* company, std::initializer_list<std::pair<const char*, const char*>> values)
    {
        HAddressPerson* person = NewPerson(values);
        // All persons get the same key, so the key cannot decide the order in which a company
        // lists them.
        person->SetProperty("Key", "k");
        EXPECT_TRUE(LinkPersonToCompany(person, company));
        return person;
    }
};

TEST_F(AddressCompaniesTest, AssignedSignsArePaddedToTheOrderAndSkipTakenNumbers)
{
    struct Case {
        int32_t order;
        int32_t max;
        const char* sign;
    };
    // Max is the last number used and Order the width to fill with zeros. Order 0 means five
    // digits, so 41 gives "00042"; a negative order pads nothing. Order is a minimum, never a cut:
    // width 3 after 999 gives "1000".
    const Case cases[] = {{0, 41, "00042"}, {3, 999, "1000"}, {1, 41, "42"}, {2, 4, "05"}, {-1, 6, "7"}};
    HObject* settings = SignSettings();
    HObject* index = GetAddressSignIndex();
    for (const Case& c : cases) {
        settings->SetProperty("Order", c.order);
        settings->SetProperty("Max", c.max);
        HAddressCompany* company = NewCompany();
        AssignCompanySign(company, index, settings);
        EXPECT_EQ(PropertyText(company, "Sign"), c.sign) << c.order;
        // Assigning also files the company in the index, so the caller must not add it a second
        // time.
        EXPECT_EQ(Under(index, c.sign), company) << c.order;
        EXPECT_EQ(settings->GetProperty("Max")->GetInt(), c.max + 1);
    }
    // Hand-entered signs 00043 and 00044 are passed over.
    settings->SetProperty("Order", 0);
    // The next number would be 43, but "00043" and "00044" are in the index, so the search goes on
    // to 45. Max then becomes 45, and the passed numbers are not tried again.
    settings->SetProperty("Max", 42);
    // An entry in the index is enough to take a sign; these companies carry no "Sign" property
    // themselves.
    for (const char* taken : {"00043", "00044"})
        ASSERT_EQ(InterfaceOf<HMap>(index)->Add(HValue().SetString(taken), NewCompany()), 1);
    HAddressCompany* next = NewCompany();
    AssignCompanySign(next, index, settings);
    EXPECT_EQ(PropertyText(next, "Sign"), "00045");
    EXPECT_EQ(settings->GetProperty("Max")->GetInt(), 45);
    // Signs wider than any small buffer keep all their digits, one per company.
    settings->SetProperty("Order", 40);
    // Width 40 gives 39 zeros and then 7. The second company must get 8: if the text were cut
    // short, the digit that tells the two apart would be lost.
    settings->SetProperty("Max", 6);
    for (const char* last : {"7", "8"}) {
        HAddressCompany* wide = NewCompany();
        AssignCompanySign(wide, index, settings);
        EXPECT_EQ(PropertyText(wide, "Sign"), std::string(39, '0') + last);
    }
}

TEST_F(AddressCompaniesTest, SignLookupRetriesWithZerosUpToNineCharacters)
{
    HObject* index = GetAddressSignIndex();
    // Stores the sign on the card and files the card under the same text, as both belong together
    // for a signed company.
    auto file = [&](const char* sign) {
        HAddressCompany* company = NewCompany({{"Sign", sign}});
        EXPECT_EQ(InterfaceOf<HMap>(index)->Add(HValue().SetString(sign), company), 1);
        return company;
    };
    HAddressCompany* padded = file("00012");
    HAddressCompany* plain = file("7");
    HAddressCompany* nine = file("000000033");
    // Ten characters long, one more than the retry goes, so the short form "44" must not find it.
    file("0000000044");
    struct Case {
        const char* text;
        bool retry;
        HAddressCompany* found;
    };
    // The retry puts zeros in front until a sign matches: "12" reaches "00012", and "33" reaches
    // "000000033" at nine characters. Zeros are added but not taken away, so "0007" does not find
    // "7". Blank text and text with a letter find nothing here.
    const Case cases[] = {
        {"00012", false, padded}, {"12", false, nullptr}, {"12", true, padded},  {"012", true, padded},
        {"7", false, plain},      {"0007", true, nullptr}, {"07", true, nullptr},  {"33", true, nine},    {"44", true, nullptr},
        {"x12", true, nullptr},   {"000", true, nullptr}, {"", true, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindCompanyBySign(c.text, c.retry), c.found) << c.text << " retry " << c.retry;
}

TEST_F(AddressCompaniesTest, AddFilesTheCardInItsIndexesAndBook)
{
    // The form has no sign, so the number after 41 is assigned and padded to "00042".
    SignSettings()->SetProperty("Max", 41);
    const uint32_t id = AddAddressCompany(openBook, Acme());
    HAddressCompany* company = GetAddressCompanyCard(id);
    EXPECT_EQ(PropertyText(company, "Name"), "Acme Corp");
    // The name key is in lower case without "corp"; the reading key below is the hiragana turned
    // into half-width katakana. The indexes are searched by these keys, not by the text typed.
    EXPECT_EQ(PropertyText(company, "NameKey"), "acme");
    EXPECT_EQ(PropertyText(company, "Key"), "ｱｸﾒ");
    EXPECT_EQ(PropertyText(company, "Tel"), "03-1234");
    EXPECT_EQ(PropertyText(company, "Sign"), "00042");
    EXPECT_EQ(company->GetProperty("UID")->GetDWord(), owner->GetID());
    EXPECT_EQ(GetCardBookID(company), openBook);
    // The name index lists the companies of the request's book.
    host.parameters.Add("BID")->GetValue().SetInt(static_cast<int32_t>(openBook));
    EXPECT_EQ(Listed(Under(GetAddressCompanyIndex(), "ｱｸﾒ")), std::vector<uint32_t>{id});
    EXPECT_EQ(Listed(Under(GetAddressNameIndex(), "acme")), std::vector<uint32_t>{id});
    EXPECT_EQ(FindCompanyBySign("42", true), company);
    ASSERT_TRUE(address.Commit(0));
    // Reopening makes the following searches work on what was committed, not on objects still in
    // memory. The old card pointer is not used after this.
    ReopenAddress(3);
    // The prefix words are passed again because the search has to build the same key "acme" from
    // the name.
    EXPECT_EQ(FindCompanyByName(openBook, "Acme Corp", "", Args({{"PrefixSuffix", "corp"}})), id);
    EXPECT_EQ(FindCompanyByName(0, "Acme Corp", "", Args({{"PrefixSuffix", "corp"}})), 0u);
    // Section and exact spelling count as well as the key: "Sales" does not match a card without a
    // section, and "ACME Corp" fails although its key would be "acme" too.
    EXPECT_EQ(FindCompanyByName(openBook, "Acme Corp", "Sales", Args({{"PrefixSuffix", "corp"}})), 0u);
    EXPECT_EQ(FindCompanyByName(openBook, "ACME Corp", "", Args({{"PrefixSuffix", "corp"}})), 0u);
}

// Each refusal is raised before the card exists: the store is unchanged.
TEST_F(AddressCompaniesTest, FieldErrorsComeInTheirOrderBeforeAnythingIsWritten)
{
    struct Case {
        const char* what;
        std::initializer_list<std::pair<const char*, const char*>> values;
        int code;
    };
    // Several rows carry more than one error to fix the order: a blank name wins over a script
    // link, and a script link wins over a blank reading. The ideographic space U+3000 counts as
    // blank. A lone "ー" is refused because long marks are dropped from the reading key, which
    // would leave nothing.
    const Case cases[] = {
        {"blank name", {{"CompanyName", " \u3000"}, {"CompanyURL", "javascript:x"}, {"CompanyYomi", ""}}, 10204},
        {"script link", {{"CompanyName", "A"}, {"CompanyURL", "javascript:alert(1)"}, {"CompanyYomi", ""}}, 14005},
        {"blank reading", {{"CompanyName", "A"}, {"CompanyYomi", "  "}}, 10204},
        {"reading not kana", {{"CompanyName", "A"}, {"CompanyYomi", "漢字"}}, 14003},
        {"reading of marks only", {{"CompanyName", "A"}, {"CompanyYomi", "ー"}}, 14003},
        {"taken sign", {{"CompanyName", "A"}, {"CompanyYomi", "あ"}, {"CompanySign", "S1"}}, 15102},
    };
    // The holder is filed directly under "S1", which is enough for the last row to meet a taken
    // sign.
    HAddressCompany* holder = NewCompany();
    ASSERT_EQ(InterfaceOf<HMap>(GetAddressSignIndex())->Add(HValue().SetString("S1"), holder), 1);
    for (const Case& c : cases) {
        const ArgList args(c.values);
        EXPECT_EQ(Code(AddressActor::kOwner, [&] { AddAddressCompany(0, args); }), c.code) << c.what;
    }
}

TEST_F(AddressCompaniesTest, RequiredFieldsAndSignsAreRefusedWhenBlank)
{
    GetChildObject(GetAddressCompanyObject(), "Tel", IFACE_TARGET, "Object")->SetProperty("Necessary", 1);
    ArgList noTel = Args({{"CompanyName", "A"}, {"CompanyYomi", "あ"}, {"CompanyTel", " "}});
    // A single space does not satisfy a required field.
    EXPECT_EQ(Code(AddressActor::kOwner, [&] { AddAddressCompany(0, noTel); }), 10204);
    GetChildObject(GetAddressCompanyObject(), "Tel", IFACE_TARGET, "Object")->SetProperty("Disable", 1);
    // Disable outranks Necessary: once the field is off, the same blank value passes, and -1 says
    // that no error was raised.
    EXPECT_EQ(Code(AddressActor::kOwner, [&] { AddAddressCompany(0, noTel); }), -1);

    // With Manual set, signs are typed by the user and a blank one is not replaced by a number.
    // Necessary then decides whether blank is refused.
    SignSettings()->SetProperty("Manual", 1);
    SignSettings()->SetProperty("Necessary", 1);
    ArgList noSign = Args({{"CompanyName", "B"}, {"CompanyYomi", "い"}});
    EXPECT_EQ(Code(AddressActor::kOwner, [&] { AddAddressCompany(0, noSign); }), 10204);
    SignSettings()->RemoveProperty("Necessary");
    const uint32_t id = AddAddressCompany(0, noSign);
    // Neither refused nor numbered: the card is simply stored without a sign.
    EXPECT_TRUE(GetAddressCompanyCard(id)->GetProperty("Sign")->IsEmpty());
}

TEST_F(AddressCompaniesTest, ModifyRekeysTheIndexesAndTheSign)
{
    const uint32_t id = AddAddressCompany(0, Acme("S1"));
    HAddressCompany* company = GetAddressCompanyCard(id);
    HAddressPerson* person = PersonOf(company, {{"LastName", "P"}});
    ASSERT_TRUE(address.Commit(0));

    // The sign stays "S1", so the check for taken signs must not trip over the company's own
    // entry.
    ArgList renamed = Acme("S1");
    renamed.Find("CompanyName")->GetValue().SetString("Beta Corp");
    renamed.Find("CompanyYomi")->GetValue().SetString("べーた");
    ASSERT_EQ(ModifyAddressCompany(id, renamed), 1);
    // The old keys must be emptied as well as the new ones filled, or the company would still be
    // found under its former name.
    EXPECT_TRUE(Listed(Under(GetAddressCompanyIndex(), "ｱｸﾒ")).empty());
    // "べーた" becomes "ﾍﾞﾀ": the long mark is dropped, and the voiced mark is a character of its own
    // in half-width katakana.
    EXPECT_EQ(Listed(Under(GetAddressCompanyIndex(), "ﾍﾞﾀ")), std::vector<uint32_t>{id});
    EXPECT_EQ(Listed(Under(GetAddressNameIndex(), "beta")), std::vector<uint32_t>{id});
    EXPECT_TRUE(Listed(Under(GetAddressNameIndex(), "acme")).empty());
    EXPECT_EQ(FindCompanyBySign("S1", false), company);
    // Persons keep a copy of their company's search text, so a change to the company has to reach
    // each linked person.
    EXPECT_EQ(PropertyText(person, "SearchCompany"), PropertyText(company, "SearchCompany"));
    EXPECT_NE(PropertyText(person, "SearchCompany").find("Beta Corp\n"), std::string::npos);

    // A new sign moves the card; the old one is free again.
    ASSERT_EQ(ModifyAddressCompany(id, Acme("S2")), 1);
    EXPECT_EQ(FindCompanyBySign("S2", false), company);
    EXPECT_EQ(FindCompanyBySign("S1", false), nullptr);
    // Taken by another card: refused before anything changes.
    HAddressCompany* other = NewCompany();
    ASSERT_EQ(InterfaceOf<HMap>(GetAddressSignIndex())->Add(HValue().SetString("S3"), other), 1);
    EXPECT_EQ(Code(AddressActor::kOwner, [&] { ModifyAddressCompany(id, Acme("S3")); }), 15102);
    // Cleared while signs are typed by hand: out of the sign index.
    SignSettings()->SetProperty("Manual", 1);
    ASSERT_EQ(ModifyAddressCompany(id, Acme("")), 1);
    // A cleared sign needs three things undone: the index entry, the property and the relation
    // back to the index.
    EXPECT_EQ(FindCompanyBySign("S2", false), nullptr);
    EXPECT_TRUE(company->GetProperty("Sign")->IsEmpty());
    EXPECT_EQ(company->GetRelation("SignIndex"), nullptr);
    // Without a sign and handed out automatically: one is assigned.
    SignSettings()->RemoveProperty("Manual");
    ASSERT_EQ(ModifyAddressCompany(id, Acme("")), 1);
    // No number was handed out in this test before, so the first is 1, padded to the five digits
    // used when no order is set.
    EXPECT_EQ(PropertyText(company, "Sign"), "00001");
    EXPECT_EQ(Code(AddressActor::kOwner, [&] { ModifyAddressCompany(9999, Acme()); }), 501);
}

TEST_F(AddressCompaniesTest, DeleteKeepsThePersonsWithoutTheCompany)
{
    const uint32_t id = AddAddressCompany(0, Acme());
    HAddressPerson* person = PersonOf(GetAddressCompanyCard(id), {{"LastName", "P"}});
    // The id is kept because the card has to be fetched anew after the store is reopened.
    const uint32_t personID = person->GetID();
    ASSERT_TRUE(address.Commit(0));
    EXPECT_TRUE(DeleteAddressCompany(id));
    // Deleting an unknown company is answered with false and raises no error.
    EXPECT_FALSE(DeleteAddressCompany(id));
    ASSERT_TRUE(address.Commit(0));
    ReopenAddress(3);
    EXPECT_EQ(FindAddressCompanyCard(id), nullptr);
    HAddressPerson* kept = FindAddressPersonCard(personID);
    ASSERT_NE(kept, nullptr);
    // The text of a person without a company is one line break, not an empty string.
    EXPECT_EQ(PropertyText(kept, "SearchCompany"), "\n");
    EXPECT_EQ(kept->GetRelation("Company"), nullptr);
    EXPECT_TRUE(Listed(Under(GetAddressCompanyIndex(), "ｱｸﾒ")).empty());
    // The assigned sign leaves the index together with the company.
    EXPECT_EQ(FindCompanyBySign("00001", false), nullptr);
}

TEST_F(AddressCompaniesTest, PersonSearchTextsAreSharedOrPerOwner)
{
    HAddressCompany* company = GetAddressCompanyCard(AddAddressCompany(0, Acme()));
    PersonOf(company, {{"LastName", "Shared"}});
    MakePrivate(PersonOf(company, {{"LastName", "Mine"}}), owner);
    HAddressPerson* theirs = MakePrivate(PersonOf(company, {{"LastName", "Theirs"}}), second);
    MakePrivate(PersonOf(company, {{"LastName", "Mine2"}}), owner);
    // The links were made directly on the cards, so the company's texts are rebuilt by this call
    // before they are compared.
    UpdateCompanySearchPerson(company);
    EXPECT_EQ(PropertyText(company, "SearchPerson"), "Shared\n\n");
    // Names of private persons go into a property of their owner, "Search" followed by the user
    // id, so that the shared text does not reveal them.
    const std::string mine = "Search" + std::to_string(owner->GetID());
    const std::string their = "Search" + std::to_string(second->GetID());
    // Each person adds a name line and a blank reading line, and both of the owner's persons end
    // up in one text.
    EXPECT_EQ(PropertyText(company, mine.c_str()), "Mine\n\nMine2\n\n");
    EXPECT_EQ(PropertyText(company, their.c_str()), "Theirs\n\n");
    // An owner whose last private person left keeps no text here.
    theirs->RemoveRelation("Company");
    UpdateCompanySearchPerson(company);
    // The property is removed, not just left with its old text; otherwise a search would still hit
    // a person who is gone.
    EXPECT_TRUE(company->GetProperty(their.c_str())->IsEmpty());
    EXPECT_EQ(PropertyText(company, mine.c_str()), "Mine\n\nMine2\n\n");
}

TEST_F(AddressCompaniesTest, MoveTakesSharedPersonsAndLeavesPrivateOnesBehind)
{
    const uint32_t id = AddAddressCompany(0, Acme());
    HAddressCompany* company = GetAddressCompanyCard(id);
    HAddressPerson* shared = PersonOf(company, {{"LastName", "Shared"}});
    HAddressPerson* mine = MakePrivate(PersonOf(company, {{"LastName", "Mine"}}), owner);
    ArgList args = Args({{"Members", std::to_string(second->GetID()).c_str()}});
    // Membership files the company in the second user's own index, which the move has to carry
    // along.
    SetCompanyMembers(id, args);
    ASSERT_TRUE(address.Commit(0));
    const uint32_t ids[] = {id};
    MoveAddressCompanies(openBook, ids, 1);
    EXPECT_EQ(GetCardBookID(company), openBook);
    // The shared person changes book with the company and stays linked. The private one loses the
    // link, and its copied company text is reset to a lone line break.
    EXPECT_EQ(GetCardBookID(shared), openBook);
    EXPECT_EQ(shared->GetRelation("Company"), company);
    EXPECT_EQ(mine->GetRelation("Company"), nullptr);
    EXPECT_EQ(PropertyText(mine, "SearchCompany"), "\n");
    // Each member's index exists per book, so the entry must appear under the new book and vanish
    // under book 0.
    EXPECT_EQ(Listed(Under(GetAddressUserCompanyIndex(openBook, second->GetID()), "ｱｸﾒ")), std::vector<uint32_t>{id});
    EXPECT_TRUE(Listed(Under(GetAddressUserCompanyIndex(0, second->GetID()), "ｱｸﾒ")).empty());
    const uint32_t missing[] = {9999};
    // An unknown id gives 15109 here, whereas modifying an unknown company gives 501.
    EXPECT_EQ(Code(AddressActor::kOwner, [&] { MoveAddressCompanies(0, missing, 1); }), 15109);
}

TEST_F(AddressCompaniesTest, CopyGetsANewSignAndTheSourceFields)
{
    HAddressCompany* source = GetAddressCompanyCard(AddAddressCompany(0, Acme("S1")));
    HAddressCompany* copy = CopyAddressCompanyToBook(openBook, source, Args({{"PrefixSuffix", "corp"}}));
    EXPECT_NE(copy, source);
    EXPECT_EQ(PropertyText(copy, "Name"), "Acme Corp");
    EXPECT_EQ(PropertyText(copy, "NameKey"), "acme");
    EXPECT_EQ(PropertyText(copy, "Tel"), "03-1234");
    // The typed sign "S1" used up no number, so the copy receives the first one. Keeping the
    // source's sign would put two companies under one key.
    EXPECT_EQ(PropertyText(copy, "Sign"), "00001");
    EXPECT_EQ(GetCardBookID(copy), openBook);
    // While the request names no book the index is that of book 0 and lists the source alone; with
    // BID set, the same call answers with the copy alone.
    EXPECT_EQ(Listed(Under(GetAddressNameIndex(), "acme")), std::vector<uint32_t>{source->GetID()});
    host.parameters.Add("BID")->GetValue().SetInt(static_cast<int32_t>(openBook));
    EXPECT_EQ(Listed(Under(GetAddressNameIndex(), "acme")), std::vector<uint32_t>{copy->GetID()});
}

TEST_F(AddressCompaniesTest, ReportLinksAreNewestFirstAndLaterAddedFirstOnOneDate)
{
    const uint32_t id = AddAddressCompany(0, Acme());
    EXPECT_EQ(AddCompanyReport(id, HDate{2024, 5, 1}, 1), 1);
    EXPECT_EQ(AddCompanyReport(id, HDate{2024, 6, 1}, 2), 1);
    EXPECT_EQ(AddCompanyReport(id, HDate{2024, 5, 1}, 3), 1);
    // February 30 and the empty date are refused by an exception, so report 4 must not show up in
    // the list below.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { AddCompanyReport(id, HDate{2024, 2, 30}, 4); }), 10401);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { AddCompanyReport(id, HDate::None(), 4); }), 10401);
    // For an unknown company the result is 0 and nothing is thrown.
    EXPECT_EQ(AddCompanyReport(9999, HDate{2024, 5, 1}, 5), 0);
    std::vector<int32_t> order;
    auto* reports = InterfaceOf<HCollection>(GetAddressCompanyCard(id)->GetObject("Reports"));
    for (HIterator* it = reports->GetIterator(); it->HasNext();)
        order.push_back(it->GetNext()->GetProperty("RID")->GetInt());
    // Report 2 has the latest date. Reports 1 and 3 share May 1, and 3 comes first because it was
    // added later.
    EXPECT_EQ(order, (std::vector<int32_t>{2, 3, 1}));
    ASSERT_NE(FindCompanyReport(id, 3), nullptr);
    EXPECT_TRUE(RemoveCompanyReport(id, 3));
    EXPECT_EQ(FindCompanyReport(id, 3), nullptr);
    // The link is already gone, so a second removal reports false.
    EXPECT_FALSE(RemoveCompanyReport(id, 3));
}

// Every changing operation on a company of a book that the second user may
// only read, and adds into it: refused before anything is touched.
TEST_F(AddressCompaniesTest, OnlyTheBooksWritersChangeItsCompanies)
{
    // One company lies in the closed book and one is private to the owner, which keeps the two
    // reasons for refusal apart: 15122 for the book, 10103 for the private card.
    const uint32_t id = AddAddressCompany(closedBook, Acme());
    HAddressCompany* mine = MakePrivate(GetAddressCompanyCard(AddAddressCompany(0, Acme())), owner);
    const uint32_t mineID = mine->GetID();
    const uint32_t ids[] = {id};
    const uint32_t privateIDs[] = {mineID};
    // Each row gives the codes expected from three actors, with -1 for an accepted call. "copy
    // into" shows the order of the checks: its source is private and its target closed, and the
    // second actor gets the book's 15122 before the private card's 10103.
    const ActorCase cases[] = {
        {"add", [&] { AddAddressCompany(closedBook, Acme()); }, 10102, 15122, -1},
        {"modify", [&] { ModifyAddressCompany(id, Acme()); }, 10102, 15122, -1},
        {"members", [&] { SetCompanyMembers(id, Args({{"Members", "1"}})); }, 10102, 15122, -1},
        {"copy into", [&] { CopyAddressCompanyToBook(closedBook, GetAddressCompanyCard(mineID), Acme()); }, 10102,
         15122, 10103},
        {"copy a private one", [&] { CopyAddressCompanyToBook(0, GetAddressCompanyCard(mineID), Acme()); }, 10102,
         10103, 10103},
        {"modify a private one", [&] { ModifyAddressCompany(mineID, Acme()); }, 10102, 10103, 10103},
        {"move out", [&] { MoveAddressCompanies(openBook, ids, 1); }, 10102, 15122, -1},
        {"move a private one", [&] { MoveAddressCompanies(openBook, privateIDs, 1); }, 10102, 10103, 10103},
        {"delete", [&] { DeleteAddressCompany(id); }, 10102, 15122, -1},
    };
    // The lambda hands each actor and call to Code, which yields the error code that is compared
    // with the row.
    ExpectActorCodes(cases, [&](AddressActor actor, const std::function<void()>& call) { return Code(actor, call); },
                     true);
}

}  // namespace


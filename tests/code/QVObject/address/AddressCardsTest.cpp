// The address cards' computed properties: names, readings, display names,
// search texts under the field settings, read permission and time stamps.
#include <string>

#include "AddressTestSupport.h"
#include "objects/model/HCollection.h"
#include "objects/model/HVector.h"

namespace {

// A null string comes back as "", since building a std::string from null is undefined. A property
// without text and one holding "" therefore look alike here; tests that care about presence ask
// IsEmpty instead.
std::string Text(HObject* card, const char* name)
{
    const char* text = card->GetProperty(name)->GetString();
    return text ? text : "";
}

// Permission is told by presence: a readable card answers "Readable" with some value, an
// unreadable one with an empty property.
bool Readable(HObject* card)
{
    return !card->GetProperty("Readable")->IsEmpty();
}

class AddressCardsTest : public AddressTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, and the users are committed to the main store before
        // one of them becomes the request's user.
        AddressTest::SetUp();
        alice = NewUser("Alice");
        bob = NewUser("Bob");
        ASSERT_TRUE(main.Commit(0));
        As(alice);
    }
    // Switches the field of "Company" or "Person" off.
    void SwitchOff(HTarget* settings, const char* field)
    {
        // Each field has its own settings object below the card type's settings, so switching one
        // field off leaves the others as they are.
        GetChildObject(settings, field, IFACE_TARGET, "Object")->SetProperty("Disable", 1);
    }
    // A custom field definition of the type in the settings' "Items"; its id.
    uint32_t AddItem(HTarget* settings, const char* type)
    {
        HObject* items = GetChildObject(settings, "Items", IFACE_COLLECTION, "List");
        HPersist* field = address.CreateObject("Object");
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns an id.
        EXPECT_EQ(InterfaceOf<HCollection>(items)->Add(field), 1);
        field->SetProperty("Type", type);
        // Cards keep the value of a custom field under this id, so tests pass it to SetValue.
        return field->GetID();
    }

    HTarget* alice = nullptr;
    HTarget* bob = nullptr;
};

TEST_F(AddressCardsTest, PersonNameAndReadingJoinTheirParts)
{
    struct Case {
        const char* last;
        const char* first;
        const char* lastYomi;
        const char* firstYomi;
        const char* name;
        const char* yomi;
    };
    // The name puts a blank between its parts only when both are there; the reading always puts
    // one. With only "Taro"/"taro" the name is "Taro" but the reading is " taro".
    const Case cases[] = {
        {"Yamada", "Taro", "yamada", "taro", "Yamada Taro", "yamada taro"},
        {"Yamada", "", "", "", "Yamada", " "},  // no trailing blank; the reading keeps its blank
        {"", "Taro", "", "taro", "Taro", " taro"},
        {"", "", "", "", "", " "},
    };
    for (const Case& c : cases) {
        HAddressPerson* person =
            NewPerson({{"LastName", c.last}, {"FirstName", c.first}, {"LastYomi", c.lastYomi}, {"FirstYomi", c.firstYomi}});
        // The odd spellings "name" and "YOMI" are deliberate: computed properties answer whatever
        // the case.
        EXPECT_EQ(Text(person, "name"), c.name) << c.last << "/" << c.first;
        EXPECT_EQ(Text(person, "YOMI"), c.yomi) << c.lastYomi << "/" << c.firstYomi;
    }
}

TEST_F(AddressCardsTest, ComputedNamesAnswerInAnyCaseButOnlyWhole)
{
    // "Named", "N" and "Yomix" are stored properties that extend or shorten a computed name. They
    // must come back as stored, so a prefix comparison in the lookup would break this test.
    HAddressPerson* person =
        NewPerson({{"LastName", "Yamada"}, {"FirstName", "Taro"}, {"Named", "kept"}, {"N", "short"}, {"Yomix", "y"}});
    HAddressCompany* company = NewCompany({{"Name", "Acme"}, {"LongNames", "kept"}});
    const struct {
        HObject* card;
        const char* name;
        const char* expected;
    } cases[] = {
        {person, "Name", "Yamada Taro"},  {person, "nAmE", "Yamada Taro"}, {person, "NAME", "Yamada Taro"},
        {person, "Named", "kept"},        {person, "Nam", ""},             {person, "N", "short"},
        {person, "Yomix", "y"},           {person, "Yom", ""},             {company, "LONGNAME", "Acme "},
        {company, "LongNames", "kept"},   {company, "LongNam", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.card, c.name), c.expected) << c.name;
    EXPECT_TRUE(Readable(person));
    EXPECT_FALSE(person->GetProperty("readable")->IsEmpty());
    // One letter too many is an ordinary property name, and nothing is stored under it.
    EXPECT_TRUE(person->GetProperty("Readables")->IsEmpty());
}

TEST_F(AddressCardsTest, CompanyLongNameFollowsTheSectionSetting)
{
    HAddressCompany* company = NewCompany({{"Name", "Acme"}, {"Section", "Sales"}});
    HAddressCompany* bare = NewCompany({{"Name", "Acme"}});
    EXPECT_EQ(Text(company, "LongName"), "Acme Sales");
    EXPECT_EQ(Text(bare, "LongName"), "Acme ");  // the blank stays with an empty section
    // The setting is consulted at each reading: the same card, not written in between, goes from
    // "Acme Sales" to "Acme". With the section off, its separating blank goes too.
    SwitchOff(GetAddressCompanyObject(), "Section");
    EXPECT_EQ(Text(company, "LongName"), "Acme");
    std::string name;
    GetCompanyDisplayName(company, name);
    EXPECT_EQ(name, "Acme");
}

TEST_F(AddressCardsTest, PrivateCardsAreReadByTheirOwnerOnly)
{
    // Alice is the request's user from the set-up on, so her private card is readable and Bob's is
    // not.
    HAddressPerson* own = MakePrivate(NewPerson(), alice);
    HAddressPerson* other = MakePrivate(NewPerson(), bob);
    HAddressPerson* open = NewPerson();
    HAddressCompany* company = MakePrivate(NewCompany(), bob);
    EXPECT_TRUE(Readable(own));
    EXPECT_FALSE(Readable(other));
    EXPECT_TRUE(Readable(open));
    EXPECT_FALSE(Readable(company));
    {
        // Within this scope the acting owner takes the place of the request's user for persons:
        // Bob's card opens and Alice's own card closes.
        HActingAddressOwner acting(bob->GetID());
        EXPECT_TRUE(Readable(other));
        EXPECT_FALSE(Readable(own));
        EXPECT_FALSE(Readable(company));  // the acting owner is for persons only
    }
    EXPECT_FALSE(Readable(other));
    // With Bob as the real user the same company opens, so the refusals above came from ownership
    // alone.
    As(bob);
    EXPECT_TRUE(Readable(company));
}

TEST_F(AddressCardsTest, ActingOwnerIsResetWhenAnExceptionLeavesItsScope)
{
    HAddressPerson* other = MakePrivate(NewPerson(), bob);
    try {
        // The throw leaves the block while this object is alive, so only its destructor, run by
        // stack unwinding, can reset the owner.
        HActingAddressOwner acting(bob->GetID());
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    // An id of 0 stands for no acting owner.
    EXPECT_EQ(GetActingAddressOwner(), 0u);
    EXPECT_FALSE(Readable(other));
}

TEST_F(AddressCardsTest, WithoutUserNoPrivateCardIsReadable)
{
    // A card whose owner field was never set must not become readable to a
    // request without user, whose id is 0 as well.
    HAddressPerson* person = NewPerson({{"Private", "1"}});
    HAddressCompany* company = NewCompany({{"Private", "1"}});
    HAddressPerson* open = NewPerson();
    As(nullptr);
    EXPECT_FALSE(Readable(person));
    EXPECT_FALSE(Readable(company));
    // The card not marked private stays readable without a user, so the two refusals come from the
    // private mark.
    EXPECT_TRUE(Readable(open));
}

TEST_F(AddressCardsTest, TimeStampIsTheLaterOfPersonAndCompany)
{
    struct Case {
        int32_t person;
        int32_t company;
        int32_t expected;
    };
    // The later stamp may sit on either side: 100 and 200 give 200, 300 and 200 give 300, and
    // equal stamps give that stamp.
    const Case cases[] = {{100, 200, 200}, {300, 200, 300}, {200, 200, 200}};
    for (const Case& c : cases) {
        HAddressPerson* person = NewPerson({{"Key", "A"}});
        HAddressCompany* company = NewCompany();
        person->SetProperty("MTime", HValue().SetTimeStamp(c.person));
        company->SetProperty("MTime", HValue().SetTimeStamp(c.company));
        ASSERT_TRUE(LinkPersonToCompany(person, company));
        EXPECT_EQ(person->GetProperty("TimeStamp")->GetTimeStamp(), c.expected) << c.person << " " << c.company;
    }
    HAddressPerson* alone = NewPerson();
    EXPECT_TRUE(alone->GetProperty("TimeStamp")->IsEmpty());
}

TEST_F(AddressCardsTest, SearchTextsFollowFieldSettingsAndSkipFileFields)
{
    HTarget* personSettings = GetAddressPersonObject();
    HAddressPerson* person = NewPerson({{"Mail", "a@example.com"}});
    // The name and the reading each end their line even when blank, which gives the two leading
    // line breaks. Other fields add a line only when filled, here just the mail.
    EXPECT_EQ(Text(person, "SearchPerson"), "\n\na@example.com\n");
    SwitchOff(personSettings, "Mail");
    EXPECT_EQ(Text(person, "SearchPerson"), "\n\n");

    HTarget* companySettings = GetAddressCompanyObject();
    const uint32_t text = AddItem(companySettings, "Text");
    const uint32_t file = AddItem(companySettings, "File");
    const uint32_t lowerCaseFile = AddItem(companySettings, "file");  // the type's case does not count
    const uint32_t empty = AddItem(companySettings, "Text");
    HAddressCompany* company =
        NewCompany({{"Name", "Acme"}, {"Yomi", "akume"}, {"Section", "Sales"}, {"Zip", "100"}, {"URL", "http://a"}});
    company->SetValue(file, HValue().SetString("plan.pdf"));
    company->SetValue(lowerCaseFile, HValue().SetString("map.png"));
    company->SetValue(text, HValue().SetString("note"));
    company->SetValue(empty, HValue().SetString(""));
    SwitchOff(companySettings, "Zip");
    // Zip is switched off, both file fields are skipped and the blank custom field adds no line.
    // What is left is name, reading, section, URL and "note", each with its own line break.
    EXPECT_EQ(Text(company, "SearchCompany"), "Acme\nakume\nSales\nhttp://a\nnote\n");

    HAddressPerson* full = NewPerson({{"LastName", "Yamada"}, {"FirstName", "Taro"}, {"LastYomi", "yamada"},
                                      {"FirstYomi", "taro"}, {"Post", "Chief"}, {"Memo", "m"}});
    // Search texts join last and first name without a blank, unlike the "Name" property, which
    // gives "Yamada Taro".
    EXPECT_EQ(Text(full, "SearchPerson"), "YamadaTaro\nyamadataro\nChief\nm\n");
}

TEST_F(AddressCardsTest, SearchTextsAreEmptyWithoutAddressRoot)
{
    HAddressPerson* person = NewPerson({{"Mail", "a@example.com"}});
    HAddressCompany* company = NewCompany({{"Name", "Acme"}});
    // The flag is raised only after both cards are filled, so the empty answers cannot come from
    // blank cards.
    system.storeHidden = true;
    EXPECT_TRUE(person->GetProperty("SearchPerson")->IsEmpty());
    EXPECT_TRUE(company->GetProperty("SearchCompany")->IsEmpty());
}

TEST_F(AddressCardsTest, RemovingSearchDoesNotMarkTheCompanyModified)
{
    HAddressCompany* company = NewCompany({{"Name", "Acme"}});
    // "Search7" merely begins like "Search" and must outlive its removal, as the last check shows.
    company->SetProperty("Search7", "private text");
    company->SetProperty("Search", "old");
    company->SetProperty("Other", "x");
    ASSERT_TRUE(address.Commit(0));
    for (const char* name : {"Search", "SEARCH"}) {
        // The property is stored again and committed in each round, so that the removal is the
        // only thing that could leave a change behind.
        company->SetProperty("Search", "old");
        ASSERT_TRUE(address.Commit(0));
        company->RemoveProperty(name);
        EXPECT_TRUE(company->GetProperty("Search")->IsEmpty());
        EXPECT_FALSE(address.HasChanges()) << name;
    }
    // The counter-check: removing an ordinary property does count as a change, so HasChanges is
    // able to report one.
    company->RemoveProperty("Other");
    EXPECT_TRUE(address.HasChanges());
    EXPECT_EQ(Text(company, "Search7"), "private text");
}

}  // namespace

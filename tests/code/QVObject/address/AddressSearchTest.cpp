// The address search against a brute-force filter written here from the
// matching rules: random companies and persons (shared, in an open and in a
// closed book, private to two users, with custom fields, a switched-off
// field and stored search texts), random words over the properties "All",
// "Person", "Company", named fields and item columns, and random queries of
// conditions over every operator on allowed fields, forbidden fields
// (other users' search texts, owner ids, relations) and the fields of the
// other side in the cross-card mode. Forbidden fields never match.
#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "AddressViewersFixture.h"
#include "QVObject/address/HAddressStringRelation.h"
#include "QVObject/common/HSearchCondition.h"
#include "objects/access/HAccess.h"
#include "objects/model/HMap.h"

namespace {

using address_keys::Pick;
using address_keys::Random;

std::string Lower(std::string text)
{
    // tolower takes an int in the range of unsigned char or EOF; a plain char above 127 may be
    // negative, so it goes through unsigned char first.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// ASCII case-insensitive containment; an empty word is in nothing.
bool In(const std::string& text, const std::string& word)
{
    // std::string::find gives position 0 for an empty word, so without the first test an empty
    // word would match every text.
    return !word.empty() && Lower(text).find(Lower(word)) != std::string::npos;
}

std::string Text(HObject* object, const char* name)
{
    // GetString may give null for a property that is not set. Building a std::string from null is
    // undefined, so null becomes "".
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

bool StartsNoCase(const std::string& text, const std::string& prefix)
{
    // The length is compared first, so a text shorter than the prefix is refused. A text equal to
    // the prefix passes, which leaves callers that cut the prefix off with an empty rest.
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

// The words overlap on purpose when joined: "ab" and "cd" give "abcd", which also holds "bc". "ab"
// and "Ab", or "A-1" and "a-", differ in case, so a search that minds case would be caught.
const std::vector<std::string> kWords = {"ab", "Ab", "bc", "cd", "x1", "A-1", "a-", "yz", "q", "12", "7"};
// Fields a condition may name on a company. "Fax" is listed although SetUp switches it off; Own
// refuses it in a separate step.
const std::vector<std::string> kCompanyAllowed = {"Name", "Yomi", "Sign", "Section", "Zip", "Address",
                                                  "Tel", "Fax", "URL", "RoutePath", "RouteTime", "RouteFare",
                                                  "CTime", "MTime", "Creator", "Modifier"};
// The same for persons, where "Memo" is the field that is listed but switched off.
const std::vector<std::string> kPersonAllowed = {"LastName", "FirstName", "LastYomi", "FirstYomi", "Name",
                                                 "Yomi", "Post", "Tel", "Mail", "Memo", "CTime", "MTime",
                                                 "Creator", "Modifier"};

class AddressSearchTest : public AddressViewers {
protected:
    // With 30 companies, 120 persons and about three persons in four linked, a company has about
    // three persons on average, so the cross-card searches have something to find.
    static constexpr int kCompanies = 30;
    static constexpr int kPersons = 120;

    void SetUp() override
    {
        // The order matters: the base fixture comes first, then the custom fields whose IDs the
        // cards store values under, then the companies, and the persons last because MakePerson
        // links to entries of the companies vector.
        AddressViewers::SetUp();
        personText = Field(1, "Text");
        personFile = Field(1, "file");  // a file item whatever the case of its type
        companyText = Field(0, "Text");
        // Switched off: a word or a condition never finds them.
        Off(GetAddressPersonObject(), "Memo");
        Off(GetAddressCompanyObject(), "Fax");
        // A fixed seed gives the same cards on each run, so a failing round can be repeated.
        Random random(8105);
        for (int i = 0; i < kCompanies; ++i)
            companies.push_back(MakeCompany(random, i));
        for (int i = 0; i < kPersons; ++i)
            persons.push_back(MakePerson(random, i));
        ASSERT_TRUE(address.Commit(0));
    }

    uint32_t Field(int type, const char* kind)
    {
        // Type 0 is the company side and 1 the person side. The returned ID is the key for
        // SetValue and GetValue on a card, and the number a condition carries in "IID".
        auto* field = dynamic_cast<HTarget*>(address.CreateObject("Object"));
        EXPECT_EQ(InterfaceOf<HCollection>(GetAddressItemList(type))->Add(field), 1);
        field->SetProperty("Type", kind);
        return field->GetID();
    }
    void Off(HTarget* settings, const char* name)
    {
        // The switch is an object stored in the settings under the field's own name, with
        // "Disable" set to 1.
        auto* field = dynamic_cast<HTarget*>(address.CreateObject("Object"));
        EXPECT_EQ(settings->SetObject(name, field), 1);
        field->SetProperty("Disable", 1);
    }
    std::string Words(Random& random, int most)
    {
        std::string text;
        // Draws from none up to the given number of words and joins them without a space. Empty
        // texts therefore occur too, and matches can run across a word boundary.
        for (int n = Pick(random, most + 1); n > 0; --n)
            text += kWords[Pick(random, static_cast<int>(kWords.size()))];
        return text;
    }
    void Place(Random& random, HRecord* card, bool company)
    {
        PlaceRandomly(random, card, company);
        // One of four times a minute apart, 1700000000 to 1700000180. RandomCondition draws its
        // dates from the same four, so equal, earlier and later times all come up.
        card->SetProperty("CTime", HValue().SetTimeStamp(1700000000 + 60 * Pick(random, 4)));
    }
    HAddressCompany* MakeCompany(Random& random, int i)
    {
        HAddressCompany* company = NewCompany();
        for (const char* name : {"Name", "Yomi", "Section", "Zip", "Address", "Tel", "Fax", "URL"})
            company->SetProperty(name, Words(random, 2).c_str());
        // A sign matches only as a whole, so half of the companies get the fixed "A-1", one of the
        // search words, to make such hits frequent.
        company->SetProperty("Sign", Pick(random, 2) ? "A-1" : Words(random, 1).c_str());
        company->SetValue(companyText, HValue().SetString(Words(random, 2).c_str()));
        // Half of the companies have no "SearchPerson" at all, because PropertyWord goes a
        // different way when that text is empty.
        if (Pick(random, 2))
            company->SetProperty("SearchPerson", Words(random, 3).c_str());
        // Both users get a stored text on every company. Whoever is acting, the other one's text
        // is there and would show up as an extra hit if the search read it.
        company->SetProperty(("Search" + std::to_string(owner->GetID())).c_str(), Words(random, 3).c_str());
        company->SetProperty(("Search" + std::to_string(second->GetID())).c_str(), Words(random, 3).c_str());
        Place(random, company, true);
        // The keys run from 1000 to 1029, all of four digits, so their order as text is also the
        // order of creation. Expected relies on this when it walks the vector. Persons use 5000 to
        // 5119 for the same reason.
        company->SetProperty("Key", std::to_string(1000 + i).c_str());
        EXPECT_EQ(InterfaceOf<HMap>(GetAddressCompanyIndex())->Add(*company->GetProperty("Key"), company), 1);
        return company;
    }
    HAddressPerson* MakePerson(Random& random, int i)
    {
        HAddressPerson* person = NewPerson();
        for (const char* name : {"LastName", "FirstName", "LastYomi", "FirstYomi", "Post", "Tel", "Mail", "Memo"})
            person->SetProperty(name, Words(random, 1).c_str());
        person->SetValue(personText, HValue().SetString(Words(random, 2).c_str()));
        // The file item is filled like a text item. PersonWord leaves it out, while Own lets a
        // condition reach it by its ID, so the two kinds of search are told apart.
        person->SetValue(personFile, HValue().SetString(Words(random, 2).c_str()));
        if (Pick(random, 2))
            person->SetProperty("SearchCompany", Words(random, 3).c_str());
        person->SetProperty("Key", std::to_string(5000 + i).c_str());
        Place(random, person, false);
        // About one person in four stays without a company, which covers the paths where CompanyOf
        // gives null.
        if (Pick(random, 4) != 0) {
            EXPECT_TRUE(LinkPersonToCompany(person, companies[Pick(random, kCompanies)]));
        }
        EXPECT_EQ(InterfaceOf<HMap>(GetAddressPersonIndex())->Add(*person->GetProperty("Key"), person), 1);
        return person;
    }

    // The viewer's acceptance in a search: the closed book is the second
    // user's, a private card its owner's.
    bool Shown(HObject* card)
    {
        // Without a login the user counts as 0.
        const uint32_t user = system.loginUser ? system.loginUser->GetID() : 0;
        HObject* book = static_cast<HTarget*>(InterfaceOf<HTarget>(card))->GetRelation("Book");
        if (book && book->GetID() == closedBook && user != second->GetID())
            return false;
        // Both tests have to pass: a private card in the closed book is shown only to the second
        // user, and only when its "UID" is that user's.
        return card->GetProperty("Private")->IsEmpty() || card->GetProperty("UID")->GetDWord() == user;
    }
    HObject* CompanyOf(HObject* person) { return InterfaceOf<HTarget>(person)->GetRelation("Company"); }
    std::vector<HObject*> PersonsOf(HObject* company)
    {
        // Scans all persons instead of reading the company's own list, so the expected result does
        // not depend on the relation the search itself may use.
        std::vector<HObject*> list;
        for (HAddressPerson* person : persons)
            if (CompanyOf(person) == company)
                list.push_back(person);
        return list;
    }

    bool PersonWord(HObject* p, const std::string& w)
    {
        // Last and first name are joined before the test, so "ab" and "cd" match the word "bc".
        // "Memo", which is switched off, and the file item are left out.
        return In(Text(p, "LastName") + Text(p, "FirstName"), w) || In(Text(p, "LastYomi") + Text(p, "FirstYomi"), w) ||
               In(Text(p, "Post"), w) || In(Text(p, "Tel"), w) || In(Text(p, "Mail"), w) ||
               In(dynamic_cast<HRecord*>(p)->GetValue(personText)->GetString(), w);
    }
    bool CompanyWord(HObject* c, const std::string& w)
    {
        // The sign must equal the whole word, case aside: "A-1" is found by "a-1" but not by "a-".
        // The other fields match on any part. "Fax" is missing from them because it is switched
        // off.
        if (!Text(c, "Sign").empty() && Lower(Text(c, "Sign")) == Lower(w))
            return true;
        for (const char* name : {"Name", "Yomi", "Section", "Zip", "Address", "Tel", "URL"})
            if (In(Text(c, name), w))
                return true;
        return In(dynamic_cast<HRecord*>(c)->GetValue(companyText)->GetString(), w);
    }
    bool AnyPerson(HObject* company, const std::function<bool(HObject*)>& test)
    {
        // A person the viewer may not see is passed over, so a hidden person can't make a company
        // a hit.
        for (HObject* person : PersonsOf(company))
            if (Shown(person) && test(person))
                return true;
        return false;
    }
    bool PropertyWord(HObject* card, const std::string& property, const std::string& w)
    {
        // Null in the company index, where the other side is a list of persons and is reached
        // through AnyPerson.
        HObject* other = companyIndex ? nullptr : CompanyOf(card);
        if (property == "All") {
            if (companyIndex) {
                // The card's own fields come first and are enough by themselves.
                if (CompanyWord(card, w))
                    return true;
                // A stored text stands in for the linked persons: once "SearchPerson" is filled,
                // they are not looked at unless searchAll is set. With "abcd" stored, a word found
                // only in a person's "Mail" gives no hit. The viewer's own text counts only beside
                // a filled "SearchPerson".
                if (!Text(card, "SearchPerson").empty() && !searchAll)
                    return In(Text(card, "SearchPerson"), w) ||
                           In(Text(card, ("Search" + std::to_string(system.loginUser->GetID())).c_str()), w);
                return AnyPerson(card, [&](HObject* p) { return PersonWord(p, w); });
            }
            if (PersonWord(card, w))
                return true;
            // The same rule seen from the person, but without a text for each user.
            if (!Text(card, "SearchCompany").empty() && !searchAll)
                return In(Text(card, "SearchCompany"), w);
            return other && CompanyWord(other, w);
        }
        // With searchAll the word must be in the person and in the company as well, where "All" is
        // content with either. In the company index other is null, so this then matches nothing;
        // without searchAll the person fields are simply read from the card at hand.
        if (property == "Person")
            return PersonWord(card, w) && (!searchAll || (other && CompanyWord(other, w)));
        // The mirror case: with searchAll at least one visible person must hold the word too. A
        // person card has no persons of its own, so in the person index this then matches nothing.
        if (property == "Company")
            return CompanyWord(card, w) && (!searchAll || AnyPerson(card, [&](HObject* p) { return PersonWord(p, w); }));
        // "item" stands for the text field of the index being searched; the test hands the view
        // the field's ID instead of this word.
        if (property == "item")
            return In(dynamic_cast<HRecord*>(card)->GetValue(companyIndex ? companyText : personText)->GetString(), w);
        return In(Text(card, property.c_str()), w);
    }

    // A condition names its field either by name, with item 0, or by the ID of a custom field in
    // item. A nonzero item wins and the name is then not read.
    struct Condition {
        std::string name;
        uint32_t item = 0;
        int op = 0;
        HValue value;
    };
    bool Own(HObject* card, const Condition& c, bool company)
    {
        // Persons must be visible to the viewer to count. For a company this test is not made
        // here; Expected has already made it when the company is the listed card.
        if (!company && !Shown(card))
            return false;
        // The operator itself is judged by the program's own HSearchCondition, so these tests
        // check which cards and fields a search reaches, not what each operator means.
        HSearchCondition judge;
        judge.op = c.op;
        judge.value = c.value;
        if (c.item != 0) {
            // A company accepts only its text field, a person the text or the file field. The 0 on
            // the company side can't match, as item is nonzero here.
            if (c.item != (company ? companyText : personText) && c.item != (company ? 0 : personFile))
                return false;
            return judge.Judge(*dynamic_cast<HRecord*>(card)->GetValue(c.item));
        }
        const std::vector<std::string>& allowed = company ? kCompanyAllowed : kPersonAllowed;
        // Compared without case, because RandomCondition turns about a third of the names to lower
        // case.
        const bool listed = std::any_of(allowed.begin(), allowed.end(), [&](const std::string& a) {
            return Lower(a) == Lower(c.name);
        });
        if (!listed || Lower(c.name) == (company ? "fax" : "memo"))
            return false;
        return judge.Judge(*card->GetProperty(c.name.c_str()));
    }
    bool ConditionHit(HObject* card, const Condition& c)
    {
        // In cross-card mode the prefix sends the condition to the persons: "PersonLastName"
        // becomes "LastName" on each visible person. Without searchAll the prefix stays on, and
        // the whole name is in no allowed list.
        if (searchAll && companyIndex && StartsNoCase(c.name, "Person")) {
            Condition copy = c;
            copy.name = c.name.substr(6);
            // A rest made of digits is an item ID. The empty rest of a bare "Person" must be
            // excluded first: all_of is true for an empty range, and stoul would throw on it.
            copy.item = !copy.name.empty() && std::all_of(copy.name.begin(), copy.name.end(), ::isdigit)
                            ? static_cast<uint32_t>(std::stoul(copy.name))
                            : 0;
            // Each condition looks for its own person, so two joined conditions may be met by two
            // different persons of the company.
            return AnyPerson(card, [&](HObject* p) { return Own(p, copy, false); });
        }
        // A bare "Company" also lands here and leaves an empty name, which no list holds, so the
        // relation of that name still matches nothing.
        if (searchAll && !companyIndex && StartsNoCase(c.name, "Company")) {
            Condition copy = c;
            copy.name = c.name.substr(7);
            copy.item = !copy.name.empty() && std::all_of(copy.name.begin(), copy.name.end(), ::isdigit)
                            ? static_cast<uint32_t>(std::stoul(copy.name))
                            : 0;
            // A person without a company meets no condition on the company side.
            HObject* company = CompanyOf(card);
            return company && Own(company, copy, true);
        }
        return Own(card, c, companyIndex);
    }

    Condition RandomCondition(Random& random)
    {
        const std::vector<std::string>& own = companyIndex ? kCompanyAllowed : kPersonAllowed;
        const std::vector<std::string> forbidden = {
            "SearchPerson", "SearchCompany", "Search" + std::to_string(owner->GetID()),
            "Search" + std::to_string(second->GetID()), "UID", "MID", "Private", "_x", "Company", "Persons",
            "Book", "Key"};
        const std::string other = companyIndex ? "Person" : "Company";
        const std::vector<std::string>& otherFields = companyIndex ? kPersonAllowed : kCompanyAllowed;
        const uint32_t otherItem = companyIndex ? personText : companyText;
        Condition c;
        // Kinds 0 to 3 are an own field, a forbidden one, an allowed field of the other side, and
        // a forbidden name or item number behind the prefix. Kinds 4 and 5 both give an item ID,
        // so items make up about a third.
        const int kind = Pick(random, 6);
        if (kind == 0)
            c.name = own[Pick(random, static_cast<int>(own.size()))];
        else if (kind == 1)
            c.name = forbidden[Pick(random, static_cast<int>(forbidden.size()))];
        else if (kind == 2)
            c.name = other + otherFields[Pick(random, static_cast<int>(otherFields.size()))];
        else if (kind == 3)
            c.name = other + (Pick(random, 2) ? forbidden[Pick(random, static_cast<int>(forbidden.size()))]
                                              : std::to_string(Pick(random, 2) ? otherItem : 77u));
        else
            c.item = std::vector<uint32_t>{companyText, personText, personFile, 77}[Pick(random, 4)];
        // The prefix is lowered as well, so "personlastname" has to work like "PersonLastName".
        if (Pick(random, 3) == 0)
            c.name = Lower(c.name);
        c.op = Pick(random, 14);
        // ends_with also catches the prefixed "PersonCTime". "MTime" does not end this way and
        // gets an ordinary text, so a time field is compared with a text too.
        const bool date = Lower(c.name).ends_with("ctime");
        if (date && c.op >= 3 && c.op <= 6)
            c.value.SetTimeStamp(1700000000 + 60 * Pick(random, 4));
        else if (c.op >= 7 && c.op <= 10)
            c.value.SetInt(Pick(random, 3));
        else
            c.value.SetString(Pick(random, 4) == 0 ? "" : kWords[Pick(random, static_cast<int>(kWords.size()))].c_str());
        return c;
    }
    // The query object as a saved search stores it.
    HTarget* Query(const std::vector<Condition>& conditions, bool any, bool withZero)
    {
        auto* query = dynamic_cast<HTarget*>(address.CreateObject("Object"));
        EXPECT_EQ(InterfaceOf<HCollection>(GetAddressQueries(0))->Add(query), 1);
        query->SetProperty("OR", any ? 1 : 0);
        auto* list = InterfaceOf<HCollection>(GetChildObject(query, "Conditions", IFACE_COLLECTION, "List"));
        for (const Condition& c : conditions) {
            auto* object = dynamic_cast<HTarget*>(address.CreateObject("Object"));
            EXPECT_EQ(list->Add(object), 1);
            // The type of "IID" tells the two forms apart: an integer is a custom field, a text is
            // a field name.
            if (c.item)
                object->SetProperty("IID", HValue().SetInt(static_cast<int32_t>(c.item)));
            else
                object->SetProperty("IID", c.name.c_str());
            object->SetProperty("Expr", c.op);
            object->SetProperty("Text", c.value);
        }
        // Adds a condition with operator 0 on an allowed field. The expected result takes no
        // notice of it, so a search that did not skip it would give a different list.
        if (withZero) {
            auto* object = dynamic_cast<HTarget*>(address.CreateObject("Object"));
            EXPECT_EQ(list->Add(object), 1);
            object->SetProperty("IID", "Name");
            object->SetProperty("Expr", 0);
        }
        return query;
    }

    HAddressCollection* View()
    {
        // The view follows companyIndex, so a test sets that flag before it calls this.
        HObject* index = companyIndex ? GetAddressCompanyIndex() : GetAddressPersonIndex();
        return dynamic_cast<HAddressStringRelation*>(index)->GetCollection();
    }
    // Every hit of the view's search, in index order.
    std::vector<uint32_t> Hits(HAddressCollection* view)
    {
        // The flags are handed over just before the iterator is taken, so the view searches in the
        // same mode as the filter. The search text, items or query must already be set.
        view->SetProperty("Company", HValue().SetInt(companyIndex));
        view->SetProperty("SearchAll", HValue().SetInt(searchAll));
        view->SetProperty("Rows", HValue().SetInt(0));
        std::vector<uint32_t> ids;
        for (HIterator* it = view->GetIterator(); it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
        return ids;
    }
    std::vector<uint32_t> Expected(const std::function<bool(HObject*)>& hit)
    {
        std::vector<uint32_t> ids;
        auto take = [&](HObject* card) {
            // Visibility is tested before the match, and the IDs come out in creation order, which
            // the comparison with Hits needs.
            if (Shown(card) && hit(card))
                ids.push_back(card->GetID());
        };
        if (companyIndex)
            for (HAddressCompany* c : companies)
                take(c);
        else
            for (HAddressPerson* p : persons)
                take(p);
        return ids;
    }

    uint32_t personText = 0;
    uint32_t personFile = 0;
    uint32_t companyText = 0;
    std::vector<HAddressCompany*> companies;
    std::vector<HAddressPerson*> persons;
    // These two flags steer both the brute-force filter and the view. Changing one between Hits
    // and Expected would compare two different searches.
    bool companyIndex = false;
    bool searchAll = false;
};

TEST_F(AddressSearchTest, WordSearchMatchesTheBruteForceFilter)
{
    Random random(1);
    int hits = 0;
    // HasFailure ends the loop also when an EXPECT inside a helper failed, which would not leave
    // the test by itself.
    for (int round = 0; round < 600 && !HasFailure(); ++round) {
        ActAs(Pick(random, 2) ? AddressActor::kOwner : AddressActor::kSecond);
        companyIndex = Pick(random, 2);
        searchAll = Pick(random, 2);
        std::vector<std::string> words;
        for (int n = 1 + Pick(random, 2); n > 0; --n)
            words.push_back(kWords[Pick(random, static_cast<int>(kWords.size()))]);
        const std::vector<std::string> pool = {"All", "Person", "Company", "LastName", "Name", "Tel", "item"};
        std::vector<std::string> properties;
        for (int n = 1 + Pick(random, 2); n > 0; --n)
            properties.push_back(pool[Pick(random, static_cast<int>(pool.size()))]);
        HAddressCollection* view = View();
        view->RemoveAll();
        std::string text;
        // The words are joined by one space, so "ab q" is a search for two words.
        for (const std::string& word : words)
            text += (text.empty() ? "" : " ") + word;
        view->SetProperty("SearchText", HValue().SetString(text.c_str()));
        for (const std::string& property : properties) {
            if (property == "item")
                view->GetSearchItems().Add(HValue().SetInt(static_cast<int32_t>(companyIndex ? companyText : personText)));
            else
                view->GetSearchItems().Add(HValue().SetString(property.c_str()));
        }
        // Every word must be found, but each may be in a different property: for "ab q" over
        // "LastName" and "Tel", a last name with "ab" and a number with "q" is a hit.
        const std::vector<uint32_t> expected = Expected([&](HObject* card) {
            for (const std::string& word : words) {
                if (!std::any_of(properties.begin(), properties.end(),
                                 [&](const std::string& p) { return PropertyWord(card, p, word); }))
                    return false;
            }
            return true;
        });
        ASSERT_EQ(Hits(view), expected) << "round " << round << " text " << text << " company " << companyIndex
                                        << " all " << searchAll;
        hits += !expected.empty();
    }
    // Two empty lists are equal as well, so the test also asks that more than 150 of the 600
    // rounds found something.
    EXPECT_GT(hits, 150);
}

TEST_F(AddressSearchTest, ConditionSearchMatchesTheBruteForceFilterAndNeverForbiddenFields)
{
    Random random(2);
    int hits = 0;
    for (int round = 0; round < 800 && !HasFailure(); ++round) {
        ActAs(Pick(random, 2) ? AddressActor::kOwner : AddressActor::kSecond);
        companyIndex = Pick(random, 2);
        searchAll = Pick(random, 2);
        std::vector<Condition> conditions;
        for (int n = 1 + Pick(random, 3); n > 0; --n)
            conditions.push_back(RandomCondition(random));
        const bool any = Pick(random, 2);
        HAddressCollection* view = View();
        view->RemoveAll();
        ASSERT_EQ(view->SetObject("SearchExpr", Query(conditions, any, Pick(random, 2))), 1);
        // A query without a condition to take searches nothing.
        const bool none = std::all_of(conditions.begin(), conditions.end(), [](const Condition& c) { return c.op == 0; });
        const std::vector<uint32_t> expected = Expected([&](HObject* card) {
            // Without this, a query joined by AND whose conditions all have operator 0 would skip
            // the whole loop and return !any, which is true for every card.
            if (none)
                return false;
            for (const Condition& c : conditions) {
                if (c.op == 0)  // not taken from the query
                    continue;
                // The first result equal to any decides: a match settles OR, a miss settles AND.
                // If the loop runs out, no condition matched under OR or all did under AND, which
                // is !any.
                const bool matched = ConditionHit(card, c);
                if (matched == any)
                    return matched;
            }
            return !any;
        });
        std::string described;
        for (const Condition& c : conditions)
            described += " [" + c.name + "/" + std::to_string(c.item) + " " + std::to_string(c.op) + " " +
                         (c.value.GetString() ? c.value.GetString() : "") + "]";
        ASSERT_EQ(Hits(view), expected) << "round " << round << described << " company " << companyIndex << " all "
                                        << searchAll << " any " << any;
        // Takes the query off the view again, so the next round starts without it.
        view->RemoveObject("SearchExpr");
        hits += !expected.empty();
    }
    EXPECT_GT(hits, 150);
}

// Conditions on the texts that hold other users' private data, the owner
// ids and the relations find nothing, whatever the operator.
TEST_F(AddressSearchTest, ForbiddenFieldsNeverMatch)
{
    const std::string other = "Search" + std::to_string(second->GetID());
    for (bool company : {true, false}) {
        // searchAll stays false here, so "Company" and "Persons" are tested as plain field names
        // and not as a prefix for the other side.
        companyIndex = company;
        for (const char* name : {"SearchPerson", "SearchCompany", other.c_str(), "UID", "MID", "Private", "_x",
                                 "Company", "Persons", "Book"}) {
            for (int op : {2, 4, 11, 12}) {
                HAddressCollection* view = View();
                view->RemoveAll();
                Condition c;
                c.name = name;
                c.op = op;
                // No text joined from kWords can hold "zzz", as a z there always follows a y.
                // Operator 2 still finds cards by "LastName" with this value, as the end of the
                // test shows, so a forbidden field that was let through would not stay unnoticed.
                c.value.SetString("zzz");
                view->SetObject("SearchExpr", Query({c}, false, false));
                EXPECT_EQ(Hits(view), std::vector<uint32_t>{}) << name << " " << op;
            }
        }
    }
    // An allowed field with the same operator does find cards.
    companyIndex = false;
    HAddressCollection* view = View();
    view->RemoveAll();
    Condition c;
    c.name = "LastName";
    c.op = 2;
    c.value.SetString("zzz");
    view->SetObject("SearchExpr", Query({c}, false, false));
    EXPECT_FALSE(Hits(view).empty());
}

TEST_F(AddressSearchTest, QueryWithOnlyZeroOperatorsGivesAnEmptyPage)
{
    HAddressCollection* view = View();
    view->RemoveAll();
    // The condition list is empty and the last argument adds the one with operator 0, so the query
    // holds just that.
    view->SetObject("SearchExpr", Query({}, false, true));
    EXPECT_TRUE(view->GetConditions().GetCount() == 0);
    EXPECT_EQ(Hits(view), std::vector<uint32_t>{});
    // Read after Hits has walked the list: the view must count as initialized even though nothing
    // was found.
    EXPECT_FALSE(view->GetProperty("Initialized")->IsEmpty());
}

}  // namespace

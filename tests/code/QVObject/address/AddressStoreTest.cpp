// The address book's object tree: what the lookups make, the reverse names
// the cards carry, and a read-only store that is only read.
#include "AddressAccessFixture.h"
#include "QVObject/address/AddressLists.h"
#include "QVObject/address/AddressRights.h"
#include "QVObject/address/HAddressStringRelation.h"
#include "objects/access/HAccess.h"
#include "objects/model/HObjectItem.h"

namespace {

class AddressStoreTest : public AddressAccess {};

// The key of the card's relation item of that name, "" when it has none.
std::string ReverseKey(HObject* card, const char* name)
{
    // Looks at the relation item and not at the object behind it, because the key is kept on the
    // item.
    const HRelationItem* item = static_cast<HTarget*>(InterfaceOf<HTarget>(card))->GetRelations().Find(name);
    return item ? item->GetKey().GetText() : "";
}

TEST_F(AddressStoreTest, IndexesCarryTheirExactReverseNames)
{
    HAddressCompany* company = NewCompany({{"Sign", "00042"}, {"NameKey", "acme"}});
    // The sign is a text, so its leading zeros count: "00042" finds the company, while "0042" at
    // the end of the test finds nothing.
    const HValue sign = HValue().SetString("00042");
    ASSERT_EQ(InterfaceOf<HMap>(GetAddressSignIndex())->Add(sign, company), 1);
    ASSERT_EQ(InterfaceOf<HMap>(GetAddressNameIndex())->Add(HValue().SetString("acme"), company), 1);
    // The casts check that the lookups make the indexes in their own classes, not as a plain
    // relation.
    EXPECT_NE(dynamic_cast<HAddressSignRelation*>(GetAddressSignIndex()), nullptr);
    EXPECT_NE(dynamic_cast<HAddressCompanyRelation*>(GetAddressNameIndex()), nullptr);
    // Each card names, under the index's key, the relation that lists it.
    EXPECT_EQ(ReverseKey(GetAddressRoot(), "SignIndex"), "SignIndex");
    EXPECT_EQ(ReverseKey(GetAddressCompanyObject(), "Index"), "ACI");
    // Adding the card to an index also gives the card a relation under that index's key, so the
    // link can be followed from both ends.
    EXPECT_NE(company->GetRelation("SignIndex"), nullptr);
    EXPECT_NE(company->GetRelation("ACI"), nullptr);
    EXPECT_EQ(InterfaceOf<HMap>(GetAddressSignIndex())->Lookup(sign), company);
    EXPECT_EQ(InterfaceOf<HMap>(GetAddressSignIndex())->Lookup(HValue().SetString("0042")), nullptr);
}

TEST_F(AddressStoreTest, ReadingIndexesOfRootAndUsersCarryTheirKeys)
{
    HTarget* book = NewBook("Sales");
    const uint32_t user = second->GetID();
    // The index hangs on the owner under name; key is the reverse name that cards put into it must
    // carry.
    struct Case {
        const char* what;
        HObject* index;
        HObject* owner;
        const char* name;
        std::string key;
    };
    // Three of the keys are fixed. The one for companies inside a book is built from the user's
    // ID, so user 12 would give "User12".
    const Case cases[] = {
        {"companies", GetAddressCompanyIndex(), GetAddressRoot(), "CompanyIndex", "AC"},
        {"persons", GetAddressPersonIndex(), GetAddressRoot(), "PersonIndex", "AP"},
        {"private persons", GetAddressUserPersonIndex(user), GetAddressUserObject(0, user), "PersonIndex", "AUP"},
        {"member companies", GetAddressUserCompanyIndex(book->GetID(), user),
         GetAddressUserObject(book->GetID(), user), "CompanyIndex", "User" + std::to_string(user)},
    };
    for (const Case& c : cases) {
        ASSERT_NE(dynamic_cast<HAddressStringRelation*>(c.index), nullptr) << c.what;
        EXPECT_EQ(static_cast<HTarget*>(InterfaceOf<HTarget>(c.owner))->GetRelation(c.name), c.index) << c.what;
        EXPECT_EQ(ReverseKey(c.owner, c.name), c.key) << c.what;
        // A new card for each case, so the relation found under the key can only come from this
        // one Add.
        HAddressPerson* card = NewPerson();
        ASSERT_EQ(InterfaceOf<HMap>(c.index)->Add(HValue().SetString("KEY"), card), 1) << c.what;
        // The reverse relation leads to the object that owns the index, not to the index itself.
        EXPECT_EQ(card->GetRelation(c.key.c_str()), c.owner) << c.what;
    }
}

TEST_F(AddressStoreTest, LinksFileCardsInBooksAndCompanies)
{
    HTarget* book = NewBook("Sales");
    HAddressCompany* company = NewCompany();
    HAddressPerson* person = NewPerson({{"Key", "A"}});
    ASSERT_EQ(LinkCompanyToBook(book->GetID(), company), 1);
    ASSERT_EQ(LinkPersonToBook(book->GetID(), person), 1);
    ASSERT_TRUE(LinkPersonToCompany(person, company));
    EXPECT_EQ(GetCardBookID(company), book->GetID());
    EXPECT_EQ(GetCardBookID(person), book->GetID());
    // A card that is in no book gives 0, the same number that GetAddressBookOrRoot takes for the
    // root.
    EXPECT_EQ(GetCardBookID(NewPerson()), 0u);
    EXPECT_TRUE(InterfaceOf<HCollection>(book->GetRelation("Companies"))->ContainsID(company->GetID()));
    EXPECT_TRUE(InterfaceOf<HCollection>(book->GetRelation("Persons"))->ContainsID(person->GetID()));
    // The company's list of persons must be the special list class, not just any collection.
    EXPECT_NE(dynamic_cast<HAddressPersonList*>(company->GetRelation("Persons")), nullptr);
    EXPECT_EQ(person->GetRelation("Company"), company);
    // An ID without a book must throw and not quietly leave the person where it was.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { LinkPersonToBook(book->GetID() + 1000, person); }), 501);
}

TEST_F(AddressStoreTest, CompanyAndBookClearsReadableForHiddenCompanies)
{
    HTarget* book = NewBook("Sales");
    HAddressCompany* open = NewCompany();
    HAddressCompany* booked = NewCompany();
    HAddressCompany* secret = MakePrivate(NewCompany(), second);
    ASSERT_EQ(LinkCompanyToBook(book->GetID(), booked), 1);
    // Only the second user is given the right to read, so the owner, who is acting here, is denied
    // the booked company.
    SetAccess(book, {{second, HAccess::kRead}});
    struct Case {
        uint32_t id;
        bool found;
        uint32_t book;
        int readable;
    };
    const Case cases[] = {
        {open->GetID(), true, 7, 1},
        {booked->GetID(), true, book->GetID(), 0},  // the book denies the owner reading
        {secret->GetID(), true, 7, 0},              // private to the second user
        {secret->GetID() + 1000, false, 7, 1},
    };
    for (const Case& c : cases) {
        // 7 and 1 are starting values to recognize: where the book ID stays 7 the lookup has not
        // written one, and readable is only ever expected to go from 1 to 0.
        uint32_t bookID = 7;
        int readable = 1;
        // A company that may not be read is still returned, so a caller has to look at readable
        // and not only at the pointer.
        EXPECT_EQ(GetAddressCompanyAndBook(c.id, bookID, readable) != nullptr, c.found) << c.id;
        EXPECT_EQ(bookID, c.book) << c.id;
        EXPECT_EQ(readable, c.readable) << c.id;
    }
}

TEST_F(AddressStoreTest, CardsAndBooksByIdAndItemOwnersByType)
{
    HAddressPerson* person = NewPerson();
    HAddressCompany* company = NewCompany();
    EXPECT_EQ(GetAddressPersonCard(person->GetID()), person);
    EXPECT_EQ(GetAddressCompanyCard(company->GetID()), company);
    // The ID exists but belongs to a person: the lookup checks the kind of card and throws the
    // same 501 as for an unknown ID.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetAddressCompanyCard(person->GetID()); }), 501);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetAddressPersonCard(company->GetID() + 1000); }), 501);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetAddressBook(1); }), 501);
    EXPECT_EQ(GetAddressBookOrRoot(0), GetAddressRoot());
    EXPECT_EQ(GetAddressItemOwner(0), GetAddressCompanyObject());
    EXPECT_EQ(GetAddressItemOwner(1), GetAddressPersonObject());
    // Type 2 leads out of the address database to the user list in the main one.
    HTarget* userList = GetAddressItemOwner(2);
    EXPECT_EQ(userList, main.GetRoot()->GetObject("Config")->GetObject("UserList"));
    // The values just outside the valid range 0 to 2. They give 10201, not the 501 of a missing
    // object.
    for (int type : {-1, 3})
        EXPECT_EQ(ThrownCode<HToolsException>([&] { GetAddressItemOwner(type); }), 10201) << type;
    HObject* items = GetAddressItemList(1);
    EXPECT_EQ(items, GetAddressPersonObject()->GetObject("Items"));
}

TEST_F(AddressStoreTest, PerUserObjectsAreMadeOncePerBookAndUser)
{
    HTarget* book = NewBook("Sales");
    HTarget* mine = GetAddressCurrentUserObject(0);
    // The lookup by ID and the one for the acting user must give the same object. A different book
    // or a different user each gives another.
    EXPECT_EQ(GetAddressUserObject(0, owner->GetID()), mine);
    EXPECT_NE(GetAddressUserObject(book->GetID(), owner->GetID()), mine);
    EXPECT_NE(GetAddressUserObject(0, second->GetID()), mine);
    HObject* groups = GetAddressGroups(0);
    EXPECT_EQ(groups, mine->GetObject("Groups"));
    ActAs(AddressActor::kGuest);
    // Without a login there is no user to keep an object for, so both lookups throw 10102 instead
    // of giving null.
    EXPECT_EQ(ThrownCode<HToolsException>([] { GetAddressCurrentUserObject(0); }), 10102);
    EXPECT_EQ(ThrownCode<HToolsException>([] { GetPersonalAddressObject(); }), 10102);
}

TEST_F(AddressStoreTest, PersonalDraftsAreTheUsersOwn)
{
    HObject* company = GetCompanyDraft();
    HObject* person = GetPersonDraft();
    EXPECT_NE(dynamic_cast<HAddressCompany*>(company), nullptr);
    EXPECT_NE(dynamic_cast<HAddressPerson*>(person), nullptr);
    // The draft is stored below the user's personal object, so a later call finds it there.
    EXPECT_EQ(GetPersonalAddressObject()->GetObject("Draft")->GetObject("Person"), person);
    ActAs(AddressActor::kSecond);
    EXPECT_NE(GetCompanyDraft(), company);
}

TEST_F(AddressStoreTest, AReadOnlyStoreIsReadWithoutAChange)
{
    // A store that holds nothing yet, opened as a GET opens it.
    ASSERT_TRUE(address.Commit(0));
    // In a store opened for reading the lookups can't make what is missing, so they give null.
    // Only GetAddressPersonCard, which promises a card, throws 501, while FindAddressPersonCard
    // gives null.
    ReopenAddress(HDatabase::kReadOnly);
    EXPECT_EQ(GetAddressBooks(), nullptr);
    EXPECT_EQ(GetAddressCompanyCards(), nullptr);
    EXPECT_EQ(FindAddressPersonCard(5), nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([] { GetAddressPersonCard(5); }), 501);
    EXPECT_EQ(GetAddressPersonIndex(), nullptr);
    EXPECT_EQ(GetAddressNameIndex(), nullptr);
    EXPECT_EQ(GetAddressCurrentUserObject(0), nullptr);
    EXPECT_EQ(GetAddressMailMap(), nullptr);
    // The rights have to be answered without any stored objects: book 0 is open to the acting
    // user, while book 3, which does not exist, is refused.
    EXPECT_TRUE(CanUseAddressBook(0, 0));
    EXPECT_TRUE(IsAddressBookManager(0));
    EXPECT_TRUE(IsAddressManager());
    EXPECT_FALSE(CanUseAddressBook(3, 0));
    uint32_t bookID = 0;
    int readable = 1;
    EXPECT_EQ(GetAddressCompanyAndBook(3, bookID, readable), nullptr);
    // Asked after all the lookups, so a change made by any one of them would be seen.
    EXPECT_FALSE(address.HasChanges());

    // With the objects there, the same lookups find them.
    ReopenAddress(3);
    HAddressPerson* person = NewPerson();
    // The ID is kept because it still names the card after the database is opened again.
    const uint32_t id = person->GetID();
    // Called for its effect: in a writable store it makes the user's object, which the commit then
    // saves for the read-only part below.
    GetAddressCurrentUserObject(0);
    ASSERT_TRUE(address.Commit(0));
    ReopenAddress(HDatabase::kReadOnly);
    EXPECT_NE(GetAddressPersonCard(id), nullptr);
    EXPECT_NE(GetAddressCurrentUserObject(0), nullptr);
    EXPECT_FALSE(address.HasChanges());
}

}  // namespace

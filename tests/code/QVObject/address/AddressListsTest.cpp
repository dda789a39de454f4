// The ordered address lists (company key, person key, newest date first)
// and the sign index's lookup, also after the store is read back.
#include <vector>

#include "AddressTestSupport.h"
#include "QVObject/address/AddressLists.h"
#include "objects/model/HMap.h"

namespace {

// The tests compare members by id, not by pointer, because an id can still be used to look a card
// up once the store has been read back.
class AddressListsTest : public AddressTest {
protected:
    // The ids of the list's members in list order.
    static std::vector<uint32_t> Order(HObject* list)
    {
        std::vector<uint32_t> ids;
        for (HIterator* it = InterfaceOf<HCollection>(list)->GetIterator(); it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
        return ids;
    }
    // Commits and reads the store back; the list is looked up again.
    void Reload()
    {
        // A failed ASSERT leaves only this helper, so the calling test carries on. Callers save
        // the ids they need beforehand and fetch their objects again afterwards.
        ASSERT_TRUE(address.Commit(0));
        ASSERT_TRUE(address.CommitAndReload(0));
    }
    static HValue Date(int year, int month, int day)
    {
        // Nothing is checked here, so an impossible day goes on to the list, which the date test
        // relies on.
        HDate date = HDate::None();
        date.Set(year, month, day);
        return HValue().SetDate(date);
    }
};

TEST_F(AddressListsTest, CompanyListKeepsCompanyKeyOrderAndInsertionOrderOfEqualKeys)
{
    HTarget* owner = NewBook("Owner");
    // "Lister" names the way back: a member's "Lister" relation answers the owner.
    ASSERT_EQ(owner->AddRelation("Companies", address.CreateObject(HAddressCompanyList::kClassName), "Lister",
                                 RELATION_LIST),
              1);
    HObject* list = owner->GetRelation("Companies");
    ASSERT_NE(dynamic_cast<HAddressCompanyList*>(list), nullptr);
    std::vector<uint32_t> ids;
    // U+00E9 is the bytes C3 A9. Unsigned, C3 is 195 and sorts after "b" (98); as a signed byte it
    // would be -61 and come first.
    for (const char* key : {"b", "a", "b", "\xC3\xA9", "B"}) {
        HAddressCompany* company = NewCompany({{"CompanyKey", key}});
        ASSERT_EQ(InterfaceOf<HCollection>(list)->Add(company), 1) << key;
        ids.push_back(company->GetID());
    }
    HAddressCompany* keyless = NewCompany();
    // A card without a company key is refused and gets no link back to the owner.
    EXPECT_EQ(InterfaceOf<HCollection>(list)->Add(keyless), 0);
    // Unsigned bytes: "B" < "a" < "b" < U+00E9.
    const std::vector<uint32_t> expected{ids[4], ids[1], ids[0], ids[2], ids[3]};
    EXPECT_EQ(Order(list), expected);
    EXPECT_EQ(keyless->GetRelation("Lister"), nullptr);
    EXPECT_EQ(dynamic_cast<HTarget*>(FindAddressCompanyCard(ids[0]))->GetRelation("Lister"), owner);
    const uint32_t ownerID = owner->GetID();
    Reload();
    EXPECT_EQ(Order(GetAddressBook(ownerID)->GetRelation("Companies")), expected);
}

TEST_F(AddressListsTest, PersonListFollowsTheAddressKeyOrder)
{
    HAddressCompany* company = NewCompany();
    struct Entry {
        const char* key;
        uint32_t id = 0;
    };
    // A blank before everything, kana (bytes from 0x80) before digits and
    // letters, a prefix before its extensions, equal keys in insertion order.
    std::vector<Entry> entries{{"A"}, {"1"}, {" 1"}, {"\xEF\xBD\xB1"}, {"AB"}, {"A"}, {"a"}};
    for (Entry& entry : entries) {
        // The key is set before linking, since a person without one is refused.
        HAddressPerson* person = NewPerson({{"Key", entry.key}});
        ASSERT_TRUE(LinkPersonToCompany(person, company)) << entry.key;
        entry.id = person->GetID();
    }
    HAddressPerson* keyless = NewPerson();
    EXPECT_FALSE(LinkPersonToCompany(keyless, company));
    EXPECT_EQ(keyless->GetRelation("Company"), nullptr);
    // Bytes weigh their signed value here, unlike in the company list: EF is -17, so the kana
    // precedes "1" (49) and "A" (65). The two "A" entries keep their order, 0 then 5, ahead of
    // "AB".
    const std::vector<uint32_t> expected{entries[2].id, entries[3].id, entries[1].id, entries[0].id,
                                         entries[5].id, entries[4].id, entries[6].id};
    EXPECT_EQ(Order(company->GetRelation("Persons")), expected);
    const uint32_t companyID = company->GetID();
    Reload();
    EXPECT_EQ(Order(GetAddressCompanyCard(companyID)->GetRelation("Persons")), expected);
}

TEST_F(AddressListsTest, DateListRunsFromNewestToOldestAndLastAddedFirstOnATie)
{
    HTarget* company = NewCompany();
    HObject* list = GetChildObject(company, "Reports", IFACE_COLLECTION, HAddressDateList::kClassName);
    // Answers the new link's id, or 0 when the list refuses it. The date is set before the add
    // because it decides the place.
    auto add = [&](const HValue& date) {
        HPersist* link = address.CreateObject("Object");
        link->SetProperty("SetDate", date);
        const int added = InterfaceOf<HCollection>(list)->Add(link);
        return added ? link->GetID() : 0u;
    };
    const uint32_t may = add(Date(2024, 5, 1));
    const uint32_t june = add(Date(2024, 6, 1));
    const uint32_t mayAgain = add(Date(2024, 5, 1));
    const uint32_t old = add(Date(2023, 12, 31));
    EXPECT_EQ(add(Date(2024, 2, 30)), 0u);  // no such day
    EXPECT_EQ(add(Date(2024, 13, 1)), 0u);
    EXPECT_EQ(add(HValue().SetDate(HDate::None())), 0u);
    // Text is refused even though it spells a day that is accepted as a date value.
    EXPECT_EQ(add(HValue().SetString("2024/05/01")), 0u);
    // Both May links have the same date, so the later one, mayAgain, stands before may.
    const std::vector<uint32_t> expected{june, mayAgain, may, old};
    EXPECT_EQ(Order(list), expected);
    const uint32_t companyID = company->GetID();
    Reload();
    EXPECT_EQ(Order(GetAddressCompanyCard(companyID)->GetObject("Reports")), expected);
}

TEST_F(AddressListsTest, SignLookupAnswersTheCardOfExactlyThatSign)
{
    auto* signs = InterfaceOf<HMap>(GetAddressSignIndex());
    HAddressCompany* twelve = NewCompany();
    HAddressCompany* longer = NewCompany();
    // The longer sign goes in first, so the lookup of "12" has to pass over an entry that merely
    // begins with it.
    ASSERT_EQ(signs->Add(HValue().SetString("123"), longer), 1);
    ASSERT_EQ(signs->Add(HValue().SetString("12"), twelve), 1);
    EXPECT_EQ(signs->Lookup(HValue().SetString("12")), twelve);
    EXPECT_EQ(signs->Lookup(HValue().SetString("123")), longer);
    EXPECT_EQ(signs->Lookup(HValue().SetString("1")), nullptr);
    // Signs are compared as text: leading zeros make a different sign, though the number is equal.
    EXPECT_EQ(signs->Lookup(HValue().SetString("00012")), nullptr);
}

}  // namespace

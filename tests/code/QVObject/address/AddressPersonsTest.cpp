// Person cards: the mail address map kept in step with "Mail", the lookup by
// mail address, private and shared cards with their owner's index, the
// deletion of a user's private cards, and who may change whose card in
// which book, the store unchanged after every refusal.
#include <functional>
#include <string>
#include <vector>

#include "AddressAccessFixture.h"
#include "AddressActorTable.h"
#include "AddressArgList.h"
#include "QVObject/address/AddressCompanies.h"
#include "QVObject/address/AddressPersons.h"
#include "QVObject/common/PropertyText.h"
#include "objects/access/HAccess.h"
#include "objects/model/HMap.h"

namespace {

class AddressPersonsTest : public AddressTwoBooks {
protected:
    static ArgList Person(const char* mail = "", const char* isPrivate = "")
    {
        return ArgList({{"LastName", "Yamada"},
                        {"FirstName", "Taro"},
                        {"LastYomi", "やまだ"},
                        {"FirstYomi", "たろう"},
                        {"Mail", mail},
                        {"Private", isPrivate}});
    }
    // The ids of the persons filed under the address, in map order.
    std::vector<uint32_t> Filed(const char* mail)
    {
        std::vector<uint32_t> ids;
        auto* rows = InterfaceOf<HCollection>(InterfaceOf<HMap>(GetAddressMailMap())->Lookup(HValue().SetString(mail)));
        for (HIterator* it = rows ? rows->GetIterator() : nullptr; it && it->HasNext();)
            ids.push_back(it->GetNext()->GetProperty("PID")->GetDWord());
        return ids;
    }
    // The entries of the user's private person index.
    static int32_t Count(uint32_t userID) { return GetAddressUserPersonIndex(userID)->GetProperty("Count")->GetInt(); }
    static bool Holds(uint32_t userID, const char* key, uint32_t id)
    {
        return InterfaceOf<HMap>(GetAddressUserPersonIndex(userID))->Exists(HValue().SetString(key), id) != 0;
    }
};

TEST(AddressMailList, AddressesAreCutAtCommasAndBlanksEachOnce)
{
    struct Case {
        const char* text;
        std::vector<std::string> list;
    };
    const Case cases[] = {
        {"a@x.jp,b@y.jp", {"a@x.jp", "b@y.jp"}},
        {"b@y.jp c@z.jp", {"b@y.jp", "c@z.jp"}},
        {"<a@x.jp>, a@x.jp,,  b@y.jp", {"a@x.jp", "b@y.jp"}},
        {"", {}},
        {" , ", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> list{"stale"};
        SplitMailAddressList(c.text, list);
        EXPECT_EQ(list, c.list) << c.text;
    }
}

TEST_F(AddressPersonsTest, TheMailMapFollowsTheMailField)
{
    const uint32_t id = AddAddressPerson(0, Person("a@x.jp,b@y.jp"), 0, false);
    EXPECT_EQ(Filed("a@x.jp"), std::vector<uint32_t>{id});
    EXPECT_EQ(Filed("b@y.jp"), std::vector<uint32_t>{id});
    ASSERT_TRUE(address.Commit(0));
    ASSERT_EQ(ModifyAddressPerson(id, Person("b@y.jp c@z.jp")), 1);
    ASSERT_TRUE(address.Commit(0));
    ReopenAddress(3);
    EXPECT_TRUE(Filed("a@x.jp").empty());
    EXPECT_EQ(Filed("b@y.jp"), std::vector<uint32_t>{id});
    EXPECT_EQ(Filed("c@z.jp"), std::vector<uint32_t>{id});
    EXPECT_EQ(FindAddressPersonByMail("Taro <c@z.jp>"), id);
    DeleteAddressPerson(id);
    EXPECT_TRUE(Filed("b@y.jp").empty());
    EXPECT_TRUE(Filed("c@z.jp").empty());
    EXPECT_EQ(FindAddressPersonByMail("c@z.jp"), 0u);
}

TEST_F(AddressPersonsTest, MailLookupPassesOverCardsTheUserMayNotRead)
{
    // The map lists the entries of one address newest first.
    const uint32_t shared = AddAddressPerson(0, Person("same@x.jp"), 0, false);
    const uint32_t closedOne = AddAddressPerson(closedBook, Person("same@x.jp"), 0, false);
    As(second);
    const uint32_t theirs = AddAddressPerson(0, Person("same@x.jp"), 0, true);
    As(owner);
    EXPECT_EQ(Filed("same@x.jp"), (std::vector<uint32_t>{theirs, closedOne, shared}));
    EXPECT_EQ(FindAddressPersonByMail("same@x.jp"), closedOne);
    As(second);
    EXPECT_EQ(FindAddressPersonByMail("same@x.jp"), theirs);
    As(admin, true);
    EXPECT_EQ(FindAddressPersonByMail("same@x.jp"), closedOne);
    SetAccess(FindAddressBook(closedBook), {{owner, HAccess::kFull}, {admin, 0}});
    EXPECT_EQ(FindAddressPersonByMail("same@x.jp"), shared);
    EXPECT_EQ(FindAddressPersonByMail(""), 0u);
}

TEST_F(AddressPersonsTest, NameAndReadingErrorsComeBeforeAnythingIsWritten)
{
    const ArgList noReading({{"LastName", "A"}});
    const ArgList blank({{"LastYomi", " "}, {"FirstYomi", "\u3000"}});
    const ArgList kanji({{"LastYomi", "山田"}});
    const ArgList broken({{"LastName", "\xC3"}, {"LastYomi", "あ"}});
    const ArgList good({{"LastYomi", "あ"}});
    struct Case {
        const char* what;
        AddressActor actor;
        std::function<void()> call;
        int code;
    };
    const Case cases[] = {
        {"no reading", AddressActor::kOwner, [&] { AddAddressPerson(0, noReading, 0, false); }, 10204},
        {"blank readings", AddressActor::kOwner, [&] { AddAddressPerson(0, blank, 0, false); }, 10204},
        {"kanji reading", AddressActor::kOwner, [&] { AddAddressPerson(0, kanji, 0, false); }, 14003},
        {"broken name", AddressActor::kOwner, [&] { AddAddressPerson(0, broken, 0, false); }, 10204},
        {"private in a book", AddressActor::kOwner, [&] { AddAddressPerson(openBook, good, 0, true); }, 15123},
        {"unknown company", AddressActor::kOwner, [&] { AddAddressPerson(0, good, 9999, false); }, 501},
        {"unwritable book", AddressActor::kSecond, [&] { AddAddressPerson(closedBook, good, 0, false); }, 15122},
        {"guest", AddressActor::kGuest, [&] { AddAddressPerson(0, good, 0, false); }, 10102},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Code(c.actor, c.call), c.code) << c.what;
}

TEST_F(AddressPersonsTest, PrivateCardsAreFiledInTheirOwnersIndex)
{
    const uint32_t id = AddAddressPerson(0, Person(), 0, false);
    HAddressPerson* person = GetAddressPersonCard(id);
    EXPECT_EQ(PropertyText(person, "Key"), "ﾔﾏﾀﾞ ﾀﾛｳ");
    EXPECT_EQ(PropertyText(person, "SearchCompany"), "\n");
    // The second user makes the shared card private: it is theirs now.
    As(second);
    ASSERT_EQ(ModifyAddressPerson(id, Person("", "1")), 1);
    EXPECT_EQ(person->GetProperty("UID")->GetDWord(), second->GetID());
    EXPECT_TRUE(Holds(second->GetID(), "ﾔﾏﾀﾞ ﾀﾛｳ", id));
    EXPECT_EQ(Count(second->GetID()), 1);
    EXPECT_EQ(Count(owner->GetID()), 0);
    // Already without a book: a move there passes it over.
    const uint32_t ids[] = {id};
    EXPECT_EQ(ThrownCode<HToolsException>([&] { MoveAddressPersons(0, ids, 1); }), -1);
    ASSERT_TRUE(address.Commit(0));
    // The administrator opens it: out of its owner's index, not the admin's.
    As(admin, true);
    EXPECT_EQ(MakeAddressPersonPublic(id), 1);
    EXPECT_EQ(MakeAddressPersonPublic(id), 0);
    EXPECT_EQ(Count(second->GetID()), 0);
    EXPECT_EQ(Count(admin->GetID()), 0);
    EXPECT_TRUE(person->GetProperty("Private")->IsEmpty());
}

TEST_F(AddressPersonsTest, AUsersPrivateCardsAreDeletedByThemOrTheAdministrator)
{
    for (int i = 0; i < 3; ++i)
        AddAddressPerson(0, Person("mine@x.jp"), 0, true);
    const uint32_t shared = AddAddressPerson(0, Person("mine@x.jp"), 0, false);
    As(second);
    const uint32_t theirs = AddAddressPerson(0, Person(), 0, true);
    As(owner);
    ASSERT_TRUE(address.Commit(0));
    const uint32_t ownerID = owner->GetID();
    EXPECT_EQ(Code(AddressActor::kGuest, [&] { DeleteUserPersonAddresses(ownerID); }), 10102);
    EXPECT_EQ(Code(AddressActor::kSecond, [&] { DeleteUserPersonAddresses(ownerID); }), 10104);
    EXPECT_EQ(Code(AddressActor::kAdmin, [&] { DeleteUserPersonAddresses(ownerID); }), -1);
    EXPECT_EQ(Count(ownerID), 0);
    EXPECT_EQ(Filed("mine@x.jp"), std::vector<uint32_t>{shared});
    EXPECT_NE(FindAddressPersonCard(theirs), nullptr);
    As(second);
    EXPECT_EQ(DeleteUserPersonAddresses(0), 1);
    EXPECT_EQ(FindAddressPersonCard(theirs), nullptr);
    EXPECT_NE(FindAddressPersonCard(shared), nullptr);
}

// Deleting what is not one's own private card (a shared card, a company,
// another user's private cards) needs a posted form of the session: without
// one each is refused and nothing changes; one's own private card and one's
// own private cards all at once go without.
TEST_F(AddressPersonsTest, DeletingSharedOrOthersCardsNeedsAPostedForm)
{
    const uint32_t mine = AddAddressPerson(0, Person("m@x.jp"), 0, true);
    AddAddressPerson(0, Person("n@x.jp"), 0, true);
    const uint32_t shared = AddAddressPerson(0, Person("s@x.jp"), 0, false);
    const uint32_t company = AddAddressCompany(0, ArgList({{"CompanyName", "Acme"}, {"CompanyYomi", "あくめ"}}));
    As(second);
    const uint32_t theirs = AddAddressPerson(0, Person("t@x.jp"), 0, true);
    As(owner);
    const uint32_t secondID = second->GetID();
    system.formPost = false;
    const struct {
        const char* name;
        AddressActor actor;
        std::function<void()> call;
    } refused[] = {
        {"a shared card", AddressActor::kOwner, [&] { DeleteAddressPerson(shared); }},
        {"a company", AddressActor::kOwner, [&] { DeleteAddressCompany(company); }},
        {"another user's private card", AddressActor::kAdmin, [&] { DeleteAddressPerson(theirs); }},
        {"another user's private cards", AddressActor::kAdmin, [&] { DeleteUserPersonAddresses(secondID); }},
    };
    for (const auto& c : refused)
        EXPECT_EQ(Code(c.actor, c.call), 14011) << c.name;
    EXPECT_NE(FindAddressPersonCard(shared), nullptr);
    EXPECT_NE(FindAddressPersonCard(theirs), nullptr);
    EXPECT_EQ(Code(AddressActor::kOwner, [&] { DeleteAddressPerson(mine); }), -1);
    EXPECT_EQ(FindAddressPersonCard(mine), nullptr);
    EXPECT_EQ(Code(AddressActor::kOwner, [] { DeleteUserPersonAddresses(0); }), -1);
    EXPECT_EQ(Count(owner->GetID()), 0);
    system.formPost = true;
}

// Another user's private card and a card of a book the second user may only
// read: every changing operation refused before anything is touched.
TEST_F(AddressPersonsTest, OnlyOwnersAndWritersChangeACard)
{
    const uint32_t mine = AddAddressPerson(0, Person("p@x.jp"), 0, true);
    const uint32_t inClosed = AddAddressPerson(closedBook, Person("q@x.jp"), 0, false);
    const uint32_t company = AddAddressCompany(0, ArgList({{"CompanyName", "Acme"}, {"CompanyYomi", "あくめ"}}));
    ASSERT_TRUE(address.Commit(0));
    const uint32_t mineIDs[] = {mine};
    const uint32_t closedIDs[] = {inClosed};
    // The administrator runs them in this order: a card made public is
    // changed as a shared one afterwards.
    const ActorCase cases[] = {
        {"modify private", [&] { ModifyAddressPerson(mine, Person("p@x.jp", "1")); }, 10102, 10103, -1},
        {"company of private", [&] { SetAddressPersonCompany(mine, 0); }, 10102, 10103, -1},
        {"move private", [&] { MoveAddressPersons(openBook, mineIDs, 1); }, 10102, 10103, 15137},
        {"make public", [&] { MakeAddressPersonPublic(mine); }, 10102, 10103, -1},
        {"modify in book", [&] { ModifyAddressPerson(inClosed, Person("q@x.jp")); }, 10102, 15122, -1},
        {"company in book", [&] { SetAddressPersonCompany(inClosed, company); }, 10102, 15122, -1},
        {"move out of book", [&] { MoveAddressPersons(0, closedIDs, 1); }, 10102, 15122, 15138},
        {"delete in book", [&] { DeleteAddressPerson(inClosed); }, 10102, 15122, -1},
        {"delete private", [&] { DeleteAddressPerson(mine); }, 10102, 10103, -1},
    };
    ExpectActorCodes(cases, [&](AddressActor actor, const std::function<void()>& call) { return Code(actor, call); },
                     false);
    EXPECT_EQ(FindAddressPersonCard(mine), nullptr);
    EXPECT_EQ(FindAddressPersonCard(inClosed), nullptr);
}

}  // namespace

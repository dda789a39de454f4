// Who may read, write and manage an address book and see a card, and who
// may change those rights.
#include "AddressAccessFixture.h"
#include "QVObject/address/AddressRights.h"
#include "objects/access/HAccess.h"

namespace {

class AddressRightsTest : public AddressAccess {
protected:
    void SetUp() override
    {
        AddressAccess::SetUp();
        book = NewBook("Sales");
    }
    uint32_t Book() { return book->GetID(); }

    HTarget* book = nullptr;
};

TEST_F(AddressRightsTest, SharedBookHonoursTheRootAccess)
{
    EXPECT_TRUE(IsAddressBookAllowed(0, kAddressRead, 0));
    EXPECT_TRUE(CanUseAddressBook(0, 0));
    SetAccess(GetAddressRoot(), {{owner, HAccess::kRead}});
    ActAs(AddressActor::kSecond);
    EXPECT_FALSE(IsAddressBookAllowed(0, kAddressRead, 0));
    EXPECT_FALSE(IsAddressBookAllowed(0, kAddressRead, second->GetID()));
    EXPECT_TRUE(IsAddressBookAllowed(0, kAddressRead, owner->GetID()));
    EXPECT_FALSE(CanUseAddressBook(0, 0));
    ActAs(AddressActor::kOwner);
    EXPECT_TRUE(IsAddressBookAllowed(0, kAddressRead, 0));
    EXPECT_FALSE(IsAddressBookAllowed(0, kAddressFull, 0));
    EXPECT_TRUE(CanUseAddressBook(0, 0));
}

TEST_F(AddressRightsTest, UnknownBookRaisesForTheRightTestButReadsAsUnusable)
{
    const uint32_t missing = Book() + 1000;
    EXPECT_EQ(ThrownCode<HToolsException>([&] { IsAddressBookAllowed(missing, kAddressRead, 0); }), 15120);
    EXPECT_FALSE(CanUseAddressBook(missing, 0));
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CheckAddressBookWritable(missing); }), 15120);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CheckAddressBookWritableForMove(missing); }), 15125);
    EXPECT_TRUE(IsAddressBookAllowedFor(0, kAddressRead, 0, 1));
    EXPECT_FALSE(IsAddressBookAllowedFor(Book(), kAddressRead, 0, 1));
}

TEST_F(AddressRightsTest, WritableAndManagedFollowTheFullRight)
{
    SetAccess(book, {{owner, HAccess::kFull}, {second, HAccess::kRead}});
    struct Case {
        AddressActor actor;
        bool writable;
        bool bookManager;
    };
    const Case cases[] = {{AddressActor::kOwner, true, true}, {AddressActor::kSecond, false, false}};
    for (const Case& c : cases) {
        ActAs(c.actor);
        EXPECT_EQ(CanWriteAddressBook(Book()), c.writable) << ActorName(c.actor);
        EXPECT_EQ(IsAddressBookManager(Book()), c.bookManager) << ActorName(c.actor);
        EXPECT_TRUE(IsAddressBookManager(0)) << ActorName(c.actor);  // the root without "Authorize"
        EXPECT_EQ(ThrownCode<HToolsException>([&] { CheckAddressBookWritable(Book()); }), c.writable ? -1 : 15122);
        EXPECT_EQ(ThrownCode<HToolsException>([&] { CheckAddressBookWritable(0); }), -1);
    }
}

TEST_F(AddressRightsTest, ManagersListedUnderAuthorizeAreTheOnlyManagers)
{
    SetManagers(GetAddressRoot(), {owner});
    SetManagers(book, {owner});
    ActAs(AddressActor::kSecond);
    EXPECT_FALSE(IsAddressBookManager(0));
    EXPECT_FALSE(IsAddressBookManager(Book()));
    EXPECT_FALSE(IsAddressManager());
    // A second book open to everybody makes everybody a manager of something.
    HTarget* open = NewBook("Open");
    EXPECT_TRUE(IsAddressManager());
    SetAccess(open, {{owner, HAccess::kFull}});
    EXPECT_FALSE(IsAddressManager());
    ActAs(AddressActor::kOwner);
    EXPECT_TRUE(IsAddressBookManager(0));
    EXPECT_TRUE(IsAddressBookManager(Book()));
    EXPECT_TRUE(IsAddressManager());
}

TEST_F(AddressRightsTest, CardAccessByModeAndPrivateOwner)
{
    HAddressPerson* mine = MakePrivate(NewPerson(), owner);
    HAddressPerson* shared = NewPerson();
    HAddressPerson* inBook = NewPerson();
    ASSERT_EQ(LinkPersonToBook(Book(), inBook), 1);
    SetAccess(book, {{owner, HAccess::kFull}});
    const uint32_t me = owner->GetID();
    const uint32_t other = second->GetID();
    struct Case {
        HAddressPerson* card;
        uint32_t user;
        int mode;
        bool expected;
    };
    const Case cases[] = {
        {mine, me, 1, true},       {mine, other, 1, false},   {mine, me, 2, false},
        {mine, me, 3, true},       {mine, other, 3, false},   {shared, other, 1, false},
        {shared, other, 2, true},  {inBook, me, 2, true},     {inBook, other, 2, false},
        {inBook, other, 3, false}, {inBook, me, 1, false},     {mine, 0, 1, true},
        {inBook, 0, 2, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CanAccessAddressCard(c.card->GetID(), kAddressRead, c.user, c.mode), c.expected)
            << "card " << c.card->GetID() << " user " << c.user << " mode " << c.mode;
    }
    EXPECT_FALSE(CanAccessAddressCard(inBook->GetID() + 1000, kAddressRead, me, 3));
    ActAs(AddressActor::kGuest);
    EXPECT_FALSE(CanAccessAddressCard(mine->GetID(), kAddressRead, 0, 3));
    EXPECT_FALSE(CanAccessAddressCard(inBook->GetID(), kAddressRead, 0, 2));
    ActAs(AddressActor::kOwner);

    EXPECT_TRUE(CanReadPrivateAddressCard(mine->GetID()));
    EXPECT_TRUE(CanReadPrivateAddressCard(shared->GetID()));
    EXPECT_TRUE(CanReadPrivateAddressCard(0));
    ActAs(AddressActor::kSecond);
    EXPECT_FALSE(CanReadPrivateAddressCard(mine->GetID()));
    ActAs(AddressActor::kGuest);
    EXPECT_FALSE(CanReadPrivateAddressCard(mine->GetID()));
}

TEST_F(AddressRightsTest, RightsAndManagersAreTheAdministratorsInAFormPost)
{
    HProperties form;
    form.Add("All")->GetValue().SetInt(HAccess::kRead);
    form.Add(std::to_string(second->GetID()).c_str())->GetValue().SetInt(HAccess::kFull);
    form.Add("Managers")->GetValue().SetInt(static_cast<int32_t>(second->GetID()));
    form.Add("managers")->GetValue().SetInt(static_cast<int32_t>(second->GetID()));
    form.Add("Managers")->GetValue().SetInt(static_cast<int32_t>(owner->GetID()));
    struct Case {
        AddressActor actor;
        int expected;
    };
    const Case cases[] = {{AddressActor::kGuest, 10102},
                          {AddressActor::kSecond, 10104},
                          {AddressActor::kOwner, 10104},
                          {AddressActor::kAdmin, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Code(c.actor, [&] { SetAddressBookRights(Book(), 1, form); }), c.expected) << ActorName(c.actor);
        EXPECT_EQ(Code(c.actor, [&] { SetAddressManagers(0, 1, form); }), c.expected) << ActorName(c.actor);
    }
    system.formPost = false;
    EXPECT_EQ(Code(AddressActor::kAdmin, [&] { SetAddressManagers(0, 0, form); }), 14011);
    EXPECT_EQ(Code(AddressActor::kAdmin, [&] { SetAddressBookRights(Book(), 0, form); }), 14011);
    system.formPost = true;

    // What the administrator's calls left: the book's rights from the form,
    // managers once each in form order, the root's access untouched.
    ActAs(AddressActor::kSecond);
    EXPECT_TRUE(CanWriteAddressBook(Book()));
    EXPECT_TRUE(IsAddressBookManager(Book()));
    EXPECT_TRUE(IsAddressBookManager(0));
    EXPECT_EQ(GetAddressRoot()->GetObject("Access"), nullptr);
    auto* managers = InterfaceOf<HVector>(book->GetObject("Managers"));
    ASSERT_NE(managers, nullptr);
    ASSERT_EQ(managers->GetCount(), 2);
    EXPECT_EQ(managers->GetAt(0)->GetDWord(), second->GetID());
    EXPECT_EQ(managers->GetAt(1)->GetDWord(), owner->GetID());
    ActAs(AddressActor::kAdmin);
    SetAddressManagers(Book(), 0, form);
    EXPECT_TRUE(book->GetProperty("Authorize")->IsEmpty());
    EXPECT_EQ(managers->GetCount(), 0);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { SetAddressBookRights(Book() + 1000, 1, form); }), 15120);
}

TEST_F(AddressRightsTest, RequireHelpersRefuseWithTheirCodes)
{
    SetAccess(book, {{owner, HAccess::kFull}});
    SetManagers(GetAddressRoot(), {owner});
    SetManagers(book, {owner});
    struct Case {
        const char* name;
        std::function<void()> call;
        int guest;
        int second;
        int admin;
    };
    // The book's own rights bind the administrator too; managing does not.
    const Case cases[] = {
        {"read", [&] { RequireAddressBookRead(Book()); }, 10102, 10103, 10103},
        {"write", [&] { RequireAddressBookWrite(Book()); }, 10102, 15122, 15122},
        {"manager", [&] { RequireAddressBookManager(Book()); }, 10102, 15103, -1},
        {"any manager", [&] { RequireAddressManager(); }, 10102, 10103, -1},
        {"admin", [&] { RequireAddressAdmin(); }, 10102, 10104, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Code(AddressActor::kGuest, c.call), c.guest) << c.name;
        EXPECT_EQ(Code(AddressActor::kSecond, c.call), c.second) << c.name;
        EXPECT_EQ(Code(AddressActor::kAdmin, c.call), c.admin) << c.name;
    }
    for (const Case& c : cases) {
        if (std::string(c.name) != "admin") {
            EXPECT_EQ(Code(AddressActor::kOwner, c.call), -1) << c.name;
        }
    }
}

}  // namespace

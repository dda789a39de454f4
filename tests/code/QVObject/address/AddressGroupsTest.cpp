// Person groups: a person in one of the user's groups at a time, both sides
// of the mutual relation kept, the group list in reading order after a
// rename of the person, and who may group which persons of which book.
#include <string>
#include <vector>

#include "AddressActorTable.h"
#include "AddressArgList.h"
#include "QVObject/address/AddressGroups.h"
#include "QVObject/address/AddressPersons.h"
#include "QVObject/common/PropertyText.h"

namespace {

// The helpers read the two sides of the relation separately: Members goes from the group through
// "PersonIndex", GroupsOf from the person through "AUGPs". Tests ask both, since a change that
// updates one side alone would otherwise go unnoticed.
class AddressGroupsTest : public AddressTwoBooks {
protected:
    // Uses one text as last name and as reading, so a person's place in a group list follows
    // directly from the argument.
    uint32_t Person(uint32_t bookID, const char* yomi, bool isPrivate = false)
    {
        return AddAddressPerson(bookID, ArgList({{"LastName", yomi}, {"LastYomi", yomi}}), 0, isPrivate);
    }
    static std::vector<uint32_t> Members(uint32_t bookID, uint32_t groupID)
    {
        // Keeps the order of the group's own list, which lets tests check the sorting as well as
        // the membership.
        std::vector<uint32_t> ids;
        HObject* group = GetAddressGroup(bookID, groupID);
        auto* list = InterfaceOf<HCollection>(static_cast<HTarget*>(group)->GetRelation("PersonIndex"));
        // Without a list the iterator is null and the loop ends at once, so a group with no
        // members gives an empty vector.
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
        return ids;
    }
    static std::vector<uint32_t> GroupsOf(uint32_t personID)
    {
        std::vector<uint32_t> ids;
        auto* list = InterfaceOf<HCollection>(GetAddressPersonCard(personID)->GetRelation("AUGPs"));
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
        return ids;
    }
};

TEST_F(AddressGroupsTest, APersonIsInOneOfTheUsersGroupsAtATime)
{
    const uint32_t first = AddAddressGroup(0, "Friends");
    const uint32_t other = AddAddressGroup(0, "Work");
    const uint32_t ka = Person(0, "か");
    const uint32_t sa = Person(0, "さ");
    // The later reading is put in first. The expected order ka, sa can then only come from the
    // readings, not from the order of adding.
    ASSERT_EQ(SetAddressPersonGroup(sa, first), 1);
    ASSERT_EQ(SetAddressPersonGroup(ka, first), 1);
    EXPECT_EQ(Members(0, first), (std::vector<uint32_t>{ka, sa}));
    EXPECT_EQ(GroupsOf(ka), std::vector<uint32_t>{first});
    // No separate removal is needed: joining another group of the same user takes the person out
    // of the first.
    ASSERT_EQ(SetAddressPersonGroup(ka, other), 1);
    EXPECT_EQ(Members(0, first), std::vector<uint32_t>{sa});
    EXPECT_EQ(Members(0, other), std::vector<uint32_t>{ka});
    EXPECT_EQ(GroupsOf(ka), std::vector<uint32_t>{other});
    ASSERT_TRUE(address.Commit(0));
    // From here on the steps work on the stored data opened again. The test holds only ids across
    // this point, no object pointers.
    ReopenAddress(3);
    // Renamed to a later reading, the person moves behind the others.
    ASSERT_EQ(SetAddressPersonGroup(ka, first), 1);
    // The new reading sorts after that of the other person, so the order turns from ka, sa to sa,
    // ka although the membership stays the same.
    ASSERT_EQ(ModifyAddressPerson(ka, ArgList({{"LastName", "た"}, {"LastYomi", "た"}})), 1);
    EXPECT_EQ(Members(0, first), (std::vector<uint32_t>{sa, ka}));
    // Group 0 means no group: the person leaves the present one and joins none.
    ASSERT_EQ(SetAddressPersonGroup(ka, 0), 1);
    EXPECT_TRUE(GroupsOf(ka).empty());
    EXPECT_EQ(Members(0, first), std::vector<uint32_t>{sa});

    EXPECT_EQ(RenameAddressGroup(0, first, "Old friends"), 1);
    EXPECT_EQ(PropertyText(GetAddressGroup(0, first), "Name"), "Old friends");
    EXPECT_EQ(ThrownCode<HToolsException>([&] { RenameAddressGroup(0, first, "\xFF"); }), 10204);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { RenameAddressGroup(0, 9999, "x"); }), 501);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { SetAddressPersonGroup(sa, 9999); }), 501);
    // Removing the group also clears the link on its member's side. A second removal reports false
    // and does not throw.
    EXPECT_TRUE(RemoveAddressGroup(0, first));
    EXPECT_FALSE(RemoveAddressGroup(0, first));
    EXPECT_TRUE(GroupsOf(sa).empty());
}

TEST_F(AddressGroupsTest, MadePrivateTheCardKeepsOnlyItsNewOwnersFirstGroup)
{
    const uint32_t person = Person(0, "か");
    const uint32_t ownersGroup = AddAddressGroup(0, "Owner's");
    ASSERT_EQ(SetAddressPersonGroup(person, ownersGroup), 1);
    As(second);
    // This group comes first but never holds the person, so the group kept below must be chosen by
    // membership and not by its place in the list.
    AddAddressGroup(0, "Empty");
    const uint32_t secondsGroup = AddAddressGroup(0, "Second's");
    ASSERT_EQ(SetAddressPersonGroup(person, secondsGroup), 1);
    // One group per user is the limit, so the person may be in the owner's and in the second
    // user's at once.
    EXPECT_EQ(GroupsOf(person).size(), 2u);
    ASSERT_EQ(ModifyAddressPerson(person, ArgList({{"LastName", "か"}, {"LastYomi", "か"}, {"Private", "1"}})), 1);
    EXPECT_EQ(GroupsOf(person), std::vector<uint32_t>{secondsGroup});
    EXPECT_EQ(Members(0, secondsGroup), std::vector<uint32_t>{person});
    As(owner);
    // The other user's group must lose the person on its own side too, which is why it is read as
    // its owner.
    EXPECT_TRUE(Members(0, ownersGroup).empty());
    // Private already: nothing changes.
    As(second);
    ASSERT_EQ(ModifyAddressPerson(person, ArgList({{"LastName", "か"}, {"LastYomi", "か"}, {"Private", "1"}})), 1);
    EXPECT_EQ(GroupsOf(person), std::vector<uint32_t>{secondsGroup});
}

TEST_F(AddressGroupsTest, GroupsNeedTheBooksReadRightAndAReadablePerson)
{
    HTarget* hidden = NewBook("Hidden");
    // Gives access to the owner and the administrator only, so any other user is refused in this
    // book.
    SetAccess(hidden, {{owner, HAccess::kFull}, {admin, HAccess::kFull}});
    const uint32_t hiddenBook = hidden->GetID();
    // A private person made by the owner in book 0, where the book's own rights do not stand in
    // the way.
    const uint32_t mine = Person(0, "あ", true);
    const uint32_t inHidden = Person(hiddenBook, "い");
    const uint32_t inClosed = Person(closedBook, "う");
    const uint32_t group = AddAddressGroup(hiddenBook, "Mine");
    ASSERT_TRUE(address.Commit(0));
    // Group 0 would only take a person out of a group, yet even that is refused without the right
    // to read. The private person stays closed in the last column too, although that actor is let
    // into the hidden book.
    const ActorCase cases[] = {
        {"add in hidden", [&] { AddAddressGroup(hiddenBook, "x"); }, 10102, 10103, -1},
        {"group a private one", [&] { SetAddressPersonGroup(mine, 0); }, 10102, 10103, 10103},
        {"group in hidden", [&] { SetAddressPersonGroup(inHidden, 0); }, 10102, 10103, -1},
        {"group in a readable book", [&] { SetAddressPersonGroup(inClosed, 0); }, 10102, -1, -1},
        {"remove in hidden", [&] { RemoveAddressGroup(hiddenBook, group); }, 10102, 10103, -1},
    };
    ExpectActorCodes(cases, [&](AddressActor actor, const std::function<void()>& call) { return Code(actor, call); },
                     false);
}

}  // namespace

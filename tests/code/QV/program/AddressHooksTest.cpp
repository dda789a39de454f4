// The address book's bindings as the program installs them: who may read
// a card's stored files and objects (a private card of another user, a
// book closed to the reader), the user list files, and the schedule mail's
// company lookups over a real address store.
#include "QV/program/AddressHooks.h"

#include <gtest/gtest.h>

#include <string>

#include "../../QVObject/address/AddressAccessFixture.h"
#include "../../QVObject/address/AddressArgList.h"
#include "QV/system/settings/AdministrationHooks.h"
#include "QV/system/root/StoredReadRules.h"
#include "QVObject/address/AddressPersons.h"
#include "QVObject/address/AddressRights.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/common/AddressCompanyHooks.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/schedule/ScheduleNotifyMail.h"
#include "TXTools/strings/HStringArray.h"

namespace {

// Installs the address bindings over the fixture's stores and questions them as different users.
// SetUp puts the read rules and hook tables in place, and TearDown clears them again. MayRead and
// MayReadObject switch the acting user, put one question to the rules and leave the owner acting,
// so a test can go on building data afterwards. The tests make books, cards and file entries
// first, then compare the answers for several users or call the mail, report and user deletion
// hooks directly.
class AddressHooks : public AddressAccess {
protected:
    void SetUp() override
    {
        AddressAccess::SetUp();
        InstallAddressHooks();
    }
    void TearDown() override
    {
        // The rules and hooks are reached through free functions and not through the fixture, so
        // they would outlive it. Without this reset, later tests in the same process would still
        // run the address bindings.
        SetStoredFileReadRule("Address", nullptr);
        SetStoredFileReadRule("Quaden", nullptr);
        SetStoredObjectReadRule("Address", nullptr);
        SetScheduleMailHooks(HScheduleMailHooks());
        GetUserDataHooks().removeAddressCards = nullptr;
        SetAddressCompanyHooks(HAddressCompanyHooks());
    }
    // A new file entry in the owner's "Files", made in the store.
    HObject* NewFileEntry(HObject* owner, HDatabase& store)
    {
        // The entry is created in the given store and then added to the owner's list, so the store
        // passed must be the one that holds the owner: the address store for cards, the main store
        // for users.
        HObject* entry = store.CreateObject("Object");
        EXPECT_EQ(InterfaceOf<HCollection>(GetChildObject(owner, "Files", IFACE_COLLECTION, "List"))->Add(entry), 1);
        return entry;
    }
    bool MayRead(AddressActor actor, const std::string& area, const std::string& name)
    {
        // The rule takes no user argument and judges the acting user, so the switch must come
        // before the question. The answer is kept in a variable because the owner has to be acting
        // again before returning.
        ActAs(actor);
        HStringArray parts;
        parts.Add(HBasicString<>(area.c_str()));
        parts.Add(HBasicString<>(name.c_str()));
        const bool allowed = MayReadStoredFile(parts);
        ActAs(AddressActor::kOwner);
        return allowed;
    }
    bool MayReadObject(AddressActor actor, HObject* object)
    {
        ActAs(actor);
        const bool allowed = MayReadStoredObject("Address", object, 0);
        ActAs(AddressActor::kOwner);
        return allowed;
    }
};

// The order must match the columns of the readable table in the card test, which is indexed with
// the same i: index 0 is the guest, index 3 the administrator.
constexpr AddressActor kActors[] = {AddressActor::kGuest, AddressActor::kSecond, AddressActor::kOwner,
                                    AddressActor::kAdmin};

}  // namespace

TEST_F(AddressHooks, CardFilesAndObjectsFollowTheCard)
{
    HTarget* closed = NewBook("Closed");
    // The owner is the one user listed, so the administrator is refused as well. This makes the
    // closed book differ from the shared card in the table below.
    SetAccess(closed, {{owner, kAddressFull}});
    HAddressPerson* mine = MakePrivate(NewPerson({{"LastName", "Mine"}}), owner);
    HAddressPerson* shared = NewPerson({{"LastName", "Shared"}});
    HAddressCompany* inClosed = NewCompany({{"Name", "Closed Co"}});
    ASSERT_EQ(LinkCompanyToBook(closed->GetID(), inClosed), 1);
    HObject* mineFile = NewFileEntry(mine, address);
    HObject* sharedFile = NewFileEntry(shared, address);
    HObject* closedFile = NewFileEntry(inClosed, address);
    // An object of the address store that is neither a card, a card's file nor a book, used below
    // for the administrator's fallback.
    HObject* settings = GetAddressPersonObject();
    ASSERT_TRUE(address.Commit(0));

    // A private card and a company in a closed book give the same answers for different reasons:
    // the first belongs to one user, the second gets its right from the book. The shared card
    // shows that a guest is refused even where nothing is closed.
    const struct {
        const char* label;
        HObject* card;
        HObject* file;
        bool readable[4];  // guest, second user, owner, administrator
    } cases[] = {
        {"private person", mine, mineFile, {false, false, true, false}},
        {"shared person", shared, sharedFile, {false, true, true, true}},
        {"company of a closed book", inClosed, closedFile, {false, false, true, false}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i) {
            const AddressActor actor = kActors[i];
            const std::string label = std::string(c.label) + " for the " + ActorName(actor);
            // A card, its file entry and the stored file's name must agree for a user; otherwise a
            // file could be read by its number although its card is refused.
            EXPECT_EQ(MayRead(actor, "Address", std::to_string(c.file->GetID())), c.readable[i]) << label;
            EXPECT_EQ(MayReadObject(actor, c.card), c.readable[i]) << label;
            EXPECT_EQ(MayReadObject(actor, c.file), c.readable[i]) << label;
        }
    }
    // A file no card holds, an id spelt otherwise, an unknown object and a
    // book: the book by its read right, the rest the administrator's.
    for (int i = 0; i < 4; ++i) {
        const AddressActor actor = kActors[i];
        const bool admin = actor == AddressActor::kAdmin;
        EXPECT_EQ(MayRead(actor, "Address", "999999"), admin) << ActorName(actor);
        // For an id of 57 this asks for "057". As a number it is the same entry, but as a name it
        // is not, so even the owner is refused.
        EXPECT_EQ(MayRead(actor, "Address", "0" + std::to_string(mineFile->GetID())), admin) << ActorName(actor);
        EXPECT_EQ(MayReadObject(actor, settings), admin) << ActorName(actor);
        // The book's "Access" names the owner alone, the administrator too.
        EXPECT_EQ(MayReadObject(actor, closed), actor == AddressActor::kOwner) << ActorName(actor);
    }
}

TEST_F(AddressHooks, UserListFilesAreEveryUsersToRead)
{
    HObject* entry = NewFileEntry(owner, main);
    ASSERT_TRUE(main.Commit(0));
    for (int i = 0; i < 4; ++i) {
        const AddressActor actor = kActors[i];
        // The entry belongs to the owner, yet the second user may read it too: for these files
        // being logged in is enough. A number that no entry has falls to the administrator alone.
        EXPECT_EQ(MayRead(actor, "Quaden", std::to_string(entry->GetID())), actor != AddressActor::kGuest)
            << ActorName(actor);
        EXPECT_EQ(MayRead(actor, "Quaden", "424242"), actor == AddressActor::kAdmin) << ActorName(actor);
    }
}

TEST_F(AddressHooks, ScheduleMailFindsTheCompanyAndItsBookRight)
{
    HTarget* closed = NewBook("Closed");
    SetAccess(closed, {{owner, kAddressRead}});
    HAddressCompany* company = NewCompany({{"Name", "Sample"}});
    ASSERT_EQ(LinkCompanyToBook(closed->GetID(), company), 1);
    const HScheduleMailHooks& hooks = GetScheduleMailHooks();
    ASSERT_NE(hooks.findCompanyCard, nullptr);
    ASSERT_NE(hooks.canUseAddressBook, nullptr);
    EXPECT_EQ(hooks.findCompanyCard(company->GetID()), company);
    EXPECT_EQ(hooks.findCompanyCard(999999), nullptr);
    EXPECT_EQ(GetCardBookID(hooks.findCompanyCard(company->GetID())), closed->GetID());
    EXPECT_TRUE(hooks.canUseAddressBook(closed->GetID(), owner->GetID()));
    // The right is asked for by user id, so the owner still acting does not lend his right to the
    // second user.
    EXPECT_FALSE(hooks.canUseAddressBook(closed->GetID(), second->GetID()));

    // With the store hidden, the same id that was found above must give null and not a failure.
    system.storeHidden = true;
    EXPECT_EQ(hooks.findCompanyCard(company->GetID()), nullptr);
}

TEST_F(AddressHooks, ReportsSeeACompanyAsItsBookAllowsAndItsUsers)
{
    HTarget* closed = NewBook("Closed");
    SetAccess(closed, {{owner, kAddressRead}});
    HAddressCompany* company = NewCompany({{"Name", "Sample"}});
    ASSERT_EQ(LinkCompanyToBook(closed->GetID(), company), 1);
    auto* users = InterfaceOf<HVector>(GetChildObject(company, "Users", IFACE_VECTOR, "Items"));
    users->Add(IdValue(second->GetID()));
    users->Add(IdValue(owner->GetID()));
    HAddressCompany* alone = NewCompany({{"Name", "Alone"}});
    const HAddressCompanyHooks& hooks = GetAddressCompanyHooks();
    ASSERT_NE(hooks.getCompanyAndBook, nullptr);
    ASSERT_NE(hooks.companyUsers, nullptr);
    // Each element is true when its hook is null, so one loop checks that all six remaining hooks
    // are bound without calling them.
    for (bool unbound : {hooks.addCompanyReport == nullptr, hooks.findCompanyReport == nullptr,
                       hooks.removeCompanyReport == nullptr, hooks.findCompanyBySign == nullptr,
                       hooks.companyDisplayName == nullptr, hooks.canUseAddressBook == nullptr})
        EXPECT_FALSE(unbound);

    struct Case {
        AddressActor actor;
        int readable;
    };
    for (const Case& c : {Case{AddressActor::kOwner, 1}, Case{AddressActor::kSecond, 0}}) {
        ActAs(c.actor);
        uint32_t bookID = 0;
        // Both results start with the value that would be wrong: 0 for the book, and 1 for the
        // second user, who must get 0. A hook that left them unset would fail.
        int readable = 1;
        // The company comes back even for a user who may not read it; the refusal is told through
        // readable alone, so callers have to look at both.
        EXPECT_EQ(hooks.getCompanyAndBook(company->GetID(), bookID, readable), company) << ActorName(c.actor);
        EXPECT_EQ(bookID, closed->GetID());
        EXPECT_EQ(readable, c.readable) << ActorName(c.actor);
    }
    ActAs(AddressActor::kOwner);
    std::vector<uint32_t> ids;
    EXPECT_TRUE(hooks.companyUsers(company->GetID(), ids));
    // The ids keep the order in which they were added, the second user before the owner.
    EXPECT_EQ(ids, (std::vector<uint32_t>{second->GetID(), owner->GetID()}));
    ids.clear();
    // A company without users and an unknown company both answer false and add nothing to the
    // list, which was emptied just before so that this can be checked.
    EXPECT_FALSE(hooks.companyUsers(alone->GetID(), ids));
    EXPECT_FALSE(hooks.companyUsers(999999, ids));
    EXPECT_TRUE(ids.empty());

    system.storeHidden = true;
    uint32_t bookID = 0;
    int readable = 1;
    EXPECT_EQ(hooks.getCompanyAndBook(company->GetID(), bookID, readable), nullptr);
    EXPECT_FALSE(hooks.companyUsers(company->GetID(), ids));
}

TEST_F(AddressHooks, DeletingAUsersDataTakesOnlyThatUsersPrivatePersons)
{
    const ArgList person({{"LastName", "Yamada"}, {"LastYomi", "やまだ"}, {"Mail", "y@example.jp"}});
    const uint32_t shared = AddAddressPerson(0, person, 0, false);
    // The last argument makes the card private to the acting user. The same call made as the
    // second user below therefore gives a card that must survive.
    const uint32_t own = AddAddressPerson(0, person, 0, true);
    ActAs(AddressActor::kSecond);
    const uint32_t others = AddAddressPerson(0, person, 0, true);

    // The administrator acts while the owner's id is passed, so the cards to delete must be chosen
    // by the id and not by who is logged in.
    ActAs(AddressActor::kAdmin);
    ASSERT_NE(GetUserDataHooks().removeAddressCards, nullptr);
    GetUserDataHooks().removeAddressCards(owner->GetID());
    EXPECT_EQ(FindAddressPersonCard(own), nullptr);
    EXPECT_NE(FindAddressPersonCard(shared), nullptr);
    EXPECT_NE(FindAddressPersonCard(others), nullptr);
}

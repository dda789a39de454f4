// The address books: who may add, rename and delete them and their cards,
// and the batched deletion with a commit after every 101 cards and a stop
// after 180 seconds.
#include <algorithm>
#include <set>
#include <span>
#include <vector>

#include "AddressAccessFixture.h"
#include "QVObject/address/AddressBooks.h"
#include "QVObject/address/AddressRights.h"
#include "TXTools/values/Clock.h"
#include "objects/access/HAccess.h"
#include "objects/store/HStoreCommitHook.h"

namespace {

// Counts, per commit, how many of the watched ids lost their rows.
class RemovedRowsHook final : public HStoreCommitHook {
public:
    // Adds one entry per commit while a set is watched, including a 0 for a commit that removed
    // none of its ids. Ids outside the set are not counted, so companies or relations deleted in
    // the same commit do not disturb the numbers.
    void AfterWrite(HSQLiteDatabase&, std::span<HPersist* const>, std::span<const uint32_t> removed) override
    {
        if (!watched)
            return;
        int count = 0;
        for (uint32_t id : removed)
            count += static_cast<int>(watched->count(id));
        perCommit.push_back(count);
    }
    // Borrowed from the running test, which owns the set. Null switches the counting off.
    const std::set<uint32_t>* watched = nullptr;
    std::vector<int> perCommit;
};

// The hook is one static object that outlives the single test, so its state carries over. SetUp
// therefore empties the counts and TearDown drops the watched set.
RemovedRowsHook& Hook()
{
    static RemovedRowsHook hook;
    AddStoreCommitHook(&hook);
    return hook;
}

class AddressBooksTest : public AddressAccess {
protected:
    // The base set-up comes first because it creates the users and makes the owner the acting one.
    // The second user gets full access to the book but is no manager of it, which is what makes
    // the refusals with 15103 below differ from those for missing access.
    void SetUp() override
    {
        AddressAccess::SetUp();
        HTarget* book = NewBook("Sales");
        bookID = book->GetID();
        SetManagers(GetAddressRoot(), {owner});
        SetManagers(book, {owner});
        SetAccess(book, {{owner, HAccess::kFull}, {second, HAccess::kFull}});
        Hook().perCommit.clear();
    }
    void TearDown() override
    {
        Hook().watched = nullptr;
        // The removal steps and the clock are global, so a test that replaced them must not leave
        // them to the next one.
        GetAddressRemovalSteps() = {};
        SetNow(0);
    }
    // Object pointers do not outlive a deletion, which reloads the store.
    uint32_t Book() { return bookID; }
    // The parameter hides the member of the same name. With 0 the card is linked to no book and so
    // lies among the shared cards.
    HAddressPerson* PersonIn(uint32_t bookID)
    {
        HAddressPerson* person = NewPerson();
        if (bookID != 0) {
            EXPECT_EQ(LinkPersonToBook(bookID, person), 1);
        }
        return person;
    }
    HAddressCompany* CompanyIn(uint32_t bookID)
    {
        HAddressCompany* company = NewCompany();
        if (bookID != 0) {
            EXPECT_EQ(LinkCompanyToBook(bookID, company), 1);
        }
        return company;
    }
    static bool Exists(HObject* set, uint32_t id) { return InterfaceOf<HCollection>(set)->ContainsID(id) != 0; }

    uint32_t bookID = 0;
};

TEST_F(AddressBooksTest, AddAndRenameStampTheActingUser)
{
    // The stamps are taken from the request time, so two different values tell the creation stamp
    // (1700001234) from the modification stamp (1700005678).
    system.requestTime = 1700001234;
    const uint32_t id = AddAddressBook("Support");
    HTarget* added = GetAddressBook(id);
    EXPECT_STREQ(added->GetProperty("Name")->GetString(), "Support");
    EXPECT_EQ(added->GetProperty("UID")->GetDWord(), owner->GetID());
    EXPECT_STREQ(added->GetProperty("Creator")->GetString(), "Owner");
    EXPECT_EQ(added->GetProperty("CTime")->GetTimeStamp(), 1700001234);
    ActAs(AddressActor::kAdmin);
    system.requestTime = 1700005678;
    RenameAddressBook(id, "Help desk");
    EXPECT_STREQ(added->GetProperty("Name")->GetString(), "Help desk");
    EXPECT_EQ(added->GetProperty("MID")->GetDWord(), admin->GetID());
    EXPECT_STREQ(added->GetProperty("Modifier")->GetString(), "Admin");
    EXPECT_EQ(added->GetProperty("MTime")->GetTimeStamp(), 1700005678);
    // The rename by the administrator fills the modifier's fields only. The creator's id must
    // still be the owner's.
    EXPECT_EQ(added->GetProperty("UID")->GetDWord(), owner->GetID());
    EXPECT_EQ(ThrownCode<HToolsException>([] { RenameAddressBook(0, "x"); }), 15120);
    EXPECT_EQ(ThrownCode<HToolsException>([] { DeleteAddressBook(0); }), 15120);
}

TEST_F(AddressBooksTest, BookOperationsRefuseGuestsAndUsersWithoutRights)
{
    PersonIn(Book());
    struct Case {
        const char* name;
        std::function<void()> call;
        int guest;
        int second;
        int owner;
    };
    // Each row gives the code expected for the guest, the second user and the owner, with -1 for a
    // call that passes. Deleting every card is refused even to the owner, who manages both the
    // root and the book.
    const Case cases[] = {
        {"add", [] { AddAddressBook("New"); }, 10102, 10103, -1},
        {"rename", [&] { RenameAddressBook(Book(), "Renamed"); }, 10102, 15103, -1},
        {"delete shared cards", [] { DeleteAddressCards(0); }, 10102, 15103, -1},
        {"delete every card", [] { DeleteAddressCards(-1); }, 10102, 10104, 10104},
        {"delete book cards", [&] { DeleteAddressCards(Book()); }, 10102, 15103, -1},
        {"delete book", [&] { DeleteAddressBook(Book()); }, 10102, 15103, -1},
    };
    // The refusals run first because they change nothing and so can share one book. The owner's
    // calls run in table order, with the book's own deletion last, since the rows before it need
    // the book.
    for (const Case& c : cases) {
        EXPECT_EQ(Code(AddressActor::kGuest, c.call), c.guest) << c.name;
        EXPECT_EQ(Code(AddressActor::kSecond, c.call), c.second) << c.name;
    }
    for (const Case& c : cases)
        EXPECT_EQ(Code(AddressActor::kOwner, c.call), c.owner) << c.name;
    // The owner's last call deleted the book. The lambdas read the id through Book() when they are
    // called, so storing a new id here points the same table at the new book.
    bookID = NewBook("Again")->GetID();
    for (const Case& c : cases)
        EXPECT_EQ(Code(AddressActor::kAdmin, c.call), -1) << c.name;
}

TEST_F(AddressBooksTest, DeletionsNeedAFormPostAndTheBooksFullRight)
{
    PersonIn(Book());
    // Without a form post even the administrator gets 14011, so the actor's rights do not help.
    system.formPost = false;
    for (int64_t mode : {int64_t{0}, int64_t{-1}}) {
        EXPECT_EQ(Code(AddressActor::kAdmin, [&] { DeleteAddressCards(mode); }), 14011) << mode;
    }
    EXPECT_EQ(Code(AddressActor::kOwner, [&] { DeleteAddressCards(Book()); }), 14011);
    EXPECT_EQ(Code(AddressActor::kOwner, [&] { DeleteAddressBook(Book()); }), 14011);
    system.formPost = true;
    // A manager whose full right the book takes away may not empty it.
    SetAccess(GetAddressBook(Book()), {{owner, HAccess::kRead}});
    EXPECT_EQ(Code(AddressActor::kOwner, [&] { DeleteAddressBook(Book()); }), 15122);
    // An id 1000 above the book's names no book and gives 15120, the same code as book 0 in the
    // rename test.
    EXPECT_EQ(Code(AddressActor::kOwner, [&] { DeleteAddressCards(Book() + 1000); }), 15120);
    EXPECT_EQ(Code(AddressActor::kOwner, [] { DeleteAddressCards(-2); }), -1);  // nothing to do, no check
}

TEST_F(AddressBooksTest, SharedAndAllDeletionsKeepPrivateAndBookCards)
{
    HAddressPerson* shared = PersonIn(0);
    HAddressPerson* secret = MakePrivate(PersonIn(0), owner);
    HAddressPerson* booked = PersonIn(Book());
    HAddressCompany* sharedCompany = CompanyIn(0);
    HAddressCompany* bookedCompany = CompanyIn(Book());
    // The ids are copied out before the first deletion because the card pointers may not be used
    // after it.
    const uint32_t ids[] = {shared->GetID(), secret->GetID(), booked->GetID(), sharedCompany->GetID(),
                            bookedCompany->GetID()};
    // A marker for the sign counter: it must still be 41 after the shared deletion, which leaves a
    // company in the book, and be 0 once all cards have been deleted.
    GetChildObject(GetAddressCompanyObject(), "Sign", IFACE_TARGET, "Object")->SetProperty("Max", 41);

    ASSERT_EQ(DeleteAddressCards(0), 0);
    EXPECT_FALSE(Exists(GetAddressPersonCards(), ids[0]));
    EXPECT_TRUE(Exists(GetAddressPersonCards(), ids[1]));
    EXPECT_TRUE(Exists(GetAddressPersonCards(), ids[2]));
    EXPECT_FALSE(Exists(GetAddressCompanyCards(), ids[3]));
    EXPECT_TRUE(Exists(GetAddressCompanyCards(), ids[4]));
    EXPECT_EQ(GetAddressCompanyObject()->GetObject("Sign")->GetProperty("Max")->GetInt(), 41);

    // The mode -1 is refused to the owner with 10104, so the administrator has to run it.
    ActAs(AddressActor::kAdmin);
    ASSERT_EQ(DeleteAddressCards(-1), 0);
    EXPECT_TRUE(Exists(GetAddressPersonCards(), ids[1]));
    EXPECT_FALSE(Exists(GetAddressPersonCards(), ids[2]));
    EXPECT_FALSE(Exists(GetAddressCompanyCards(), ids[4]));
    // Of the three persons only the private one is left, and none of the companies.
    EXPECT_EQ(InterfaceOf<HCollection>(GetAddressPersonCards())->GetCount(), 1);
    EXPECT_EQ(InterfaceOf<HCollection>(GetAddressCompanyCards())->GetCount(), 0);
    EXPECT_EQ(GetAddressCompanyObject()->GetObject("Sign")->GetProperty("Max")->GetInt(), 0);
    // The book itself stays; its relations are empty.
    EXPECT_EQ(InterfaceOf<HCollection>(GetAddressBook(Book())->GetRelation("Persons"))->GetCount(), 0);
}

TEST_F(AddressBooksTest, ABookOf250PersonsGoesIn101And101And48WithACommitEach)
{
    std::set<uint32_t> persons;
    for (int i = 0; i < 250; ++i)
        persons.insert(PersonIn(Book())->GetID());
    const uint32_t outside = PersonIn(0)->GetID();
    const uint32_t company = CompanyIn(Book())->GetID();
    // What the book holds goes with it.
    const uint32_t userObject = GetAddressUserObject(Book(), second->GetID())->GetID();
    const uint32_t queries = GetAddressQueries(Book())->GetID();
    // This commit puts the rows into the file before the hook starts watching, so the set-up does
    // not show up in the counts.
    ASSERT_TRUE(address.Commit(0));
    std::set<uint32_t> prepared;
    // The step's lambda captures nothing and reaches the local set through this static pointer,
    // which is set anew on each run.
    static std::set<uint32_t>* seen;
    seen = &prepared;
    GetAddressRemovalSteps().preparePerson = [](HObject* person) { seen->insert(person->GetID()); };
    Hook().watched = &persons;

    ASSERT_EQ(DeleteAddressBook(bookID), 0);
    const std::vector<int>& counts = Hook().perCommit;
    // Guards the iterator arithmetic below, which would run past the end with fewer than three
    // commits.
    ASSERT_GE(counts.size(), 3u);
    EXPECT_EQ(std::vector<int>(counts.begin(), counts.begin() + 3), (std::vector<int>{101, 101, 48}));
    // Commits after the third may remove the company or the book's own objects, but no further
    // person. Each of them must therefore have counted 0.
    EXPECT_EQ(std::count(counts.begin() + 3, counts.end(), 0), static_cast<long>(counts.size() - 3));
    // The preparation step has to see exactly the persons that are deleted; the one outside the
    // book must not be among them.
    EXPECT_EQ(prepared, persons);
    EXPECT_EQ(FindAddressBook(bookID), nullptr);
    EXPECT_EQ(FindAddressCompanyCard(company), nullptr);
    EXPECT_EQ(InterfaceOf<HCollection>(GetAddressPersonCards())->GetCount(), 1);
    EXPECT_NE(FindAddressPersonCard(outside), nullptr);
    // Each batch was committed: the rows are gone from the file too.
    ASSERT_TRUE(address.Commit(0));
    EXPECT_FALSE(address.Contains(userObject));
    EXPECT_FALSE(address.Contains(queries));
    // Reading the store back from its file shows that the result does not live in memory only.
    ReopenAddress(HDatabase::kReadOnly);
    EXPECT_EQ(InterfaceOf<HCollection>(GetAddressPersonCards())->GetCount(), 1);
}

TEST_F(AddressBooksTest, ADeletionOutOfTimeKeepsTheBookAndGoesOnLater)
{
    std::set<uint32_t> persons;
    for (int i = 0; i < 30; ++i)
        persons.insert(PersonIn(Book())->GetID());
    ASSERT_TRUE(address.Commit(0));
    SetNow(1800000000);
    static int prepared;
    // Assigned apart from the declaration because a static is initialized only once, and a
    // repeated run would otherwise start from the old count.
    prepared = 0;
    // The clock passes the deadline while the tenth card is prepared.
    GetAddressRemovalSteps().preparePerson = [](HObject*) {
        if (++prepared == 10)
            SetNow(1800000000 + 181);
    };
    Hook().watched = &persons;
    // The result 1 means that time ran out, 0 that the deletion finished. The tenth card is still
    // deleted although the clock has jumped 181 seconds during its preparation, so one commit of
    // 10 leaves 30 - 10 = 20 cards.
    ASSERT_EQ(DeleteAddressBook(bookID), 1);
    EXPECT_EQ(Hook().perCommit, (std::vector<int>{10}));
    ASSERT_NE(FindAddressBook(bookID), nullptr);
    EXPECT_EQ(InterfaceOf<HCollection>(GetAddressPersonCards())->GetCount(), 20);

    // This start lies 1000 seconds after the first one, yet the call finishes: the 180 seconds
    // count from the start of each call.
    SetNow(1800001000);
    GetAddressRemovalSteps() = {};
    ASSERT_EQ(DeleteAddressBook(bookID), 0);
    EXPECT_EQ(FindAddressBook(bookID), nullptr);
    EXPECT_EQ(InterfaceOf<HCollection>(GetAddressPersonCards())->GetCount(), 0);
}

}  // namespace

// AppAddress and AppFile values as the program binds them, on real address
// and cabinet stores: the name of the company card or cabinet file, and
// nothing where the card's book or the file's folder denies the viewer
// reading, or the file lies in the trash.
#include <gtest/gtest.h>

#include <string>

#include "../../QVObject/address/AddressAccessFixture.h"
#include "../../QVObject/cabinet/CabinetTestSupport.h"
#include "QV/program/DatabaseHooks.h"
#include "QV/system/root/HDatabaseAccessGate.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/values/DBValueGetterServices.h"
#include "QVObject/db/viewers/DBFileValueOutput.h"
#include "TXTools/values/HValue.h"

namespace {

// The hook tables and the gate's process rules are global to the test program, so a fixture that
// installed them has to clear them for the tests that run after it. They go back to
// default-constructed values, not to whatever was bound before.
void Unbind()
{
    GetDBShellHooks() = HDBShellHooks();
    GetDBApplicationValueHooks() = HDBApplicationValueHooks();
    GetDBViewerHooks() = HDBViewerHooks();
    HDatabaseAccessGate::SetProcessRules(nullptr);
}

// "-" when nothing is answered, else the text.
std::string Answer(bool (*lookup)(uint32_t, HValue&), uint32_t id)
{
    // A refused lookup and a found but empty text stay apart: the first gives "-", the second "".
    HValue text;
    return lookup(id, text) ? std::string(text.GetString()) : "-";
}

// Binds the program's hooks over the address store. The base fixture is set up first and torn down
// last, so the hooks are bound only while its store stands.
class DatabaseCompanyCardValues : public AddressAccess {
protected:
    void SetUp() override
    {
        AddressAccess::SetUp();
        InstallDatabaseHooks();
    }
    void TearDown() override
    {
        Unbind();
        AddressAccess::TearDown();
    }
};

// The same arrangement over the cabinet store: the base fixture comes first, then the hooks, and
// teardown runs in the opposite order.
class DatabaseCabinetFileValues : public CabinetTest {
protected:
    void SetUp() override
    {
        CabinetTest::SetUp();
        InstallDatabaseHooks();
    }
    void TearDown() override
    {
        Unbind();
        CabinetTest::TearDown();
    }
};

} // namespace

TEST_F(DatabaseCompanyCardValues, TheCardsNameUnlessItsBookDeniesReading)
{
    // The card named "Open Trading" is linked to no book, so nothing can deny it. The other card
    // hangs on the rights of "Sales" alone.
    HTarget* book = NewBook("Sales");
    HAddressCompany* open = NewCompany({{"Name", "Open Trading"}});
    HAddressCompany* booked = NewCompany({{"Name", "Booked Trading"}});
    ASSERT_EQ(LinkCompanyToBook(book->GetID(), booked), 1);
    SetAccess(book, {{second, HAccess::kRead}});
    const auto lookup = GetDBApplicationValueHooks().companyCardName;
    // The lookup is a plain function pointer from the hook table, so an unbound one must end the
    // test before the loop calls through it.
    ASSERT_NE(lookup, nullptr);
    const struct {
        AddressActor actor;
        uint32_t id;
        std::string expected;
    } cases[] = {
        {AddressActor::kOwner, open->GetID(), "Open Trading"},
        {AddressActor::kOwner, booked->GetID(), "-"},  // the book grants the second user only
        {AddressActor::kSecond, booked->GetID(), "Booked Trading"},
        {AddressActor::kOwner, booked->GetID() + 1000, "-"},
        {AddressActor::kOwner, 0, "-"},
    };
    for (const auto& c : cases) {
        // The lookup takes only an id; the viewer is whoever acts at that moment, so the actor is
        // switched before each question.
        ActAs(c.actor);
        EXPECT_EQ(Answer(lookup, c.id), c.expected) << ActorName(c.actor) << " " << c.id;
    }
}

TEST_F(DatabaseCabinetFileValues, TheFilesTitleUnlessItsFolderDeniesReadingOrItIsInTheTrash)
{
    HSharedFolder* open = NewFolder("Open");
    HSharedFolder* closed = NewFolder("Closed");
    // The grant names the second user only, so the owner is the one refused here: "Secret" answers
    // "-" to the owner and its title to the second user.
    Grant(closed, {{second, HAccess::kRead}});
    HTarget* plan = NewFile(open, "Plan", "plan.pdf");
    // With an empty title the lookup falls back to the file name, so this one answers "notes.txt".
    HTarget* untitled = NewFile(open, "", "notes.txt");
    HTarget* secret = NewFile(closed, "Secret", "secret.txt");
    HTarget* removed = NewFile(open, "Removed", "old.txt");
    // The removed file lies in the folder whose "Plan" the owner can read, so the "-" expected for
    // it comes from the trash and not from folder rights.
    ASSERT_EQ(HCabinetLogic::RemoveFile(removed->GetID(), "", false, false), 1);
    const auto lookup = GetDBApplicationValueHooks().cabinetFileTitle;
    ASSERT_NE(lookup, nullptr);
    const struct {
        HTarget* user;
        uint32_t id;
        std::string expected;
    } cases[] = {
        {owner, plan->GetID(), "Plan"},
        {owner, untitled->GetID(), "notes.txt"},
        {owner, secret->GetID(), "-"},
        {second, secret->GetID(), "Secret"},
        {owner, removed->GetID(), "-"},
        {owner, removed->GetID() + 1000, "-"},
        {owner, 0, "-"},
    };
    for (const auto& c : cases) {
        As(c.user);
        // Rights resolved for the previous row's user are dropped, because neighbouring rows ask
        // about the same closed folder as different users.
        HSharedFolder::ForgetResolvedAccess();
        EXPECT_EQ(Answer(lookup, c.id), c.expected) << c.id;
    }
}

// The viewers' linked items: the card or file with its book or folder and
// whether the acting user may read it, so a viewer shows a note instead.
TEST_F(DatabaseCompanyCardValues, ViewersFindTheCardWithItsBookAndReadRight)
{
    HTarget* book = NewBook("Sales");
    HAddressCompany* booked = NewCompany({{"Name", "Booked Trading"}});
    ASSERT_EQ(LinkCompanyToBook(book->GetID(), booked), 1);
    SetAccess(book, {{second, HAccess::kRead}});
    const auto find = GetDBViewerHooks().findCompany;
    ASSERT_NE(find, nullptr);
    const struct {
        AddressActor actor;
        uint32_t id;
        bool found, readable;
    } cases[] = {
        {AddressActor::kOwner, booked->GetID(), true, false},
        {AddressActor::kSecond, booked->GetID(), true, true},
        {AddressActor::kOwner, booked->GetID() + 1000, false, false},
    };
    for (const auto& c : cases) {
        ActAs(c.actor);
        uint32_t bookID = 0;
        bool readable = false;
        HObject* card = find(c.id, bookID, readable);
        EXPECT_EQ(card != nullptr, c.found) << ActorName(c.actor);
        // Being found and being readable are separate answers: the owner gets the card and its
        // book's id with readable false. For an unknown id only the null result is checked, not
        // the two outputs.
        if (card) {
            EXPECT_EQ(readable, c.readable) << ActorName(c.actor);
            EXPECT_EQ(bookID, book->GetID());
        }
    }
}

TEST_F(DatabaseCabinetFileValues, ViewersFindTheFileWithItsFolderAndReadRight)
{
    HSharedFolder* closed = NewFolder("Closed");
    Grant(closed, {{second, HAccess::kRead}});
    HTarget* secret = NewFile(closed, "Secret", "secret.txt");
    const auto find = GetDBViewerHooks().findCabinetFile;
    ASSERT_NE(find, nullptr);
    for (HTarget* user : {owner, second}) {
        As(user);
        HSharedFolder::ForgetResolvedAccess();
        // Both outputs start afresh for each user, so the second pass cannot succeed on values
        // left by the first.
        uint32_t folderID = 0;
        bool readable = false;
        ASSERT_NE(find(secret->GetID(), folderID, readable), nullptr);
        EXPECT_EQ(readable, user == second);
        EXPECT_EQ(folderID, closed->GetID());
    }
    uint32_t folderID = 0;
    bool readable = true;
    EXPECT_EQ(find(secret->GetID() + 1000, folderID, readable), nullptr);
}

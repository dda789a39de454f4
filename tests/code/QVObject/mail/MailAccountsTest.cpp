// Mail accounts in a real SQLite store: the lookups of a user's list and
// primary account, the receive state kept per account, the "Leave" span
// rules, deletion, and the password placeholder, which must be the same
// text whatever the password is.
#include "QVObject/mail/MailAccounts.h"

#include <gtest/gtest.h>

#include <string>

#include "MailTestSupport.h"
#include "QVObject/common/MailAccountSettings.h"
#include "QVObject/mail/MailSecrets.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HProperties.h"
#include "objects/model/SharedValues.h"

using namespace mailtest;

namespace {

// Each test gets its own new SQLite file with two stored users and starts out acting as kOwner.
// The member order matters: the directory is made first and destroyed last, and system is built on
// store and scratch, so both must be declared before it.
class MailAccountsTest : public ::testing::Test {
protected:
    MailAccountsTest()
    {
        EXPECT_TRUE(store.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        AddStoredUsers(store, {kOwner, kSecondUser});
        system.ActAs(kOwner);
    }
    ~MailAccountsTest() override { store.Close(nullptr); }

    // Looks the user up through the store's root on each call. Tests carry ids, not object
    // pointers, across CommitAndReload and fetch the objects again afterwards.
    HObject* User(uint32_t id) { return InterfaceOf<HCollection>(store.GetRoot()->GetObject("Users"))->GetByID(id); }
    HObject* AddAccount(const char* mail)
    {
        HObject* account = GetUserMailAccount(User(kOwner), CreateUserMailAccount(kOwner));
        account->SetProperty("Mail", mail);
        return account;
    }
    // A failing ASSERT leaves just this helper; the calling test goes on with its next statement.
    void CommitAndReload() { ASSERT_TRUE(store.CommitAndReload(0)) << store.GetErrorText(); }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
    MailTestServer server;
    MailTestSystem system{store, scratch / "files"};
};

TEST_F(MailAccountsTest, TheFirstAccountIsThePrimaryAndLookupsFindOnlyTheUsersOwn)
{
    // With no account yet, the Find function answers null where the GetCurrent function throws
    // 501.
    EXPECT_EQ(FindDefaultMailAccount(User(kOwner)), nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([] { GetCurrentDefaultMailAccount(); }), 501);

    // No call marks an account as primary: being created first is what makes it so.
    const uint32_t first = AddAccount("first@example.jp")->GetID();
    const uint32_t second = AddAccount("second@example.jp")->GetID();
    CommitAndReload();

    EXPECT_EQ(GetCurrentDefaultMailAccount()->GetID(), first);
    EXPECT_EQ(GetMailAccount(second)->GetProperty("Mail")->GetText(), std::string("second@example.jp"));
    EXPECT_EQ(FindMailAccount(0), nullptr);

    // Another user's account is not in this user's list, whatever its id.
    system.ActAs(kSecondUser);
    EXPECT_EQ(FindMailAccount(first), nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetMailAccount(first); }), 501);

    // With nobody acting, even the Find function throws, 10102 in place of null, while
    // HasUsableMailAccount answers false.
    system.ActAs(0);
    EXPECT_EQ(ThrownCode<HServerException>([&] { FindMailAccount(first); }), 10102);
    EXPECT_FALSE(HasUsableMailAccount());
}

TEST_F(MailAccountsTest, AUsableAccountNeedsAddressServerAndNameAndIsNotSuspended)
{
    // Each row after the complete one breaks exactly one condition, so a false result can be put
    // down to that condition.
    const struct {
        const char* what;
        const char* mail;
        uint32_t server;
        const char* name;
        int32_t suspend;
        bool usable;
    } cases[] = {
        {"complete", "a@example.jp", 3, "a", 0, true},
        {"suspended", "a@example.jp", 3, "a", 1, false},
        {"no address", "", 3, "a", 0, false},
        {"no server", "a@example.jp", 0, "a", 0, false},
        {"no login name", "a@example.jp", 3, "", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HObject* account = AddAccount(c.mail);
        account->SetProperty("MailServerID", c.server);
        account->SetProperty("Name", c.name);
        SetMailAccountSuspend(account, c.suspend);
        EXPECT_EQ(IsMailAccountSuspended(account), c.suspend != 0);
        EXPECT_EQ(HasUsableMailAccount(), c.usable);
        // The account must go before the next row, or the complete one of the first row could
        // still answer for the later ones.
        DeleteMailAccount(kOwner, account->GetID());
    }
}

TEST_F(MailAccountsTest, LeaveSpanMustLieInOneToHundredAndSurvivesLeaveOff)
{
    HObject* account = AddAccount("a@example.jp");
    HProperties args;
    // Both values go in as text, as SetMailAccountLeave takes them from an argument collection.
    AddArguments(args, {{"Leave", "1"}, {"LeaveSpan", "30"}});
    SetMailAccountLeave(account, args);
    EXPECT_NE(account->GetProperty("Leave")->GetInt(), 0);
    EXPECT_EQ(account->GetProperty("LeaveSpan")->GetInt(), 30);

    // One below the range, one above it, a negative number and an empty text: each is refused with
    // 10201, and the stored span stays at the 30 set above.
    for (const char* span : {"0", "101", "-1", ""}) {
        SCOPED_TRACE(span);
        HProperties bad;
        AddArguments(bad, {{"Leave", "1"}, {"LeaveSpan", span}});
        EXPECT_EQ(ThrownCode<HServerException>([&] { SetMailAccountLeave(account, bad); }), 10201);
        EXPECT_EQ(account->GetProperty("LeaveSpan")->GetInt(), 30);
    }
    // Both ends of the range are valid. 100 comes last and is the value that the Leave-off step
    // below expects to find again.
    for (const char* span : {"1", "100"}) {
        HProperties edge;
        AddArguments(edge, {{"Leave", "1"}, {"LeaveSpan", span}});
        SetMailAccountLeave(account, edge);
        EXPECT_EQ(account->GetProperty("LeaveSpan")->GetInt(), std::stoi(span));
    }

    // Off: the span is neither checked nor touched.
    HProperties off;
    // 500 would be refused while Leave is on. Here the call passes, and the span remains 100 from
    // the loop.
    AddArguments(off, {{"Leave", "0"}, {"LeaveSpan", "500"}});
    SetMailAccountLeave(account, off);
    EXPECT_EQ(account->GetProperty("Leave")->GetInt(), 0);
    EXPECT_EQ(account->GetProperty("LeaveSpan")->GetInt(), 100);
}

TEST_F(MailAccountsTest, ThePasswordPlaceholderTellsNothingOfThePassword)
{
    // a (97) is odd and b (98) even: the code must not tell them apart, nor
    // a set password from none.
    HBasicString<> code;
    // Holds the code of the first password. The first pass compares it with itself; the later
    // passes do the real comparison.
    std::string first;
    for (const char* password : {"apple", "banana", "", "パスワード"}) {
        SCOPED_TRACE(password);
        HObject* account = AddAccount("a@example.jp");
        WriteMailSecret(account, "_Password", kOwner, password);
        // The user argument 0 works here because kOwner is acting; at the end of the test the same
        // 0 throws 10102, as nobody is acting then.
        ASSERT_EQ(GetMailPasswordCode(0, account->GetID(), code), 1);
        if (first.empty())
            first = code.GetText();
        EXPECT_EQ(code.GetText(), first);
        EXPECT_TRUE(IsMailPasswordCode(code.GetText()));
    }
    EXPECT_EQ(first, kMailPasswordCode);

    // No such account: 0 and nothing in out.
    EXPECT_EQ(GetMailPasswordCode(kOwner, 999999, code), 0);
    // code still held the placeholder from the loop, so being empty now shows that the failed call
    // cleared it.
    EXPECT_TRUE(code.IsEmpty());
    system.ActAs(0);
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetMailPasswordCode(0, 1, code); }), 10102);
}

TEST_F(MailAccountsTest, DeletingRemovesOnlyThatAccountAndKeepsItsReceiveState)
{
    const uint32_t kept = AddAccount("kept@example.jp")->GetID();
    const uint32_t gone = AddAccount("gone@example.jp")->GetID();
    // The marker tells this state object from a new one made on demand: if the state were lost
    // with the account, the lookup after the deletion would return an object without it.
    GetMailAccountData(GetPersonalMailObject(), gone)->SetProperty("Marker", 1);
    DeleteMailAccount(kOwner, gone);
    CommitAndReload();

    EXPECT_EQ(FindMailAccount(gone), nullptr);
    EXPECT_NE(FindMailAccount(kept), nullptr);
    EXPECT_EQ(GetMailAccountData(GetPersonalMailObject(), gone)->GetProperty("Marker")->GetInt(), 1);
    // Deleting an id that is already gone neither throws nor touches the other account.
    DeleteMailAccount(kOwner, gone);
    EXPECT_NE(FindMailAccount(kept), nullptr);
    // Unlike the repeated deletion, a change to a missing account is an error.
    EXPECT_EQ(ThrownCode<HServerException>([&] { SetMailAccountTitle(gone, "x"); }), 501);
}

TEST_F(MailAccountsTest, ReceiveStateIsMadeOncePerAccountAndKeptAcrossRequests)
{
    // The test creates no accounts: receive state is keyed by the number alone, so 11 and 12 need
    // not belong to existing accounts.
    HObject* personal = GetPersonalMailObject();
    HObject* a = GetMailAccountData(personal, 11);
    HObject* b = GetMailAccountData(personal, 12);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetProperty("MailAccountID")->GetDWord(), 11u);
    // The second request for 11 returns the very same object, not an equal copy.
    EXPECT_EQ(GetMailAccountData(personal, 11), a);
    const uint32_t id = a->GetID();
    CommitAndReload();
    // The personal object is fetched anew, as the pointers from before the reload are no longer
    // used. The same object id shows that the state was read back and not made a second time.
    HObject* again = GetMailAccountData(GetPersonalMailObject(), 11);
    EXPECT_EQ(again->GetID(), id);
    EXPECT_EQ(again->GetProperty("MailAccountID")->GetDWord(), 11u);
}

TEST_F(MailAccountsTest, TitleAndModifyRightFollowTheSettings)
{
    const uint32_t id = AddAccount("a@example.jp")->GetID();
    SetMailAccountTitle(id, "仕事");
    EXPECT_EQ(GetMailAccount(id)->GetProperty("Title")->GetText(), std::string("仕事"));

    // Without the Config object built below, changes are allowed. The denial takes effect at the
    // next call, without a commit.
    EXPECT_TRUE(CanModifyMailAccount());
    HObject* config = store.CreateObject("Object");
    store.GetRoot()->SetObject("Config", config);
    HObject* settings = store.CreateObject("Object");
    config->SetObject("Mail", settings);
    settings->SetProperty("DenyModifyAccount", 1);
    EXPECT_FALSE(CanModifyMailAccount());
}

}  // namespace

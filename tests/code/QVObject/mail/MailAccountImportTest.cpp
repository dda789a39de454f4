// The mail account import's rows in a real SQLite store: a new account with
// the keep-on-server span, a masked password that keeps the stored one, a
// row for a suspended server or an unknown user that changes nothing, a user
// found by name, over-long fields refused before anything changes, and the
// administrator's form alone.
#include "QVObject/mail/MailAccountImport.h"

#include <gtest/gtest.h>

#include "MailTestSupport.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailSecrets.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

using namespace mailtest;

namespace {

// Runs import rows through ImportMailAccountRow and compares the accounts that result in a SQLite
// store. The constructor stores two users, gives the owner a name to be found by, and lists one
// usable and one suspended mail server. It leaves the administrator as the actor with the form
// post in place, so a test changes the actor or the post only to see a refusal. Row builds the
// input in column order, and Accounts turns a user's stored accounts into one string, so a single
// comparison covers address, login, opened password and both leave values.
class MailAccountImport : public ::testing::Test {
protected:
    MailAccountImport()
    {
        EXPECT_TRUE(store.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        AddStoredUsers(store, {kOwner, kSecondUser});
        User(kOwner)->SetProperty("Name", "owner");
        system.ActAs(kAdministrator);
        serverID = AddListedMailServer([](HObject*) {});
        suspendedID = AddListedMailServer([](HObject* server) { server->SetProperty("Suspend", 1); });
    }
    ~MailAccountImport() override { store.Close(nullptr); }

    HObject* User(uint32_t id) { return InterfaceOf<HCollection>(store.GetRoot()->GetObject("Users"))->GetByID(id); }
    HCsvRow Row(const std::string& user, const std::string& name, uint32_t account, uint32_t server,
                const std::string& password, const std::string& smtpLogin = "", const std::string& leave = "1")
    {
        return {user, name, std::to_string(account), std::to_string(server), "skipped", "o@example.jp", "login",
                password, smtpLogin, "smtp-secret", leave, "0"};
    }
    // The accounts of the user: "Mail Name password Leave LeaveSpan;" each.
    std::string Accounts(uint32_t userID)
    {
        // A user who never had an account has no list object; the null is carried into the loop,
        // which then ends at once and yields "".
        HCollection* list = InterfaceOf<HCollection>(User(userID)->GetObject("MailAccounts"));
        std::string text;
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
            HObject* account = it->GetNext();
            text += std::string(account->GetProperty("Mail")->GetString()) + " " + account->GetProperty("Name")->GetString() +
                    " " + ReadMailSecretText(account, "_Password", userID) + " " +
                    std::to_string(account->GetProperty("Leave")->GetInt()) + " " +
                    std::to_string(account->GetProperty("LeaveSpan")->GetInt()) + ";";
        }
        return text;
    }

    // Declaration order matters: system takes a reference to store, so store comes first and is
    // destroyed after it.
    ScratchDirectory scratch;
    HSQLiteDatabase store;
    MailTestServer server;
    MailTestSystem system{store, scratch / "files"};
    uint32_t serverID = 0, suspendedID = 0;
};

} // namespace

TEST_F(MailAccountImport, NewAccountsMaskedPasswordsAndSkippedRows)
{
    // Account 0 asks for a new account. The row has no column for the span, so the 100 expected
    // below is what the import itself fills in.
    EXPECT_EQ(ImportMailAccountRow(Row(std::to_string(kOwner), "", 0, serverID, "first")), 0);
    EXPECT_EQ(Accounts(kOwner), "o@example.jp login first 1 100;");
    HObject* account = FindDefaultMailAccount(User(kOwner));
    EXPECT_STRNE(account->GetProperty("_Password")->GetString(), "first") << "the password is stored sealed";

    // The span is moved off 100 so that the next row would show if an update reset it.
    account->SetProperty("LeaveSpan", 30);
    const uint32_t id = account->GetID();
    // User 0 makes the name decide whose account it is. The row updates in place: the string below
    // still holds one entry, with 30 and the old password.
    EXPECT_EQ(ImportMailAccountRow(Row("0", "owner", id, serverID, "*****")), 0);
    EXPECT_EQ(Accounts(kOwner), "o@example.jp login first 1 30;") << "a masked password and an own span are kept";

    // A skipped row returns 0 just as an imported one does, so the return value cannot tell them
    // apart and the account list has to. In turn: a suspended server, an unknown server, an
    // unknown name, an unknown user id.
    EXPECT_EQ(ImportMailAccountRow(Row(std::to_string(kSecondUser), "", 0, suspendedID, "x")), 0);
    EXPECT_EQ(ImportMailAccountRow(Row(std::to_string(kSecondUser), "", 0, 9999, "x")), 0);
    EXPECT_EQ(ImportMailAccountRow(Row("0", "nobody", 0, serverID, "x")), 0);
    EXPECT_EQ(ImportMailAccountRow(Row("4242", "", 0, serverID, "x")), 0);
    EXPECT_EQ(Accounts(kSecondUser), "") << "skipped rows change nothing";
}

TEST_F(MailAccountImport, LongFieldsAndWhoMayImport)
{
    const struct {
        HCsvRow row;
        int code;  // -1: taken
    } cases[] = {
        {Row(std::to_string(kOwner), "", 0, serverID, std::string(65, 'p')), 10201},
        {Row(std::to_string(kOwner), "", 0, serverID, "p", std::string(101, 's')), 10201},
        {Row(std::to_string(kOwner), "", 0, serverID, std::string(64, 'p'), std::string(100, 's')), -1},
    };
    // The limits are 64 for the password and 100 for the SMTP login; the third case sits exactly
    // on both and is taken.
    for (const auto& c : cases)
        EXPECT_EQ(ThrownCode<HServerException>([&] { ImportMailAccountRow(c.row); }), c.code);
    EXPECT_EQ(Accounts(kOwner).find(std::string(64, 'p')) != std::string::npos, true);

    // The row itself is valid, so the refusals below come from the actor or the missing form post
    // and not from its fields.
    const HCsvRow row = Row(std::to_string(kSecondUser), "", 0, serverID, "x");
    system.ActAs(kOwner);
    EXPECT_EQ(ThrownCode<HServerException>([&] { ImportMailAccountRow(row); }), 10104);
    system.ActAs(0);
    EXPECT_EQ(ThrownCode<HServerException>([&] { ImportMailAccountRow(row); }), 10102);
    system.ActAs(kAdministrator);
    system.formPost = false;
    EXPECT_EQ(ThrownCode<HQVException>([&] { ImportMailAccountRow(row); }), 14011);
    EXPECT_EQ(Accounts(kSecondUser), "");
}

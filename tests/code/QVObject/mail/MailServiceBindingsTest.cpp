// Phone memos forwarded through the recipient's own mail account once the
// mail application's binder ran: the route the memo code is told for each
// state of the account and the module switch, and the mail aiosmtpd gets
// on loopback, read back with Python's email package.
#include "QVObject/mail/MailServiceBindings.h"

#include <gtest/gtest.h>

#include <string>

#include "MailTestSupport.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailClasses.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/schedule/PhoneMemos.h"
#include "QVObject/schedule/SystemMemoMail.h"
#include "TXTools/files/UserDirectory.h"
#include "mailclient/SmtpReceiver.h"

using namespace mailtest;

namespace {

// The memo code is reached only through its hooks, as in real use. The fixture installs them,
// binds the mail services, and gives the recipient an account on a local receiver.
class MailServiceBindingsTest : public ::testing::Test {
protected:
    MailServiceBindingsTest()
    {
        RegisterMyFolderClasses();
        RegisterMailClasses();
        EXPECT_TRUE(store.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        AddStoredUsers(store, {kOwner, kSecondUser});
        SetUserDirectory((scratch.Path() + "/").c_str());
        SetMailHostDenyListFolder((scratch.Path() + "/").c_str());
        // The system's hooks are put in place first and the binder runs after them. The tests then
        // ask GetPhoneMemoHooks for whatever is in force.
        SetPhoneMemoHooks(SystemMemoMailHooks());
        BindMailServices();
    }
    ~MailServiceBindingsTest() override
    {
        // The hooks are global, so they are emptied before the store they work on is closed.
        SetPhoneMemoHooks({});
        SetMailHostDenyListFolder(nullptr);
        SetUserDirectory(nullptr);
        store.Close(nullptr);
    }
    void SetUp() override
    {
        // This stands in SetUp and not in the constructor because a skip here also keeps the test
        // body from running.
        if (!receiver.Start(scratch, certificate))
            GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
        // The recipient's account, made as he would.
        system.ActAs(kOwner);
        const uint32_t serverID = AddListedMailServer([&](HObject* s) {
            s->SetProperty("SMTP", "127.0.0.1");
            s->SetProperty("SMTPPort", static_cast<int>(receiver.Port()));
        });
        // Creating the account returns its ID, which is then looked up. Both happen while the
        // owner is the acting user.
        account = GetMailAccount(CreateUserMailAccount(kOwner));
        account->SetProperty("MailServerID", static_cast<int>(serverID));
        account->SetProperty("Mail", "owner@example.jp");
        account->SetProperty("Name", "owner");
        // The memo's writer acts.
        system.ActAs(kSecondUser);
    }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
    MailTestServer server;
    MailTestSystem system{store, scratch / "files"};
    MailScriptHost host;
    TestCertificateAuthority authority{scratch.Path(), "mail"};
    TestCertificate certificate = authority.Issue("mail", "localhost");
    SmtpReceiver receiver;
    // Belongs to the store, not to the fixture. Once DeleteMailAccount has run for it, it must not
    // be used again.
    HObject* account = nullptr;
};

TEST_F(MailServiceBindingsTest, TheRecipientsAccountIsTheWayWhileTheSystemWayIsClosed)
{
    // The cases share one account and their changes add up, so their order matters. The usable
    // state comes before the suspension, which is never undone, and the deletion is last because
    // no later case could use the account.
    const struct {
        const char* what;
        bool module;
        std::function<void()> prepare;
        HMemoMailRoute::Way way;
        // A suspended account still reports its address, a missing one an empty text. Both have
        // the way kAccount and are unusable, so the sender tells them apart.
        const char* sender;
        bool usable;
    } cases[] = {
        {"module off", false, [] {}, HMemoMailRoute::kNone, "", false},
        {"usable account", true, [] {}, HMemoMailRoute::kAccount, "owner@example.jp", true},
        {"suspended account", true, [&] { account->SetProperty("Suspend", 1); }, HMemoMailRoute::kAccount,
         "owner@example.jp", false},
        {"no account", true, [&] { DeleteMailAccount(kOwner, account->GetID()); }, HMemoMailRoute::kAccount, "",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SwitchMailModule(scratch, c.module);
        // The owner changes his own account, then the other user asks for the route. The answer
        // must depend on the recipient passed in, not on who is acting.
        system.ActAs(kOwner);
        c.prepare();
        system.ActAs(kSecondUser);
        const HMemoMailRoute route = GetPhoneMemoHooks().findRoute(kOwner);
        EXPECT_EQ(route.way, c.way);
        EXPECT_EQ(route.sender, c.sender);
        EXPECT_EQ(route.accountUsable, c.usable);
    }
}

TEST_F(MailServiceBindingsTest, AMemoGoesOutFromTheRecipientsAccount)
{
    SwitchMailModule(scratch, true);
    HMemoMail mail;
    mail.recipient = kOwner;
    // The sender comes from the route and is not written out here, so the "From" line checked
    // below covers the route as well.
    mail.sender = GetPhoneMemoHooks().findRoute(kOwner).sender;
    mail.address = "owner.mobile@example.net";
    mail.subject = "伝言があります";
    mail.body = "折り返しお願いします";
    mail.replyTo = "writer@example.jp";
    ASSERT_TRUE(GetPhoneMemoHooks().sendMail(mail));
    const std::string got = receiver.Received();
    // The receiver gives the message back decoded, so the Japanese subject and body can be
    // compared as plain text and not in their transfer encoding.
    for (const char* line : {"From: owner@example.jp", "To: owner.mobile@example.net", "Subject: 伝言があります",
                             "Reply-To: writer@example.jp", "折り返しお願いします"})
        EXPECT_NE(got.find(line), std::string::npos) << line << " in " << got;

    // Without an account nothing goes out.
    system.ActAs(kOwner);
    DeleteMailAccount(kOwner, account->GetID());
    system.ActAs(kSecondUser);
    EXPECT_FALSE(GetPhoneMemoHooks().sendMail(mail));
    // The count is still 1, from the memo sent before the account was deleted.
    EXPECT_EQ(receiver.StoredMessages(), 1);
}

}  // namespace

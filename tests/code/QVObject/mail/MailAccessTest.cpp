// Who may call the mail operations: one table of operations, each run as a
// guest, as a second user without rights, as the owner of the data and as
// the administrator, and, for those that change what matters, once more
// without a form post. A refused call must throw the code of its kind of
// check and leave the store as it was; an allowed call must pass.
//
// An operation joins the table with one row: its name, the rule it follows
// and a call that acts on the owner's data (kOwner) through the fixture.
#include "QVObject/mail/MailAccess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "MailFilterForm.h"
#include "MailTestSupport.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailClasses.h"
#include "QVObject/mail/MailDrafts.h"
#include "QVObject/mail/MailFilters.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/mail/MailForwardFiles.h"
#include "QVObject/mail/MailHistory.h"
#include "QVObject/mail/MailMbox.h"
#include "QVObject/mail/MailServers.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/MailSizes.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"

using namespace mailtest;

namespace {

enum class Rule {
    AnyUser,       // every logged-in user, each on their own data
    SelfOrAdmin,   // the owner and the administrator
    AdminOnly,     // the administrator alone
    SelfOnly,      // the owner alone: data kept in the actor's own store
};

class MailAccessTest : public ::testing::Test {
protected:
    MailAccessTest()
    {
        RegisterMyFolderClasses();
        RegisterMailClasses();
        EXPECT_TRUE(store.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        // The data every call starts from: the owner (first, for its fixed
        // id) with one mail account, the personal store and a mail server.
        AddStoredUsers(store, {kOwner});
        system.GetObject("Personal");
        const uint32_t gmail = AddGmailServer();
        HObject* owner = InterfaceOf<HCollection>(store.GetRoot()->GetObject("Users"))->GetByID(kOwner);
        HPersist* account = store.CreateObject("Object");
        account->SetProperty("MailServerID", gmail);
        InterfaceOf<HCollection>(GetMailAccountList(owner))->AddTail(account);
        GetChildObject(GetGeneralSystem()->GetObject("Config"), "MailConfig", IFACE_TARGET, "Object");
        EXPECT_TRUE(store.Commit(1)) << store.GetErrorText();
    }
    ~MailAccessTest() override { store.Close(nullptr); }
    // Back to the last commit, as after an aborted request.
    void ReopenStore()
    {
        store.Close(nullptr);
        ASSERT_TRUE(store.Open((scratch / "main.odbx").c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
    }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
    MailTestServer server;
    MailTestSystem system{store, scratch / "files"};
};

// The owner's first account, read past every check.
HObject* OwnersAccountObject()
{
    HObject* users = GetGeneralSystem()->GetObject("Users");
    HObject* owner = InterfaceOf<HCollection>(users)->GetByID(kOwner);
    return InterfaceOf<HCollection>(GetMailAccountList(owner))->GetHead();
}

uint32_t OwnersAccount()
{
    return OwnersAccountObject()->GetID();
}

struct Row {
    const char* name;
    Rule rule;
    bool formPost;  // refused without the session's form post
    std::function<void(MailTestSystem&)> call;
};

// The first of the system's mail servers (a preset the fixture made).
uint32_t FirstServer()
{
    return InterfaceOf<HCollection>(GetMailServerList())->GetHead()->GetID();
}

// The arguments of a server form that renames the server.
struct ServerArgs : HProperties {
    ServerArgs() { Add("Name")->GetValue().SetString("Renamed"); }
};

// An account form of the first server with an address and nothing to check.
struct AccountArgs : HProperties {
    AccountArgs()
    {
        Add("Mail")->GetValue().SetString("owner@example.jp");
        Add("MailServerID")->GetValue().SetInt(static_cast<int32_t>(FirstServer()));
    }
};

const Row kRows[] = {
    {"RequireMailLogin", Rule::AnyUser, false, [](MailTestSystem&) { RequireMailLogin(); }},
    {"RequireMailSelfOrAdmin", Rule::SelfOrAdmin, false,
     [](MailTestSystem&) { RequireMailSelfOrAdmin(kOwner); }},
    {"RequireMailAdmin", Rule::AdminOnly, false, [](MailTestSystem&) { RequireMailAdmin(); }},
    {"RequireMailFormPost", Rule::AnyUser, true,
     [](MailTestSystem&) {
         RequireMailLogin();
         RequireMailFormPost();
     }},
    {"AddMailServer", Rule::AdminOnly, true, [](MailTestSystem&) { AddMailServer(ServerArgs()); }},
    {"ModifyMailServer", Rule::AdminOnly, true,
     [](MailTestSystem&) { ModifyMailServer(FirstServer(), ServerArgs()); }},
    {"DeleteMailServer", Rule::AdminOnly, true, [](MailTestSystem&) { DeleteMailServer(FirstServer()); }},
    {"SetMailServerSuspend", Rule::AdminOnly, true,
     [](MailTestSystem&) { SetMailServerSuspend(FirstServer(), false); }},
    {"RequireMailSelf", Rule::SelfOnly, false, [](MailTestSystem&) { RequireMailSelf(kOwner); }},
    {"GetDraftFileSlot", Rule::AnyUser, false, [](MailTestSystem&) { GetDraftFileSlot(); }},
    {"AddDraftFileFromData", Rule::SelfOnly, false,
     [](MailTestSystem&) { AddDraftFileFromData(kOwner, "bytes", 5, "a.txt"); }},
    {"CreateUserMailAccount", Rule::SelfOrAdmin, true, [](MailTestSystem&) { CreateUserMailAccount(kOwner); }},
    {"DeleteMailAccount", Rule::SelfOrAdmin, true,
     [](MailTestSystem&) { DeleteMailAccount(kOwner, OwnersAccount()); }},
    {"AddMailAccount", Rule::SelfOrAdmin, true,
     [](MailTestSystem&) { AddMailAccount(kOwner, true, AccountArgs()); }},
    {"ModifyMailAccount", Rule::SelfOrAdmin, true,
     [](MailTestSystem&) { ModifyMailAccount(kOwner, OwnersAccount(), true, AccountArgs()); }},
    {"SetMailAccount", Rule::SelfOrAdmin, true,
     [](MailTestSystem&) { SetMailAccount(OwnersAccountObject(), kOwner, AccountArgs(), false, true); }},
    {"SetMailAccount (system)", Rule::AdminOnly, true,
     [](MailTestSystem&) {
         HObject* config = GetGeneralSystem()->GetObject("Config")->GetObject("MailConfig");
         SetMailAccount(config, 0, AccountArgs(), true, true);
     }},
    {"GetAccountSmtpSettings", Rule::SelfOrAdmin, false,
     [](MailTestSystem&) {
         MailSmtpSettings settings;
         GetAccountSmtpSettings(OwnersAccountObject(), kOwner, settings);
     }},
    {"GetMailPasswordCode", Rule::SelfOrAdmin, false,
     [](MailTestSystem&) {
         HBasicString<> code;
         GetMailPasswordCode(kOwner, OwnersAccount(), code);
     }},
    {"SetSystemSpamFilter", Rule::AdminOnly, true,
     [](MailTestSystem&) { SetSystemSpamFilter(&FilterForm().Condition("Subject", "spam", "CO")); }},
    {"GetSystemSpamFilter", Rule::AnyUser, false, [](MailTestSystem&) { GetSystemSpamFilter(); }},
    {"ModifyPersonalSpamFilter", Rule::AnyUser, false,
     [](MailTestSystem&) { ModifyPersonalSpamFilter(&FilterForm().Condition("From", "a@b", "CO"), 0); }},
    {"AddMailFilter", Rule::AnyUser, false,
     [](MailTestSystem&) { AddMailFilter(&FilterForm().Set("Name", "f").Condition("From", "a", "CO"), 0); }},
    {"AddAutoForwardRule", Rule::AnyUser, false,
     [](MailTestSystem&) { AddAutoForwardRule(&FilterForm().Condition("From", "a", "CO")); }},
    {"AddressListToHtml", Rule::AnyUser, false, [](MailTestSystem&) { AddressListToHtml("a@example.jp"); }},
    {"SetMailGeneralProperties", Rule::AdminOnly, true,
     [](MailTestSystem&) {
         HProperties args;
         args.Add("DLWarning")->GetValue().SetInt(1);
         SetMailGeneralProperties(args);
     }},
    {"SetMailLimit", Rule::AdminOnly, true, [](MailTestSystem&) { SetMailLimit("all", 10); }},
    {"SetUserMailLimit", Rule::AdminOnly, true, [](MailTestSystem&) { SetUserMailLimit(kOwner, 10); }},
    {"ImportMailLimitRow", Rule::AdminOnly, true,
     [](MailTestSystem&) { ImportMailLimitRow({std::to_string(kOwner), "", "10"}); }},
    {"GetUserMailLimit", Rule::SelfOrAdmin, false, [](MailTestSystem&) { GetUserMailLimit(kOwner); }},
    {"NormalizeMailSizes", Rule::AnyUser, false, [](MailTestSystem&) { NormalizeMailSizes(); }},
    {"ImportRawMail", Rule::AnyUser, false,
     [](MailTestSystem&) { ImportRawMail(0, 0, GetMailInboxFolder(), "Subject: a\r\n\r\n", 15); }},
    {"ExportFolderMbox", Rule::AnyUser, false,
     [](MailTestSystem&) {
         FILE* sink = std::fopen("/dev/null", "wb");
         try {
             ExportFolderMbox(0, GetMailInboxFolder(), sink);
         } catch (...) {
             std::fclose(sink);
             throw;
         }
         std::fclose(sink);
     }},
    // The history is the actor's own: a guest has none.
    {"GetMailHistory", Rule::AnyUser, false, [](MailTestSystem&) { GetMailHistory(1); }},
    {"GetMailHistoryList", Rule::AnyUser, false, [](MailTestSystem&) { GetMailHistoryList("a@example.jp"); }},
    {"PruneMailHistories", Rule::AnyUser, false, [](MailTestSystem&) { PruneMailHistories(); }},
};

int Expected(Rule rule, uint32_t actor)
{
    if (actor == 0)
        return 10102;
    switch (rule) {
    case Rule::AnyUser:
        return 0;
    case Rule::SelfOrAdmin:
        return actor == kOwner || actor == kAdministrator ? 0 : 10103;
    case Rule::AdminOnly:
        return actor == kAdministrator ? 0 : 10104;
    case Rule::SelfOnly:
        return actor == kOwner ? 0 : 10103;
    }
    return -1;
}

} // namespace

TEST_F(MailAccessTest, EveryOperationRefusesWhoMayNotAndChangesNothing)
{
    for (const Row& row : kRows) {
        for (uint32_t actor : {0u, kSecondUser, kOwner, kAdministrator}) {
            for (bool formPost : {true, false}) {
                SCOPED_TRACE(std::string(row.name) + " as user " + std::to_string(actor) +
                             (formPost ? " (form post)" : " (GET)"));
                system.ActAs(actor);
                system.formPost = formPost;
                int expected = Expected(row.rule, actor);
                if (expected == 0 && row.formPost && !formPost)
                    expected = 14011;
                const uint64_t changes = store.GetChangeCount();
                EXPECT_EQ(Outcome([&] { row.call(system); }), expected);
                if (expected != 0) {
                    EXPECT_EQ(store.GetChangeCount(), changes);
                    EXPECT_FALSE(store.HasChanges());
                }
                // The next call starts from the committed store again.
                ReopenStore();
                ASSERT_NE(store.GetRoot(), nullptr);
            }
        }
    }
}

TEST_F(MailAccessTest, TargetZeroIsTheActorAndTheAdministratorMayNameAnyone)
{
    const struct {
        uint32_t actor, target, expected;
    } cases[] = {
        {kOwner, 0, kOwner},
        {kOwner, kOwner, kOwner},
        {kSecondUser, 0, kSecondUser},
        {kAdministrator, kOwner, kOwner},
        {kAdministrator, 0, kAdministrator},
        {kAdministrator, 4242, 4242},
    };
    for (const auto& c : cases) {
        system.ActAs(c.actor);
        EXPECT_EQ(RequireMailSelfOrAdmin(c.target), c.expected) << c.actor << " -> " << c.target;
    }
    // Being logged in as the administrator's account without the
    // administrator mode is not enough.
    system.ActAs(kAdministrator);
    system.admin = false;
    EXPECT_EQ(Outcome([] { RequireMailSelfOrAdmin(kOwner); }), 10103);
    EXPECT_EQ(Outcome([] { RequireMailAdmin(); }), 10104);
}

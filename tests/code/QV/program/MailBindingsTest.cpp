// The mail application through the program's own bindings, in requests of
// the real system object: a receive run against a private Dovecot commits
// the stored mails before it deletes them on the server; a rotated sign-in
// token is kept while the main store is given up, without committing the
// request's other work, also in an XOAUTH2 send; the first run moves the
// older single account; attached files take the program's content types.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "QV/program/ProgramServices.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailClasses.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFilters.h"
#include "QVObject/mail/MailReceive.h"
#include "QVObject/mail/MailReceiveLock.h"
#include "QVObject/mail/MailSecrets.h"
#include "QVObject/mail/MailSend.h"
#include "QVObject/mail/MailServers.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/MailSizes.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "QVObject/mail/ReceiveAccounts.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/mailclient/OAuthClient.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "QVObject/mailclient/SystemMail.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/todo/ToDoClasses.h"
#include "QVObject/todo/ToDoLogic.h"
#include "QVObject/todo/ToDoStore.h"
#include "mailclient/DovecotServer.h"
#include "ArgumentsHost.h"
#include "PythonReference.h"
#include "ServerProcess.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HItems.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/HVector.h"
#include "script/HHttpService.h"
#include "system/DataSystemFixture.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSecretKey[] = "0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9";
constexpr char kPassword[] = "p0p-Secret";

// The program as it starts, in the request's child.
void StartProgram(const std::string& scratch)
{
    RegisterBTreeApplicationClasses();
    RegisterFolderClasses();
    RegisterMailClasses();
    RegisterMyFolderClasses();
    InstallProgramServices();
    dynamic_cast<HServer&>(*GetServer()).GetSettings().mailSecretKey = kSecretKey;
    SetMailHostDenyListFolder((scratch + "/").c_str());
}

// Requests of alice's (and bob's) installation with the program started.
class MailProgramTest : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1);
        MakeMainStore({}, {"alice", "bob"});
        alice = userIDs["alice"];
        bob = userIDs["bob"];
    }
    void TearDown() override
    {
        unsetenv("SSL_CERT_FILE");
        DataSystemFixture::TearDown();
    }

    // The main store opens read-only unless a page asks for more.
    static constexpr bool kWriteMain = true;
    int Request(int method, const std::function<void(TestRootSystem&)>& body) { return Request(method, false, body); }
    int Request(int method, bool writeMain, const std::function<void(TestRootSystem&)>& body)
    {
        return RunRequest(method, {}, [&](TestRootSystem& system) {
            ArgumentsHost page;  // the page's parameters
            StartProgram(scratch.Path());
            if (writeMain)
                system.SetStoreMode("Quaden", HGeneralSystemLayer::kWriteMode);
            system.formPost = true;
            system.LogIn(alice);
            body(system);
        });
    }
    // What the body of a request of alice's noted.
    std::string Noted(int method, const std::function<void(TestRootSystem&)>& body)
    {
        return Noted(method, false, body);
    }
    std::string Noted(int method, bool writeMain, const std::function<void(TestRootSystem&)>& body)
    {
        fs::remove(scratch / "notes");
        EXPECT_EQ(Request(method, writeMain, body), 0);
        return Notes();
    }

    // A new account of alice's on a new server; its id.
    uint32_t AddAccount(const std::function<void(HObject* server, HObject* account)>& fill)
    {
        const std::string id = Noted(HServer::kPost, kWriteMain, [&](TestRootSystem&) {
            HObject* list = GetMailServerList();
            HPersist* server = CreateObjectByClassName("Object", list);
            InterfaceOf<HCollection>(list)->AddTail(server);
            HObject* account = GetMailAccount(CreateUserMailAccount(alice));
            account->SetProperty("MailServerID", server->GetID());
            account->SetProperty("Name", "alice");
            account->SetProperty("Mail", "alice@example.jp");
            fill(server, account);
            // The system's mail and spam filter settings, which a receive
            // reads (and would otherwise make in a store it only reads).
            GetMailConfigObject();
            GetSystemSpamFilter();
            Note(std::to_string(account->GetID()));
        });
        return static_cast<uint32_t>(std::stoul(id.substr(id.rfind('\n', id.size() - 2) + 1)));
    }

    TestCertificateAuthority authority{scratch.Path(), "mail"};
    uint32_t alice = 0;
    uint32_t bob = 0;
};

class MailBindingsTest : public MailProgramTest {
protected:
    void SetUp() override
    {
        MailProgramTest::SetUp();
        for (const char* sub : {"/new", "/cur"})
            fs::create_directories(Maildir() + sub);
        // alice2 is the login of alice's second account.
        if (!dovecot.Start(scratch, authority,
                           "alice:{PLAIN}" + std::string(kPassword) + "\nalice2:{PLAIN}" + kPassword + "\n"))
            GTEST_SKIP() << "Dovecot cannot start: " << dovecot.Failure();
        fs::create_directories(scratch / "tx5/module");
        std::ofstream(scratch / "tx5/module/Mail").flush();
        accountID = AddAccount([&](HObject* server, HObject* account) {
            server->SetProperty("POP3", "127.0.0.1");
            server->SetProperty("POP3Port", static_cast<int32_t>(dovecot.Port()));
            WriteMailSecret(account, "_Password", alice, kPassword);
        });
    }

    std::string Maildir() { return scratch / "home/alice/Maildir"; }
    void Deliver(const std::string& uid, const std::string& login = "alice")
    {
        scratch.Write("home/" + login + "/Maildir/new/" + uid,
                      "From: sender@example.com\r\nTo: alice@example.jp\r\nSubject: " + uid +
                          "\r\nDate: Tue, 1 Feb 2022 10:00:00 +0900\r\n\r\nbody of " + uid + "\r\n");
    }
    size_t OnServer()
    {
        size_t count = 0;
        for (const char* sub : {"/new", "/cur"})
            count += std::distance(fs::directory_iterator(Maildir() + sub), fs::directory_iterator());
        return count;
    }
    // The subjects of alice's stored mails, one line each, and whether each
    // mail's file holds its text; then the UIDs still listed.
    std::string Stored()
    {
        const std::string files = scratch / "tx5/file/Personal/" + std::to_string(alice) + "/";
        return Noted(HServer::kGet, [&](TestRootSystem&) {
            WalkMailsAscending(GetMailElementMap(), false, [&](HPersist* mail) {
                const std::string subject = mail->GetProperty("Subject")->GetString();
                const std::string text = ScratchDirectory::Read(files + std::to_string(mail->GetID()));
                Note(subject + (text.find("body of " + subject) != std::string::npos ? " filed" : " no file"));
            });
            HObject* state = GetMailAccountData(GetPersonalMailObject(), accountID);
            HVector* uids = InterfaceOf<HVector>(state->GetObject("UIDs"));
            Note("listed " + std::to_string(uids ? uids->GetCount() : 0));
        });
    }

    DovecotServer dovecot;
    uint32_t accountID = 0;
};

void KillBeforeDele(const char* step)
{
    if (std::strcmp(step, "before-dele") == 0)
        kill(getpid(), SIGKILL);
}

// Both ways a request opens its stores: a POST's share one transaction.
TEST_F(MailBindingsTest, AReceiveRunCommitsItsMailsBeforeTheServerDeletesThem)
{
    std::string stored;
    int next = 1001;
    const auto deliver = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const std::string uid = std::to_string(next++) + ".host";
            Deliver(uid);
            stored += uid + " filed\n";
        }
    };
    for (int method : {HServer::kGet, HServer::kPost}) {
        SCOPED_TRACE(method == HServer::kGet ? "GET" : "POST");
        deliver(3);
        // Killed just before DELE: the mails are on disk already, and the
        // server still has every message.
        EXPECT_EQ(Request(method, [](TestRootSystem&) {
                      SetMailReceiveFault(&KillBeforeDele);
                      ReceiveMails(0, 0);
                  }),
                  -1);
        EXPECT_EQ(Stored(), stored + "listed 3\n");
        EXPECT_EQ(OnServer(), 3u);

        // The next run deletes what was committed and stores nothing twice.
        EXPECT_EQ(Request(method, [](TestRootSystem&) { ReceiveMails(0, 0); }), 0);
        EXPECT_EQ(Stored(), stored + "listed 0\n");
        EXPECT_EQ(OnServer(), 0u);

        // New messages leave the server in the run that stores them.
        deliver(2);
        EXPECT_EQ(Request(method, [](TestRootSystem&) { ReceiveMails(0, 0); }), 0);
        EXPECT_EQ(Stored(), stored + "listed 0\n");
        EXPECT_EQ(OnServer(), 0u);
    }
}

// Two accounts in one request: the second session takes back the stores
// that the first gave up.
TEST_F(MailBindingsTest, EveryAccountIsReceivedInOneRequest)
{
    AddAccount([&](HObject* server, HObject* account) {
        server->SetProperty("POP3", "127.0.0.1");
        server->SetProperty("POP3Port", static_cast<int32_t>(dovecot.Port()));
        account->SetProperty("Name", "alice2");
        WriteMailSecret(account, "_Password", alice, kPassword);
    });
    Deliver("1.first");
    Deliver("2.second", "alice2");
    for (int method : {HServer::kGet, HServer::kPost}) {
        SCOPED_TRACE(method == HServer::kGet ? "GET" : "POST");
        EXPECT_EQ(Request(method, [](TestRootSystem&) { ReceiveMails(0, 0); }), 0);
        EXPECT_EQ(OnServer(), 0u);
        EXPECT_EQ(Stored(), "1.first filed\n2.second filed\nlisted 0\n");
    }
}

// Dropped stores write nothing of what the request did and run none of its
// file actions, so a failed user of the automatic run leaves nothing behind.
TEST_F(MailBindingsTest, DroppedStoresKeepNothingOfTheRequest)
{
    const std::string source = scratch / "download", target = scratch / "moved";
    scratch.Write("download", "x");
    EXPECT_EQ(Request(HServer::kPost, [&](TestRootSystem& system) {
                  GetPersonalMailObject()->SetProperty("NewMails", 42);
                  system.GetFileActions().QueueFileMove(source.c_str(), target.c_str(), false);
                  DropPersonalStore();
                  ReopenPersonalStore(alice);
              }),
              0);
    EXPECT_EQ(Noted(HServer::kGet, [&](TestRootSystem&) {
                  Note(std::to_string(GetPersonalMailObject()->GetProperty("NewMails")->GetInt()));
              }),
              "0\n");
    EXPECT_TRUE(fs::exists(source));
    EXPECT_FALSE(fs::exists(target));
}

// fixtures/oauth_server.py as the provider's token endpoint over TLS; every
// refresh there rotates the refresh token and ends the old one.
class MailTokenBindingsTest : public MailProgramTest {
protected:
    void SetUp() override
    {
        MailProgramTest::SetUp();
        const uint16_t port = FindFreePort();
        if (!provider.Start({"/usr/bin/python3", QV_SOURCE_ROOT "/tests/code/QVObject/fixtures/oauth_server.py",
                             std::to_string(port), certificate.certificatePath, certificate.keyPath, scratch.Path()},
                            port, scratch / "oauth.log"))
            GTEST_SKIP() << "the fake provider cannot start: " << provider.Failure();
        endpoint = "https://localhost:" + std::to_string(port) + "/token";
        accountID = AddAccount([&](HObject*, HObject* account) {
            std::string access;
            std::string refresh;
            HHttpService http;
            ExchangeOAuthCode(http, Client(), "https://qv.example/cgi-bin/qv.cgi/oauth", "code-good", access, refresh);
            WriteMailSecret(account, "_OAuthRefreshToken", alice, refresh.c_str());
            Note(refresh);
        });
        first = Notes().substr(0, Notes().find('\n'));
        fs::remove(scratch / "notes");
    }

    HOAuthClientConfig Client() const
    {
        HOAuthClientConfig config;
        config.tokenEndpoint = endpoint;
        config.clientId = "qv-client.apps.example";
        config.clientSecret = "s3cr&t=+ /x%";
        return config;
    }
    // Refreshes the token of the account; "<result> <token after>".
    std::string Refresh(uint32_t userID, std::string token)
    {
        HHttpService http;
        std::string access;
        const int result = SaveOAuthRefreshToken(http, Client(), userID, accountID, token, access);
        return std::to_string(result) + " " + token;
    }
    std::string StoredToken()
    {
        return Noted(HServer::kGet, [&](TestRootSystem&) {
            Note(ReadMailSecretText(GetMailAccount(accountID), "_OAuthRefreshToken", alice));
        });
    }

    TestCertificate certificate = authority.Issue("oauth", "localhost");
    ServerProcess provider;
    std::string endpoint;
    std::string first;
    uint32_t accountID = 0;
};

// A long send gives up the main store and refreshes its token meanwhile;
// the request then dies before its own commit.
TEST_F(MailTokenBindingsTest, ARotatedTokenIsKeptWhileTheMainStoreIsGivenUp)
{
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(Request(HServer::kPost, [&](TestRootSystem& system) {
                  GetPersonalMailObject()->SetProperty("Unrelated", 1);
                  GetMailStoreHooks().releaseMainStore();
                  bool ran = false;
                  Note(system.WorkInOwnMainStore(bob, [&] { ran = true; }) || ran ? "bob let in" : "bob refused");
                  Note(Refresh(alice, first));
                  kill(getpid(), SIGKILL);
              }),
              -1);
    const std::string notes = Notes();
    ASSERT_EQ(notes.substr(0, 14), "bob refused\n1 ") << notes;
    const std::string rotated = notes.substr(14, notes.size() - 15);
    EXPECT_NE(rotated, first);
    EXPECT_EQ(StoredToken(), rotated + "\n");
    EXPECT_EQ(Noted(HServer::kGet,
                    [&](TestRootSystem&) {
                        Note(GetPersonalMailObject()->GetProperty("Unrelated")->IsEmpty() ? "other work not kept"
                                                                                          : "other work committed");
                    }),
              "other work not kept\n");

    // The kept token is the live one: the first was used up.
    EXPECT_EQ(Noted(HServer::kPost, [&](TestRootSystem&) { Note(Refresh(alice, first)); }), "0 " + first + "\n");
    const std::string again =
        Noted(HServer::kPost, kWriteMain, [&](TestRootSystem&) { Note(Refresh(alice, rotated)); });
    EXPECT_EQ(again.substr(0, 2), "1 ");
    EXPECT_EQ(StoredToken(), again.substr(2));
}

// The provider and fixtures/smtp_server.py, which takes XOAUTH2 with the
// access tokens the provider issued.
class MailXOAuth2SendTest : public MailTokenBindingsTest {
protected:
    void SetUp() override
    {
        MailTokenBindingsTest::SetUp();
        if (IsSkipped())
            return;
        smtpPort = FindFreePort();
        fs::create_directories(scratch / "spool");
        fs::create_directories(scratch / "tx5/module");
        scratch.Write("tx5/module/Mail", "");
        if (!smtp.Start({"/usr/bin/python3", QV_SOURCE_ROOT "/tests/code/QVObject/fixtures/smtp_server.py",
                         std::to_string(smtpPort), "plain", certificate.certificatePath, certificate.keyPath,
                         scratch / "spool", "--xoauth2-tokens=" + scratch / "access_tokens.txt"},
                        smtpPort, scratch / "smtp.log"))
            GTEST_SKIP() << "the SMTP server cannot start: " << smtp.Failure();
    }

    // The refresh grants the provider answered.
    int RefreshGrants()
    {
        std::istringstream log(ScratchDirectory::Read(scratch / "requests.log"));
        int grants = 0;
        for (std::string line; std::getline(log, line);)
            grants += line.find("\"grant_type\": \"refresh_token\"") != std::string::npos;
        return grants;
    }

    ServerProcess smtp;
    uint16_t smtpPort = 0;
};

// The loopback provider in place of the real one, for the request's child.
std::string g_endpoint;
void UseLoopbackProvider(const std::string& endpoint)
{
    g_endpoint = endpoint;
    HMailOAuthHooks& hooks = GetMailOAuthHooks();
    hooks.getClientSettings = [](const char*, HOAuthClientConfig& config) {
        config.tokenEndpoint = g_endpoint;
        config.clientId = "qv-client.apps.example";
        config.clientSecret = "s3cr&t=+ /x%";
    };
    hooks.getHttpService = [] {
        static HHttpService http;
        return &http;
    };
}

// A send through the account with a token the loopback provider refreshes,
// with the request's further arguments; the account item as an automatic
// forwarding run takes it, the main store given up for the session.
uint32_t SendThroughAccount(const std::string& endpoint, uint32_t accountID, uint16_t smtpPort,
                            const std::string& refreshToken,
                            const std::vector<std::pair<std::string, std::string>>& extra = {})
{
    UseLoopbackProvider(endpoint);
    HItems<HQVSendAccountItem> accounts;
    auto* item = new HQVSendAccountItem;
    accounts.AddTail(item);
    item->accountID = accountID;
    item->host = "127.0.0.1";
    item->port = smtpPort;
    item->from = "alice@example.jp";
    item->auth.enabled = 1;
    item->auth.type = SmtpClient::XOAuth2;
    item->auth.user = "alice@example.com";
    item->auth.provider = "google";
    item->auth.refreshToken = refreshToken;
    MailSendContext context;
    context.accounts = &accounts;
    HProperties args;
    std::vector<std::pair<std::string, std::string>> values = {
        {"MailAccountID", std::to_string(accountID)}, {"To", "bob@example.jp"}, {"Subject", "週報の件"},
        {"Data", "本文です。"}};
    values.insert(values.end(), extra.begin(), extra.end());
    for (const auto& [name, value] : values)
        args.Add(name.c_str())->GetValue().SetString(value.c_str());
    return SendComposedMail(args, true, &context);
}

TEST_F(MailXOAuth2SendTest, AComposedMailGoesOutWithARefreshedTokenKeptOnce)
{
    ASSERT_EQ(Request(HServer::kPost, [&](TestRootSystem&) {
                  Note(SendThroughAccount(endpoint, accountID, smtpPort, first) ? "sent" : "no id");
              }),
              0);
    EXPECT_EQ(Notes(), "sent\n");
    EXPECT_EQ(RefreshGrants(), 1);
    const std::string arrived =
        RunPythonScript(QV_SOURCE_ROOT "/tests/code/QVObject/fixtures/read_sent_mail.py' '" + scratch / "spool/1.eml" +
                            "' 'strict",
                        "");
    EXPECT_NE(arrived.find("Subject: 週報の件\n"), std::string::npos) << arrived;
    EXPECT_NE(arrived.find("To: bob@example.jp\n"), std::string::npos) << arrived;
    EXPECT_NE(arrived.find("'本文です。"), std::string::npos) << arrived;

    // The rotated token is the one kept, and it is the live one.
    const std::string kept = StoredToken();
    ASSERT_NE(kept, first + "\n");
    EXPECT_EQ(Noted(HServer::kPost, [&](TestRootSystem&) { Note(Refresh(alice, first)); }), "0 " + first + "\n");
    const std::string again = Noted(HServer::kPost, kWriteMain, [&](TestRootSystem&) {
        Note(Refresh(alice, kept.substr(0, kept.size() - 1)));
    });
    EXPECT_EQ(again.substr(0, 2), "1 ");
}

// "TDID" names the user's to-do the send finishes; a to-do gone by then
// leaves the send as it went.
TEST_F(MailXOAuth2SendTest, ASentMailFinishesTheToDoItNames)
{
    RegisterToDoClasses();
    const std::string added = Noted(HServer::kPost, kWriteMain, [&](TestRootSystem&) {
        HToDoLogic::ToDoValues values;
        values.name = "週報を送る";
        Note(std::to_string(HToDoLogic::AddToDo(values, false)));
    });
    ASSERT_GT(added.size(), 1u);
    const std::string toDo = added.substr(0, added.size() - 1);
    EXPECT_EQ(Noted(HServer::kPost, kWriteMain,
                    [&](TestRootSystem&) {
                        Note(SendThroughAccount(endpoint, accountID, smtpPort, first, {{"TDID", toDo}}) ? "sent"
                                                                                                      : "no id");
                    }),
              "sent\n");
    EXPECT_EQ(Noted(HServer::kGet,
                    [&](TestRootSystem&) {
                        Note(HToDoLogic::GetToDoItem(std::stoul(toDo))->GetProperty("Finish")->IsEmpty() ? "open" : "finished");
                    }),
              "finished\n");
    const std::string gone = std::to_string(std::stoul(toDo) + 1000);
    const std::string kept = StoredToken();
    EXPECT_EQ(Noted(HServer::kPost, kWriteMain,
                    [&](TestRootSystem&) {
                        const std::string token = kept.substr(0, kept.size() - 1);
                        Note(SendThroughAccount(endpoint, accountID, smtpPort, token, {{"TDID", gone}}) ? "sent"
                                                                                                        : "no id");
                    }),
              "sent\n");
}

// A first run over data of an older version: alice still has the single
// account of the older form, and the program's start-up binding moves it.
TEST_F(MailProgramTest, TheFirstRunMovesTheOlderSingleAccount)
{
    MakeMainStore({{"Uninitialized", 1}, {"Ver", 9200}, {"SchemeVer", 12}}, {"alice", "bob"});
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, nullptr, 0, nullptr));
        HObject* user = InterfaceOf<HCollection>(store.GetRoot()->GetObject("Users"))->GetByID(alice);
        user->SetProperty("Mail", "alice@example.jp");
        HPersist* old = store.CreateObject("Object");
        user->SetObject("MailAccount", old);
        old->SetProperty("Name", "alice-pop");
        old->SetProperty("MailServerID", 5);
        old->SetProperty("Leave", 1);
        old->SetProperty("_Password", "old-plain");
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    ASSERT_EQ(RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
                  StartProgram(scratch.Path());
                  system.PrepareLogin();
              }),
              0);
    EXPECT_EQ(Noted(HServer::kGet,
                    [&](TestRootSystem&) {
                        HObject* user = GetGeneralSystem()->GetLoginUser();
                        Note(user->GetObject("MailAccount") ? "old form left" : "old form gone");
                        HCollection* accounts = InterfaceOf<HCollection>(GetMailAccountList(user));
                        for (HIterator* it = accounts->GetIterator(); it && it->HasNext();) {
                            HObject* account = it->GetNext();
                            Note(std::string(account->GetProperty("Name")->GetString()) + " " +
                                 std::to_string(account->GetProperty("MailServerID")->GetInt()) + " " +
                                 std::to_string(account->GetProperty("Leave")->GetInt()) + " " +
                                 ReadMailSecretText(account, "_Password", alice));
                        }
                    }),
              "old form gone\nalice-pop 5 1 old-plain\n");
}

TEST_F(MailProgramTest, AttachedFilesTakeTheProgramsContentTypes)
{
    EXPECT_EQ(Noted(HServer::kGet,
                    [&](TestRootSystem&) {
                        for (const char* name : {"報告.pdf", "メモ.TXT", "data.zzq", "noextension"})
                            Note(MailContentTypeOf(name));
                    }),
              "application/pdf\ntext/plain\napplication/octet-stream\napplication/octet-stream\n");
}

}  // namespace

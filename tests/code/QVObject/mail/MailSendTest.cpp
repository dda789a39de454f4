// Sending a composed mail to aiosmtpd on loopback: what arrives is read back
// under Python's strict email policy (fixtures/read_sent_mail.py), the
// stored "SentMail" with its files, history and size counter, and the
// failures with their codes.
#include "QVObject/mail/MailSend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "MailDraftFixture.h"
#include "PythonReference.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/mail/MailHistory.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "QVObject/mail/ReceiveAccounts.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "QVObject/mailclient/SystemMail.h"
#include "TXTools/files/UserDirectory.h"
#include "mailclient/SmtpReceiver.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HCollection.h"

using namespace mailtest;

namespace {

// The login user is the stored one, whose "Name" and "Mail" go into the card.
class SendMailSystem : public DraftMailSystem {
public:
    using DraftMailSystem::DraftMailSystem;
    // Falls back to the base class when there is no "Users" collection or the current id is not in
    // it, as for the guest that ActAs(0) sets up.
    HObject* GetLoginUser() override
    {
        auto* users = InterfaceOf<HCollection>(MailTestSystem::GetObject("Users"));
        HObject* stored = users ? users->GetByID(userID) : nullptr;
        return stored ? stored : DraftMailSystem::GetLoginUser();
    }
};

class MailSendTest : public ::testing::Test {
protected:
    // The cabinet binding, deny list folder, content type lookup and user directory are set
    // through calls outside the fixture's own members, so whatever is added here needs its
    // counterpart in the destructor, or it would leak into the next test. The users are stored
    // before anything calls Owner(), which looks them up.
    MailSendTest()
    {
        RegisterMyFolderClasses();
        RegisterMailClasses();
        RegisterBTreeApplicationClasses();
        FakeCabinet::Get().Bind();
        EXPECT_TRUE(store.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        AddStoredUsers(store, {kOwner, kSecondUser});
        system.ActAs(kOwner);
        SetMailHostDenyListFolder((scratch.Path() + "/").c_str());
        SetMailContentTypeLookup(&TestContentType);
        SetUserDirectory((scratch.Path() + "/").c_str());
        SwitchMailModule(scratch, true);
    }
    ~MailSendTest() override
    {
        SetUserDirectory(nullptr);
        SetMailContentTypeLookup(nullptr);
        SetMailHostDenyListFolder(nullptr);
        FakeCabinet::Unbind();
        store.Close(nullptr);
    }
    // Starting the receiver belongs here and not in the constructor, since GTEST_SKIP called here
    // also keeps the test body from running. The account comes after the start because it needs
    // the port the receiver listens on.
    void SetUp() override
    {
        if (!receiver.Start(scratch, certificate))
            GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
        accountID = Account(receiver.Port());
    }

    // Looked up afresh on each call and independent of the acting user, so it still gives the
    // owner after ActAs(0).
    HObject* Owner() { return InterfaceOf<HCollection>(store.GetRoot()->GetObject("Users"))->GetByID(kOwner); }
    // An account of the owner on a server at that loopback port; its id.
    uint32_t Account(uint16_t port)
    {
        Owner()->SetProperty("Name", "山田 太郎");
        Owner()->SetProperty("Mail", "taro@example.jp");
        // Each call lists a further server and creates a further account, so a test can hold a
        // working account and one that points to a dead port side by side.
        const uint32_t serverID = AddListedMailServer([&](HObject* s) {
            s->SetProperty("SMTP", "127.0.0.1");
            s->SetProperty("SMTPPort", static_cast<int>(port));
        });
        const uint32_t id = CreateUserMailAccount(kOwner);
        HObject* account = GetUserMailAccount(Owner(), id);
        account->SetProperty("MailServerID", static_cast<int>(serverID));
        account->SetProperty("Mail", "taro@example.jp");
        // The title becomes the display name in the From header, while "Mail" is both the header
        // address and the envelope sender.
        account->SetProperty("Title", "山田 太郎");
        account->SetProperty("Name", "taro");
        return id;
    }
    // The compose form with these fields, sent from the account.
    uint32_t Send(std::initializer_list<std::pair<const char*, const char*>> values,
                  const MailSendContext* context = nullptr)
    {
        // Arguments are appended in order and a name may occur more than once, which is how
        // several "File" entries are sent. Errors are not caught here; tests that expect one wrap
        // the call in Outcome.
        HProperties args;
        AddArguments(args, {{"MailAccountID", std::to_string(accountID).c_str()}});
        AddArguments(args, values);
        return SendComposedMail(args, false, context);
    }
    // An uploaded draft file of the owner holding bytes; its id.
    uint32_t Upload(const char* name, const std::string& bytes)
    {
        HObject* draft = GetChildObject(system.GetObject("Personal"), "Draft", IFACE_TARGET, "Object");
        auto* files = dynamic_cast<HContainerList*>(GetChildObject(draft, "Files", IFACE_COLLECTION, "List"));
        HPersist* file = store.CreateObject("Object");
        // The entry joins the draft's list before its id is used, because that id names the file
        // on disk.
        files->AddTail(file);
        file->SetProperty("FileName", name);
        const std::filesystem::path path = DraftFilePath(file->GetID());
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the id is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return file->GetID();
    }
    // The n-th stored message as Python reads it, then its envelope.
    std::string Received(int n) const
    {
        // Messages are numbered from 1 in the order they arrive, each as an .eml file with its
        // envelope in an .env file next to it.
        const std::string stem = scratch / "spool/" + std::to_string(n);
        // The single quotes inside the text split it into script, mail path and the word "strict".
        // This relies on RunPythonScript to supply the outermost pair.
        return RunPythonScript(QV_TEST_SOURCE_DIR "/fixtures/read_sent_mail.py' '" + stem + ".eml' 'strict", "") +
               "envelope: " + ScratchDirectory::Read(stem + ".env");
    }
    std::string Parameter(const char* name) const
    {
        // A parameter that is missing or has no text reads as "", so a test fails on a comparison
        // instead of on a null pointer.
        const HProperty* found = host.parameters.Find(name);
        return found && found->GetValue().GetString() ? found->GetValue().GetString() : "";
    }

    // The order of these members matters: system and authority take paths from scratch, system
    // refers to store, and certificate is issued by authority. Destruction runs in reverse, so the
    // directory outlives everything that uses it.
    ScratchDirectory scratch;
    HSQLiteDatabase store;
    MailTestServer server;
    SendMailSystem system{store, scratch / "files"};
    MailScriptHost host;
    TestCertificateAuthority authority{scratch.Path(), "mail"};
    TestCertificate certificate = authority.Issue("mail", "localhost");
    SmtpReceiver receiver;
    uint32_t accountID = 0;
};

TEST_F(MailSendTest, WhatArrivesReadsUnderTheStrictPolicy)
{
    const struct {
        const char* what;
        const char* subject;
        const char* body;
        const char* charset;
    } cases[] = {
        {"JIS text", "会議の件", "明日の会議は十時からです。", "iso-2022-jp"},
        // Not in JIS X 0208: the whole message falls back to UTF-8.
        {"outside JIS", "寿司🍣の件", "🍣を予約しました。", "utf-8"},
    };
    // Counts across the cases, because one receiver keeps numbering through the whole test.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Nine bytes including the newline, which is the 9 expected in the attachment line below.
        const uint32_t file = Upload("報告書.txt", "line one\n");
        const std::string fileID = std::to_string(file);
        const uint32_t sentID = Send({{"To", "鈴木 花子 <hanako@example.jp>"},
                                       {"CC", "jiro@example.jp"},
                                       {"BCC", "hidden@example.jp"},
                                       {"Subject", c.subject},
                                       {"Data", c.body},
                                       {"References", "<a1@example.jp>"},
                                       {"File", fileID.c_str()}});
        const std::string got = Received(++n);
        // The newline at the end pins the whole header value, so trailing text or a cut subject
        // would fail.
        EXPECT_NE(got.find(std::string("Subject: ") + c.subject + "\n"), std::string::npos) << got;
        // The account's title goes as one quoted name, its quotes encoded along.
        EXPECT_NE(got.find("From: \"\\\"山田 太郎\\\"\" <taro@example.jp>\n"), std::string::npos) << got;
        EXPECT_NE(got.find("To: 鈴木 花子 <hanako@example.jp>\n"), std::string::npos) << got;
        EXPECT_NE(got.find("Cc: jiro@example.jp\n"), std::string::npos) << got;
        // The hidden recipient may not show in the headers, yet must appear in the envelope
        // checked below.
        EXPECT_EQ(got.find("Bcc:"), std::string::npos) << got;
        EXPECT_NE(got.find("X-Mailer: Tarvex Quaden 10.8\n"), std::string::npos) << got;
        // With a single id in "References" the same id is expected in In-Reply-To, though the form
        // never sends that field.
        EXPECT_NE(got.find("References: <a1@example.jp>\nIn-Reply-To: <a1@example.jp>\n"), std::string::npos)
            << got;
        EXPECT_NE(got.find(std::string("text text/plain ") + c.charset), std::string::npos) << got;
        EXPECT_NE(got.find(std::string(": '") + c.body), std::string::npos) << got;
        EXPECT_NE(got.find("attachment: 報告書.txt 9 "), std::string::npos) << got;
        EXPECT_NE(got.find(" text/plain\n"), std::string::npos) << got;
        // The sender comes first, then the recipients in the order To, CC, BCC. Display names are
        // dropped, so 鈴木 花子 appears as the bare address.
        EXPECT_NE(got.find("envelope: taro@example.jp\nhanako@example.jp\njiro@example.jp\nhidden@example.jp\n"),
                  std::string::npos)
            << got;

        HTarget* sent = GetMailElement(sentID);
        ASSERT_TRUE(IsSentMailElement(sent));
        // Unlike the mail that went out, the stored copy keeps the BCC address.
        EXPECT_STREQ(sent->GetProperty("BCC")->GetString(), "hidden@example.jp");
        EXPECT_STREQ(sent->GetProperty("Subject")->GetString(), c.subject);
        // The size is the body's length in UTF-8 bytes, whatever charset it was sent in. The first
        // body has 13 characters of three bytes each and so counts 39, although it travels as
        // ISO-2022-JP. The attachment adds nothing here because it is not kept.
        EXPECT_EQ(sent->GetProperty("Size")->GetInt(), static_cast<int>(std::strlen(c.body)));
        EXPECT_EQ(GetMailElementFolderId(sentID), GetMailSentFolder()->GetID());
        // The history of each address holds the mail.
        for (const char* address : {"hanako@example.jp", "jiro@example.jp", "hidden@example.jp"})
            EXPECT_TRUE(FindMailHistory(address, false)) << address;
        // Without "SaveFiles" the file entry is kept at size 0 and the draft
        // file goes once the request commits.
        auto* files = InterfaceOf<HCollection>(sent->GetObject("Files"));
        ASSERT_TRUE(files);
        ASSERT_EQ(files->GetCount(), 1);
        HObject* entry = files->GetIterator()->GetNext();
        EXPECT_STREQ(entry->GetProperty("FileName")->GetString(), "報告書.txt");
        EXPECT_EQ(entry->GetProperty("Size")->GetInt(), 0);
        EXPECT_FALSE(FindDraftFiles()->GetByID(file));
    }
    // The counter adds up over both sends: 39 bytes for the first body and 28 for the second,
    // where the emoji takes four bytes and the other eight characters three each, giving 67.
    EXPECT_EQ(GetSentSize(), std::strlen(cases[0].body) + std::strlen(cases[1].body));
}

TEST_F(MailSendTest, KeptFilesAndTheCardGoAlong)
{
    // These two settings are what separates this test from the previous one: attachments are now
    // kept with the sent mail, and the user's card is attached.
    GetPersonalMailObject()->SetProperty("SaveFiles", 1);
    GetPersonalMailObject()->SetProperty("SendCard", 1);
    const uint32_t file = Upload("メモ.txt", "12345");
    const uint32_t empty = Upload("空.txt", "");
    const uint32_t sentID = Send({{"To", "hanako@example.jp"}, {"Subject", "s"}, {"Data", "body"}, {"File", std::to_string(file).c_str()},
              {"File", std::to_string(empty).c_str()}});
    const std::string got = Received(1);
    // The line gives name, byte count, a digest of the content and the type, so it shows that the
    // bytes arrived unchanged.
    EXPECT_NE(got.find("attachment: メモ.txt 5 827ccb0eea8a706c4c34a16891f84e7b text/plain\n"), std::string::npos)
        << got;
    EXPECT_NE(got.find("attachment: user.vcf "), std::string::npos) << got;
    EXPECT_NE(got.find(" text/x-vcard\n"), std::string::npos) << got;
    // An attachment without content is left out of the mail without failing the send.
    EXPECT_EQ(got.find("空.txt"), std::string::npos) << got;
    HTarget* sent = GetMailElement(sentID);
    // Body and kept file; the card never counts.
    EXPECT_EQ(sent->GetProperty("Size")->GetInt(), 4 + 5);
    HObject* entry = InterfaceOf<HCollection>(sent->GetObject("Files"))->GetIterator()->GetNext();
    EXPECT_EQ(entry->GetProperty("Size")->GetInt(), 5);
    // The empty file stays a draft file; the sent one moves to the entry.
    EXPECT_TRUE(FindDraftFiles()->GetByID(empty));
    EXPECT_FALSE(FindDraftFiles()->GetByID(file));
}

TEST_F(MailSendTest, RefusedRecipientsAreNamedAndNobodyGetsTheMail)
{
    // Cleared so that the parameters checked below can come from this send alone.
    host.parameters.DeleteAll();
    // One of the three recipients is acceptable, but a single refusal is enough to stop the mail
    // for everybody.
    EXPECT_EQ(Outcome([&] {
                  Send({{"To", "hanako@example.jp, refused1@example.jp"},
                                         {"CC", "refused2@example.jp"},
                                         {"Subject", "s"},
                                         {"Data", "b"}});
              }),
              1115);
    // Refused addresses from To and CC end up in one list, To first, separated by a comma and a
    // space.
    EXPECT_EQ(Parameter("UnreachedRecipients"), "refused1@example.jp, refused2@example.jp");
    EXPECT_NE(Parameter("ReplyString").find("550"), std::string::npos) << Parameter("ReplyString");
    EXPECT_EQ(receiver.StoredMessages(), 0);
    // A mail that was not delivered must not count against the user's sent size.
    EXPECT_EQ(GetSentSize(), 0u);
}

TEST_F(MailSendTest, Failures)
{
    // Each row breaks one thing in prepare and names the code expected for it. The loop restores
    // the fixture after each row, so a new row that changes other state needs its own undo step
    // there.
    const struct {
        const char* what;
        std::function<void()> prepare;
        std::initializer_list<std::pair<const char*, const char*>> fields;
        int code;
    } cases[] = {
        {"no recipient", [] {}, {{"Subject", "s"}, {"Data", "b"}}, 14703},
        {"guest", [&] { system.ActAs(0); }, {{"To", "a@example.jp"}}, 10102},
        {"unknown account", [&] { accountID = 4242; }, {{"To", "a@example.jp"}}, 501},
        {"unknown draft file", [] {}, {{"To", "a@example.jp"}, {"File", "4242"}}, 501},
        {"unknown signature", [] {}, {{"To", "a@example.jp"}, {"Smart", "1"}, {"SigID", "4242"}}, 501},
        // Header lines smuggled into the sender stop the mail.
        {"refused sender",
         [&] { GetUserMailAccount(Owner(), accountID)->SetProperty("Mail", "t@example.jp\r\nBcc: v@example.net"); },
         {{"To", "a@example.jp"}}, 14702},
        {"quota", [&] {
             Owner()->SetProperty("MailLimit", 1);
             // 2u << 20 is 2,097,152, which is beyond what a MailLimit of 1 allows even before
             // this mail is added.
             SetSentSize(2u << 20);
         },
         {{"To", "a@example.jp"}}, 14706},
        {"no server listening", [&] { accountID = Account(FindFreePort()); }, {{"To", "a@example.jp"}}, 1112},
        {"module switched off", [&] { SwitchMailModule(scratch, false); }, {{"To", "a@example.jp"}}, 14707},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Kept because two rows replace accountID, one with an id that does not exist and one with
        // an account whose port nobody listens on.
        const uint32_t account = accountID;
        c.prepare();
        // Outcome turns the thrown error into its code, and gives 0 when the send goes through.
        EXPECT_EQ(Outcome([&] { Send(c.fields); }), c.code);
        system.ActAs(kOwner);
        // Must come before the next line, which looks the account up by this id; after the
        // "unknown account" row it would otherwise search for 4242.
        accountID = account;
        GetUserMailAccount(Owner(), accountID)->SetProperty("Mail", "taro@example.jp");
        // Limit and counter are both reset, so the rows after "quota" fail for their own reason
        // and not with 14706 again.
        Owner()->RemoveProperty("MailLimit");
        SetSentSize(0);
        SwitchMailModule(scratch, true);
    }
    // Left over from the "quota" row, since the parameters are not cleared between rows: the limit
    // is reported along with the error.
    EXPECT_EQ(ArgumentValue(host.parameters, "UserLimit").GetInt(), 1);
    // None of the rows may have let a mail through to the receiver, not even one that failed late.
    EXPECT_EQ(receiver.StoredMessages(), 0);
}

// The forwarding run's limit: the body alone may already pass it, and the
// card never counts.
TEST_F(MailSendTest, SendLimitOfTheForwardingRun)
{
    HItems<HQVSendAccountItem> accounts;
    auto* item = new HQVSendAccountItem;
    // The item carries host, port and sender itself, so the run is described by this list in
    // addition to the stored account.
    item->accountID = accountID;
    item->host = "127.0.0.1";
    item->port = receiver.Port();
    item->from = "taro@example.jp";
    accounts.AddTail(item);
    // The limit of 10 is inclusive. "eleven byte" has 11 bytes and is refused with 14704, while
    // "ten bytes!" has exactly 10 and is sent. Both sends share this context, so the refused one
    // must not use up any of the limit.
    MailSendContext context{&accounts, 10, 0};
    EXPECT_EQ(Outcome([&] {
                  Send({{"To", "a@example.jp"}, {"Data", "eleven byte"}}, &context);
              }),
              14704);
    EXPECT_EQ(Outcome([&] {
                  Send({{"To", "a@example.jp"}, {"Data", "ten bytes!"}}, &context);
              }),
              0);
    // The second mail alone arrived; the refused one never reached the server.
    EXPECT_EQ(receiver.StoredMessages(), 1);
}

TEST_F(MailSendTest, IconTypeOfTheAnsweredMail)
{
    // The answered mail has to exist as a stored element, because the form refers to it by id in
    // "MailIconOID".
    HTarget* answered = CreateMailElement(GetMailElementMap(), "Mail", system.now, system.now, "Mail", false);
    Send({{"To", "a@example.jp"},
                           {"MailIconOID", std::to_string(answered->GetID()).c_str()},
                           {"MailIconType", "Reply"}});
    // Sending marks the mail that was answered, not the new one. The form gave neither subject nor
    // body, and the send still succeeds.
    EXPECT_STREQ(answered->GetProperty("MailIconType")->GetString(), "Reply");
}

// A received mail with a plain and an HTML body and two attachments, one
// with an RFC 2231 Japanese name and Shift_JIS bytes.
constexpr char kForwardedMail[] =
    "From: Hanako <hanako@example.com>\r\nTo: taro@example.jp\r\nSubject: =?UTF-8?B?6LOH5paZ?=\r\n"
    "Date: Tue, 1 Feb 2022 10:20:30 +0900\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
    "--outer\r\nContent-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n"
    "--alt\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
    "元の本文\r\n--alt\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n<p>元の本文</p>\r\n--alt--\r\n"
    "--outer\r\nContent-Type: text/csv\r\n"
    "Content-Disposition: attachment; filename*=UTF-8''%E4%B8%80%E8%A6%A7.csv\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nYSxiDQoxLDINCg==\r\n"
    "--outer\r\nContent-Type: text/plain; charset=Shift_JIS; name=\"memo.txt\"\r\n"
    "Content-Disposition: attachment; filename=\"memo.txt\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "g4GDgoLMkoaQZw0K\r\n--outer--\r\n";

// The lines of Python's reading that start with prefix.
std::string LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::string lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        // The newline stays part of the line. A last line without one is handled apart, because
        // npos - start + 1 would wrap to 0 for start 0 and lose it. For "a\nb" this gives "a\n"
        // and then "b".
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        if (line.rfind(prefix, 0) == 0)
            lines += line;
        // Moves past the newline, or to the end of the text after the last line, which ends the
        // loop.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST_F(MailSendTest, AForwardedMailsAttachmentsGoAlongWithoutItsBodies)
{
    HTarget* original = CreateMailElement(GetMailElementMap(), "Mail", system.now, system.now, "Mail", false);
    // The raw mail is placed under the owner's folder with the element's id as its name and no
    // extension. The send has to find it there to take the attachments from it.
    const std::string path = system.files + "/Personal/" + std::to_string(kOwner) + "/" + std::to_string(original->GetID());
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << kForwardedMail;
    Send({{"To", "hanako@example.jp"},
          {"Subject", "Fw: 資料"},
          {"Data", "転送します"},
          {"Forward", std::to_string(original->GetID()).c_str()}});
    const std::string got = Received(1);
    // The original is read by the same script as the mail that arrived, so both sides describe
    // name, size, digest and type in the same form.
    const std::string reference =
        RunPythonScript(QV_TEST_SOURCE_DIR "/fixtures/read_sent_mail.py' '" + path + "' 'strict", "");
    const std::string attachments = LinesStartingWith(reference, "attachment: ");
    // Pins the reference before it is used, since two empty results would compare equal. The sizes
    // are those of the decoded bytes: 16 base64 characters with two padding signs give 10, and 16
    // without padding give 12.
    ASSERT_EQ(attachments, "attachment: 一覧.csv 10 b202f333fba4fd38d4b8e5e693077aab text/csv\n"
                           "attachment: memo.txt 12 f5c81fc75a85e9071cd6472f329e6b51 text/plain\n");
    EXPECT_EQ(LinesStartingWith(got, "attachment: "), attachments) << got;
    // The composed body is the only text part: the original's bodies stay out.
    const std::string texts = LinesStartingWith(got, "text ");
    // Counting newlines counts the text parts, as each one is reported on its own line. A body
    // taken over from the original would make it two or more.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), '\n'), 1) << got;
    EXPECT_NE(texts.find("text/plain"), std::string::npos) << got;
    EXPECT_NE(texts.find("転送します"), std::string::npos) << got;
}

} // namespace

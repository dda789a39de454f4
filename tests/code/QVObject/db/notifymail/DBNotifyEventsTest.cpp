// Notification events through the record editor and the entry operations,
// mailed to aiosmtpd on loopback and read back under Python's strict email
// policy: each recipient gets only what he may read (no mail of a record he
// may not read, only his readable fields, a fixed address no field at
// all), recipients never see each other, a refused or malformed address
// does not stop the mail to the others, the headers carry a digest that
// verifies, and the mail's body never reaches the failure log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../support/ArgumentsHost.h"
#include "ChildProcesses.h"
#include "PythonReference.h"
#include "ScratchDirectory.h"
#include "db/DesignRightTestSupport.h"
#include "mailclient/SmtpReceiver.h"
#include "common/StoredUsers.h"
#include "QVObject/db/comments/HDBRecordCommentEditor.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/editors/DBValueEditor.h"
#include "QVObject/db/notify/HDBNotificationConditions.h"
#include "QVObject/db/notifymail/DBNotifyEvents.h"
#include "QVObject/db/notifymail/HMailHeaderCreator.h"
#include "QVObject/db/records/DBRecordLinks.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/mail/MailLinks.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "TestCertificates.h"
#include "TXTools/logs/HLogger.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"

namespace {

class NotifyServer : public HGeneralServer {
public:
    NotifyServer() { SetServer(this); }
    ~NotifyServer() override { SetServer(nullptr); }
    const char* GetMailSecretKey() override { return "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"; }
    const char* GetScriptFileName() override { return "qv.cgi"; }
    const char* GetConfiguredBaseURL() override { return baseURL.c_str(); }
    // The server keeps mail conversation logs: a notification must not
    // leave its login or its message in one.
    bool GetMailLogPath(HBasicString<>& path, uint32_t) override
    {
        path = logPath.c_str();
        return !logPath.empty();
    }
    std::string logPath;
    std::string baseURL;
};

struct LoggedFailure {
    uint32_t did;
    int32_t code;
    std::string detail;
};
std::vector<LoggedFailure> s_failures;

class DBNotifyEventsTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        SetMailHostDenyListFolder((scratch.Path() + "/").c_str());
        if (!receiver.Start(scratch, certificate))
            GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
        HTarget* config = AddRootChild(main, "Config");
        mail = dynamic_cast<HTarget*>(GetChildObject(config, "MailConfig", IFACE_TARGET, "Object"));
        mail->SetProperty("SMTP", "127.0.0.1");
        mail->SetProperty("SMTPPort", static_cast<int>(receiver.Port()));
        mail->SetProperty("Mail", "system@example.jp");
        config->SetProperty("ProductID", "qv-0000000042-00001-00002");
        SetDBMailLinkMaker([](const std::string& query, bool, uint32_t userID) {
            return "https://qv.example/cgi-bin/" + query.substr(0, query.find('?')) + query.substr(query.find('?')) +
                   (userID ? "&u=" + std::to_string(userID) : "");
        });
        GetDBNotifyMailHooks().logMailNotifyError = [](uint32_t did, int32_t code, const std::string& detail) {
            s_failures.push_back({did, code, detail});
        };
        s_failures.clear();

        third = NewUser("third");
        owner->SetProperty("Name", "Owner");
        owner->SetProperty("Mail", "owner@example.jp");
        second->SetProperty("Mail", "second@example.jp");
        member->SetProperty("Mail", "member@example.jp");
        third->SetProperty("Mail", "third@example.jp");
        title = NewField("String");
        title->SetProperty("Name", "件名");
        secret = NewField("Number");
        secret->SetProperty("Name", "金額");
        // Only the group "sales" (the member) may read the amount; the
        // owner may write it without reading it.
        HDBAccess* amount = Grant(secret, 0);
        Entry(amount, sales, HDBBaseAccess::kRead);
        Entry(amount, owner, HDBBaseAccess::kWrite);
        // The owner and the member read every record, the third user only
        // his own, the second none.
        HDBAccess* records = Grant(inner, 0);
        records->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
        Entry(records, owner, HDBBaseAccess::kAll);
        Entry(records, member, HDBBaseAccess::kRead);
        inner->GetObject("Notification");
        GetOrCreateNotificationConditions(inner);
        dynamic_cast<HTarget*>(inner->GetObject("Notification"))->SetProperty("Exec", "1");
        condition = GetOrCreateNotificationConditions(inner)->NewCondition();
        condition->SetName("all");
        condition->SetType(1);
        condition->SetSubject(("[%L] No.%R %E %" + std::to_string(secret->GetID()) + "F").c_str());
        for (HTarget* user : {owner, second, member, third})
            condition->AddUID(user->GetID());
        condition->AddAddress("fixed@example.jp");
        condition->AddAddress("refused@example.jp");
        condition->AddAddress("broken<@example.jp");
        condition->AddFID(title->GetID());
        condition->AddFID(secret->GetID());
        for (const char* flag : {"Event", "URL", "Record"})
            condition->SetProperty(flag, 1);
        condition->SetProperty("Footer", "-- footer");
        inner->SetProperty("UnitString", "案件");
        system.requestTime = 1784116800;  // 2026-07-15 12:00:00 UTC
    }
    void TearDown() override
    {
        GetDBRecordEditorHooks() = HDBRecordEditorHooks();
        GetDBNotifyMailHooks() = HDBNotifyMailHooks();
        SetDBMailLinkMaker(nullptr);
        SetMailHostDenyListFolder(nullptr);
        receiver.Stop();
        DBDesignRightTest::TearDown();
    }
    std::string Mails() const
    {
        return RunPythonScript(QV_TEST_SOURCE_DIR "/fixtures/read_notify_mails.py' '" + receiver.Spool(), "");
    }
    // Each mail of the spool as its reader shows it, split at "==".
    std::vector<std::string> MailList() const
    {
        std::vector<std::string> mails;
        std::string all = Mails();
        for (size_t at = all.find("==\n"); at != std::string::npos; at = all.find("==\n")) {
            mails.push_back(all.substr(0, at));
            all.erase(0, at + 3);
        }
        return mails;
    }
    static std::string Raw(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    int32_t AddThroughEditor(const char* titleText, const char* amountText)
    {
        host.parameters.DeleteAll();
        host.parameters.Add(std::to_string(title->GetID()).c_str())->GetValue() = HValue().SetString(titleText);
        host.parameters.Add(std::to_string(secret->GetID()).c_str())->GetValue() = HValue().SetString(amountText);
        HDBVantoRecordEditor editor(did, host.parameters);
        return editor.AddRecord("");
    }

    NotifyServer server;
    TestCertificateAuthority authority{scratch.Path(), "mail"};
    TestCertificate certificate = authority.Issue("mail", "localhost");
    SmtpReceiver receiver;
    ArgumentsHost host;
    HTarget* mail = nullptr;
    HTarget* third = nullptr;
    HDBField* title = nullptr;
    HDBField* secret = nullptr;
    HDBNotificationCondition* condition = nullptr;
};

TEST_F(DBNotifyEventsTest, AddedRecordMailsEachRecipientOnlyWhatHeMayRead)
{
    BindNotificationMailHooks();
    As(owner);
    const int32_t number = AddThroughEditor("見積もり", "1200");
    ASSERT_EQ(1, number);

    // Written from the rules: the owner and the member read the record, the
    // third user only records he made, the second none; the amount is the
    // group "sales"' (the member's) alone; the fixed addresses are no users
    // and get no field value; the refused and the malformed address are left
    // out and reported. Each distinct sight is a mail of its own, and one
    // address stands in To.
    const std::vector<std::string> mails = MailList();
    ASSERT_EQ(3u, mails.size()) << Mails();
    auto mailTo = [&](const std::string& address) {
        for (const std::string& text : mails)
            if (text.find("rcpt: " + address + "\n") == 0)
                return text;
        return std::string();
    };
    const std::string link = "https://qv.example/cgi-bin/qv.cgi?page=DBRecord&did=" + std::to_string(did) + "&rid=1";
    const std::string uniqueID = "qv-0000000042-00001-00002-" + std::to_string(did) + "-1-" +
                                 std::to_string(condition->GetID()) + "-0";
    const std::string headers = "X-Tarvex-Notify-App-Name: Tarvex Quaden\n"
                                "X-Tarvex-Notify-App-Ver: 10.8.5\n"
                                "X-Tarvex-Notify-App-URL: " + link + "\n"
                                "X-Tarvex-Notify-App-UniqueID: " + uniqueID + "\n"
                                "X-Tarvex-Notify-Date: Wed, 15 Jul 2026 21:00:00 +0900\n"
                                "X-Tarvex-Notify-Name: Owner\n"
                                "type: text/plain utf-8\n"
                                "body:\n"
                                "2026/7/15 21:00 に Owner さんが\n"
                                "「Orders」に案件(No.1)を追加しました\n" + link + "\n";
    EXPECT_EQ("rcpt: member@example.jp\nTo: member@example.jp\nCc: -\nBcc: -\n"
              "Subject: [Orders] No.1 レコード追加 1200\n" + headers +
                  "\n案件内容:\n[件名]\n見積もり\n\n[金額]\n1200\n\n\n-- footer\n",
              mailTo("member@example.jp"));
    EXPECT_EQ("rcpt: owner@example.jp\nTo: owner@example.jp\nCc: -\nBcc: -\n"
              "Subject: [Orders] No.1 レコード追加 \n" + headers +
                  "\n案件内容:\n[件名]\n見積もり\n\n\n-- footer\n",
              mailTo("owner@example.jp"));
    EXPECT_EQ("rcpt: fixed@example.jp\nTo: fixed@example.jp\nCc: -\nBcc: -\n"
              "Subject: [Orders] No.1 レコード追加 \n" + headers + "\n案件内容:\n\n-- footer\n",
              mailTo("fixed@example.jp"));
    EXPECT_EQ(std::string::npos, Mails().find("second@")) << "the second user may not read the record";
    EXPECT_EQ(std::string::npos, Mails().find("third@")) << "nor may the third, who did not make it";

    std::vector<std::string> refused;
    for (const LoggedFailure& failure : s_failures) {
        EXPECT_EQ(5, failure.code);
        refused.push_back(failure.detail);
        EXPECT_EQ(std::string::npos, failure.detail.find("見積もり")) << "no body in a log";
    }
    std::sort(refused.begin(), refused.end());
    EXPECT_EQ((std::vector<std::string>{"broken<@example.jp", "refused@example.jp"}), refused);

    // Each stored mail's header block verifies.
    for (int n = 1; n <= 3; ++n) {
        const std::string raw = Raw(receiver.Spool() + "/" + std::to_string(n) + ".eml");
        HNotifyHeaderValues values;
        EXPECT_TRUE(ReadNotifyHeaders(raw.data(), raw.size(), values)) << n;
        EXPECT_EQ(uniqueID, values.uniqueID);
    }
}

TEST_F(DBNotifyEventsTest, RecipientsOfOneSightShareOneMailUnseenByEachOther)
{
    // The third user made this record, so he reads it; he and the owner see
    // the same fields (not the amount) and share one mail in Bcc.
    HDBRecord* record = NewRecordInDatabase(inner, 0);
    record->SetProperty("UID", static_cast<int>(third->GetID()));
    record->SetValue(title->GetID(), HValue().SetString("t"));
    record->SetValue(secret->GetID(), HValue().SetInt(777));
    As(owner);
    NotifyRecordAdded(did, record->GetProperty("RNumber")->GetInt(), false, 0);
    const std::vector<std::string> mails = MailList();
    ASSERT_EQ(3u, mails.size()) << Mails();
    std::vector<std::string> heads;
    for (const std::string& text : mails) {
        heads.push_back(text.substr(0, text.find("Subject:")));
        const bool shows = text.find("777") != std::string::npos;
        EXPECT_EQ(text.find("rcpt: member@") == 0, shows) << text;
    }
    std::sort(heads.begin(), heads.end());
    EXPECT_EQ((std::vector<std::string>{"rcpt: fixed@example.jp\nTo: fixed@example.jp\nCc: -\nBcc: -\n",
                                        "rcpt: member@example.jp\nTo: member@example.jp\nCc: -\nBcc: -\n",
                                        "rcpt: owner@example.jp third@example.jp\nTo: -\nCc: -\nBcc: -\n"}),
              heads);
}

TEST_F(DBNotifyEventsTest, DatabaseWideEventsAndWhatStopsMail)
{
    condition->SetType(3);
    struct Case {
        const char* what;
        std::function<void()> setUp;
        size_t mails;
    };
    const Case cases[] = {
        {"bulk delete", [] {}, 1},
        {"no Exec", [&] { dynamic_cast<HTarget*>(inner->GetObject("Notification"))->SetProperty("Exec", ""); }, 0},
        {"library mail off", [&] { mail->SetProperty("AvailableLibraryMail", 0); }, 0},
        {"no SMTP host", [&] { mail->SetProperty("SMTP", ""); }, 0},
    };
    int before = 0;
    for (const Case& c : cases) {
        c.setUp();
        As(owner);
        NotifyRecordsDeleted(did);
        const int now = receiver.StoredMessages();
        EXPECT_EQ(c.mails, static_cast<size_t>(now - before)) << c.what;
        before = now;
    }
    // No record, so no field and no read right to tell the recipients
    // apart: one mail, every address in Bcc, none shown.
    const std::vector<std::string> mails = MailList();
    ASSERT_EQ(1u, mails.size());
    EXPECT_EQ(0u, mails[0].find("rcpt: fixed@example.jp member@example.jp owner@example.jp second@example.jp "
                                "third@example.jp\nTo: -\nCc: -\nBcc: -\n"))
        << mails[0];
    EXPECT_NE(std::string::npos, mails[0].find("「Orders」の案件を一括削除しました")) << mails[0];
    EXPECT_NE(std::string::npos, mails[0].find("page=DBView&did=")) << mails[0];
}

TEST_F(DBNotifyEventsTest, ImportEventsNameTheirCountAndAnEmptyImportSendsNothing)
{
    // An added-records condition also watches CSV reads, copies and mail
    // imports; the lines are the application's own texts, a copy naming the
    // database it came from.
    struct Case {
        const char* what;
        std::function<void()> event;
        const char* line;  // empty: no mail
    };
    const uint32_t sourceDID = NewDatabase("Customers")->GetID();
    const Case cases[] = {
        {"mail import", [&] { NotifyMailImported(did, {1, 2, 3}); }, "「Orders」へメールを読み込みました(3 案件)"},
        {"empty mail import", [&] { NotifyMailImported(did, {}); }, ""},
        {"CSV read", [&] { NotifyCSVImported(did, 5); }, "「Orders」へ CSV ファイルを読み込みました(5 案件)"},
        {"records copied in", [&] { NotifyRecordCopied(did, sourceDID, 4); },
         "「Customers」から「Orders」へ案件をコピーしました(4 案件)"},
    };
    int before = 0;
    As(owner);
    for (const Case& c : cases) {
        c.event();
        const int now = receiver.StoredMessages();
        EXPECT_EQ(*c.line ? 1 : 0, now - before) << c.what;
        if (*c.line && now > before) {
            const std::string text = MailList().back();
            EXPECT_NE(std::string::npos, text.find(std::string("\n") + c.line + "\n")) << text;
            EXPECT_NE(std::string::npos, text.find("page=DBView&did=")) << text;
        }
        before = now;
    }
}

TEST_F(DBNotifyEventsTest, TheLoginNeverReachesALog)
{
    server.logPath = scratch / "mail-conversation.log";
    mail->SetProperty("SMTPAuth", 1);
    mail->SetProperty("SMTPType", 1);  // LOGIN
    mail->SetProperty("SMTPAccount", 1);
    mail->SetProperty("SMTPName", "alice");
    condition->SetType(3);
    struct Case {
        const char* what;
        const char* password;
        int mails;
    };
    const Case cases[] = {
        {"right password", "s3cret-Pass", 1},
        {"wrong password", "wrong-Secret-9", 0},
    };
    int before = 0;
    for (const Case& c : cases) {
        s_failures.clear();
        mail->SetProperty("_SMTPPassword", c.password);
        As(owner);
        NotifyRecordsDeleted(did);
        const int now = receiver.StoredMessages();
        EXPECT_EQ(c.mails, now - before) << c.what;
        before = now;
        // code 5: the fixture's refused and malformed fixed addresses
        int others = 0;
        for (const LoggedFailure& failure : s_failures)
            others += failure.code != 5;
        EXPECT_EQ(c.mails == 0 ? 1 : 0, others) << c.what;
        for (const LoggedFailure& failure : s_failures) {
            EXPECT_EQ(std::string::npos, failure.detail.find(c.password)) << c.what;
            EXPECT_EQ(std::string::npos, failure.detail.find("一括削除")) << c.what << ": no body";
        }
        EXPECT_FALSE(std::filesystem::exists(server.logPath)) << c.what << ": no conversation log";
    }
}

// Who may not read the database's comments gets the comment mail without
// the comment; the mail tells of it all the same.
TEST_F(DBNotifyEventsTest, TheCommentGoesOnlyToWhoMayReadComments)
{
    As(owner);
    const int32_t number = AddThroughEditor("見積もり", "1200");
    ASSERT_EQ(1, number);
    HObject* config = GetChildObject(inner, "RecordCommentConfig", IFACE_TARGET, "Object");
    config->SetProperty("IsValid", 1);
    Entry(Grant(config, 0), owner, HDBBaseAccess::kRead | HDBBaseAccess::kWrite);
    condition->SetType(HDBNotificationCondition::kCommented);
    condition->SetProperty("RecordComment", 1);
    const int before = receiver.StoredMessages();
    HProperties none;
    const uint32_t commentID = HDBRecordCommentEditor(did, number).AddComment("値引きは社外秘", none, true, 0, {});
    NotifyCommentAdded(did, number, commentID, false, {});
    const std::vector<std::string> mails = MailList();
    ASSERT_EQ(static_cast<size_t>(receiver.StoredMessages() - before), 3u) << Mails();
    int withComment = 0;
    for (size_t i = static_cast<size_t>(before); i < mails.size(); ++i) {
        const std::string& mail = mails[i];
        const bool owners = mail.find("rcpt: owner@example.jp\n") == 0;
        EXPECT_EQ(mail.find("コメント(No.1)を追加しました") != std::string::npos, true) << mail;
        EXPECT_EQ(mail.find("\nコメント内容:\n値引きは社外秘") != std::string::npos, owners) << mail;
        withComment += owners;
    }
    EXPECT_EQ(withComment, 1);
}

// A whole mail with the external access address set and typed values
// listed, read back under Python's strict policy.
TEST_F(DBNotifyEventsTest, TheMailCarriesBothAccessURLsAndTypedValues)
{
    BindNotificationMailHooks();
    SetDBMailLinkMaker([](const std::string& query, bool external, uint32_t userID) {
        return std::string(external ? "https://outside.example/gw/" : "https://qv.example/cgi-bin/") + query +
               (userID ? "&u=" + std::to_string(userID) : "");
    });
    mail->SetProperty("RemoteURL", "https://outside.example/gw/index.html");
    HDBField* span = NewField("TimeSpan");
    span->SetProperty("Name", "所要時間");
    span->SetProperty("UnitHour", 1);
    span->SetProperty("UnitMinute", 1);
    condition->AddFID(span->GetID());
    As(owner);
    host.parameters.DeleteAll();
    host.parameters.Add(std::to_string(title->GetID()).c_str())->GetValue() = HValue().SetString("見積もり");
    // the form sends a span as its parts
    host.parameters.Add((std::to_string(span->GetID()) + "_Hour").c_str())->GetValue() = HValue().SetString("1");
    host.parameters.Add((std::to_string(span->GetID()) + "_Minute").c_str())->GetValue() = HValue().SetString("30");
    HDBVantoRecordEditor editor(did, host.parameters);
    const int32_t number = editor.AddRecord("");
    ASSERT_EQ(1, number);
    std::string owners;
    for (const std::string& text : MailList())
        if (text.find("rcpt: owner@example.jp\n") == 0)
            owners = text;
    ASSERT_FALSE(owners.empty()) << Mails();
    const std::string query = "qv.cgi?page=DBRecord&did=" + std::to_string(did) + "&rid=1";
    EXPECT_NE(std::string::npos, owners.find("アクセスURL\nhttps://qv.example/cgi-bin/" + query +
                                              "\nアクセスURL（外部）\nhttps://outside.example/gw/" + query + "\n"))
        << owners;
    EXPECT_NE(std::string::npos, owners.find("[所要時間]\n01:30\n")) << owners;
}

// The CGI variables of a request made through another site, for as long
// as the object lives.
struct HostileRequestHeaders {
    static constexpr std::pair<const char*, const char*> kVariables[] = {
        {"HTTP_HOST", "evil.example"},
        {"HTTP_REFERER", "https://evil.example/cgi-bin/qv.cgi?page=Login"},
        {"HTTP_X_FORWARDED_HOST", "evil.example"},
        {"SERVER_NAME", "evil.example"},
        {"SCRIPT_NAME", "/evil/qv.cgi"},
        {"REQUEST_URI", "/evil/qv.cgi?page=DBView"},
    };
    HostileRequestHeaders()
    {
        for (const auto& [name, value] : kVariables)
            setenv(name, value, 1);
    }
    ~HostileRequestHeaders()
    {
        for (const auto& [name, value] : kVariables)
            unsetenv(name);
    }
};

// A request whose Host, Referer and forwarding headers name another site
// does not move the links of the mails it causes: they come from the mail
// settings' access URL, else the configured base, else there is none.
TEST_F(DBNotifyEventsTest, LinksComeFromTheSettingsNotFromTheRequestHeaders)
{
    SetDBMailLinkMaker(&MakeMailLinkURL);  // the program's binding
    const HostileRequestHeaders hostile;
    struct Case {
        const char* what;
        const char* url;
        const char* base;
        const char* link;  // empty: the mail has none
    };
    const std::string query = "qv.cgi?page=DBView&did=" + std::to_string(did);
    const Case cases[] = {
        {"the settings' URL", "https://qv.example/groupware/index.html", "https://base.example/cgi-bin/",
         "https://qv.example/groupware/"},
        {"the configured base", "", "https://base.example/cgi-bin/", "https://base.example/cgi-bin/"},
        {"neither", "", "", ""},
    };
    condition->SetType(3);
    int before = 0;
    for (const Case& c : cases) {
        mail->SetProperty("URL", c.url);
        server.baseURL = c.base;
        As(owner);
        NotifyRecordsDeleted(did);
        ASSERT_EQ(receiver.StoredMessages(), before + 1) << c.what << Mails();
        ++before;
        const std::string text = MailList().back();
        const std::string link = *c.link ? c.link + query : "";
        if (link.empty()) {
            EXPECT_EQ(std::string::npos, text.find("X-Tarvex-Notify-App-URL")) << c.what << text;
        } else {
            EXPECT_NE(std::string::npos, text.find("X-Tarvex-Notify-App-URL: " + link + "\n")) << c.what << text;
            EXPECT_NE(std::string::npos, text.find("\n" + link + "\n")) << c.what << text;
        }
        EXPECT_EQ(std::string::npos, text.find("evil")) << c.what << text;
    }
}

// The system log as its reader sees it: Python's csv module over the
// Shift_JIS day files, one detail per "CustomApp"/"MailNotifyError" line.
std::string MailNotifyErrorLines(const std::string& folder)
{
    const std::string script = folder + "/read_mail_errors.py";
    std::ofstream(script) << "import csv, glob, sys\n"
                             "for name in sorted(glob.glob(sys.argv[1] + '/*.log')):\n"
                             "    with open(name, encoding='shift_jis', newline='') as f:\n"
                             "        for row in csv.reader(f):\n"
                             "            if row[1:3] == ['CustomApp', 'MailNotifyError']:\n"
                             "                print(row[0] + ' ' + row[-1])\n";
    return RunPythonScript(script + "' '" + folder + "/tx5/log/system", "");
}

// Runs work in a child process whose logger writes below the scratch
// folder with the mail failure lines switched on: the process's logger
// keeps the folder it first found, a child of its own gets this test's.
// The child's exit code: 0 done, 2 when its logger was made elsewhere.
int WithSystemLog(const ScratchDirectory& scratch, const std::function<void()>& work)
{
    std::filesystem::create_directories(scratch / "tx5/data/log");
    std::ofstream(scratch / "tx5/data/log/logger.ini")
        << "[Global]\r\nStoreLimit=1m\r\n[CustomApp]\r\nMailNotifyError=1\r\n";
    return WaitForChildProcess(StartChildProcess([&] {
        GetDBNotifyMailHooks().logMailNotifyError = nullptr;
        const char* folder = HLogger::GetInstance().GetDirectory().GetText();
        if (!folder || std::string(folder).rfind(scratch.Path(), 0) != 0)
            return 2;
        work();
        return 0;
    }));
}

TEST_F(DBNotifyEventsTest, AFailedMailIsALineOfTheSystemLogAndTheOthersStillGetIt)
{
    condition->SetType(3);
    const uint16_t closed = FindFreePort();
    const int result = WithSystemLog(scratch, [&] {
        As(owner);
        NotifyRecordsDeleted(did);
        mail->SetProperty("SMTPPort", static_cast<int>(closed));
        NotifyRecordsDeleted(did);
    });
    if (result == 2)
        GTEST_SKIP() << "the process's logger was made before this test";
    ASSERT_EQ(result, 0);
    // The refused and the malformed address are logged; every other
    // recipient got the one mail.
    EXPECT_EQ(receiver.StoredMessages(), 1);
    const std::vector<std::string> mails = MailList();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(0u, mails[0].find("rcpt: fixed@example.jp member@example.jp owner@example.jp second@example.jp "
                                "third@example.jp\n"))
        << mails[0];
    const std::string head = "NOTIFY (アプリID)" + std::to_string(did) + "(アプリ名)Orders(詳細)";
    const std::string lines = MailNotifyErrorLines(scratch.Path());
    EXPECT_NE(std::string::npos, lines.find(head + "宛先のメールアドレスが受け付けられませんでした(broken<@example.jp)\n"))
        << lines;
    EXPECT_NE(std::string::npos, lines.find(head + "宛先のメールアドレスが受け付けられませんでした(refused@example.jp)\n"))
        << lines;
    EXPECT_NE(std::string::npos, lines.find(head + "SMTPサーバーに接続できません")) << lines;
    EXPECT_EQ(std::string::npos, lines.find("一括削除")) << "no body in the log";
}

// A body the mail client refuses (it can only fail to hold it) is code 7:
// the line names the database and the message and, unlike the subject's
// line, carries no detail, so that no field value of a record reaches the
// log.
TEST_F(DBNotifyEventsTest, ARefusedBodyIsALineWithoutTheBody)
{
    const int result = WithSystemLog(scratch, [&] {
        LogMailNotifyError(did, 7, "");
        LogMailNotifyError(did, 6, "件名の例");
    });
    if (result == 2)
        GTEST_SKIP() << "the process's logger was made before this test";
    ASSERT_EQ(result, 0);
    const std::string head = "NOTIFY (アプリID)" + std::to_string(did) + "(アプリ名)Orders(詳細)";
    EXPECT_EQ(MailNotifyErrorLines(scratch.Path()),
              head + "本文が正しくありません\n" + head + "件名が正しくありません(件名の例)\n");
}

}  // namespace

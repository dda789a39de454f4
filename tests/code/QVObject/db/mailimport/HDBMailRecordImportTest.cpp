// The mail-to-record import against a private Dovecot on loopback: the
// receiver takes the admitted mails of the database's mailbox into its mail
// store and the writer makes one record of each, with every attachment
// Python's email package finds in the same bytes. Runs killed (SIGKILL, in a
// forked child) at random steps and run again lose no mail and import none
// twice: after every run each admitted mail is on the server, in the store
// or a record, and never two records.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "HexText.h"
#include "PythonReference.h"
#include "LoopbackServer.h"
#include "TestCertificates.h"
#include "db/mailimport/MailRecordTestSupport.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/db/mailimport/DBMailRecordStore.h"
#include "QVObject/db/mailimport/HDBMailRecordReceiver.h"
#include "QVObject/db/mailimport/HDBMailRecordWriter.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "mailclient/DovecotServer.h"
#include "objects/model/HMap.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"

namespace {

constexpr char kPassword[] = "s3cret-Pass";

struct Kill {
    std::string step;
    int hit = 0;
};
Kill g_kill;
int g_hits = 0;

void KillAtStep(const char* step)
{
    if (step == g_kill.step && ++g_hits == g_kill.hit)
        kill(getpid(), SIGKILL);
}

std::vector<std::pair<uint32_t, std::vector<int32_t>>> g_notified;

// One mail as it was sent: its subject (unique), whether its sender is
// admitted, and the attachments Python reads from it.
struct SentMail {
    std::string subject;
    bool admitted = false;
    std::vector<std::pair<std::string, std::string>> files;  // name, body in hex
};

class HDBMailRecordImportTest : public DBMailRecordTest {
protected:
    void SetUp() override
    {
        DBMailRecordTest::SetUp();
        SetMailHostDenyListFolder((scratch.Path() + "/").c_str());
        setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1);
        system.fileDirectory = scratch / "files";
        std::filesystem::create_directories(scratch / "home/alice/Maildir/new");
        if (!dovecot.Start(scratch, authority, std::string("alice:{PLAIN}") + kPassword + "\n"))
            GTEST_SKIP() << "Dovecot cannot start: " << dovecot.Failure();
        conf->SetPOP3Server("localhost");
        conf->SetPOP3Port(std::to_string(dovecot.Port()).c_str());
        conf->SetPOP3Account("alice");
        conf->SetPOP3Password(kPassword);
        conf->SetSubjectFieldID(subject);
        conf->SetFromFieldID(from);
        conf->SetDateFieldID(dateTime);
        conf->SetContentFieldID(body);
        conf->SetFileFieldID(files);
        conf->SetMailSourceFieldID(source);
        conf->SetReceiveAdmittedAddress(true);
        conf->AddAdmittedAddress("taro@example.jp");
        member->SetProperty("Mail", "Hanako@Example.JP");
        conf->AddAdmittedUser(member->GetID());
        g_notified.clear();
        GetDBMailImportHooks().notifyMailImported = [](uint32_t id, const std::vector<int32_t>& numbers) {
            g_notified.emplace_back(id, numbers);
        };
    }
    void TearDown() override
    {
        GetDBMailImportHooks() = HDBMailImportHooks();
        SetMailRecordImportFault(nullptr);
        unsetenv("SSL_CERT_FILE");
        SetMailHostDenyListFolder(nullptr);
        DBMailRecordTest::TearDown();
    }

    // A mail into alice's maildir; Dovecot serves it at the next login.
    void DeliverRaw(const std::string& tag, const std::string& text)
    {
        std::ofstream(scratch / ("home/alice/Maildir/new/" + std::to_string(++m_delivered) + "." + tag + ".host"),
                      std::ios::binary)
            << text;
    }
    SentMail Deliver(const std::string& tag, const std::string& sender, bool admitted, int shape)
    {
        std::string text = "From: " + sender + "\r\nTo: alice@example.jp\r\nSubject: " + tag +
                           "\r\nDate: Tue, 01 Dec 2026 09:30:00 +0000\r\nMessage-ID: <" + tag + "@example.jp>\r\n";
        const std::string pdf = "Content-Type: application/pdf; name=\"" + tag + " a.pdf\"\r\n"
                                "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n";
        const std::string png = "Content-Type: image/png\r\nContent-Disposition: attachment; filename=\"" + tag +
                                ".png\"\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw0KGgoAAAANSUhEUg==\r\n";
        switch (shape % 4) {
        case 0:
            text += "\r\nplain body of " + tag + "\r\n";
            break;
        case 1:
            text += "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
                    "body of " + tag + "\r\n--b\r\n" + pdf + "--b\r\n" + png + "--b--\r\n";
            break;
        case 2:
            text += "Content-Type: multipart/mixed; boundary=\"o\"\r\n\r\n--o\r\n"
                    "Content-Type: multipart/alternative; boundary=\"i\"\r\n\r\n--i\r\nContent-Type: text/plain\r\n\r\n"
                    "body of " + tag + "\r\n--i\r\n" + pdf + "--i--\r\n--o\r\n" + png + "--o--\r\n";
            break;
        default:
            text += "Content-Type: multipart/signed; protocol=\"application/pkcs7-signature\"; micalg=sha-256;"
                    " boundary=\"s\"\r\n\r\n--s\r\nContent-Type: multipart/mixed; boundary=\"m\"\r\n\r\n--m\r\n"
                    "Content-Type: text/plain\r\n\r\nsigned body of " + tag + "\r\n--m\r\n" + png + "--m--\r\n"
                    "--s\r\nContent-Type: application/pkcs7-signature; name=\"smime.p7s\"\r\n"
                    "Content-Transfer-Encoding: base64\r\n\r\nMIAGCSqGSIb3DQEHAqCAMIACAQEx\r\n--s--\r\n";
            break;
        }
        DeliverRaw(tag, text);
        // Reference: Python's email package on the same bytes.
        SentMail sent{tag, admitted, {}};
        std::istringstream lines(RunPythonScript(QV_TEST_SOURCE_DIR "/db/fixtures/mail_record_attachments.py", text));
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, tag) << "the Python reference did not run";
        while (std::getline(lines, line))
            sent.files.emplace_back(line.substr(0, line.find('\t')), line.substr(line.find('\t') + 1));
        return sent;
    }
    // The subjects of the mails the server still holds.
    std::multiset<std::string> OnServer()
    {
        std::multiset<std::string> subjects;
        for (const char* box : {"new", "cur"}) {
            const std::string folder = scratch / (std::string("home/alice/Maildir/") + box);
            if (!std::filesystem::exists(folder))
                continue;
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                subjects.insert(SubjectOf(ReadAll(entry.path().string())));
        }
        return subjects;
    }
    std::multiset<std::string> InStore()
    {
        std::multiset<std::string> subjects;
        const std::string folder = MailRecordStorePath(did, false).GetText();
        for (const std::string& name : ListMailRecordStore(did))
            subjects.insert(SubjectOf(ReadAll(folder + "/" + name)));
        return subjects;
    }
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string SubjectOf(const std::string& text)
    {
        const size_t at = text.find("\r\nSubject: ");
        return at == std::string::npos ? "" : text.substr(at + 11, text.find("\r\n", at + 11) - at - 11);
    }
    // Every record by its subject.
    std::multimap<std::string, HDBRecord*> Records()
    {
        std::multimap<std::string, HDBRecord*> records;
        HObject* map = inner->GetObject("Records");
        HMap* entries = InterfaceOf<HMap>(map);
        if (!entries)
            return records;
        map->SetProperty("Reverse", HValue().SetInt(0));
        map->SetProperty("CanIterate", HValue().SetInt(1));
        for (HIterator* walk = entries->Iterate(); walk->HasNext();)
            if (auto* record = dynamic_cast<HDBRecord*>(walk->GetNext()))
                records.emplace(ValueText(record, subject), record);
        return records;
    }
    static std::string ValueText(HDBRecord* record, uint32_t fid)
    {
        const char* text = InterfaceOf<HRecord>(record)->GetValue(fid)->GetText();
        return text ? text : "";
    }
    // The record's files of the field: name and body in hex, in list order.
    std::vector<std::pair<std::string, std::string>> FilesOf(HDBRecord* record, uint32_t fid)
    {
        std::vector<std::pair<std::string, std::string>> out;
        const int32_t number = record->GetProperty("RNumber")->GetInt();
        for (HObject* item : MembersOf(record->GetObject(("FileItems_" + std::to_string(fid)).c_str()))) {
            HBasicString<> path;
            MakeRecordFilePath(path, did, static_cast<uint32_t>(number), fid, item->GetID());
            out.emplace_back(PropertyText(item, "FileName"), ToHex(ReadAll(path.GetText())));
        }
        return out;
    }
    // One receive and write, as the request runs them.
    int32_t Import()
    {
        HDBMailRecordReceiver receiver(did, conf);
        HDBDraftKey key(nullptr);
        const int32_t taken = receiver.Receive(key);
        conf = receiver.GetConf();
        HDBMailRecordWriter writer(did, *conf);
        const int32_t written = writer.WriteAll();
        EXPECT_GE(written, 0);
        return taken;
    }
    // A run in a forked child, as a request of its own, stopped with
    // SIGKILL when it reaches the step (never, for an empty step); true when
    // it was killed. The stores are open again afterwards.
    bool ImportInChild(const Kill& k)
    {
        CommitAll();
        const std::string storePath = store->GetFileName().GetText();
        EXPECT_TRUE(main.Close(nullptr) && store->Close(nullptr));
        const pid_t child = fork();
        EXPECT_GE(child, 0);
        if (child == 0) {
            g_kill = k;
            g_hits = 0;
            SetMailRecordImportFault(&KillAtStep);
            if (!main.Open((scratch / "main.odbx").c_str(), 2, nullptr, 20, nullptr) ||
                !store->Open(storePath.c_str(), 2, nullptr, 20, nullptr))
                _exit(3);
            Rebind();
            As(owner);
            try {
                Import();
            } catch (...) {
                _exit(4);
            }
            // The end of the request: its stores committed for real.
            _exit(store->CommitNow() && main.CommitNow() ? 0 : 5);
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(main.Open((scratch / "main.odbx").c_str(), 2, nullptr, 20, nullptr));
        EXPECT_TRUE(store->Open(storePath.c_str(), 2, nullptr, 20, nullptr));
        Rebind();
        As(owner);
        if (WIFSIGNALED(status))
            return true;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run failed: " << WEXITSTATUS(status);
        return false;
    }
    // Each admitted mail sent is on the server, in the store or a record, in
    // one place only, and a record at most once; no other mail is a record.
    void ExpectNoneLostNoneTwice(const std::vector<SentMail>& sent)
    {
        const auto server = OnServer();
        const auto stored = InStore();
        const auto records = Records();
        for (const SentMail& mail : sent) {
            SCOPED_TRACE(mail.subject);
            const size_t made = records.count(mail.subject);
            if (!mail.admitted) {
                EXPECT_EQ(made, 0u) << "a sender not admitted made a record";
                EXPECT_EQ(server.count(mail.subject), 1u);
                continue;
            }
            EXPECT_LE(made, 1u) << "imported twice";
            EXPECT_LE(stored.count(mail.subject), 1u);
            EXPECT_GE(made + stored.count(mail.subject) + server.count(mail.subject), 1u) << "lost";
        }
        EXPECT_EQ(records.size(), static_cast<size_t>(std::count_if(sent.begin(), sent.end(), [&](const SentMail& m) {
                                      return m.admitted && records.count(m.subject);
                                  })));
    }
    // Every admitted mail is exactly one record with its attachments and
    // its source; the server holds only the others.
    void ExpectAllImported(const std::vector<SentMail>& sent)
    {
        const auto records = Records();
        std::multiset<std::string> others;
        for (const SentMail& mail : sent) {
            SCOPED_TRACE(mail.subject);
            if (!mail.admitted) {
                others.insert(mail.subject);
                EXPECT_EQ(records.count(mail.subject), 0u);
                continue;
            }
            ASSERT_EQ(records.count(mail.subject), 1u);
            HDBRecord* record = records.find(mail.subject)->second;
            EXPECT_EQ(FilesOf(record, files), mail.files);
            const auto mailSource = FilesOf(record, source);
            ASSERT_EQ(mailSource.size(), 1u);
            EXPECT_NE(mailSource[0].second.find(ToHex("Subject: " + mail.subject + "\r\n")), std::string::npos);
            EXPECT_NE(ValueText(record, body).find("body of " + mail.subject), std::string::npos);
        }
        EXPECT_EQ(OnServer(), others);
        EXPECT_TRUE(InStore().empty());
    }

    TestCertificateAuthority authority{scratch.Path(), "mailimport"};
    DovecotServer dovecot;
    int m_delivered = 0;
};

TEST_F(HDBMailRecordImportTest, AdmittedMailsBecomeOneRecordEachWithTheirAttachments)
{
    std::vector<SentMail> sent;
    for (int shape = 0; shape < 4; ++shape)
        sent.push_back(Deliver("admitted" + std::to_string(shape), "Taro <taro@example.jp>", true, shape));
    sent.push_back(Deliver("stranger", "Eve <eve@example.net>", false, 1));
    ASSERT_NO_FATAL_FAILURE();
    EXPECT_EQ(Import(), 4);
    ExpectAllImported(sent);
    ASSERT_EQ(g_notified.size(), 1u) << "one notification for the run";
    EXPECT_EQ(g_notified[0].first, did);
    EXPECT_EQ(g_notified[0].second.size(), 4u);
    // The sender not admitted is listed with what its header says, and a
    // second run takes nothing.
    g_notified.clear();
    HDBMailRecordReceiver receiver(did, conf);
    EXPECT_EQ(receiver.Receive(HDBDraftKey(nullptr)), 0);
    ASSERT_EQ(receiver.GetNotAdmittedMails().size(), 1u);
    EXPECT_STREQ(receiver.GetNotAdmittedMails()[0]->GetFrom().GetText(), "Eve <eve@example.net>");
    EXPECT_STREQ(receiver.GetNotAdmittedMails()[0]->GetSubject().GetText(), "stranger");
    EXPECT_EQ(receiver.GetMailCount(), 1u);
    conf = receiver.GetConf();
    HDBMailRecordWriter writer(did, *conf);
    EXPECT_EQ(writer.WriteAll(), 0);
    EXPECT_TRUE(g_notified.empty()) << "no notification without records";
}

// A plain admitted mail of about that many bytes.
std::string PlainMail(const std::string& tag, size_t bytes = 0)
{
    std::string text = "From: taro@example.jp\r\nSubject: " + tag + "\r\n\r\nbody of " + tag + "\r\n";
    while (text.size() < bytes)
        text += std::string(76, 'x') + "\r\n";
    return text;
}

TEST_F(HDBMailRecordImportTest, ARunTakesAtMostAHundredMailsAndTheNextTakesTheRest)
{
    for (int i = 0; i < 150; ++i)
        DeliverRaw("m" + std::to_string(i), PlainMail("m" + std::to_string(i)));
    HDBMailRecordReceiver first(did, conf);
    EXPECT_EQ(first.Receive(HDBDraftKey(nullptr)), 100);
    EXPECT_TRUE(first.IsOverMailCount());
    EXPECT_FALSE(first.IsOverTotalSize());
    EXPECT_EQ(first.GetMailCount(), 150u);
    EXPECT_EQ(OnServer().size(), 50u);
    // The store is written first: until then nothing is fetched.
    HDBMailRecordReceiver waiting(did, first.GetConf());
    EXPECT_EQ(waiting.Receive(HDBDraftKey(nullptr)), 100);
    EXPECT_EQ(OnServer().size(), 50u);
    conf = waiting.GetConf();
    EXPECT_EQ(HDBMailRecordWriter(did, *conf).WriteAll(), 100);
    HDBMailRecordReceiver second(did, conf);
    EXPECT_EQ(second.Receive(HDBDraftKey(nullptr)), 50);
    EXPECT_FALSE(second.IsOverMailCount());
    conf = second.GetConf();
    EXPECT_EQ(HDBMailRecordWriter(did, *conf).WriteAll(), 50);
    EXPECT_EQ(Records().size(), 150u);
    EXPECT_TRUE(OnServer().empty());
}

TEST_F(HDBMailRecordImportTest, TheRunStopsOnceTenMebibytesAreStored)
{
    // 1.6 MiB each: six stay below 10 MiB, the seventh crosses it and is
    // still stored.
    for (int i = 0; i < 9; ++i)
        DeliverRaw("big" + std::to_string(i), PlainMail("big" + std::to_string(i), 1677722));
    HDBMailRecordReceiver receiver(did, conf);
    EXPECT_EQ(receiver.Receive(HDBDraftKey(nullptr)), 7);
    EXPECT_TRUE(receiver.IsOverTotalSize());
    EXPECT_FALSE(receiver.IsOverMailCount());
    EXPECT_EQ(OnServer().size(), 2u);
    EXPECT_EQ(InStore().size(), 7u);
}

TEST_F(HDBMailRecordImportTest, AMailOverTheSizeLimitIsListedAndStaysOnTheServer)
{
    conf->SetLimittedMailSize(2);
    DeliverRaw("small", PlainMail("small"));
    DeliverRaw("large", "Date: Tue, 01 Dec 2026 09:30:00 +0000\r\n" + PlainMail("large", 5000));
    HDBMailRecordReceiver receiver(did, conf);
    EXPECT_EQ(receiver.Receive(HDBDraftKey(nullptr)), 1);
    ASSERT_EQ(receiver.GetOverSizeMails().size(), 1u);
    const HDBMailRecordNotReceived& large = *receiver.GetOverSizeMails()[0];
    EXPECT_STREQ(large.GetSubject().GetText(), "large");
    EXPECT_GT(large.GetSize(), 5000u);
    EXPECT_EQ(large.GetSizeKB(), large.GetSize() / 1024);
    EXPECT_TRUE(large.GetDateTime().IsValid());
    EXPECT_FALSE(large.GetUID().empty());
    EXPECT_EQ(OnServer(), std::multiset<std::string>{"large"});
    EXPECT_EQ(InStore(), std::multiset<std::string>{"small"});
}

TEST_F(HDBMailRecordImportTest, KeptMailsAreTakenOnceAndDeletedWhenKeepingStops)
{
    conf->SetNotDeleteServerMail(true);
    DeliverRaw("a", PlainMail("a"));
    DeliverRaw("b", PlainMail("b"));
    EXPECT_EQ(Import(), 2);
    EXPECT_EQ(OnServer().size(), 2u);
    EXPECT_EQ(conf->GetNotDeletedMailUIDs()->GetCount(), 2);
    DeliverRaw("c", PlainMail("c"));
    EXPECT_EQ(Import(), 1) << "only the new mail";
    EXPECT_EQ(conf->GetNotDeletedMailUIDs()->GetCount(), 3);
    EXPECT_EQ(Records().size(), 3u);
    conf->SetNotDeleteServerMail(false);
    EXPECT_EQ(Import(), 0);
    EXPECT_TRUE(OnServer().empty()) << "the kept mails are deleted";
    EXPECT_EQ(conf->GetNotDeletedMailUIDs()->GetCount(), 0);
    EXPECT_EQ(Records().size(), 3u);
}

TEST_F(HDBMailRecordImportTest, FailuresAndTheOtherOperations)
{
    DeliverRaw("one", PlainMail("one"));
    DeliverRaw("two", PlainMail("two"));
    HDBMailRecordReceiver counter(did, conf);
    EXPECT_EQ(counter.CheckNewMail(), 2);
    conf = counter.GetConf();

    const struct {
        const char* what;
        const char* password;
        uint16_t port;
        int code;
    } cases[] = {
        {"wrong password", "wrong", dovecot.Port(), 11102},
        {"nobody listening", kPassword, FindFreePort(), 1101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new port drops the stored password: the port first.
        conf->SetPOP3Port(std::to_string(c.port).c_str());
        conf->SetPOP3Password(c.password);
        HDBMailRecordReceiver receiver(did, conf);
        EXPECT_EQ(ThrownCode([&] { receiver.Receive(HDBDraftKey(nullptr)); }), c.code);
        conf = receiver.GetConf() ? receiver.GetConf() : FindMailRecordConfByDID(did);
        HDBMailRecordReceiver check(did, conf);
        EXPECT_EQ(check.CheckNewMail(), -1);
        conf = check.GetConf();
        EXPECT_TRUE(InStore().empty());
        EXPECT_EQ(OnServer().size(), 2u);
    }
    conf->SetPOP3Port(std::to_string(dovecot.Port()).c_str());
    conf->SetPOP3Password(kPassword);

    // Deleting on the server by unique id: only the exact ids. The unique
    // id is the maildir file name without its flags (pop3_uidl_format %f).
    std::vector<std::string> uids;
    for (const char* box : {"new", "cur"})
        for (const auto& entry : std::filesystem::directory_iterator(scratch / (std::string("home/alice/Maildir/") + box)))
            if (SubjectOf(ReadAll(entry.path().string())) == "one") {
                const std::string name = entry.path().filename().string();
                uids.push_back(name.substr(0, name.find(':')));
            }
    ASSERT_EQ(uids.size(), 1u);
    HDBMailRecordRemover remover(did, conf);
    int32_t removed = -1;
    EXPECT_EQ(ThrownCode([&] { removed = remover.Remove({uids[0] + "x", uids[0].substr(1)}); }), 0);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(ThrownCode([&] { removed = remover.Remove(uids); }), 0);
    EXPECT_EQ(removed, 1);
    conf = FindMailRecordConfByDID(did);
    EXPECT_EQ(OnServer(), std::multiset<std::string>{"two"});
}

// The whole sender address is compared, ASCII case ignored; a listed text
// inside a longer address admits nobody.
TEST_F(HDBMailRecordImportTest, OnlyTheWholeAdmittedAddressIsAdmitted)
{
    const struct {
        const char* sender;
        bool admitted;
    } cases[] = {
        {"taro@example.jp", true},
        {"\"Taro\" <TARO@EXAMPLE.JP>", true},
        {"hanako@example.jp", true},
        {"xtaro@example.jp", false},
        {"taro@example.jp.evil.example", false},
        {"Taro <taro@example.jpx>", false},
        {"\"taro@example.jp\" <eve@evil.example>", false},
        {"example.jp", false},
        {"", false},
    };
    std::vector<SentMail> sent;
    int i = 0;
    for (const auto& c : cases)
        sent.push_back(Deliver("sender" + std::to_string(i++), c.sender, c.admitted, 0));
    ASSERT_NO_FATAL_FAILURE();
    Import();
    ExpectAllImported(sent);
}

// Many rounds of new mail, each run killed at a random step and run again:
// after every run, killed or not, no admitted mail is lost and none is a
// record twice; once the runs go through, every one is a record.
TEST_F(HDBMailRecordImportTest, KilledRunsRepeatedLoseNoMailAndImportNoneTwice)
{
    const char* steps[] = {"stored", "before-dele", "before-quit", "after-quit", "record-added", "committed",
                           "removed"};
    std::mt19937 random(20261228);
    std::vector<SentMail> sent;
    std::set<std::string> killedAt;
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        conf->SetNotDeleteServerMail(round % 4 == 3);
        const int count = 1 + static_cast<int>(random() % 5);
        for (int i = 0; i < count; ++i) {
            const bool admitted = random() % 5 != 0;
            const std::string tag = "r" + std::to_string(round) + "m" + std::to_string(i);
            sent.push_back(Deliver(tag, admitted ? "Taro <taro@example.jp>" : "mallory@example.jp.evil", admitted,
                                   static_cast<int>(random() % 4)));
        }
        ASSERT_NO_FATAL_FAILURE();
        for (int attempt = 0; attempt < 8; ++attempt) {
            const Kill k{steps[random() % std::size(steps)], 1 + static_cast<int>(random() % 2)};
            SCOPED_TRACE(k.step + " #" + std::to_string(k.hit));
            if (ImportInChild(k))
                killedAt.insert(k.step);
            ASSERT_NO_FATAL_FAILURE(ExpectNoneLostNoneTwice(sent));
        }
        // Runs that go through: the first writes what a killed run left in
        // the store, the next fetches the rest.
        for (int run = 0; run < 2; ++run)
            ASSERT_FALSE(ImportInChild(Kill{}));
        if (conf->GetNotDeleteServerMail()) {
            // Kept mails stay on the server and are not taken again.
            conf->SetNotDeleteServerMail(false);
            ASSERT_FALSE(ImportInChild(Kill{}));
        }
        ASSERT_NO_FATAL_FAILURE(ExpectAllImported(sent));
    }
    EXPECT_EQ(killedAt, std::set<std::string>(std::begin(steps), std::end(steps))) << "a step was never killed at";
    // Once the server has given the written mails up, their marks go.
    ASSERT_FALSE(ImportInChild(Kill{}));
    HVector* marks = InterfaceOf<HVector>(conf->GetObject("ImportedMails"));
    EXPECT_TRUE(!marks || marks->GetCount() == 0) << marks->GetCount() << " marks left";
}

} // namespace

// The result mail of a batch job as qv sends it after "-x optimize" on an
// installation made by the installation script: the system's mail settings
// in the main store, the job's "resultMail." keys in its entry file, an
// aiosmtpd receiver on loopback (fixtures/smtp_server.py) and Python's email
// package under its strict policy reading what arrived, the result log
// attached; with POP before SMTP a private Dovecot serves the login that the
// receiver waits for, also with the password sealed by the installation's
// key; over STARTTLS or TLS only to a server whose certificate the
// installation trusts and that names the host the job connects to, the POP
// login too; backup's result mail as well. A mail that cannot go
// is a log line and never changes the job's exit status.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "PythonReference.h"
#include "QV/program/ProgramEntry.h"
#include "ScratchDirectory.h"
#include "TXTools/crypto/SecretBox.h"
#include "TXTools/values/HValue.h"
#include "mailclient/DovecotServer.h"
#include "mailclient/SmtpReceiver.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/HSQLiteDatabase.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPopPassword = "Pop-Secret-7";

using BatchTestFiles::ReadWhole;

class ResultMailJobRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BatchTestFiles::MakeInstallation(Home()));
        settings = {{"SMTP", "127.0.0.1"}, {"Mail", "system@example.jp"}};
        Entry("resultMail.to=admin@example.jp\n");
    }
    void TearDown() override { receiver.Stop(); }
    std::string Home() const { return scratch.Path(); }

    // The main store with the system's mail settings (numbers as numbers).
    void WriteMailSettings()
    {
        const std::string path = Home() + "/tx5/data/quaden.odbx";
        HSQLiteDatabase::RemoveStoreFiles(path.c_str());
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr));
        HObject* config = GetChildObject(store.GetRoot(), "Config", IFACE_TARGET, "Object");
        HObject* mail = GetChildObject(config, "MailConfig", IFACE_TARGET, "Object");
        for (const auto& [name, value] : settings) {
            const bool number = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
            if (number)
                mail->SetProperty(name.c_str(), HValue().SetInt(std::atoi(value.c_str())));
            else
                mail->SetProperty(name.c_str(), value.c_str());
        }
        if (!sealedPassword.empty())
            SealPassword(mail);
        ASSERT_TRUE(store.Commit(1) && store.Close(nullptr));
    }
    // "_Password" sealed as the settings page stores it: with sealKey (hex),
    // bound to the property, the system as owner and the settings' object.
    void SealPassword(HObject* mail)
    {
        unsigned char key[kSecretKeyBytes];
        ASSERT_TRUE(ParseSecretKey(sealKey.c_str(), key)) << sealKey;
        HBasicString<> place;
        place.Format("_Password\nsystem\n%lu", static_cast<unsigned long>(mail->GetID()));
        HBasicString<> sealed;
        ASSERT_TRUE(SealSecret(key, HBasicString<>(sealedPassword.c_str()), place, sealed));
        mail->SetProperty("_Password", sealed);
    }
    // The installation's own key from qv.ini.
    std::string InstallationKey() const
    {
        const std::string ini = ReadWhole(Home() + "/qv.ini");
        const size_t at = ini.find("MailSecretKey=");
        if (at == std::string::npos)
            return "";
        const size_t start = at + std::string("MailSecretKey=").size();
        return ini.substr(start, ini.find_first_of("\r\n", start) - start);
    }
    std::string StoredPassword() const
    {
        HSQLiteDatabase store;
        const std::string path = Home() + "/tx5/data/quaden.odbx";
        if (!store.Open(path.c_str(), 1, nullptr, 10, nullptr))
            return "(no store)";
        HObject* config = store.GetObject("Config");
        HObject* mail = config ? config->GetObject("MailConfig") : nullptr;
        const std::string stored = mail ? mail->GetProperty("_Password")->GetString() : "(none)";
        store.Close(nullptr);
        return stored;
    }
    // The job's entry file, its section "resource" holding the lines (the
    // scheduler's template of the job makes its name one of the entries).
    void Entry(const std::string& lines)
    {
        fs::create_directories(Home() + "/tx5/page/sched/dynamic");
        std::ofstream(Home() + "/tx5/page/sched/dynamic/" + job) << "";
        fs::create_directories(Home() + "/tx5/data/sched/dynamic");
        std::ofstream(Home() + "/tx5/data/sched/dynamic/" + job + ".ini", std::ios::binary)
            << "; coding: utf-8\n" << eventSection << "[resource]\n" << lines;
    }
    bool Serve(const std::string& popLog = "", const std::string& mode = "plain")
    {
        // Each receiver starts with an empty spool.
        receiver.Stop();
        fs::remove_all(scratch / "spool");
        const bool started = receiver.Start(scratch, certificate, 0, popLog, mode);
        settings["SMTPPort"] = std::to_string(receiver.Port());
        return started;
    }
    // Dovecot with the account "alice" and the receiver waiting for its
    // logins, the settings naming them for POP before SMTP; what failed to
    // start, empty when both run.
    std::string ServeWithPop(DovecotServer& dovecot)
    {
        if (!dovecot.Start(scratch, authority, "alice:{PLAIN}" + std::string(kPopPassword) + "\n"))
            return "Dovecot cannot start: " + dovecot.Failure();
        if (!Serve(scratch / "dovecot.log"))
            return "aiosmtpd cannot start: " + receiver.Failure();
        settings["POPBeforeSMTP"] = "1";
        settings["POP3"] = "127.0.0.1";
        settings["POP3Port"] = std::to_string(dovecot.Port());
        settings["Name"] = "alice";
        return "";
    }
    CgiResult Job(const std::vector<std::string>& options = {"-s"})
    {
        WriteMailSettings();
        fs::remove(Home() + "/tx5/log/sched/dynamic/" + job + ".log");
        std::vector<std::string> arguments = {"-x", job};
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::map<std::string, std::string> variables = environment;
        variables["PATH"] = std::getenv("PATH");
        return RunCgiProcess(Home() + "/qv.cgi", arguments, variables, "", Home(), 120);
    }
    std::string Log() const { return ReadWhole(Home() + "/tx5/log/sched/dynamic/" + job + ".log"); }
    std::string ResultLog() const { return ReadWhole(Home() + "/tx5/log/sched/dynamic/" + job + "_result.log"); }
    std::string Mails() const { return RunPythonReference("read_result_mail.py' '" + receiver.Spool(), ""); }
    static bool Has(const std::string& log, const std::string& line)
    {
        return log.find("] " + line + "\r\n") != std::string::npos;
    }
    std::string Normalized(std::string text) const
    {
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
            text.erase(at, 1);
        return text;
    }

    ScratchDirectory scratch;
    TestCertificateAuthority authority{scratch.Path(), "mail"};
    TestCertificate certificate = authority.Issue("smtp", "localhost");
    SmtpReceiver receiver;
    std::map<std::string, std::string> settings;
    std::string job = "optimize";
    std::string eventSection;  // the entry file's lines before "[resource]"
    std::map<std::string, std::string> environment;
    std::string sealedPassword;  // set: "_Password" is stored sealed with sealKey
    std::string sealKey;
};

TEST_F(ResultMailJobRun, ACompletedRunMailsItsResultLog)
{
    if (!Serve())
        GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
    const CgiResult run = Job();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Has(Log(), "Send mail")) << Log();
    const std::string result = ResultLog();
    ASSERT_NE(result.find("] End\r\n"), std::string::npos) << result;
    EXPECT_EQ(Mails(), "#1 recipients=admin@example.jp\n"
                       "Subject: Tarvex Quaden optimize task result\n"
                       "From: system@example.jp\n"
                       "To: admin@example.jp\n"
                       "X-Mailer: Tarvex Quaden 10.8\n"
                       "body: optimize task complete.\n"
                       "attachment optimize_result.log application/octet-stream:\n" +
                           Normalized(result) + "end\n");
}

// Each row a run of its own with the entry file's keys; what the subject and
// the body become.
TEST_F(ResultMailJobRun, TheEntryFileNamesSubjectAndBodyByTheRunsEnd)
{
    if (!Serve())
        GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
    const struct {
        const char* keys;
        bool stopped;
        const char* subject;
        const char* body;
    } cases[] = {
        {"resultMail.subject=Quaden 9 backup\n", false, "Quaden backup", "optimize task complete."},
        {"resultMail.subject=quaden  12 nightly\n", false, "Quaden2 nightly", "optimize task complete."},
        {"resultMail.subject=Monthly compaction\nresultMail.commandName=Compact\n", false, "Monthly compaction",
         "Compact task complete."},
        {"resultMail.commandName=Compact\nresultMail.resultComplete=All stores done.\n", false,
         "Tarvex Quaden Compact task result", "All stores done."},
        {"resultMail.resultComplete=All done.\nresultMail.resultTerminate=Stopped early.\n", true,
         "Tarvex Quaden optimize task result", "Stopped early."},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Entry(std::string("resultMail.to=admin@example.jp\n") + c.keys);
        if (c.stopped)
            std::ofstream(Home() + "/tx5/log/sched/dynamic/optimize.end") << "";
        const CgiResult run = Job();
        EXPECT_EQ(run.exitCode, c.stopped ? 1 : 0) << run.output;
        const std::string mails = Mails();
        const std::string header = "#" + std::to_string(++number) + " ";
        const size_t at = mails.find(header);
        ASSERT_NE(at, std::string::npos) << mails;
        const std::string mail = mails.substr(at);
        EXPECT_NE(mail.find("Subject: " + std::string(c.subject) + "\n"), std::string::npos) << mail;
        EXPECT_NE(mail.find("body: " + std::string(c.body)), std::string::npos) << mail;
        EXPECT_NE(mail.find("] End\n"), std::string::npos) << "the attached log ends the run\n" << mail;
    }
}

TEST_F(ResultMailJobRun, AMailThatCannotGoIsLoggedAndTheExitStatusStays)
{
    const struct {
        const char* what;
        std::map<std::string, std::string> changes;
        std::vector<std::string> options;
        const char* line;  // null: no line at all about a mail
    } cases[] = {
        {"no receiver on the port", {{"SMTPPort", "1"}}, {"-s"}, "Error : Failed to send mail"},
        {"no SMTP server set", {{"SMTP", ""}}, {"-s"}, "Notice : System mail account not found"},
        {"no sender", {{"Mail", ""}}, {"-s"}, "Error : Failed to send mail, cannot set FROM"},
        {"-nomail", {}, {"-s", "-nomail"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings = {{"SMTP", "127.0.0.1"}, {"Mail", "system@example.jp"}, {"SMTPPort", "1"}};
        for (const auto& [name, value] : c.changes)
            settings[name] = value;
        const CgiResult run = Job(c.options);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::string log = Log();
        EXPECT_FALSE(Has(log, "Send mail")) << log;
        if (c.line)
            EXPECT_TRUE(Has(log, c.line)) << log;
        else
            EXPECT_EQ(log.find("mail"), std::string::npos) << log;
        EXPECT_TRUE(Has(log, "Exit")) << log;
    }
    // Without a recipient in the entry file no mail is tried.
    Entry("resultMail.subject=none\n");
    EXPECT_EQ(Job().exitCode, 0);
    EXPECT_EQ(Log().find("mail"), std::string::npos) << Log();
}

TEST_F(ResultMailJobRun, PopBeforeSmtpLogsInFirstAndAFailedLoginSendsNothing)
{
    DovecotServer dovecot;
    if (const std::string failure = ServeWithPop(dovecot); !failure.empty())
        GTEST_SKIP() << failure;
    settings["WaitingTimeBeforeSMTP"] = "50";

    settings["_Password"] = "wrong-Pass-1";
    CgiResult run = Job();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Has(Log(), "Error : Failed to send mail, cannot login POP server")) << Log();
    EXPECT_EQ(receiver.StoredMessages(), 0);
    EXPECT_EQ(Log().find("wrong-Pass-1"), std::string::npos) << "no password in the log";

    settings["_Password"] = kPopPassword;
    run = Job();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Has(Log(), "Send mail")) << Log();
    EXPECT_NE(dovecot.Log().find("Login: user=<alice>"), std::string::npos) << dovecot.Log();
    EXPECT_EQ(receiver.StoredMessages(), 1);
    EXPECT_NE(Mails().find("attachment optimize_result.log"), std::string::npos) << Mails();
}

TEST_F(ResultMailJobRun, PopBeforeSmtpOpensAPasswordSealedWithTheInstallationsKey)
{
    DovecotServer dovecot;
    if (const std::string failure = ServeWithPop(dovecot); !failure.empty())
        GTEST_SKIP() << failure;
    sealedPassword = kPopPassword;
    ASSERT_EQ(InstallationKey().size(), 64u) << "the installation script writes a key";

    // Sealed with a key that is not the installation's: it does not open,
    // no login, no mail.
    sealKey = std::string(64, '7');
    CgiResult run = Job();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Has(Log(), "Error : Failed to send mail, cannot login POP server")) << Log();
    EXPECT_EQ(receiver.StoredMessages(), 0);
    EXPECT_EQ(dovecot.Log().find("Login: user=<alice>"), std::string::npos) << dovecot.Log();

    sealKey = InstallationKey();
    run = Job();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Has(Log(), "Send mail")) << Log();
    EXPECT_NE(dovecot.Log().find("Login: user=<alice>"), std::string::npos) << dovecot.Log();
    EXPECT_EQ(receiver.StoredMessages(), 1);
    const std::string stored = StoredPassword();
    EXPECT_EQ(stored.find(kPopPassword), std::string::npos) << "the store keeps it sealed: " << stored;
    EXPECT_EQ(Log().find(kPopPassword), std::string::npos) << "no password in the log";
}

TEST_F(ResultMailJobRun, ABackupMailsItsResultLog)
{
    job = "backup";
    eventSection = "[event:backup]\nminute=0\nhour=2\nday=*\nmonth=*\nweek=*\ntype=1\nbackupDir=\"" +
                   (scratch / "backups") + "\"\nmaxRotation=2\n";
    Entry("resultMail.to=admin@example.jp\n");
    if (!Serve())
        GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
    const CgiResult run = Job();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Has(Log(), "Send mail")) << Log();
    EXPECT_FALSE(fs::is_empty(scratch / "backups")) << "the backup was made";
    const std::string result = ResultLog();
    ASSERT_NE(result.find("] End\r\n"), std::string::npos) << result;
    EXPECT_EQ(Mails(), "#1 recipients=admin@example.jp\n"
                       "Subject: Tarvex Quaden backup task result\n"
                       "From: system@example.jp\n"
                       "To: admin@example.jp\n"
                       "X-Mailer: Tarvex Quaden 10.8\n"
                       "body: backup task complete.\n"
                       "attachment backup_result.log application/octet-stream:\n" +
                           Normalized(result) + "end\n");
}

// STARTTLS and TLS from the first byte, each against a receiver whose
// certificate the installation trusts (its CA in SSL_CERT_FILE) and one it
// does not (another CA there): the untrusted one gets no mail.
TEST_F(ResultMailJobRun, TheResultMailOverTlsGoesOnlyToATrustedServer)
{
    const TestCertificateAuthority stranger{scratch.Path(), "stranger"};
    const struct {
        const char* mode;
        const char* encryption;
    } modes[] = {{"starttls", "2"}, {"smtps", "1"}};
    for (const auto& m : modes) {
        for (const bool trusted : {true, false}) {
            SCOPED_TRACE(std::string(m.mode) + (trusted ? " trusted" : " untrusted"));
            if (!Serve("", m.mode))
                GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
            settings["SMTP"] = "localhost";
            settings["SMTPEncryptionType"] = m.encryption;
            environment["SSL_CERT_FILE"] = trusted ? authority.CertificatePath() : stranger.CertificatePath();
            const CgiResult run = Job();
            EXPECT_EQ(run.exitCode, 0) << run.output;
            const std::string log = Log();
            if (trusted) {
                EXPECT_TRUE(Has(log, "Send mail")) << log;
                EXPECT_EQ(receiver.StoredMessages(), 1);
                EXPECT_NE(Mails().find("Subject: Tarvex Quaden optimize task result\n"), std::string::npos) << Mails();
            } else {
                EXPECT_FALSE(Has(log, "Send mail")) << log;
                EXPECT_TRUE(Has(log, "Error : Failed to send mail")) << log;
                EXPECT_EQ(receiver.StoredMessages(), 0);
            }
            EXPECT_TRUE(Has(log, "Exit")) << log;
        }
    }
}

// The trusted CA signs every certificate here: what decides is whether the
// name the job connects to is one the certificate names, for a host name
// and for an address literal alike.
TEST_F(ResultMailJobRun, TheResultMailOverTlsGoesOnlyToTheHostTheCertificateNames)
{
    const struct {
        const char* connectTo;  // the settings' "SMTP"
        const char* named;      // the one name in the receiver's certificate
        bool accepted;
    } cases[] = {
        {"localhost", "localhost", true},
        {"localhost", "mail.example.jp", false},
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "localhost", false},
    };
    const struct {
        const char* mode;
        const char* encryption;
    } modes[] = {{"starttls", "2"}, {"smtps", "1"}};
    environment["SSL_CERT_FILE"] = authority.CertificatePath();
    int issued = 0;
    for (const auto& m : modes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(m.mode) + " to " + c.connectTo + ", certificate for " + c.named);
            certificate = authority.Issue("named" + std::to_string(++issued), c.named);
            if (!Serve("", m.mode))
                GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
            settings["SMTP"] = c.connectTo;
            settings["SMTPEncryptionType"] = m.encryption;
            const CgiResult run = Job();
            EXPECT_EQ(run.exitCode, 0) << "a mail never changes the job's status\n" << run.output;
            const std::string log = Log();
            EXPECT_EQ(Has(log, "Send mail"), c.accepted) << log;
            EXPECT_EQ(Has(log, "Error : Failed to send mail"), !c.accepted) << log;
            EXPECT_EQ(receiver.StoredMessages(), c.accepted ? 1 : 0);
            EXPECT_TRUE(Has(log, "Exit")) << log;
        }
    }
}

// Every file of the installation's log folder, the run's console output and
// the POP server's own log, together: where a password must never show.
std::string EveryLogOf(const std::string& home, const std::string& popLog, const CgiResult& run)
{
    std::string all = run.output + ReadWhole(popLog);
    for (const auto& entry : fs::recursive_directory_iterator(home + "/tx5/log"))
        if (entry.is_regular_file())
            all += ReadWhole(entry.path().string());
    return all;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// POP before SMTP over POP3S and over STLS with the sealed password: a
// trusted certificate naming the host logs in and the mail goes; a CA the
// installation does not trust, or a host the certificate does not name,
// stops before the login and no mail goes. The password reaches no log.
TEST_F(ResultMailJobRun, PopBeforeSmtpOverTlsLogsInOnlyAtATrustedNamedServer)
{
    DovecotServer dovecot;
    if (const std::string failure = ServeWithPop(dovecot); !failure.empty())
        GTEST_SKIP() << failure;
    sealedPassword = kPopPassword;
    sealKey = InstallationKey();
    ASSERT_EQ(sealKey.size(), 64u) << "the installation script writes a key";
    const TestCertificateAuthority stranger{scratch.Path(), "stranger"};
    const struct {
        const char* what;
        bool trusted;
        const char* connectTo;  // Dovecot's certificate names "localhost"
        bool accepted;
    } cases[] = {
        {"trusted, named", true, "localhost", true},
        {"untrusted CA", false, "localhost", false},
        {"host not named", true, "127.0.0.1", false},
    };
    const struct {
        const char* mode;
        const char* encryption;
        uint16_t port;
    } modes[] = {{"pop3s", "1", dovecot.TlsPort()}, {"stls", "2", dovecot.Port()}};
    const std::string popLog = scratch / "dovecot.log";
    int mails = 0;
    for (const auto& m : modes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(m.mode) + ": " + c.what);
            settings["POP3"] = c.connectTo;
            settings["POP3Port"] = std::to_string(m.port);
            settings["POP3EncryptionType"] = m.encryption;
            environment["SSL_CERT_FILE"] = c.trusted ? authority.CertificatePath() : stranger.CertificatePath();
            const size_t loginsBefore = CountOf(dovecot.Log(), "Login: user=<alice>");
            const CgiResult run = Job();
            EXPECT_EQ(run.exitCode, 0) << run.output;
            const std::string log = Log();
            const size_t logins = CountOf(dovecot.Log(), "Login: user=<alice>") - loginsBefore;
            if (c.accepted) {
                ++mails;
                EXPECT_EQ(logins, 1u) << dovecot.Log();
                EXPECT_TRUE(Has(log, "Send mail")) << log;
            } else {
                EXPECT_EQ(logins, 0u) << dovecot.Log();
                EXPECT_TRUE(Has(log, "Error : Failed to send mail, cannot login POP server")) << log;
                EXPECT_FALSE(Has(log, "Send mail")) << log;
            }
            EXPECT_EQ(receiver.StoredMessages(), mails);
            const std::string logs = EveryLogOf(Home(), popLog, run);
            ASSERT_NE(logs.find("] Exit\r\n"), std::string::npos) << "the logs were read";
            EXPECT_EQ(logs.find(kPopPassword), std::string::npos) << "no password in any log";
        }
    }
    const std::string stored = StoredPassword();
    EXPECT_EQ(stored.find(kPopPassword), std::string::npos) << "the store keeps it sealed: " << stored;
}

} // namespace

// The account of the mail-to-record settings: passwords and the OAuth token
// file are sealed at rest and bound to their database (no byte of them in
// the store or the file), older plain values are read and sealed by the next
// save, and the connection test against a real Dovecot on loopback gives the
// errors of each failure, through the mail host deny list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "LoopbackServer.h"
#include "TestCertificates.h"
#include "db/mailimport/MailRecordTestSupport.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/mailclient/Pop3Client.h"
#include "mailclient/DovecotServer.h"

namespace {

// The ASCII start lets a byte search look for the password in the files, while the multibyte UTF-8
// end checks that sealing and opening keep non-ASCII text whole.
constexpr char kPassword[] = "Tr0ub4dor&3-パスワード";
constexpr char kToken[] = "ya29.refresh-token-Q7";

class HDBMailRecordAccountTest : public DBMailRecordTest {
protected:
    // Every byte below the scratch folder: the stores, their journals and files.
    std::string AllBytes()
    {
        // The files are joined into one string for searches that must find nothing, so a caller
        // commits first; before that, the store's files may not hold the values yet.
        std::string bytes;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.Path()))
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                bytes.append(std::istreambuf_iterator<char>(in), {});
            }
        return bytes;
    }
    std::string TokenFile()
    {
        HBasicString<> folder;
        GetDatabaseFolderPath(folder, did, false);
        return std::string(folder.GetText()) + "/oauthtoken";
    }
    // Reads the property as it is stored, without the opening that GetPOP3Password and
    // GetSMTPPassword do, so a test can see the sealed text itself.
    std::string Raw(const char* name) { return Text(conf, name); }
    HDBMailRecordConfDraft* NewDraft()
    {
        auto* draft = dynamic_cast<HDBMailRecordConfDraft*>(main.CreateObject(HDBMailRecordConfDraft::kClassName));
        EXPECT_EQ(static_cast<HTarget*>(main.GetRoot())->SetObject("Draft", draft), 1);
        draft->SetDatabaseID(did);
        return draft;
    }
};

TEST_F(HDBMailRecordAccountTest, PasswordsLieSealedAndOpenOnlyInTheirDatabase)
{
    conf->SetPOP3Password(kPassword);
    conf->SetSMTPPassword("smtp-secret-9");
    // rfind with start 0 can match only at index 0, so this is a starts-with test: the stored text
    // must begin with "enc1:" as soon as the setter returns.
    EXPECT_EQ(Raw("_POP3Password").rfind("enc1:", 0), 0u);
    EXPECT_EQ(conf->GetPOP3Password(), kPassword);
    CommitAll();
    EXPECT_EQ(conf->GetPOP3Password(), kPassword);
    EXPECT_EQ(conf->GetSMTPPassword(), "smtp-secret-9");
    const std::string bytes = AllBytes();
    EXPECT_EQ(bytes.find("Tr0ub4dor"), std::string::npos);
    EXPECT_EQ(bytes.find("smtp-secret"), std::string::npos);

    // The same sealed text in another database's settings opens to nothing.
    HDBDatabase* other = NewDatabase("Other");
    HDBMailRecordConf* copied = GetMailRecordConfByDID(other->GetID());
    // SetProperty writes the text unchanged; SetPOP3Password would seal it anew for this database
    // and the check would prove nothing.
    copied->SetProperty("_POP3Password", Raw("_POP3Password").c_str());
    EXPECT_EQ(copied->GetPOP3Password(), "");

    server.key = "0f2c1e0d4b6a39587766554433221100ffeeddccbbaa99887766554433221100";
    EXPECT_EQ(conf->GetPOP3Password(), "") << "another installation's key opens nothing";
    server.key = "";
    // Taken before the refused call, so a setter that clears or overwrites the property before it
    // throws would fail the comparison below.
    const std::string before = Raw("_POP3Password");
    EXPECT_EQ(ThrownCode([&] { conf->SetPOP3Password("new"); }), 501);
    EXPECT_EQ(Raw("_POP3Password"), before) << "without a key nothing is stored";
}

TEST_F(HDBMailRecordAccountTest, PlainValuesOfAnOlderStoreAreReadAndSealedBySaving)
{
    // SetProperty goes past the sealing setters and leaves text without the "enc1:" prefix, which
    // the getters must hand back as it stands.
    conf->SetProperty("_POP3Password", "older-plain");
    conf->SetProperty("_SMTPPassword", "older-smtp");
    std::filesystem::create_directories(std::filesystem::path(TokenFile()).parent_path());
    std::ofstream(TokenFile(), std::ios::binary) << "older-token";
    EXPECT_EQ(conf->GetPOP3Password(), "older-plain");
    EXPECT_EQ(conf->GetSMTPPassword(), "older-smtp");
    EXPECT_EQ(conf->GetOAuthToken(), "older-token");

    HDBMailRecordConfDraft* draft = NewDraft();
    // The draft takes no password along, so the copy back has to keep the values conf holds and
    // seal them on the way, although nobody typed them again.
    draft->CopyFrom(*conf);
    conf->CopyFrom(*draft);
    EXPECT_EQ(Raw("_POP3Password").rfind("enc1:", 0), 0u);
    EXPECT_EQ(Raw("_SMTPPassword").rfind("enc1:", 0), 0u);
    CommitAll();
    EXPECT_EQ(conf->GetPOP3Password(), "older-plain");
    EXPECT_EQ(conf->GetSMTPPassword(), "older-smtp");
    EXPECT_EQ(conf->GetOAuthToken(), "older-token");
    const std::string bytes = AllBytes();
    EXPECT_EQ(bytes.find("older-"), std::string::npos);
}

TEST_F(HDBMailRecordAccountTest, TheTokenFileHoldsTheSealedTokenForItsOwnerOnly)
{
    conf->SetOAuthToken(kToken);
    ASSERT_TRUE(std::filesystem::exists(TokenFile()));
    struct stat status {};
    ASSERT_EQ(stat(TokenFile().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    std::ifstream in(TokenFile(), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(file.rfind("enc1:", 0), 0u);
    EXPECT_EQ(file.find("refresh-token"), std::string::npos);
    CommitAll();
    EXPECT_EQ(conf->GetOAuthToken(), kToken) << "read from the file by a fresh object";

    // A storing copy without a new token keeps it for the same provider.
    conf->SetOAuthIdentityProvider("google");
    HDBMailRecordConfDraft* draft = NewDraft();
    draft->CopyFrom(*conf);
    draft->SetOAuthIdentityProvider("google");
    conf->CopyFrom(*draft);
    EXPECT_EQ(conf->GetOAuthToken(), kToken);
    // The draft still carries no token. With the provider unchanged that means keep the file; with
    // another provider the same copy must delete it.
    draft->SetOAuthIdentityProvider("microsoft");
    conf->CopyFrom(*draft);
    EXPECT_FALSE(std::filesystem::exists(TokenFile())) << "another provider's token went";

    conf->SetOAuthToken(kToken);
    conf->DeleteOAuthTokenFile();
    EXPECT_FALSE(std::filesystem::exists(TokenFile()));
    EXPECT_EQ(conf->GetOAuthToken(), "");
    conf->SetOAuthToken(kToken);
    RemoveMailRecordConfByDID(did);
    EXPECT_EQ(FindMailRecordConfByDID(did), nullptr);
    EXPECT_FALSE(std::filesystem::exists(TokenFile()));
}

// Dovecot on loopback serves alice; the settings sign in as the Part's
// connection test does.
class HDBMailRecordConnectionTest : public DBMailRecordTest {
protected:
    void SetUp() override
    {
        DBMailRecordTest::SetUp();
        // The folder holds no mailserver.ini at first, so loopback is reachable until the test
        // writes one.
        SetMailHostDenyListFolder((scratch.Path() + "/").c_str());
        // OpenSSL reads this variable to find its trusted roots, so the client accepts
        // certificates of the test authority. It belongs to the whole process, hence the unset in
        // TearDown.
        setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("SSL_CERT_FILE");
        SetMailHostDenyListFolder(nullptr);
        DBMailRecordTest::TearDown();
    }

    // scratch is a base class member and so is built before this one needs its path. dovecot is
    // declared last and destroyed first, while the authority still exists.
    TestCertificateAuthority authority{scratch.Path(), "mailrecord"};
    DovecotServer dovecot;
};

TEST_F(HDBMailRecordConnectionTest, TheConnectionTestAgainstDovecot)
{
    std::filesystem::create_directories(scratch / "home/alice/Maildir/new");
    // {PLAIN} keeps the password readable to the server, which APOP needs: its digest is computed
    // from the plain password on both sides.
    if (!dovecot.Start(scratch, authority, "alice:{PLAIN}s3cret-Pass\n"))
        GTEST_SKIP() << "Dovecot cannot start: " << dovecot.Failure();
    struct Case {
        const char* what;
        const char* host;
        uint16_t port;
        int32_t encryption;
        const char* password;
        bool apop;
        int expected;
    } cases[] = {
        {"user and password", "localhost", dovecot.Port(), Pop3Client::Plain, "s3cret-Pass", false, 0},
        {"APOP", "localhost", dovecot.Port(), Pop3Client::Plain, "s3cret-Pass", true, 0},
        {"STARTTLS", "localhost", dovecot.Port(), Pop3Client::StartTls, "s3cret-Pass", false, 0},
        {"implicit TLS", "localhost", dovecot.TlsPort(), Pop3Client::ImplicitTls, "s3cret-Pass", false, 0},
        {"wrong password", "localhost", dovecot.Port(), Pop3Client::Plain, "wrong", false, 11102},
        {"wrong password by APOP", "localhost", dovecot.Port(), Pop3Client::Plain, "wrong", true, 11102},
        {"nobody listening", "localhost", FindFreePort(), Pop3Client::Plain, "s3cret-Pass", false, 1101},
        {"unknown host", "no-such-host.invalid", dovecot.Port(), Pop3Client::Plain, "s3cret-Pass", false, 1122},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        conf->SetPOP3Server(c.host);
        conf->SetPOP3Port(std::to_string(c.port).c_str());
        conf->SetPOP3EncryptionType(c.encryption);
        conf->SetPOP3Account("alice");
        // The password comes after server, port and account, because changing one of those clears
        // the stored password. Set earlier, it would be empty by the time of the sign-in.
        conf->SetPOP3Password(c.password);
        conf->SetAPOP(c.apop);
        EXPECT_EQ(ThrownCode([&] { conf->TestConnection(); }), c.expected);
    }
    EXPECT_EQ(dovecot.Log().find("s3cret"), std::string::npos);

    // A host on the deny list is not connected to at all.
    scratch.Write("mailserver.ini", "[Black]\nSubnet=127.0.0.0/8\n");
    conf->SetPOP3Server("localhost");
    conf->SetPOP3Port(std::to_string(dovecot.Port()).c_str());
    conf->SetPOP3EncryptionType(Pop3Client::Plain);
    conf->SetPOP3Password("s3cret-Pass");
    EXPECT_EQ(ThrownCode([&] { conf->TestConnection(); }), 1124);
}

} // namespace

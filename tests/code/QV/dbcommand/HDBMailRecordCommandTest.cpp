// The command object "MailRecord" on real stores and a private Dovecot on
// loopback: settings edited through a draft and straight, the account step
// with its limits and its one real login, the placeholder that keeps a
// stored password and never shows it, field choices, admitted senders, the
// receive run with its lock, results and bookkeeping, the new-mail check
// and its interval, the chosen mails numbered and deleted, and who may do
// each of it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "DBCommandFixture.h"
#include "QV/dbcommand/HDBCommandObjects.h"
#include "QV/dbcommand/HDBMailRecordCommand.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/db/mailimport/DBMailRecordStore.h"
#include "QVObject/db/mailimport/HDBMailRecordConf.h"
#include "QVObject/db/mailimport/HDBMailRecordLists.h"
#include "QVObject/mail/MailReceiveLock.h"
#include "QVObject/mail/MailSecrets.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/mailclient/Pop3Client.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "objects/model/HRecord.h"
#include "TestCertificates.h"
#include "mailclient/DovecotServer.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralServer.h"

namespace {

// Runs the mail import's command against test stores and a Dovecot server that serves a Maildir in
// the scratch folder. MakeDraft gives a key, the step methods fill the draft of that key, and
// SetMailRecordConf or the Edit methods carry the choices into the stored settings; StoredSettings
// writes them directly where the steps are not the subject. Deliver puts mails into the Maildir,
// and OnServer and RecordSubjects show where they ended up. Tests that need a login skip when the
// server did not start. CommitAll reloads objects, so pointers to settings, drafts and users are
// fetched again after it.
constexpr char kPassword[] = "s3cret-Pass";

// The installation's qv.ini as far as mail secrets go.
class MailRecordKeyServer : public HGeneralServer {
public:
    // Registers itself as the server object for as long as it lives, so mail passwords can be
    // stored and read with its key. It is the first member of the test class below, so it is made
    // before the others declared there and goes after them.
    MailRecordKeyServer() { SetServer(this); }
    ~MailRecordKeyServer() override { SetServer(nullptr); }
    const char* GetMailSecretKey() override { return "5a1dd00f82d8f13e82d5e54bbc4abbe67fdd479234314676a75b6a2de2da6bdc"; }
};

// The fixture's system with the editing drafts of keys: each key's draft
// object is a child of the main store's "Drafts", found again by name after
// a reload. Who acts, the form check and the time are the fixture's.
class MailRecordDraftSystem : public OneStoreTestSystem {
public:
    MailRecordDraftSystem(HDatabase& store, OneStoreTestSystem& fixture)
        : OneStoreTestSystem(store), m_main(store), m_fixture(fixture)
    {
    }
    // These overrides ask the fixture's system on each call and copy nothing. A test can go on
    // setting system.admin, system.formPost or system.requestTime and the command sees the new
    // value at once.
    int IsLoggedIn() override { return m_fixture.loginUser != nullptr; }
    HObject* GetLoginUser() override { return m_fixture.loginUser; }
    bool IsAdmin() override { return m_fixture.admin; }
    bool IsFormPost() override { return m_fixture.formPost; }
    int32_t GetRequestTime() override { return m_fixture.requestTime; }
    const char* GetFileDirectory() override { return m_fixture.fileDirectory.c_str(); }
    HObject* GetObject(const char* name) override
    {
        // The personal object depends on who is logged in, so it is looked up for the fixture's
        // current user on each request.
        if (std::strcmp(name, "Personal") == 0)
            return LoginUserPersonal(m_main, m_fixture.loginUser);
        return OneStoreTestSystem::GetObject(name);
    }
    HObject* GetDraftObjectByKey(const char* key, const char*, bool) override
    {
        // Null is the answer for a missing or empty key and, with drafts switched off, for any
        // key. The test of drafts that cannot be had relies on the switch.
        if (!drafts || !key || !*key)
            return nullptr;
        // The first key seen gets the name "K0", the next "K1", from the size of the map before
        // the insertion. The map keeps names and not pointers: after a reload an old pointer would
        // be stale, while the name still leads to the stored draft.
        auto found = m_names.find(key);
        if (found == m_names.end())
            found = m_names.emplace(key, "K" + std::to_string(m_names.size())).first;
        HObject* all = GetChildObject(m_main.GetRoot(), "Drafts", IFACE_TARGET, "Object");
        return GetChildObject(all, found->second.c_str(), IFACE_TARGET, "Object");
    }
    bool drafts = true;

private:
    HDatabase& m_main;
    OneStoreTestSystem& m_fixture;
    std::map<std::string, std::string> m_names;
};

class HDBMailRecordCommandTest : public DBCommandFixture {
protected:
    void SetUp() override
    {
        DBCommandFixture::SetUp();
        // Needs the main store that the base SetUp makes. It wraps the fixture's own system, which
        // therefore has to outlive it.
        drafting = std::make_unique<MailRecordDraftSystem>(main, system);
        SetMailHostDenyListFolder((scratch.Path() + "/").c_str());
        // Lets the TLS library accept the test authority's certificate, which the private server
        // presents. It is set before any client connects.
        setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1);
        system.fileDirectory = scratch / "files";
        std::filesystem::create_directories(scratch / "home/alice/Maildir/new");
        // A failed start is remembered and does not fail the setup, so that tests without a login
        // still run on machines where Dovecot cannot start.
        dovecotUp = dovecot.Start(scratch, authority, std::string("alice:{PLAIN}") + kPassword + "\n");
        from = NewField("String")->GetID();
        subject = NewField("String")->GetID();
        body = NewField("Text")->GetID();
        files = NewField("File")->GetID();
        amount = NewField("Number")->GetID();
        // The member gets a mail address while the second user has none. The AddUser step depends
        // on that difference.
        member->SetProperty("Mail", "hanako@example.jp");
        // A receive run leaves its results below this object, where the test of the run looks for
        // them.
        AddRootChild(main, "Session");
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so the variable must not reach later
        // tests.
        unsetenv("SSL_CERT_FILE");
        SetMailHostDenyListFolder(nullptr);
        DBCommandFixture::TearDown();
        // The draft system is destroyed after the base TearDown has finished. The fixture's system
        // is then registered, so that the current system is not a destroyed object.
        drafting.reset();
        SetSystem(&system);
    }
    HValue DID() { return Int(static_cast<int32_t>(did)); }
    static HValue Id(uint32_t id) { return Int(static_cast<int32_t>(id)); }
    HDBMailRecordConf* Conf() { return FindMailRecordConfByDID(did); }
    HDBMailRecordConf* Draft(const std::string& key)
    {
        // Looks the draft up anew on each call, so it stays right across reloads. The key must
        // have a draft object, as the result is used without a check.
        return dynamic_cast<HDBMailRecordConf*>(drafting->GetDraftObjectByKey(key.c_str(), nullptr, false)->GetObject("MailRecord"));
    }
    // The account form of the private server, with whatever the case adds.
    Parameters ServerForm(Parameters extra = {})
    {
        Parameters form = {{"DID", DID()},
                           {"POP3Server", Text("localhost")},
                           {"POP3Account", Text("alice")},
                           {"POP3Password", Text(kPassword)},
                           {"POP3port", Text(std::to_string(dovecot.Port()).c_str())},
                           {"LimittedMailSize", Int(2048)}};
        // A name already in the form has its value replaced, any other is appended. With
        // POP3Account "bob" and a "code", bob takes alice's place and the code becomes a seventh
        // entry. Names can thus be changed or added here but not removed.
        for (auto& [name, value] : extra) {
            auto at = std::find_if(form.begin(), form.end(), [&](const auto& p) { return p.first == name; });
            if (at != form.end())
                at->second = value;
            else
                form.emplace_back(name, value);
        }
        return form;
    }
    // Stored settings of the private mailbox, switched on, admitting one
    // address; without a running server only what needs no login.
    void StoredSettings()
    {
        // This lookup makes the settings when there are none, unlike the one behind Conf, which
        // then gives null.
        HDBMailRecordConf* conf = GetMailRecordConfByDID(did);
        conf->SetPOP3Server("localhost");
        conf->SetPOP3Port(std::to_string(dovecot.Port()).c_str());
        conf->SetPOP3Account("alice");
        conf->SetPOP3Password(kPassword);
        conf->SetSubjectFieldID(subject);
        conf->SetFromFieldID(from);
        conf->SetContentFieldID(body);
        conf->SetReceiveAdmittedAddress(true);
        conf->AddAdmittedAddress("taro@example.jp");
        // Settings that are not switched on are treated like missing ones by a receive run, so
        // without this line each run would be refused.
        conf->SetIsValid(true);
        CommitAll();
    }
    void Deliver(const std::string& tag, const std::string& sender)
    {
        // The rising number keeps file names apart even for equal tags, and a later mail gets the
        // higher one: "1.first.host", then "2.second.host". The file is binary so that the CRLF
        // line ends reach the server unchanged.
        std::ofstream(scratch / ("home/alice/Maildir/new/" + std::to_string(++delivered) + "." + tag + ".host"),
                      std::ios::binary)
            << "From: " << sender << "\r\nTo: alice@example.jp\r\nSubject: " << tag
            << "\r\nDate: Tue, 01 Dec 2026 09:30:00 +0000\r\nMessage-ID: <" << tag << "@example.jp>\r\n\r\nbody of "
            << tag << "\r\n";
    }
    size_t OnServer()
    {
        size_t count = 0;
        // Maildir keeps unseen mail in "new" and moves it to "cur" once a session has seen it, so
        // both are counted. "cur" need not exist before the first login.
        for (const char* box : {"new", "cur"}) {
            const auto folder = scratch / (std::string("home/alice/Maildir/") + box);
            if (std::filesystem::exists(folder))
                count += static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
        }
        return count;
    }
    std::vector<std::string> RecordSubjects()
    {
        std::vector<std::string> subjects;
        HObject* map = inner->GetObject("Records");
        HMap* entries = InterfaceOf<HMap>(map);
        if (!entries)
            return subjects;
        // Direction and permission to iterate are properties of the map object and have to be set
        // before Iterate is called.
        map->SetProperty("Reverse", HValue().SetInt(0));
        map->SetProperty("CanIterate", HValue().SetInt(1));
        for (HIterator* walk = entries->Iterate(); walk->HasNext();)
            if (HObject* record = walk->GetNext()) {
                // A record without a subject counts as an empty text, since a null pointer cannot
                // go into a std::string.
                const char* text = InterfaceOf<HRecord>(record)->GetValue(subject)->GetText();
                subjects.push_back(text ? text : "");
            }
        return subjects;
    }

    MailRecordKeyServer server;
    std::unique_ptr<MailRecordDraftSystem> drafting;
    TestCertificateAuthority authority{scratch.Path(), "mailrecordcommand"};
    DovecotServer dovecot;
    bool dovecotUp = false;
    int delivered = 0;
    uint32_t from = 0, subject = 0, body = 0, files = 0, amount = 0;
    HDBMailRecordCommand command;
};

TEST_F(HDBMailRecordCommandTest, EveryNameInAnyCase)
{
    ExpectEveryNameInAnyCase(command, {{"ReceiveMail", 0},
                                       {"SetServerConfToDraft", 1},
                                       {"SetHeaderConfToDraft", 1},
                                       {"SetContentConfToDraft", 1},
                                       {"SetAdmitConfToDraft", 1},
                                       {"MakeDraft", 0},
                                       {"SetMailRecordConf", 1},
                                       {"EditServerConf", 0},
                                       {"EditHeaderConf", 1},
                                       {"EditAdmitConf", 1},
                                       {"GetCode", 0},
                                       {"AddAddress", 2},
                                       {"AddUser", 1},
                                       {"RemoveAdmitted", 1},
                                       {"PreRemoveMail", 0},
                                       {"RemoveMail", 0},
                                       {"DeleteMailRecord", 1},
                                       {"CheckNewMail", 0},
                                       {"SetAccess", 0}});
    // The "Command" object hands out this class under its area name.
    HDBCommandObjects objects;
    EXPECT_NE(dynamic_cast<HDBMailRecordCommand*>(objects.GetObject("mailRECORD")), nullptr);
}

TEST_F(HDBMailRecordCommandTest, ADraftIsFilledStepByStepAndStoredAsTheSettings)
{
    if (!dovecotUp) {
        GTEST_SKIP() << "Dovecot cannot start: " << dovecot.Failure();
    }
    const std::string key = Call(command, "MakeDraft", {{"DID", DID()}});
    // Parsing the answer as a draft key and writing it out again must give the same text, which
    // tells a real key from a refusal.
    ASSERT_EQ(HDBDraftKey(key.c_str()).GetText().GetText(), key) << key;
    ASSERT_NE(Draft(key), nullptr);
    EXPECT_EQ(Conf(), nullptr) << "a draft makes no settings";
    EXPECT_EQ(Call(command, "SetServerConfToDraft", ServerForm({{"NotDeleteServerMail", Int(1)}}), {Text(key.c_str())}),
              "(null)");
    EXPECT_EQ(Draft(key)->GetPOP3Server(), "localhost");
    EXPECT_EQ(Draft(key)->GetPOP3Account(), "alice");
    EXPECT_EQ(Draft(key)->GetPOP3PortNumber(), dovecot.Port());
    EXPECT_EQ(Draft(key)->GetLimittedMailSize(), 2048);
    EXPECT_TRUE(Draft(key)->GetNotDeleteServerMail());
    // The server's own log is the proof that the step really logged in and did not just store the
    // form.
    EXPECT_NE(dovecot.Log().find("alice"), std::string::npos) << "the account step logs in once";
    // Count tells how many numbered pairs to read. Pair 1 has field 0 and is passed over; pair 2
    // ties the header X-Ticket to the body field, which shows that a skipped pair does not end the
    // reading.
    EXPECT_EQ(Call(command, "SetHeaderConfToDraft",
                   {{"DID", DID()}, {"FromFID", Id(from)}, {"SubjectFID", Id(subject)}, {"Count", Int(2)},
                    {"HeaderFID1", Int(0)}, {"HeaderName1", Text("X-Ignored")}, {"HeaderFID2", Id(body)},
                    {"HeaderName2", Text("X-Ticket")}},
                   {Text(key.c_str())}),
              "(null)");
    EXPECT_EQ(Draft(key)->GetFromFieldID(), from);
    EXPECT_STREQ(Draft(key)->GetFieldHeader(body), "X-Ticket");
    EXPECT_EQ(Call(command, "SetContentConfToDraft", {{"DID", DID()}, {"FileFID", Id(files)}}, {Text(key.c_str())}),
              "(null)");
    EXPECT_EQ(Draft(key)->GetFileFieldID(), files);
    EXPECT_EQ(Call(command, "SetAdmitConfToDraft",
                   {{"DID", DID()}, {"ReceiveAdmittedAddress", Int(1)}, {"DeleteServerMailNotAdmitted", Int(1)}},
                   {Text(key.c_str())}),
              "(null)");
    EXPECT_EQ(Call(command, "AddAddress", {{"DID", DID()}}, {Text(key.c_str()), Text("  taro@example.jp ")}), "(null)");
    // The second user has no mail address: he is not taken.
    EXPECT_EQ(Call(command, "AddUser",
                   {{"DID", DID()}, {"AddUID", Id(member->GetID())}, {"AddUID", Int(0)}, {"AddUID", Id(second->GetID())}},
                   {Text(key.c_str())}),
              "(null)");
    EXPECT_TRUE(Draft(key)->IsAdmitted("Taro <TARO@example.jp>"));
    EXPECT_TRUE(Draft(key)->IsAdmitted("hanako@example.jp"));
    uint32_t userItem = 0;
    int users = 0;
    // Entries for typed addresses have UID 0, entries for users carry the user's id. The walk
    // picks out the user's entry, whose own object id, not the user's, is what RemoveAdmitted
    // takes.
    for (HIterator* walk = Draft(key)->GetAdmittedList()->GetIterator(); walk->HasNext();) {
        HObject* item = walk->GetNext();
        if (item->GetProperty("UID")->GetDWord() != 0) {
            userItem = item->GetID();
            ++users;
        }
    }
    ASSERT_NE(userItem, 0u);
    EXPECT_EQ(users, 1);
    EXPECT_EQ(Call(command, "RemoveAdmitted", {{"DID", DID()}}, {Text(key.c_str())}), "(null)");
    EXPECT_TRUE(Draft(key)->IsAdmitted("hanako@example.jp")) << "nothing chosen, nothing removed";
    EXPECT_EQ(Call(command, "RemoveAdmitted", {{"DID", DID()}, {"RemoveAdmitted", Id(userItem)}}, {Text(key.c_str())}),
              "(null)");
    EXPECT_FALSE(Draft(key)->IsAdmitted("hanako@example.jp"));

    // Stores the collected steps at once: account, password, field choices and admitted senders,
    // none of which reached the settings before.
    EXPECT_EQ(Call(command, "SetMailRecordConf", {{"DID", DID()}}, {Text(key.c_str())}), "(null)");
    HDBMailRecordConf* conf = Conf();
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(conf->GetPOP3Server(), "localhost");
    EXPECT_EQ(conf->GetPOP3Password(), kPassword);
    EXPECT_EQ(conf->GetSubjectFieldID(), subject);
    EXPECT_EQ(conf->GetFileFieldID(), files);
    EXPECT_STREQ(conf->GetFieldHeader(body), "X-Ticket");
    EXPECT_TRUE(conf->GetReceiveAdmittedAddress());
    EXPECT_TRUE(conf->GetDeleteServerMailNotAdmitted());
    EXPECT_TRUE(conf->IsAdmitted("taro@example.jp"));
    EXPECT_EQ(drafting->GetDraftObjectByKey(key.c_str(), nullptr, false)->GetObject("MailRecord"), nullptr)
        << "the draft went with its password";
    // A new draft copies the settings, but never the password.
    const std::string again = Call(command, "MakeDraft", {{"DID", DID()}});
    EXPECT_EQ(Draft(again)->GetPOP3Account(), "alice");
    EXPECT_EQ(Draft(again)->GetPOP3Password(), "");
    EXPECT_EQ(Draft(again)->GetSubjectFieldID(), subject);
}

TEST_F(HDBMailRecordCommandTest, TheAccountStepRefusesBadInputAndChangesNothing)
{
    const std::string key = Call(command, "MakeDraft", {{"DID", DID()}});
    // Commits the new draft so that the change counts below start from a quiet state.
    CommitAll();
    const std::string longAccount(101, 'a');
    const std::string longPassword(65, 'p');
    // Ports must be plain digits within 1 to 65535: "0" and "65536" lie just outside, "1a" and
    // "-1" are no plain digits. An absent port gets a code of its own. No row needs the mail
    // server, because these checks come before the login.
    const struct {
        const char* what;
        Parameters change;
        bool dropPort;
        const char* answer;
    } cases[] = {
        {"port 0", {{"POP3port", Text("0")}}, false, "code 10201"},
        {"port 65536", {{"POP3port", Text("65536")}}, false, "code 10201"},
        {"port 1a", {{"POP3port", Text("1a")}}, false, "code 10201"},
        {"port -1", {{"POP3port", Text("-1")}}, false, "code 10201"},
        {"no port", {}, true, "code 10204"},
        {"account of 101 bytes", {{"POP3Account", Text(longAccount.c_str())}}, false, "code 10201"},
        {"password of 65 bytes", {{"POP3Password", Text(longPassword.c_str())}}, false, "code 10201"},
        {"OAuth address of 101 bytes",
         {{"OAuthIdentityProvider", Text("google")}, {"Address", Text(longAccount.c_str())}},
         false,
         "code 10201"},
    };
    for (const auto& c : cases) {
        Parameters form = ServerForm(c.change);
        // ServerForm can replace or add a value but not take one out, so the port is erased here.
        if (c.dropPort)
            form.erase(std::find_if(form.begin(), form.end(), [](const auto& p) { return p.first == "POP3port"; }));
        const std::vector<uint64_t> before = ChangeCounts();
        EXPECT_EQ(Call(command, "SetServerConfToDraft", form, {Text(key.c_str())}), c.answer) << c.what;
        // The same form straight into the settings has to be refused in the same way. There are no
        // settings yet, and the check after the loop shows that the refusals made none.
        EXPECT_EQ(Call(command, "EditServerConf", form), c.answer) << c.what;
        EXPECT_FALSE(AnyStoreChanged(before)) << c.what;
    }
    EXPECT_EQ(Conf(), nullptr);
}

TEST_F(HDBMailRecordCommandTest, ThePlaceholderKeepsTheStoredPasswordAndShowsNothingOfIt)
{
    if (!dovecotUp) {
        GTEST_SKIP() << "Dovecot cannot start: " << dovecot.Failure();
    }
    StoredSettings();
    // Passwords of either parity of their first byte get one placeholder.
    EXPECT_EQ(Call(command, "GetCode", {{"DID", DID()}}), kMailPasswordCode);
    Conf()->SetPOP3Password("t-other");
    EXPECT_EQ(Call(command, "GetCode", {{"DID", DID()}}), kMailPasswordCode);
    Conf()->SetPOP3Password(kPassword);
    const std::string key = Call(command, "MakeDraft", {{"DID", DID()}});
    // The draft itself holds no password; the placeholder here tells that the stored settings have
    // one.
    EXPECT_EQ(Call(command, "GetCode", {{"DID", DID()}}, {Text(key.c_str())}), kMailPasswordCode);
    for (const char* name : {"_POP3Password", "POP3Password"})
        EXPECT_EQ(std::string(Conf()->HTarget::GetProperty(name)->GetString() ? Conf()->HTarget::GetProperty(name)->GetString() : "")
                      .find(kPassword),
                  std::string::npos)
            << name << " holds the password in the clear";

    // The form sends the placeholder back: the stored password stays and
    // the login with it succeeds.
    const Parameters mask = {{"POP3Password", Text(kMailPasswordCode)}, {"code", Text(kMailPasswordCode)}};
    EXPECT_EQ(Call(command, "EditServerConf", ServerForm(mask)), "(null)");
    EXPECT_EQ(Conf()->GetPOP3Password(), kPassword);
    // A draft that was sent the placeholder logs in with the stored one.
    EXPECT_EQ(Call(command, "SetServerConfToDraft", ServerForm(mask), {Text(key.c_str())}), "(null)");
    // The login used the stored password, yet the draft still holds none.
    EXPECT_EQ(Draft(key)->GetPOP3Password(), "");
    // Any other text replaces it, and a wrong one fails the login.
    EXPECT_EQ(Call(command, "EditServerConf",
                   ServerForm({{"POP3Password", Text("wrong-Secret")}, {"code", Text(kMailPasswordCode)}})),
              "code 11102");
    EXPECT_EQ(Conf()->GetPOP3Password(), "wrong-Secret");
    EXPECT_EQ(Call(command, "EditServerConf", ServerForm()), "(null)");
    EXPECT_EQ(Conf()->GetPOP3Password(), kPassword);
    // Another mailbox never gets the stored password.
    EXPECT_EQ(Call(command, "SetServerConfToDraft",
                   ServerForm({{"POP3Account", Text("bob")}, {"POP3Password", Text(kMailPasswordCode)},
                               {"code", Text(kMailPasswordCode)}}),
                   {Text(key.c_str())}),
              "code 11102");
}

TEST_F(HDBMailRecordCommandTest, AFieldTakesOnePartOfAMailOnly)
{
    const std::string key = Call(command, "MakeDraft", {{"DID", DID()}});
    const std::string k = key;
    // The rows build on each other and must keep their order. "the sender field" is accepted and
    // stays in the draft; the next row then collides with it although its own request does not
    // name the sender.
    const struct {
        const char* what;
        const char* method;
        Parameters form;
        const char* answer;
    } cases[] = {
        {"sender and subject", "SetHeaderConfToDraft", {{"FromFID", Id(from)}, {"SubjectFID", Id(from)}}, "code 13679"},
        {"sender and a header", "SetHeaderConfToDraft",
         {{"FromFID", Id(from)}, {"Count", Int(1)}, {"HeaderFID1", Id(from)}, {"HeaderName1", Text("X-A")}},
         "code 13679"},
        {"a Number field for a header", "SetHeaderConfToDraft",
         {{"Count", Int(1)}, {"HeaderFID1", Id(amount)}, {"HeaderName1", Text("X-A")}}, "code 13684"},
        {"an unknown header field", "SetHeaderConfToDraft",
         {{"Count", Int(1)}, {"HeaderFID1", Int(999999)}, {"HeaderName1", Text("X-A")}}, "code 501"},
        {"the sender field", "SetHeaderConfToDraft", {{"FromFID", Id(from)}}, "(null)"},
        {"the body in the sender's field", "SetContentConfToDraft", {{"ContentFID", Id(from)}}, "code 13679"},
        {"body and source", "SetContentConfToDraft", {{"ContentFID", Id(body)}, {"SourceFID", Id(body)}},
         "code 13679"},
        {"the body", "SetContentConfToDraft", {{"ContentFID", Id(body)}}, "(null)"},
    };
    for (const auto& c : cases) {
        Parameters form = c.form;
        form.insert(form.begin(), {"DID", DID()});
        // A field used twice, a field of the wrong type and an unknown field give three different
        // codes.
        EXPECT_EQ(Call(command, c.method, form, {Text(k.c_str())}), c.answer) << c.what;
    }
    EXPECT_EQ(Draft(key)->GetFromFieldID(), from);
    EXPECT_EQ(Draft(key)->GetContentFieldID(), body);
    // Straight into the settings: the draft's header choices and the
    // request's body choice, checked together.
    EXPECT_EQ(Call(command, "EditHeaderConf", {{"DID", DID()}, {"ContentFID", Id(from)}}, {Text(k.c_str())}),
              "code 13679");
    EXPECT_EQ(Call(command, "EditHeaderConf", {{"DID", DID()}, {"FileFID", Id(files)}}, {Text(k.c_str())}), "(null)");
    EXPECT_EQ(Conf()->GetFromFieldID(), from);
    EXPECT_EQ(Conf()->GetFileFieldID(), files);
    // The draft has a body field, but this call takes the body, file and source choices from the
    // request, which named the file field alone.
    EXPECT_EQ(Conf()->GetContentFieldID(), 0u);
    // The admitted senders straight from the draft.
    Call(command, "AddAddress", {{"DID", DID()}}, {Text(k.c_str()), Text("jiro@example.jp")});
    // An empty address is not added, so the list stored below has one entry.
    Call(command, "AddAddress", {{"DID", DID()}}, {Text(k.c_str()), Text("")});
    EXPECT_EQ(Call(command, "EditAdmitConf", {{"DID", DID()}}, {Text(k.c_str())}), "(null)");
    EXPECT_TRUE(Conf()->IsAdmitted("jiro@example.jp"));
    EXPECT_EQ(Conf()->GetAdmittedList()->GetCount(), 1);
}

// A form whose last choice does not fit stores none of its choices, on the
// draft and straight into the settings.
TEST_F(HDBMailRecordCommandTest, AFormWithOneUnfitChoiceStoresNoneOfIt)
{
    const std::string key = Call(command, "MakeDraft", {{"DID", DID()}});
    const HValue k = Text(key.c_str());
    // In each row the fitting choices come first and the unfit one last. Code that stored while it
    // read would leave the sender, subject, body or file field behind.
    const struct {
        const char* what;
        const char* method;
        Parameters form;
        const char* answer;
    } cases[] = {
        {"a Number field for the date", "SetHeaderConfToDraft",
         {{"FromFID", Id(from)}, {"SubjectFID", Id(subject)}, {"DateFID", Id(amount)}}, "code 13683"},
        {"a Number field for the last header", "SetHeaderConfToDraft",
         {{"FromFID", Id(from)}, {"Count", Int(2)}, {"HeaderFID1", Id(subject)}, {"HeaderName1", Text("X-A")},
          {"HeaderFID2", Id(amount)}, {"HeaderName2", Text("X-B")}},
         "code 13684"},
        {"a Number field for the source", "SetContentConfToDraft",
         {{"ContentFID", Id(body)}, {"FileFID", Id(files)}, {"SourceFID", Id(amount)}}, "code 13687"},
        {"straight: a Number field for the source", "EditHeaderConf",
         {{"ContentFID", Id(body)}, {"FileFID", Id(files)}, {"SourceFID", Id(amount)}}, "code 13687"},
    };
    for (const auto& c : cases) {
        Parameters form = c.form;
        form.insert(form.begin(), {"DID", DID()});
        EXPECT_EQ(Call(command, c.method, form, {k}), c.answer) << c.what;
        // The settings are looked at beside the draft because the last row writes there directly.
        // They may not exist at all, which is as good as unchanged.
        for (HDBMailRecordConf* settings : {Draft(key), FindMailRecordConfByDID(did)}) {
            if (!settings)
                continue;
            EXPECT_EQ(settings->GetFromFieldID(), 0u) << c.what;
            EXPECT_EQ(settings->GetSubjectFieldID(), 0u) << c.what;
            EXPECT_EQ(settings->GetContentFieldID(), 0u) << c.what;
            EXPECT_EQ(settings->GetFileFieldID(), 0u) << c.what;
            // Catches the row whose first header fits: X-A must not stay when X-B is refused.
            EXPECT_EQ(settings->GetFieldHeaders()->GetCount(), 0) << c.what;
        }
    }
}

TEST_F(HDBMailRecordCommandTest, AReceiveRunWritesRecordsAndKeepsItsResults)
{
    if (!dovecotUp) {
        GTEST_SKIP() << "Dovecot cannot start: " << dovecot.Failure();
    }
    StoredSettings();
    // One sender with a display name and one without, both the admitted address, then a stranger.
    Deliver("first", "Taro <taro@example.jp>");
    Deliver("second", "taro@example.jp");
    Deliver("stranger", "mallory@example.net");
    // A fixed request time lets the stamps below be compared exactly.
    system.requestTime = 1800000000;
    EXPECT_EQ(Call(command, "ReceiveMail", {{"DID", DID()}}), "2");
    std::vector<std::string> subjects = RecordSubjects();
    // Sorted because the order of the records is not part of what is tested.
    std::sort(subjects.begin(), subjects.end());
    EXPECT_EQ(subjects, (std::vector<std::string>{"first", "second"}));
    // The settings do not ask for mails of strangers to be deleted, so that mail is neither
    // imported nor removed, while the two imported ones are gone from the server.
    EXPECT_EQ(OnServer(), 1u) << "the mail of a sender not admitted stays";
    HObject* info = Conf()->HTarget::GetObject("ReceivedInfo");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetProperty("TimeStamp")->GetTimeStamp(), 1800000000);
    EXPECT_EQ(info->GetProperty("NewMailCheckTime")->GetTimeStamp(), 1800000000);
    EXPECT_EQ(info->GetProperty("NewMailCount")->GetInt(), 1) << "three on the server, two written";
    HObject* results = main.GetRoot()->GetObject("Session")->GetObject("MailRecord");
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->GetProperty("DID")->GetDWord(), did);
    EXPECT_EQ(results->GetProperty("Count")->GetInt(), 2);
    EXPECT_TRUE(results->GetProperty("OverMailCount")->IsEmpty());
    HObject* notAdmittedMap = results->GetObject("NotAdmittedMail");
    HMap* notAdmitted = InterfaceOf<HMap>(notAdmittedMap);
    ASSERT_NE(notAdmitted, nullptr);
    // As in RecordSubjects, the map has to be opened for iteration first.
    notAdmittedMap->SetProperty("CanIterate", HValue().SetInt(1));
    int entries = 0;
    for (HIterator* walk = notAdmitted->Iterate(); walk->HasNext();) {
        HObject* entry = walk->GetNext();
        ++entries;
        EXPECT_EQ(PropertyText(entry, "Subject"), "stranger");
        EXPECT_EQ(PropertyText(entry, "From"), "mallory@example.net");
        EXPECT_EQ(entry->GetProperty("Size")->GetInt(), 0) << "KiB rounded down";
    }
    EXPECT_EQ(entries, 1);
    // A second run adds nothing new and keeps the one entry.
    EXPECT_EQ(Call(command, "ReceiveMail", {{"DID", DID()}}), "0");
    EXPECT_EQ(RecordSubjects().size(), 2u);
}

TEST_F(HDBMailRecordCommandTest, ARunWaitsForNoOtherRunOfTheDatabase)
{
    if (!dovecotUp) {
        GTEST_SKIP() << "Dovecot cannot start: " << dovecot.Failure();
    }
    StoredSettings();
    Deliver("first", "taro@example.jp");
    {
        // Takes the lock that the command uses for this database and holds it until the end of the
        // block. The calls are refused at once and do not wait for it.
        const HReceiveLock held = OpenReceiveLock("DB", did, 0);
        EXPECT_EQ(Call(command, "ReceiveMail", {{"DID", DID()}}), "code 11301");
        EXPECT_EQ(Call(command, "RemoveMail", {{"DID", DID()}, {"RemoveUID", Text("x")}}), "code 11301");
        // Without an interval the check answers -1 as well, so one is set to make the busy lock
        // the reason for the -1 here.
        Conf()->HTarget::SetProperty("NewMailCheckInterval", 5);
        EXPECT_EQ(Call(command, "CheckNewMail", {{"DID", DID()}}), "-1") << "busy: unknown";
    }
    EXPECT_EQ(OnServer(), 1u);
    EXPECT_TRUE(RecordSubjects().empty());
    // The call refused above now succeeds, which shows that the lock went with the block and that
    // the refused calls took nothing from the mailbox.
    EXPECT_EQ(Call(command, "ReceiveMail", {{"DID", DID()}}), "1");
}

TEST_F(HDBMailRecordCommandTest, TheNewMailCheckAsksTheServerOncePerInterval)
{
    if (!dovecotUp) {
        GTEST_SKIP() << "Dovecot cannot start: " << dovecot.Failure();
    }
    StoredSettings();
    EXPECT_EQ(Call(command, "CheckNewMail", {{"DID", DID()}}), "-1") << "no interval";
    Conf()->HTarget::SetProperty("NewMailCheckInterval", 5);
    Deliver("one", "taro@example.jp");
    Deliver("two", "taro@example.jp");
    system.requestTime = 1800000000;
    EXPECT_EQ(Call(command, "CheckNewMail", {{"DID", DID()}}), "2");
    EXPECT_EQ(Conf()->HTarget::GetObject("ReceivedInfo")->GetProperty("NewMailCheckTime")->GetTimeStamp(), 1800000000);
    Deliver("three", "taro@example.jp");
    // The interval of 5 is in minutes, 300 seconds. At 299 seconds the stored 2 comes back
    // although a third mail lies on the server; one second later the server is asked and the
    // answer is 3.
    system.requestTime += 299;
    EXPECT_EQ(Call(command, "CheckNewMail", {{"DID", DID()}}), "2") << "within the interval: the stored count";
    system.requestTime += 1;
    EXPECT_EQ(Call(command, "CheckNewMail", {{"DID", DID()}}), "3");
    EXPECT_EQ(RecordSubjects().size(), 0u) << "checking takes no mail";
    EXPECT_EQ(OnServer(), 3u);
}

TEST_F(HDBMailRecordCommandTest, ChosenMailsAreNumberedThenDeletedOnTheServer)
{
    // The blank value is passed over without leaving a gap in the numbers: u2 becomes RemoveUID2
    // although it was the third value sent. The count answered is that of the filled ones.
    EXPECT_EQ(Call(command, "PreRemoveMail",
                   {{"RemoveUID", Text("u1")}, {"RemoveUID", Text("")}, {"RemoveUID", Text("u2")}, {"RemoveUID", Text("u3")}}),
              "3");
    EXPECT_EQ(RequestText("RemoveUID1"), "u1");
    EXPECT_EQ(RequestText("RemoveUID2"), "u2");
    EXPECT_EQ(RequestText("RemoveUID3"), "u3");
    EXPECT_EQ(Call(command, "PreRemoveMail"), "0");
    // An empty choice ends the call before the settings are looked up. With one id the missing
    // settings are noticed. Both checks stand before the skip because they need no server.
    EXPECT_EQ(Call(command, "RemoveMail", {{"DID", DID()}}), "(null)") << "none chosen";
    EXPECT_EQ(Call(command, "RemoveMail", {{"DID", DID()}, {"RemoveUID", Text("u1")}}), "code 13680") << "no settings";
    if (!dovecotUp) {
        GTEST_SKIP() << "Dovecot cannot start: " << dovecot.Failure();
    }
    StoredSettings();
    Deliver("keep", "taro@example.jp");
    Deliver("drop", "mallory@example.net");
    // The unique ids as the server gives them: Dovecot's UIDL of each mail.
    Conf()->HTarget::SetProperty("NewMailCheckInterval", 5);
    EXPECT_EQ(Call(command, "CheckNewMail", {{"DID", DID()}}), "2");
    std::string chosen;
    {
        HPop3Client client;
        ASSERT_TRUE(client.SetAccount("alice", kPassword, "localhost", dovecot.Port(), 0));
        ASSERT_EQ(client.Open(Pop3Client::UserPass, nullptr), 2u) << client.error;
        char** uids = client.GetUidl();
        ASSERT_NE(uids, nullptr);
        // The id is copied into a string before Quit. The session must be closed before
        // RemoveMail, since a POP3 session holds the mailbox exclusively.
        chosen = uids[1];
        client.Quit();
    }
    // An id the server does not know is no failure; it is left out of the count.
    EXPECT_EQ(Call(command, "RemoveMail", {{"DID", DID()}, {"RemoveUID", Text(chosen.c_str())}, {"RemoveUID", Text("nope")}}),
              "1");
    EXPECT_EQ(OnServer(), 1u);
}

TEST_F(HDBMailRecordCommandTest, SettingsAndDraftsNeedTheDesignRightAndChangesTheForm)
{
    StoredSettings();
    const std::string key = Call(command, "MakeDraft", {{"DID", DID()}});
    const HValue k = Text(key.c_str());
    struct Operation {
        const char* name;
        Parameters form;
        std::vector<HValue> args;
        // Tells whether the operation must come as a posted form. MakeDraft and GetCode do not, so
        // the round without the form is left out for them.
        bool changes;
    };
    const std::vector<Operation> operations = {
        {"SetServerConfToDraft", ServerForm(), {k}, true},
        {"SetHeaderConfToDraft", {{"DID", DID()}, {"FromFID", Id(from)}}, {k}, true},
        {"SetContentConfToDraft", {{"DID", DID()}, {"ContentFID", Id(body)}}, {k}, true},
        {"SetAdmitConfToDraft", {{"DID", DID()}, {"ReceiveAdmittedAddress", Int(1)}}, {k}, true},
        {"AddAddress", {{"DID", DID()}}, {k, Text("jiro@example.jp")}, true},
        {"AddUser", {{"DID", DID()}, {"AddUID", Id(member->GetID())}}, {k}, true},
        {"RemoveAdmitted", {{"DID", DID()}, {"RemoveAdmitted", Int(1)}}, {k}, true},
        {"MakeDraft", {{"DID", DID()}}, {}, false},
        {"GetCode", {{"DID", DID()}}, {}, false},
        {"SetMailRecordConf", {{"DID", DID()}}, {k}, true},
        {"EditServerConf", ServerForm(), {}, true},
        {"EditHeaderConf", {{"DID", DID()}, {"FileFID", Id(files)}}, {k}, true},
        {"EditAdmitConf", {{"DID", DID()}}, {k}, true},
        {"SetAccess", {{"DID", DID()}, {"All", Int(1)}}, {}, true},
        {"DeleteMailRecord", {}, {DID()}, true},
    };
    for (const Operation& operation : operations) {
        for (size_t i = 0; i < 3; ++i) {
            // the users' objects go with each reload
            CommitAll();
            // The list of actors is built again in each round because the reload replaces the user
            // objects, and an actor kept from before would point to an old one.
            const RefusedActor actor = SettingsRefusals(second, owner)[i];
            if (!actor.form && !operation.changes)
                continue;
            As(actor.user);
            system.formPost = actor.form;
            // Counted after the user and the form flag are set, so the comparison covers the
            // refused call alone.
            const std::vector<uint64_t> before = ChangeCounts();
            EXPECT_EQ(Call(command, operation.name, operation.form, operation.args), actor.answer)
                << operation.name << " as " << actor.name;
            EXPECT_FALSE(AnyStoreChanged(before)) << operation.name << " as " << actor.name;
            system.formPost = true;
        }
        As(owner);
    }
    // The owner's access and deletion go through.
    EXPECT_EQ(Call(command, "SetAccess", {{"DID", DID()}, {"All", Int(0)}, {std::to_string(second->GetID()), Int(15)}}),
              "(null)");
    HObject* access = Conf()->HTarget::GetObject("Access");
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->GetProperty("All")->GetInt(), 0);
    EXPECT_EQ(InterfaceOf<HRecord>(access)->GetValue(second->GetID())->GetInt(), 15);
    // With a key the access goes to the draft and not to the stored settings.
    EXPECT_EQ(Call(command, "SetAccess", {{"DID", DID()}, {"All", Int(1)}}, {k}), "(null)");
    EXPECT_NE(Draft(key)->HTarget::GetObject("Access"), nullptr);
    EXPECT_EQ(Call(command, "DeleteMailRecord", {}, {DID()}), "(null)");
    EXPECT_EQ(Conf(), nullptr);
    EXPECT_EQ(Call(command, "GetCode", {{"DID", DID()}}), "(null)") << "no settings";
    // Access for settings that do not exist is ignored and answered like a success; the check
    // below makes sure that none were made on the way.
    EXPECT_EQ(Call(command, "SetAccess", {{"DID", DID()}, {"All", Int(1)}}), "(null)") << "no settings";
    EXPECT_EQ(Conf(), nullptr);
    // A key whose draft cannot be had.
    drafting->drafts = false;
    EXPECT_EQ(Call(command, "SetHeaderConfToDraft", {{"DID", DID()}}, {k}), "code 502");
    EXPECT_EQ(Call(command, "MakeDraft", {{"DID", DID()}}), "code 502");
}

TEST_F(HDBMailRecordCommandTest, RunsNeedALoginTheSettingsAccessAndTheRightToAddRecords)
{
    EXPECT_EQ(Call(command, "ReceiveMail", {{"DID", DID()}}), "code 13680") << "no settings";
    EXPECT_EQ(Call(command, "CheckNewMail", {{"DID", DID()}}), "code 13680") << "no settings";
    StoredSettings();
    Conf()->SetIsValid(false);
    EXPECT_EQ(Call(command, "ReceiveMail", {{"DID", DID()}}), "code 13680") << "switched off";
    Conf()->SetIsValid(true);
    Conf()->HTarget::SetProperty("NewMailCheckInterval", 5);
    // Only the owner may run the import or delete on its server; the member
    // may not add records.
    HDBAccess* runs = Grant(Conf(), 0);
    Entry(runs, owner, HDBBaseAccess::kAll);
    Entry(runs, member, HDBBaseAccess::kAll);
    HDBAccess* records = Grant(inner, 0);
    Entry(records, owner, HDBBaseAccess::kAll);
    Entry(records, member, HDBBaseAccess::kRead);
    CommitAll();
    // The values are indexes into the users array in the loop, so both must keep the same order.
    enum Who { kGuest, kSecond, kMember, kOwner };
    const struct {
        const char* name;
        Who who;
        bool form;
        const char* receive;
        // A null here leaves the new-mail check out of that row. The member and the owner without
        // the form are tried with the receive run and the deletion.
        const char* check;
        const char* remove;
    } actors[] = {
        {"guest", kGuest, true, "code 10102", "code 10102", "code 10102"},
        {"a user the settings' access leaves out", kSecond, true, "code 13680", "code 13680", "code 13680"},
        {"a user who may not add records", kMember, true, "code 13724", nullptr, "code 13724"},
        {"the owner without the form", kOwner, false, "code 14011", nullptr, "code 14011"},
    };
    for (const auto& actor : actors) {
        CommitAll();
        // Filled after the reload in each round, so the pointers are those of the current user
        // objects.
        HObject* const users[] = {nullptr, second, member, owner};
        As(users[actor.who]);
        system.formPost = actor.form;
        const std::vector<uint64_t> before = ChangeCounts();
        // The refusals come before any connection to the mail server, so this test needs no
        // running Dovecot.
        EXPECT_EQ(Call(command, "ReceiveMail", {{"DID", DID()}}), actor.receive) << actor.name;
        if (actor.check) {
            EXPECT_EQ(Call(command, "CheckNewMail", {{"DID", DID()}}), actor.check) << actor.name;
        }
        if (actor.remove) {
            EXPECT_EQ(Call(command, "RemoveMail", {{"DID", DID()}, {"RemoveUID", Text("u")}}), actor.remove) << actor.name;
        }
        EXPECT_FALSE(AnyStoreChanged(before)) << actor.name;
        system.formPost = true;
    }
}

} // namespace

TEST_F(HDBMailRecordCommandTest, AnEditedCopyLeavesTheStoredSignInAlone)
{
    if (!dovecotUp) {
        GTEST_SKIP() << "Dovecot cannot start: " << dovecot.Failure();
    }
    StoredSettings();
    Conf()->SetOAuthToken("refresh-Token-1");
    // The token is committed first, so the later checks compare with what is stored.
    CommitAll();
    // A plain account typed into a copy drops the copy's sign-in only: the
    // stored token stays until the copy is stored.
    const std::string key = Call(command, "MakeDraft", {{"DID", DID()}});
    // The form names no identity provider, which makes it a plain password account. The change
    // stays within the draft.
    EXPECT_EQ(Call(command, "SetServerConfToDraft", ServerForm(), {Text(key.c_str())}), "(null)");
    CommitAll();
    EXPECT_EQ(Conf()->GetOAuthToken(), "refresh-Token-1");
    // The same form straight into the settings does drop the stored token, since the account there
    // is now a plain one.
    EXPECT_EQ(Call(command, "EditServerConf", ServerForm()), "(null)");
    CommitAll();
    EXPECT_EQ(Conf()->GetOAuthToken(), "");
}

TEST_F(HDBMailRecordCommandTest, AnOAuthSignInThatCannotBeHadChangesNothing)
{
    const std::string key = Call(command, "MakeDraft", {{"DID", DID()}});
    CommitAll();
    // Both rows fail when the provider is looked for and get the same code: one name is unknown,
    // the other has no service behind it in this test. The sign-in code is therefore not
    // exchanged, and no server is needed.
    const struct {
        const char* what;
        const char* provider;
        const char* answer;
    } cases[] = {
        {"an unknown provider", "nowhere", "code 101"},
        {"no provider service bound", "google", "code 101"},
    };
    for (const auto& c : cases) {
        const std::vector<uint64_t> before = ChangeCounts();
        EXPECT_EQ(Call(command, "SetServerConfToDraft",
                       {{"DID", DID()}, {"OAuthIdentityProvider", Text(c.provider)}, {"Address", Text("a@example.jp")},
                        {"OAuthCode", Text("code-1")}},
                       {Text(key.c_str())}),
                  c.answer)
            << c.what;
        EXPECT_FALSE(AnyStoreChanged(before)) << c.what;
    }
    // The provider named in the form must not stay in the draft, or the draft would claim a
    // sign-in it does not have.
    EXPECT_EQ(Draft(key)->GetOAuthIdentityProvider(), "");
}
